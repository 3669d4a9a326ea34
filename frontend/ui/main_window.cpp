#include "main_window.h"

#include <QAction>
#include <QCloseEvent>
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
#include <cmath>
#include <exception>
#include <vector>

#include "app_icon.h"
#include "bevel_widgets.h"
#include "close_request_watch.h"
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
constexpr int kCounterFontPixels = 11;
constexpr int kSmallestCounterFontPixels = 6;
constexpr int kCounterGap = 2;         // between a label pushed aside and the one before it, and before the button
constexpr int kNarrowestStretch = 70;  // percent of a font's normal width
constexpr int kSmallestFittedFontPixels = 7;
constexpr int kTitleMargin = 8;  // between a title and the right edge, as at its left
// The counter's labels in their own places; numbers of up to two digits fit.
constexpr std::array<QPoint, 4> kCounterPlaces = {QPoint(87, 270), QPoint(181, 271), QPoint(195, 270),
                                                  QPoint(207, 271)};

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

// The width text takes: its advance, or more where a glyph reaches past it.
int textExtent(const QFontMetrics& metrics, const QString& text) {
    return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
}

// The style draws the text one pixel inside that area on either side.
int drawnTextWidth(const QFontMetrics& metrics, const QString& text) { return textExtent(metrics, text) + 2; }

// A font's width in percent of its normal width.
int stretchOf(const QFont& font) { return font.stretch() == QFont::AnyStretch ? QFont::Unstretched : font.stretch(); }

bool textsFit(const QFont& font, const QStringList& texts, int room) {
    const QFontMetrics metrics(font);
    return std::all_of(texts.begin(), texts.end(),
                       [&](const QString& text) { return textExtent(metrics, text) <= room; });
}

// The form's places were drawn for fonts of given widths. Where the font
// found is wider, so that a text would pass the room of its place, the
// font is narrowed until every text fits, and only then made smaller: it
// keeps its height as long as it can.
QFont fittedFont(QFont font, const QStringList& texts, int room) {
    if (textsFit(font, texts, room)) return font;
    for (int stretch = stretchOf(font) - 1; stretch >= kNarrowestStretch; --stretch) {
        font.setStretch(stretch);
        if (textsFit(font, texts, room)) return font;
    }
    for (int pixels = font.pixelSize() - 1; pixels >= kSmallestFittedFontPixels; --pixels) {
        font.setPixelSize(pixels);
        if (textsFit(font, texts, room)) return font;
    }
    return font;
}

// A label's text fits the room of its place.
void fitLabel(QLabel* label, int room) {
    label->setFont(fittedFont(label->font(), {label->text()}, room));
    label->adjustSize();
}

// Numbers of up to two digits stand at their own places.
QStringList twoDigitNumbers() {
    QStringList numbers;
    for (char digit = '0'; digit <= '9'; ++digit) numbers << QString(2, QChar(digit));
    return numbers;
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

// A title fits the width of what holds it, with a margin at either side.
QLabel* makeTitle(QWidget* parent, const char* name, const QString& text, QPoint topLeft, int parentWidth) {
    QLabel* title = makeStyledLabel(parent, name, text, topLeft, titleFont(), kMaroon);
    fitLabel(title, parentWidth - kTitleMargin - topLeft.x());
    return title;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    // Return and Enter click the button that has the focus, as Space does.
    button->setAutoDefault(true);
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

void setNumberFont(QLabel* label, const QFont& font) {
    label->setFont(font);
    label->adjustSize();
}

// The fonts the counter's numbers may take, widest first: widest at each
// size down to the smallest, then narrower forms of the smallest.
std::vector<QFont> numberFonts(const QFont& widest) {
    std::vector<QFont> fonts;
    QFont font = widest;
    for (int pixels = widest.pixelSize(); pixels >= kSmallestCounterFontPixels; --pixels) {
        font.setPixelSize(pixels);
        fonts.push_back(font);
    }
    for (int stretch = stretchOf(widest) - 1; stretch >= kNarrowestStretch; --stretch) {
        font.setStretch(stretch);
        fonts.push_back(font);
    }
    return fonts;
}

// The help text shows each of its lines on one line of its box, and all of
// them: a line's blanks at its end take no room.
QFont fittedHelpFont(const QPlainTextEdit* helpText) {
    const int margin = static_cast<int>(std::ceil(helpText->document()->documentMargin()));
    const QRect room = helpText->contentsRect().adjusted(margin, margin, -margin, -margin);
    QStringList lines;
    for (QString line : kHelpLines) {
        while (line.endsWith(' ')) line.chop(1);
        lines << line;
    }
    QFont font = fittedFont(helpText->font(), lines, room.width());
    while (QFontMetrics(font).lineSpacing() * kHelpLines.size() > room.height() &&
           font.pixelSize() > kSmallestFittedFontPixels) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    return font;
}

}  // namespace

MainWindow::MainWindow(WindowServices windowServices, QWidget* parent)
    : QMainWindow(parent),
      services(std::move(windowServices)),
      answeringDownloader(services.downloader),
      answeringLauncher(services.launcher) {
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
    closeWatch = std::make_unique<CloseRequestWatch>(this, [this] { return holdCloseWhileBusy(); });
    readSettingsAtStart();
}

MainWindow::~MainWindow() = default;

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

// The focus shows its mark before any key is pressed: the window is marked
// as one whose focus the keyboard moves, which Qt clears as a window shows.
void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    setAttribute(Qt::WA_KeyboardFocusChange);
}

void MainWindow::buildInputs(QWidget* client) {
    makeTitle(client, "Label1", version::kProductName, QPoint(8, -1), kClientWidth);

    officeCodeBox = new QComboBox(client);
    officeCodeBox->setObjectName("PatentServer");
    officeCodeBox->setGeometry(8, 48, 89, 21);
    officeCodeBox->addItems(kOfficeCodes);
    officeCodeBox->setCurrentIndex(0);
    fitLongestItem(officeCodeBox, text::kOfficeCodePlaceholder);

    patentNumberEdit = new QLineEdit(text::kPatentNumberPlaceholder, client);
    patentNumberEdit->setObjectName("PatentNumber");
    patentNumberEdit->setGeometry(104, 48, 121, 21);

    QLabel* treeCaption =
        makeStyledLabel(client, "Label2", "Select Output Directory:", QPoint(8, 72), boldFont(12), Qt::black);

    outputFolderTree = new FolderTree(client);
    outputFolderTree->setObjectName("SelOutput");
    outputFolderTree->setGeometry(8, 96, 217, 145);
    fitLabel(treeCaption, outputFolderTree->width());

    getPatentButton = makeButton(client, "Button1", "Get Patent", QRect(8, 251, 75, 25));
    connect(getPatentButton, &QPushButton::clicked, this, [this] { runRequest(); });
    officeCodeBox->setFocus();
}

void MainWindow::buildCounter(QWidget* client) {
    progressBar = new QProgressBar(client);
    progressBar->setObjectName("ProgressBar1");
    progressBar->setGeometry(88, 247, 137, 16);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);

    // Each label fits the room up to the place of the next one; the words
    // keep a gap before the number after them.
    QLabel* downloading = makeLabel(client, "Label7", "Downloading page", kCounterPlaces[0]);
    fitLabel(downloading, kCounterPlaces[1].x() - kCounterPlaces[0].x() - kCounterGap);
    numberFont =
        fittedFont(boldFont(kCounterFontPixels), twoDigitNumbers(), kCounterPlaces[2].x() - kCounterPlaces[1].x());
    currentPageLabel = makeStyledLabel(client, "LblCurrentpg", "0", kCounterPlaces[1], numberFont, Qt::red);
    QLabel* of = makeLabel(client, "Label8", "of", kCounterPlaces[2]);
    fitLabel(of, kCounterPlaces[3].x() - kCounterPlaces[2].x() - kCounterGap);
    pageCountLabel = makeStyledLabel(client, "LblEndpg", "0", kCounterPlaces[3], numberFont, kDarkBlue);
    counterRow = {downloading, currentPageLabel, of, pageCountLabel};
}

void MainWindow::buildAboutPanel(QWidget* client) {
    aboutPanel = new BevelPanel(client, true);
    aboutPanel->setObjectName("pAbout");
    aboutPanel->setGeometry(1, 0, 0, kAboutPanelHeight);
    makeTitle(aboutPanel, "Label3", version::kProductName, QPoint(8, 8), kClientWidth);
    aboutOkButton = makeButton(aboutPanel, "Button2", "OK", QRect(88, 128, 65, 25));
    connect(aboutOkButton, &QPushButton::clicked, aboutPanel, &QWidget::hide);
    aboutPanel->hide();
}

void MainWindow::buildHelpPanel(QWidget* client) {
    helpPanel = new BevelPanel(client, false);
    helpPanel->setObjectName("pHelp");
    helpPanel->setGeometry(-8, -8, 9, kHelpPanelHeight);
    makeTitle(helpPanel, "Label5", "Help", QPoint(8, 8), kClientWidth);

    auto* helpText = new QPlainTextEdit(helpPanel);
    helpText->setObjectName("Memo2");
    helpText->setGeometry(8, 40, 209, 153);
    helpText->setPlainText(kHelpLines.join('\n'));
    helpText->setReadOnly(true);
    helpText->setFrameShape(QFrame::NoFrame);
    helpText->setFocusPolicy(Qt::ClickFocus);
    helpText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    helpText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    helpText->document()->setDocumentMargin(1);
    helpText->setFont(fittedHelpFont(helpText));
    setBackground(helpText, QPalette::Base, kCream);

    helpOkButton = makeButton(helpPanel, "Button3", "OK", QRect(80, 200, 57, 25));
    connect(helpOkButton, &QPushButton::clicked, helpPanel, &QWidget::hide);
    helpPanel->hide();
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

    optionsPopup = new QMenu(this);
    optionsPopup->setObjectName("PopupMenu1");
    QAction* popupOptions = optionsPopup->addAction("Options");
    popupOptions->setObjectName("Rebol1");

    connect(help, &QAction::triggered, this, [this] { showPanel(helpPanel, helpOkButton); });
    connect(about, &QAction::triggered, this, [this] { showPanel(aboutPanel, aboutOkButton); });
    connect(options, &QAction::triggered, this, [this] { runHandler([this] { editFolderSettings(); }); });
    connect(popupOptions, &QAction::triggered, this, [this] { runHandler([this] { editFolderSettings(); }); });

    client->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(client, &QWidget::customContextMenuRequested, this,
            [this, client](const QPoint& at) { optionsPopup->popup(client->mapToGlobal(at)); });
}

void MainWindow::buildTabOrder() {
    progressBar->setFocusPolicy(Qt::NoFocus);
    setTabOrder(officeCodeBox, patentNumberEdit);
    setTabOrder(patentNumberEdit, getPatentButton);
    setTabOrder(getPatentButton, outputFolderTree);
    setTabOrder(outputFolderTree, aboutOkButton);
    setTabOrder(aboutOkButton, helpOkButton);
}

template <typename Handler>
void MainWindow::runHandler(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& failure) {
        services.dialogs.applicationError(failure.what());
    }
}

void MainWindow::readSettingsAtStart() {
    aboutPanel->hide();
    helpPanel->hide();
    runHandler([this] { readFolderSettings(services.settings, services.dialogs, folderSettings); });
}

void MainWindow::editFolderSettings() { chooseAndStoreFolders(services.settings, services.dialogs, folderSettings); }

// The handler runs with the window marked busy; a close asked for
// meanwhile is carried out once it has ended and cleaned up.
void MainWindow::runRequest() {
    requestRunning = true;
    runHandler([this] { getPatent(); });
    requestRunning = false;
    if (!closeWanted) return;
    closeWanted = false;
    close();
}

bool MainWindow::holdCloseWhileBusy() {
    if (requestRunning) closeWanted = true;
    return requestRunning;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (holdCloseWhileBusy()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::getPatent() {
    RequestServices request{*this, services.dialogs, answeringDownloader, answeringLauncher};
    requestPatent(folderSettings, request, services.serviceBaseUrl);
}

// A panel shown is docked to the top: full width, its own height, in front.
void MainWindow::showPanel(QWidget* panel, QPushButton* okButton) {
    panel->setGeometry(0, 0, kClientWidth, panel->height());
    panel->show();
    panel->raise();
    okButton->setFocus();
}

std::string MainWindow::officeCode() { return officeCodeBox->currentText().toStdString(); }

std::string MainWindow::patentNumber() { return patentNumberEdit->text().toStdString(); }

std::string MainWindow::selectedFolder() { return outputFolderTree->selectedFolder(); }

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

void MainWindow::showCurrentPage(const std::string& text) {
    currentPageLabel->setText(QString::fromStdString(text));
    layOutCounter();
}

void MainWindow::showPageCount(const std::string& text) {
    pageCountLabel->setText(QString::fromStdString(text));
    layOutCounter();
}

// Each label of the counter stands at its own place, or a little after the
// one before it when that one has grown into it. A row that then passes the
// window's right edge moves left, as far as the button allows, and the
// numbers take a smaller font, and at the smallest size a narrower one,
// until the row fits. The area is repainted at once, since the request's
// own steps run on the window's thread.
void MainWindow::layOutCounter() {
    const int room = kCounterPlaces[0].x() - (getPatentButton->geometry().right() + 1 + kCounterGap);
    for (const QFont& font : numberFonts(numberFont)) {
        setNumberFont(currentPageLabel, font);
        setNumberFont(pageCountLabel, font);
        const int overflow = placeCounterRow(0) - kClientWidth;
        if (overflow <= 0) break;
        placeCounterRow(std::min(overflow, room));
        if (overflow <= room) break;
    }
    const int left = getPatentButton->geometry().right() + 1;
    const int top = progressBar->geometry().bottom() + 1;
    centralWidget()->repaint(QRect(left, top, kClientWidth - left, kClientHeight - top));
}

// Places the row shift pixels left of its own places; returns its right end.
int MainWindow::placeCounterRow(int shift) {
    const int baseline = kCounterPlaces[1].y() + QFontMetrics(numberFont).ascent();
    int end = 0;
    for (std::size_t i = 0; i < counterRow.size(); ++i) {
        QLabel* label = counterRow[i];
        const bool number = label == currentPageLabel || label == pageCountLabel;
        const int place = kCounterPlaces[i].x() - shift;
        const int x = end > place ? end + kCounterGap : place;
        const int y = number ? baseline - label->fontMetrics().ascent() : kCounterPlaces[i].y();
        label->move(x, y);
        end = x + label->width();
    }
    return end;
}

void MainWindow::showProgress(int position) {
    progressBar->setValue(position);
    progressBar->repaint();
}

}  // namespace kelvora
