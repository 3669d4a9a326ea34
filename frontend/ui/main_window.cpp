#include "main_window.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QThread>
#include <algorithm>
#include <exception>

#include "app_icon.h"
#include "bevel_widgets.h"
#include "folder_tree.h"
#include "messages.h"
#include "patent_request.h"
#include "version_info.h"

namespace kelvora {

namespace {

constexpr int kClientWidth = 236;
constexpr int kClientHeight = 287;
constexpr int kAboutPanelHeight = 169;
constexpr int kHelpPanelHeight = 241;
constexpr int kRepaintSettleMs = 100;
constexpr int kRepaintPollMs = 5;
constexpr int kSmallestOfficeFontPixels = 8;

const QStringList kOfficeCodes = {
    text::kOfficeCodePlaceholder, "CA", "DE", "DK", "EP", "GB", "HU", "JP", "NL", "RU", "US", "WO"};

const QStringList kHelpLines = {
    "To retrieve a Patent do the following:",
    "1: Select a server; The two Capital letters ",
    "    before the patentnumber",
    "2: Insert the Patentnumber",
    "3: Select an output directory, where the ",
    "    patent will be saved",
    "4: Click 'Get Patent'",
    "",
    "Now the patent will be retrieved from ",
    "EspaceNet and copied to the output ",
    "directory",
};

// Fonts this machine lacks give way to the next installed one of the list.
QFont formFont() {
    QFont font;
    font.setFamilies(
        {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans Condensed", "DejaVu Sans"});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

QFont titleFont() {
    QFont font;
    font.setFamilies({"Comic Sans MS", "Comic Neue", "Comic Relief", "DejaVu Sans"});
    font.setStyleHint(QFont::Cursive);
    font.setPixelSize(20);
    font.setBold(true);
    return font;
}

QFont boldFont(int pixels) {
    QFont font = formFont();
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

void setBackground(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// The width of the area where a combo box draws its current text.
int comboTextWidth(const QComboBox* box) {
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
}

// The style draws the text one pixel inside that area on either side, and a
// glyph may reach past its advance.
int drawnTextWidth(const QFontMetrics& metrics, const QString& text) {
    return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1) + 2;
}

// Labels size themselves to their text from their top-left corner.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QPoint topLeft) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(topLeft);
    label->adjustSize();
    return label;
}

QLabel* makeStyledLabel(QWidget* parent, const char* name, const QString& text, QPoint topLeft, const QFont& font,
                        const QColor& colour) {
    QLabel* label = makeLabel(parent, name, text, topLeft);
    label->setFont(font);
    setBackground(label, QPalette::WindowText, colour);
    label->adjustSize();
    return label;
}

QLabel* makeTitle(QWidget* parent, const char* name, const QString& text, QPoint topLeft) {
    return makeStyledLabel(parent, name, text, topLeft, titleFont(), kMaroon);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    return button;
}

// The office list shows its longest item whole: where the form's font is
// wider than the one it was drawn for, the box's font gets smaller.
void fitLongestItem(QComboBox* box, const QString& longest) {
    QFont font = box->font();
    for (int pixels = font.pixelSize(); pixels >= kSmallestOfficeFontPixels; --pixels) {
        font.setPixelSize(pixels);
        box->setFont(font);
        if (drawnTextWidth(QFontMetrics(font), longest) <= comboTextWidth(box)) return;
    }
}

void setLabelText(QLabel* label, const std::string& text) {
    label->setText(QString::fromStdString(text));
    label->adjustSize();
    label->repaint();
}

}  // namespace

MainWindow::MainWindow(WindowServices services, QWidget* parent) : QMainWindow(parent), services_(std::move(services)) {
    setObjectName("Form1");
    setWindowTitle(version::kProductName);
    setAccessibleDescription(version::kFileDescription);
    setWindowIcon(applicationIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(formFont());
    setBackground(this, QPalette::Window, Qt::white);
    buildClientArea();
    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    move(224, 194);
    readSettingsAtStart();
}

void MainWindow::buildClientArea() {
    auto* client = new QWidget(this);
    client->setObjectName("clientArea");
    client->setFixedSize(kClientWidth, kClientHeight);
    client->setAutoFillBackground(true);
    setBackground(client, QPalette::Window, Qt::white);
    setCentralWidget(client);

    auto* bevel = new BevelFrame(client);
    bevel->setObjectName("Bevel1");
    bevel->setGeometry(-6, 0, 249, 297);

    buildInputs(client);
    buildCounter(client);
    buildAboutPanel(client);
    buildHelpPanel(client);
    buildMenus(client);
    buildTabOrder();
}

void MainWindow::buildInputs(QWidget* client) {
    makeTitle(client, "Label1", version::kProductName, QPoint(8, -1));

    officeCodeBox_ = new QComboBox(client);
    officeCodeBox_->setObjectName("PatentServer");
    officeCodeBox_->setGeometry(8, 48, 89, 21);
    officeCodeBox_->addItems(kOfficeCodes);
    officeCodeBox_->setCurrentIndex(0);
    fitLongestItem(officeCodeBox_, text::kOfficeCodePlaceholder);

    patentNumberEdit_ = new QLineEdit(text::kPatentNumberPlaceholder, client);
    patentNumberEdit_->setObjectName("PatentNumber");
    patentNumberEdit_->setGeometry(104, 48, 121, 21);

    makeStyledLabel(client, "Label2", "Select Output Directory:", QPoint(8, 72), boldFont(12), Qt::black);

    outputFolderTree_ = new FolderTree(client);
    outputFolderTree_->setObjectName("SelOutput");
    outputFolderTree_->setGeometry(8, 96, 217, 145);

    getPatentButton_ = makeButton(client, "Button1", "Get Patent", QRect(8, 251, 75, 25));
    connect(getPatentButton_, &QPushButton::clicked, this, [this] { runHandler([this] { getPatent(); }); });
    officeCodeBox_->setFocus();
}

void MainWindow::buildCounter(QWidget* client) {
    progressBar_ = new QProgressBar(client);
    progressBar_->setObjectName("ProgressBar1");
    progressBar_->setGeometry(88, 247, 137, 16);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);

    makeLabel(client, "Label7", "Downloading page", QPoint(87, 270));
    currentPageLabel_ = makeStyledLabel(client, "LblCurrentpg", "0", QPoint(181, 271), boldFont(11), Qt::red);
    makeLabel(client, "Label8", "of", QPoint(195, 270));
    pageCountLabel_ = makeStyledLabel(client, "LblEndpg", "0", QPoint(207, 271), boldFont(11), kDarkBlue);
}

void MainWindow::buildAboutPanel(QWidget* client) {
    aboutPanel_ = new BevelPanel(client, true);
    aboutPanel_->setObjectName("pAbout");
    aboutPanel_->setGeometry(1, 0, 0, kAboutPanelHeight);
    makeTitle(aboutPanel_, "Label3", version::kProductName, QPoint(8, 8));
    aboutOkButton_ = makeButton(aboutPanel_, "Button2", "OK", QRect(88, 128, 65, 25));
    connect(aboutOkButton_, &QPushButton::clicked, aboutPanel_, &QWidget::hide);
    aboutPanel_->hide();
}

void MainWindow::buildHelpPanel(QWidget* client) {
    helpPanel_ = new BevelPanel(client, false);
    helpPanel_->setObjectName("pHelp");
    helpPanel_->setGeometry(-8, -8, 9, kHelpPanelHeight);
    makeTitle(helpPanel_, "Label5", "Help", QPoint(8, 8));

    auto* helpText = new QPlainTextEdit(helpPanel_);
    helpText->setObjectName("Memo2");
    helpText->setGeometry(8, 40, 209, 153);
    helpText->setPlainText(kHelpLines.join('\n'));
    helpText->setReadOnly(true);
    helpText->setFrameShape(QFrame::NoFrame);
    helpText->setFocusPolicy(Qt::ClickFocus);
    helpText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    helpText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    helpText->document()->setDocumentMargin(1);
    setBackground(helpText, QPalette::Base, kCream);

    helpOkButton_ = makeButton(helpPanel_, "Button3", "OK", QRect(80, 200, 57, 25));
    connect(helpOkButton_, &QPushButton::clicked, helpPanel_, &QWidget::hide);
    helpPanel_->hide();
}

void MainWindow::buildMenus(QWidget* client) {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    QMenu* information = bar->addMenu("Information");
    information->setObjectName("About1");
    QAction* help = information->addAction("Help..");
    help->setObjectName("Help1");
    QAction* about = information->addAction("About");
    about->setObjectName("About2");
    QAction* options = information->addAction("Options");
    options->setObjectName("Options1");

    optionsPopup_ = new QMenu(this);
    optionsPopup_->setObjectName("PopupMenu1");
    QAction* popupOptions = optionsPopup_->addAction("Options");
    popupOptions->setObjectName("Rebol1");

    connect(help, &QAction::triggered, this, [this] { showPanel(helpPanel_, helpOkButton_); });
    connect(about, &QAction::triggered, this, [this] { showPanel(aboutPanel_, aboutOkButton_); });
    connect(options, &QAction::triggered, this, [this] { runHandler([this] { editFolderSettings(); }); });
    connect(popupOptions, &QAction::triggered, this, [this] { runHandler([this] { editFolderSettings(); }); });

    client->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(client, &QWidget::customContextMenuRequested, this,
            [this, client](const QPoint& at) { optionsPopup_->popup(client->mapToGlobal(at)); });
}

void MainWindow::buildTabOrder() {
    progressBar_->setFocusPolicy(Qt::NoFocus);
    setTabOrder(officeCodeBox_, patentNumberEdit_);
    setTabOrder(patentNumberEdit_, getPatentButton_);
    setTabOrder(getPatentButton_, outputFolderTree_);
    setTabOrder(outputFolderTree_, aboutOkButton_);
    setTabOrder(aboutOkButton_, helpOkButton_);
}

template <typename Handler>
void MainWindow::runHandler(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& failure) {
        services_.dialogs.applicationError(failure.what());
    }
}

void MainWindow::readSettingsAtStart() {
    aboutPanel_->hide();
    helpPanel_->hide();
    runHandler([this] { readFolderSettings(services_.settings, services_.dialogs, folders_); });
}

void MainWindow::editFolderSettings() { chooseAndStoreFolders(services_.settings, services_.dialogs, folders_); }

void MainWindow::getPatent() {
    RequestServices request{*this, services_.dialogs, services_.downloader, services_.launcher};
    requestPatent(folders_, request, services_.serviceBaseUrl);
}

// A panel shown is docked to the top: full width, its own height, in front.
void MainWindow::showPanel(QWidget* panel, QPushButton* okButton) {
    panel->setGeometry(0, 0, kClientWidth, panel->height());
    panel->show();
    panel->raise();
    okButton->setFocus();
}

std::string MainWindow::officeCode() { return officeCodeBox_->currentText().toStdString(); }

std::string MainWindow::patentNumber() { return patentNumberEdit_->text().toStdString(); }

std::string MainWindow::selectedFolder() { return outputFolderTree_->selectedFolder(); }

// The dialog just closed leaves its area to be redrawn through events that
// the blocked thread would not handle: they are handled now, user input
// aside, for as long as the window system takes to send them.
void MainWindow::repaintWindow() {
    QElapsedTimer waited;
    waited.start();
    do {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(kRepaintPollMs);
    } while (waited.elapsed() < kRepaintSettleMs);
    repaint();
}

void MainWindow::showCurrentPage(const std::string& text) { setLabelText(currentPageLabel_, text); }

void MainWindow::showPageCount(const std::string& text) { setLabelText(pageCountLabel_, text); }

void MainWindow::showProgress(int position) {
    progressBar_->setValue(position);
    progressBar_->repaint();
}

}  // namespace kelvora
