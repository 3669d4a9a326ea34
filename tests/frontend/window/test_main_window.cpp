// The window on Qt's offscreen platform: its components, the panels, the
// settings handlers, a whole request with the real Folvane, and the Qt
// dialogs. Screenshots go to SCREENSHOT_FOLDER (or KELVORA_SCREENSHOT_FOLDER).
#include <sys/stat.h>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QWindow>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "application_setup.h"
#include "curl_downloader.h"
#include "main_window.h"
#include "patent_service_standin.h"
#include "posix_launcher.h"
#include "qt_dialogs.h"
#include "registry_file.h"
#include "scratch.h"
#include "scripted_dialogs.h"
#include "test_pages.h"
#include "window_driving.h"

namespace fs = std::filesystem;
using kelvora::DialogAnswer;
using Lines = std::vector<std::string>;

namespace {

// The line ScriptedDialogs records for the missing-folders message: the kind, the buttons in
// brackets, then the text. Every test that opens a window without stored folders sees it first.
const std::string kMissingSettings =
    "Error [OK Cancel]: Working directory or temp directory not set. Please set in Options";
// The background expected in the help memo and in both panels.
const QColor kCream(255, 251, 240);

// KELVORA_SCREENSHOT_FOLDER, when set, names another folder (a run with
// other fonts keeps its own pictures).
void saveScreenshot(QWidget* widget, const QString& name) {
    // A folder named by the environment wins over the one fixed at build time.
    const QString folder = qEnvironmentVariable("KELVORA_SCREENSHOT_FOLDER", SCREENSHOT_FOLDER);
    // mkpath creates every missing folder of the path and succeeds when it already exists.
    QDir().mkpath(folder);
    // QVERIFY inside a helper only leaves the helper: a failed save fails the test, but the
    // calling test goes on.
    QVERIFY(widget->grab().save(folder + "/" + name + ".png"));
}

// One window with everything it talks to; the settings file, the folders
// and the service are its own.
struct WindowUnderTest {
    // Members are built in the order declared: the scratch folder, then the settings path inside
    // it, then the settings that use the path. The window comes last, so it is destroyed first,
    // before anything it refers to.
    kelvora_test::ScratchFolder scratch;
    fs::path settingsFile = scratch.path() / "config" / "kelvora" / "registry.reg";
    kelvora::RegistryFile settings{settingsFile};
    kelvora_test::ScriptedDialogs dialogs;
    // Both bounds of the download are five seconds.
    kelvora::CurlDownloader curlDownloader{kelvora::DownloadBounds{std::chrono::seconds(5), std::chrono::seconds(5)}};
    // Tests swap this pointer before open(), which hands *downloader to the window. A change made
    // after open() does not reach a window already made.
    kelvora::Downloader* downloader = &curlDownloader;
    kelvora::PosixLauncher launcher;
    std::unique_ptr<kelvora::MainWindow> window;

    // Writes both folders before open(), so the window starts without the missing-settings dialog
    // that would otherwise appear in dialogs.shown.
    void storeFolders(const std::string& workdirs, const std::string& tempodir) {
        std::unique_ptr<kelvora::SettingsKey> key = settings.openKey("Software\\Kelvora\\Work");
        key->writeText("Workdirs", workdirs);
        key->writeText("TempoDir", tempodir);
    }
    // Each call builds a fresh window and replaces any earlier one. Tests that make no request
    // keep the default service URL.
    void open(const std::string& serviceUrl = "http://127.0.0.1:9") {
        window = std::make_unique<kelvora::MainWindow>(
            kelvora::WindowServices{dialogs, settings, *downloader, launcher, serviceUrl});
        window->show();
        // On a failure QVERIFY leaves open() only; the test that called it goes on.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    template <typename T>
    T* find(const char* name) {
        // A misspelt name logs a warning naming it before the caller uses the null result, so a
        // crash points back to the name.
        T* found = window->findChild<T*>(name);
        if (!found) qWarning("no component %s", name);
        return found;
    }
    // Component places in these tests are relative to this widget.
    QWidget* client() { return window->centralWidget(); }
};

// Answers the next modal dialog of type Box once it is up.
template <typename Box>
void whenShown(std::function<void(Box*)> answer) {
    // The call that opens a modal dialog blocks in its own event loop, so the answer must come
    // from a timer already running. The timer is made on the heap so it outlives the caller's
    // scope. It polls every 10 ms, answers the first matching dialog once, then stops and deletes
    // itself. With no such dialog it keeps polling.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (auto* box = qobject_cast<Box*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(box);
        }
    });
    poll->start(10);
}

// Reports every download as done and stores nothing.
class NothingStoredDownloader : public kelvora::Downloader {
public:
    // Claims success without writing the file, so the window goes on to read a page that was never
    // stored.
    kelvora::DownloadResult download(const std::string&, const fs::path&, std::uint64_t) override {
        return kelvora::DownloadResult::stored;
    }
};

// Hands every download on to the real one, calling before with its URL first,
// on the window's thread (the window runs its downloads on a thread of their own).
class WatchedDownloader : public kelvora::Downloader {
public:
    WatchedDownloader(kelvora::Downloader& real, std::function<void(const std::string&)> beforeEach)
        : inner(real), before(std::move(beforeEach)) {}
    kelvora::DownloadResult download(const std::string& url, const fs::path& file, std::uint64_t bound) override {
        // On the GUI thread the callback runs at once; a blocking queued call from that thread to
        // itself would deadlock.
        if (QThread::currentThread() == qApp->thread()) {
            before(url);
        } else {
            // From another thread the callback runs on the application's thread while the download
            // waits, so the url captured by reference stays valid and a window close sent there
            // acts as a user's would.
            QMetaObject::invokeMethod(
                qApp, [&] { before(url); }, Qt::BlockingQueuedConnection);
        }
        // The real download starts only after the callback has returned, so a close it sends
        // arrives while a request is under way.
        return inner.download(url, file, bound);
    }

private:
    kelvora::Downloader& inner;
    std::function<void(const std::string&)> before;
};

// Notes, as the window hides, whether the request's folders were clean and
// the result delivered by then.
class HideRecorder : public QObject {
public:
    // Installs itself as the window's event filter; only Hide events are counted.
    HideRecorder(QWidget* window, std::function<bool()> isCleanedUp) : cleanedUp(std::move(isCleanedUp)) {
        window->installEventFilter(this);
    }
    // Hide events seen so far; a close carried out once gives 1.
    int hides = 0;
    // The value of cleanedUp at the latest hide.
    bool cleanAtHide = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            ++hides;
            cleanAtHide = cleanedUp();
        }
        // False lets every event, the hide included, go on to the window.
        return false;
    }

private:
    std::function<bool()> cleanedUp;
};

// The window system's close of a window as Qt hands it on: to the window's
// QWindow, which closes the widget.
void closeAsTheWindowSystemDoes(QWidget* window) {
    // Sent to the QWindow rather than the widget, so it takes the same path as a close from the
    // window system. This needs a native window, which exists only once the widget has been shown.
    QCloseEvent close;
    QApplication::sendEvent(window->windowHandle(), &close);
}

// A message with a path far wider than any box.
const QString kLongPathMessage = "The Patent EP1234567 has been saved to /home/researcher/" +
                                 QString("patents-of-the-quarter-sorted-by-office/").repeated(6) + "EP1234567.pdf.";

// Every text an accessible object and its children, all the way down, give
// assistive technology.
QStringList accessibleTexts(QAccessibleInterface* object) {
    // A null object gives an empty list.
    QStringList texts;
    if (!object) return texts;
    // Empty texts are left out, so each kept entry is something a screen reader could speak.
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description}) {
        if (!object->text(kind).isEmpty()) texts << object->text(kind);
    }
    // Depth first: an object's own texts come before those of its children.
    for (int i = 0; i < object->childCount(); ++i) texts << accessibleTexts(object->child(i));
    return texts;
}

// The counter row from left to right; entry i of the names and of the places belong together.
const QStringList kCounterNames = {"Label7", "LblCurrentpg", "Label8", "LblEndpg"};
// Each place is a label's expected top left in client coordinates. Place i + 1's x is the right
// bound label i must stay within; for example, Label7 at x 87 must end by x 181.
const QList<QPoint> kCounterPlaces = {QPoint(87, 270), QPoint(181, 271), QPoint(195, 270), QPoint(207, 271)};

}  // namespace

// Qt Test runs the private slots in declaration order; a slot ending in _data supplies the rows
// for the slot of the same name. Each test builds its own WindowUnderTest, so no settings file,
// folder or window carries over between tests.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test; carriesTheVersionInformation reads the application name and
    // version after it.
    void initTestCase() { kelvora::describeApplication(); }

    void carriesTheVersionInformation() {
        QCOMPARE(QApplication::applicationName(), QString("The Kelvora"));
        QCOMPARE(QApplication::applicationVersion(), QString("4.1.0.0"));
        WindowUnderTest t;
        t.open();
        // The description is compared as written, spelling included.
        QCOMPARE(t.window->accessibleDescription(),
                 QString("Retreives Patents from Espacenet and puts them in one pdf file"));
        QVERIFY(!t.window->windowIcon().isNull());
        QVERIFY(!QApplication::windowIcon().isNull());
    }

    // With no settings file, the window reports the missing folders once, writes the file, and
    // shows its fields at their start values.
    void firstStartAsksForTheFoldersThenOpens() {
        WindowUnderTest t;
        t.open();
        // Exactly one dialog: the start asks nothing else.
        QCOMPARE(t.dialogs.shown, Lines{kMissingSettings});
        QVERIFY(fs::exists(t.settingsFile));
        QCOMPARE(t.find<QComboBox>("PatentServer")->currentText(), QString("PatentServer"));
        QCOMPARE(t.find<QLineEdit>("PatentNumber")->text(), QString("PatentNumber"));
        QCOMPARE(t.find<QLabel>("LblCurrentpg")->text(), QString("0"));
        QCOMPARE(t.find<QLabel>("LblEndpg")->text(), QString("0"));
        QCOMPARE(t.find<QProgressBar>("ProgressBar1")->value(), 0);
        // Nothing in the tree is selected until the user picks a folder.
        QVERIFY(!t.find<QTreeView>("SelOutput")->selectionModel()->hasSelection());
        QVERIFY(!t.find<QWidget>("pAbout")->isVisible());
        QVERIFY(!t.find<QWidget>("pHelp")->isVisible());
        saveScreenshot(t.window.get(), "start");
    }

    void windowIsFixedWhiteAndTitled() {
        WindowUnderTest t;
        t.open();
        QCOMPARE(t.window->windowTitle(), QString("The Kelvora"));
        // The client area alone is 236 by 287; the frame and menu bar come on top of it.
        QCOMPARE(t.client()->size(), QSize(236, 287));
        // Equal minimum and maximum sizes keep the window from being resized.
        QCOMPARE(t.window->minimumSize(), t.window->maximumSize());
        QCOMPARE(t.window->pos(), QPoint(224, 194));
        const Qt::WindowFlags flags = t.window->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(t.client()->palette().color(QPalette::Window), QColor(Qt::white));
        // Client point 230,80 lies right of the number field and the tree (both end at x 224) and
        // between their rows, so only the background shows there.
        QCOMPARE(t.window->grab().toImage().pixelColor(t.client()->mapTo(t.window.get(), QPoint(230, 80))),
                 QColor(Qt::white));
    }

    // geometry() is in each component's parent's coordinates. Bevel1 starts 6 pixels left of its
    // parent, so it reaches past the client's left edge.
    void componentsStandInTheirPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::newRow("Button1") << "Button1" << QRect(8, 251, 75, 25);
        QTest::newRow("PatentNumber") << "PatentNumber" << QRect(104, 48, 121, 21);
        QTest::newRow("PatentServer") << "PatentServer" << QRect(8, 48, 89, 21);
        QTest::newRow("SelOutput") << "SelOutput" << QRect(8, 96, 217, 145);
        QTest::newRow("ProgressBar1") << "ProgressBar1" << QRect(88, 247, 137, 16);
        QTest::newRow("Bevel1") << "Bevel1" << QRect(-6, 0, 249, 297);
        QTest::newRow("Button2") << "Button2" << QRect(88, 128, 65, 25);
        QTest::newRow("Memo2") << "Memo2" << QRect(8, 40, 209, 153);
        QTest::newRow("Button3") << "Button3" << QRect(80, 200, 57, 25);
    }
    void componentsStandInTheirPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        WindowUnderTest t;
        t.open();
        // The temporary byte array lives until the end of the statement, long enough for find to
        // turn the name into a QString.
        QWidget* component = t.find<QWidget>(name.toUtf8().constData());
        QVERIFY(component);
        QCOMPARE(component->geometry(), place);
    }

    // Label1 stands one pixel above its parent's top, as its row states.
    void labelsShowTheirTextsAtTheirPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("Label1") << "Label1"
                                << "The Kelvora" << QPoint(8, -1);
        QTest::newRow("Label2") << "Label2"
                                << "Select Output Directory:" << QPoint(8, 72);
        QTest::newRow("Label3") << "Label3"
                                << "The Kelvora" << QPoint(8, 8);
        QTest::newRow("Label5") << "Label5"
                                << "Help" << QPoint(8, 8);
        QTest::newRow("Label7") << "Label7"
                                << "Downloading page" << QPoint(87, 270);
        QTest::newRow("LblCurrentpg") << "LblCurrentpg"
                                      << "0" << QPoint(181, 271);
        QTest::newRow("Label8") << "Label8"
                                << "of" << QPoint(195, 270);
        QTest::newRow("LblEndpg") << "LblEndpg"
                                  << "0" << QPoint(207, 271);
    }
    void labelsShowTheirTextsAtTheirPlaces() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QPoint, topLeft);
        WindowUnderTest t;
        t.open();
        auto* label = t.find<QLabel>(name.toUtf8().constData());
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->pos(), topLeft);
        // Width at least the size hint means the label does not clip its text.
        QVERIFY(label->width() >= label->sizeHint().width());  // the whole text shows
    }

    void fontsAndColours() {
        WindowUnderTest t;
        t.open();
        for (const char* title : {"Label1", "Label3", "Label5"}) {
            const QFont font = t.find<QLabel>(title)->font();
            // Only the requested family is compared here; the QFontInfo check below shows that a
            // machine without it falls back to an installed family.
            QCOMPARE(font.families().value(0), QString("Comic Sans MS"));
            QCOMPARE(font.pixelSize(), 20);
            QVERIFY(font.bold());
            QCOMPARE(t.find<QLabel>(title)->palette().color(QPalette::WindowText), QColor(128, 0, 0));
            // A font this machine lacks gives way to one it has.
            QVERIFY(QFontDatabase::families().contains(QFontInfo(font).family()));
        }
        QCOMPARE(t.window->font().families().value(0), QString("MS Sans Serif"));
        QCOMPARE(t.window->font().pixelSize(), 11);
        QVERIFY(QFontDatabase::families().contains(QFontInfo(t.window->font()).family()));
        QCOMPARE(t.find<QLabel>("Label2")->font().pixelSize(), 12);
        QVERIFY(t.find<QLabel>("Label2")->font().bold());
        QCOMPARE(t.find<QLabel>("LblCurrentpg")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(t.find<QLabel>("LblEndpg")->palette().color(QPalette::WindowText), QColor(0, 0, 160));
        QVERIFY(t.find<QLabel>("LblCurrentpg")->font().bold());
        QVERIFY(t.find<QLabel>("LblEndpg")->font().bold());
        QCOMPARE(t.find<QPlainTextEdit>("Memo2")->palette().color(QPalette::Base), kCream);
        // The panels are shown in turn, and each is hidden again so it cannot cover the next one's
        // pixel at 150,20.
        for (auto [action, panel] : {std::pair{"About2", "pAbout"}, std::pair{"Help1", "pHelp"}}) {
            t.find<QAction>(action)->trigger();
            QCOMPARE(t.find<QWidget>(panel)->grab().toImage().pixelColor(150, 20), kCream);
            t.find<QWidget>(panel)->hide();
        }
    }

    // As the 11-pixel font of the form did, the font here shows the longest
    // office code whole in its 89-pixel box.
    void officeListShowsItsLongestItemWhole() {
        WindowUnderTest t;
        t.open();
        auto* office = t.find<QComboBox>("PatentServer");
        QCOMPARE(office->width(), 89);
        QStyleOptionComboBox option;
        option.initFrom(office);
        option.frame = office->hasFrame();
        // The edit field's rectangle is where the style draws the current item's text.
        const QRect textArea =
            office->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, office);
        // The style draws the text one pixel inside the area on either side.
        const QFontMetrics metrics = office->fontMetrics();
        // The larger of the advance and the bounding box covers glyphs that reach past their
        // advance. For example, text drawn 80 pixels wide needs an area of at least 82, one spare
        // pixel on either side.
        const int drawn =
            std::max(metrics.horizontalAdvance("PatentServer"), metrics.boundingRect("PatentServer").right() + 1);
        QVERIFY2(drawn + 2 <= textArea.width(),
                 qPrintable(QString("text %1 px, text area %2 px").arg(drawn).arg(textArea.width())));
        // A lower bound so the fit is not won by an unreadably small font.
        QVERIFY(office->font().pixelSize() >= 8);
        saveScreenshot(office, "office-list");
    }

    // A settings path that is a folder or a FIFO is refused at once with
    // Kelvora's own words; the window appears all the same.
    void settingsFileThatIsNoRegularFileIsRefused_data() {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("folder") << false;
        QTest::newRow("fifo") << true;
    }
    void settingsFileThatIsNoRegularFileIsRefused() {
        QFETCH(bool, fifo);
        WindowUnderTest t;
        // Only the parent folders are made, so the settings path itself can become a FIFO or a
        // folder.
        fs::create_directories(t.settingsFile.parent_path());
        if (fifo) {
            // Under POSIX, reading a FIFO with no writer waits. The test ending at all shows the
            // refusal comes without such a read.
            QCOMPARE(::mkfifo(t.settingsFile.c_str(), 0600), 0);
        } else {
            fs::create_directory(t.settingsFile);
        }
        t.open();
        QCOMPARE(t.dialogs.shown, Lines{"Application error: The settings file " + t.settingsFile.string() +
                                        " cannot be read: it is not a regular file."});
        QVERIFY(t.window->isVisible());
        // Options on the same path repeats the refusal. The checks after it show the path is still
        // a FIFO or a folder, never replaced by a file.
        t.find<QAction>("Options1")->trigger();
        QCOMPARE(t.dialogs.shown.back(), "Application error: The settings file " + t.settingsFile.string() +
                                             " cannot be read: it is not a regular file.");
        QCOMPARE(fs::is_fifo(t.settingsFile), fifo);
        QCOMPARE(fs::is_directory(t.settingsFile), !fifo);
    }

    void officeCodesAndHelpText() {
        WindowUnderTest t;
        t.open();
        auto* office = t.find<QComboBox>("PatentServer");
        QStringList codes;
        for (int i = 0; i < office->count(); ++i) codes << office->itemText(i);
        QCOMPARE(codes,
                 QStringList({"PatentServer", "CA", "DE", "DK", "EP", "GB", "HU", "JP", "NL", "RU", "US", "WO"}));
        // Not editable, so only a listed item can be chosen.
        QVERIFY(!office->isEditable());
        auto* help = t.find<QPlainTextEdit>("Memo2");
        QCOMPARE(help->toPlainText(), QString("To retrieve a Patent do the following:\n"
                                              "1: Select a server; The two Capital letters \n"
                                              "    before the patentnumber\n"
                                              "2: Insert the Patentnumber\n"
                                              "3: Select an output directory, where the \n"
                                              "    patent will be saved\n"
                                              "4: Click 'Get Patent'\n"
                                              "\n"
                                              "Now the patent will be retrieved from \n"
                                              "EspaceNet and copied to the output \n"
                                              "directory"));
        QVERIFY(help->isReadOnly());
        // Without Tab focus, tabbing skips the help text.
        QVERIFY(!(help->focusPolicy() & Qt::TabFocus));
    }

    void menusAndPopup() {
        WindowUnderTest t;
        t.open();
        QCOMPARE(t.window->menuBar()->objectName(), QString("MainMenu1"));
        auto* information = t.find<QMenu>("About1");
        QCOMPARE(information->title(), QString("Information"));
        QStringList items;
        // Each action is written as "objectName=text", so one comparison checks both its name and
        // its label in menu order.
        for (QAction* action : information->actions()) items << action->objectName() + "=" + action->text();
        QCOMPARE(items, QStringList({"Help1=Help..", "About2=About", "Options1=Options"}));
        auto* popup = t.find<QMenu>("PopupMenu1");
        QCOMPARE(popup->actions().size(), 1);
        QCOMPARE(popup->actions().first()->objectName() + "=" + popup->actions().first()->text(),
                 QString("Rebol1=Options"));

        // Point 200,80 of the client holds no control, so the right click reaches the client
        // itself.
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(200, 80),
                                     t.client()->mapToGlobal(QPoint(200, 80)));
        QApplication::sendEvent(t.client(), &rightClick);
        // The popup shows asynchronously; QTRY_VERIFY polls until it is visible or the timeout
        // passes.
        QTRY_VERIFY(popup->isVisible());
        // Closed so the popup does not remain over later steps.
        popup->close();
    }

    void tabOrder() {
        WindowUnderTest t;
        t.open();
        // Keyboard focus exists only in the active window, so the test waits for activation before
        // reading focusWidget.
        t.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
        QStringList order;
        // Five presses visit the four controls and then wrap to the first.
        for (int i = 0; i < 5; ++i) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(order, QStringList({"PatentServer", "PatentNumber", "Button1", "SelOutput", "PatentServer"}));
    }

    // Keys pressed where the focus is, as a keyboard user presses them: Tab
    // to "Get Patent" and Return or keypad Enter starts the request; in a
    // panel they click its OK button. Space still clicks, and Return in the
    // number field clicks nothing.
    void returnAndEnterClickTheFocusedButton_data() {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // A keypad Enter arrives as Key_Enter together with the keypad modifier.
        const int keypad = Qt::KeypadModifier;
        // The empty name stands for the main window without a panel; every panel gets the three
        // keys.
        for (const char* panel : {"", "About2", "Help1"}) {
            QTest::newRow(qPrintable(QString(panel) + " Return")) << panel << int(Qt::Key_Return) << 0;
            QTest::newRow(qPrintable(QString(panel) + " keypad Enter")) << panel << int(Qt::Key_Enter) << keypad;
            QTest::newRow(qPrintable(QString(panel) + " Space")) << panel << int(Qt::Key_Space) << 0;
        }
    }
    void returnAndEnterClickTheFocusedButton() {
        QFETCH(QString, panel);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        WindowUnderTest t;
        // Stored folders keep the start silent, so the emptiness checks below see only what the
        // keys cause.
        t.storeFolders(t.scratch.folder("work").string(), t.scratch.folder("temp").string());
        t.open();
        t.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
        // Each press first checks that the focus sits on the expected control, then sends the
        // row's key; Space goes without modifiers.
        auto press = [&](const char* expectedFocus) {
            QCOMPARE(QApplication::focusWidget(), t.find<QWidget>(expectedFocus));
            if (key == Qt::Key_Space) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            } else {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            }
        };
        // All three key rows take this path. One Tab reaches the number field, where Return must
        // start nothing; a second Tab reaches Button1. With no office chosen, the request stops at
        // its first check.
        if (panel.isEmpty()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // in the number field
            QVERIFY(t.dialogs.shown.empty());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            press("Button1");
            QCOMPARE(t.dialogs.shown, Lines{"Error [OK]: Fill in a PatentServer"});
            return;
        }
        const bool about = panel == "About2";
        t.find<QAction>(panel.toUtf8().constData())->trigger();
        QWidget* shown = t.find<QWidget>(about ? "pAbout" : "pHelp");
        QVERIFY(shown->isVisible());
        // The focus moves to the panel's OK button after the panel shows, so it is polled for.
        QTRY_COMPARE(QApplication::focusWidget(), t.find<QWidget>(about ? "Button2" : "Button3"));
        if (key == Qt::Key_Return) saveScreenshot(t.window.get(), about ? "about-focused-ok" : "help-focused-ok");
        press(about ? "Button2" : "Button3");
        QVERIFY(!shown->isVisible());
        // The focus goes on to a control the user sees.
        QVERIFY(QApplication::focusWidget() && QApplication::focusWidget()->isVisible());
        QVERIFY(t.dialogs.shown.empty());
    }

    // At start the office list has the focus and draws its mark as it does
    // once Tab has brought the focus back to it.
    void focusMarkShowsAtStart() {
        WindowUnderTest t;
        t.storeFolders(t.scratch.folder("work").string(), t.scratch.folder("temp").string());
        t.open();
        t.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
        auto* office = t.find<QComboBox>("PatentServer");
        QCOMPARE(QApplication::focusWidget(), office);
        QStyleOptionComboBox option;
        option.initFrom(office);
        // KeyboardFocusChange is the state in which styles draw the focus mark; a mouse-given
        // focus would lack it.
        QVERIFY(option.state & QStyle::State_HasFocus);
        QVERIFY(option.state & QStyle::State_KeyboardFocusChange);
        const QImage atStart = office->grab().toImage();
        saveScreenshot(t.window.get(), "focus-at-start");

        QTest::keyClick(office, Qt::Key_Tab);
        const QImage unfocused = office->grab().toImage();
        // From the number field, three Tabs go to Button1, then SelOutput, then back to the office
        // list, which should then look exactly as at start.
        for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), office);
        QCOMPARE(office->grab().toImage(), atStart);
        // Proves the focus mark changes the drawing, so the equality above is not between two
        // unmarked images.
        QVERIFY(unfocused != atStart);
    }

    // The tree opens with the home folder in its top row, its branches
    // above it expanded; it is the keyboard's starting point, not selected.
    void treeShowsTheHomeFolderAtStart() {
        WindowUnderTest t;
        const fs::path home = t.scratch.folder("a") / "b" / "home of the user";
        fs::create_directories(home / "Documents");
        // Folders after it, more than the tree shows: the tree can only bring
        // a row to its top when enough rows follow it, and what follows the
        // scratch folder differs from machine to machine (a fresh one's
        // temporary folder holds next to nothing).
        for (int n = 1; n <= 12; ++n)
            fs::create_directories(home.parent_path() / ("later folder " + std::to_string(n)));
        const QByteArray formerHome = qgetenv("HOME");
        // HOME is changed only while the window opens and is restored right after, so later tests
        // see the usual value.
        qputenv("HOME", QByteArray::fromStdString(home.string()));
        t.open();
        qputenv("HOME", formerHome);
        auto* tree = t.find<QTreeView>("SelOutput");
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        const QModelIndex homeIndex = model->index(QString::fromStdString(home.string()));
        QVERIFY(homeIndex.isValid());
        // The file system model loads folders in the background, so expansion is polled for.
        QTRY_VERIFY(tree->isExpanded(model->index(QString::fromStdString(home.parent_path().string()))));
        // The row at y 2 of the viewport is the topmost row shown.
        QTRY_COMPARE(tree->indexAt(QPoint(tree->viewport()->width() / 2, 2)), homeIndex);
        QVERIFY(tree->viewport()->rect().contains(tree->visualRect(homeIndex).topLeft()));
        // Loads of the folders above that end later leave it in view.
        QTest::qWait(300);
        // Checked again after the wait, so a late folder load has not scrolled the home folder
        // away.
        QCOMPARE(tree->indexAt(QPoint(tree->viewport()->width() / 2, 2)), homeIndex);
        // Current but not selected: keyboard navigation starts there, yet no output folder has
        // been chosen.
        QCOMPARE(tree->currentIndex(), homeIndex);
        QVERIFY(!tree->selectionModel()->hasSelection());
        saveScreenshot(tree, "tree-at-start");
    }

    // A name wider than the tree brings a horizontal scroll bar that shows
    // it whole; names that fit bring none. Each folder's tooltip is its path.
    void treeScrollsSidewaysToLongNamesAndTellsFullPaths() {
        WindowUnderTest t;
        const fs::path shortNames = t.scratch.folder("short");
        fs::create_directories(shortNames / "one");
        fs::create_directories(shortNames / "two");
        const fs::path longName =
            t.scratch.folder("long") / "a folder whose name is far wider than the tree" / "and one more below it";
        fs::create_directories(longName);
        t.open();
        auto* tree = t.find<QTreeView>("SelOutput");
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        QCOMPARE(tree->geometry(), QRect(8, 96, 217, 145));

        tree->setRootIndex(model->index(QString::fromStdString(shortNames.string())));
        // The model fills asynchronously; once both rows exist, a further 100 ms lets the view lay
        // them out before the scroll bar check.
        QTRY_COMPARE(model->rowCount(tree->rootIndex()), 2);
        QTest::qWait(100);
        QVERIFY(!tree->horizontalScrollBar()->isVisible());

        const QString deepest = QString::fromStdString(longName.string());
        // The root moves to the scratch folder so the long names lie below it.
        tree->setRootIndex(model->index(QString::fromStdString(t.scratch.path().string())));
        QVERIFY(kelvora_test::rightClickFolder(t.window.get(), deepest));
        const QModelIndex item = model->index(deepest);
        QTRY_VERIFY(tree->horizontalScrollBar()->isVisible());
        // Scrolled fully right, the end of the long name must lie inside the viewport.
        tree->horizontalScrollBar()->setValue(tree->horizontalScrollBar()->maximum());
        const QRect itemRect = tree->visualRect(item);
        // The name's end is the item's left edge plus its text advance.
        const int textEnd = itemRect.left() + tree->fontMetrics().horizontalAdvance(model->fileName(item));
        QVERIFY2(textEnd <= tree->viewport()->width(),
                 qPrintable(QString("text ends at %1 of %2").arg(textEnd).arg(tree->viewport()->width())));
        saveScreenshot(t.window.get(), "tree-long-name");

        // The model's tooltip is the full path; the help event below checks that the view actually
        // shows it.
        QCOMPARE(model->data(item, Qt::ToolTipRole).toString(), deepest);
        QHelpEvent hover(QEvent::ToolTip, itemRect.center(), tree->viewport()->mapToGlobal(itemRect.center()));
        QApplication::sendEvent(tree->viewport(), &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), deepest);
        // Hidden so it does not linger into later tests.
        QToolTip::hideText();
    }

    void aboutAndHelpPanelsShowAndHide() {
        WindowUnderTest t;
        t.open();
        t.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
        struct Panel {
            const char* action;
            const char* panel;
            const char* okButton;
            int height;
            const char* screenshot;
        };
        for (const Panel& p :
             {Panel{"About2", "pAbout", "Button2", 169, "about"}, Panel{"Help1", "pHelp", "Button3", 241, "help"}}) {
            // Each panel is shown twice, so showing it again must give the same place, stacking
            // and focus as the first time.
            for (int time = 0; time < 2; ++time) {  // showing again repeats the same steps
                t.find<QAction>(p.action)->trigger();
                QWidget* panel = t.find<QWidget>(p.panel);
                QVERIFY(panel->isVisible());
                QCOMPARE(panel->geometry(), QRect(0, 0, 236, p.height));
                // The last child is painted last, so the panel lies over every other component.
                QCOMPARE(t.client()->children().last(), panel);  // in front
                QTRY_COMPARE(QApplication::focusWidget(), t.find<QWidget>(p.okButton));
                if (time == 0) saveScreenshot(t.window.get(), p.screenshot);
                // The button, the bar and the counter stay uncovered.
                QVERIFY(panel->geometry().bottom() < t.find<QWidget>("ProgressBar1")->y());
                QVERIFY(panel->geometry().bottom() < t.find<QWidget>("Button1")->y());
                QTest::mouseClick(t.find<QPushButton>(p.okButton), Qt::LeftButton);
                QVERIFY(!panel->isVisible());
            }
        }
        // The About panel covers the top of the folder tree, the Help panel all of it.
        QVERIFY(169 > t.find<QWidget>("SelOutput")->y());
        // The tree ends at 96 + 145 - 1 = 240, so the Help panel's height of 241 covers it to its
        // last row.
        QCOMPARE(241, t.find<QWidget>("SelOutput")->geometry().bottom() + 1);
    }

    void optionsWritesBothFoldersUnderCaselessNames() {
        WindowUnderTest t;
        t.open();
        const std::string work = t.scratch.folder("work").string(), temp = t.scratch.folder("temp").string();
        // Answers to the two folder dialogs, in the order they are asked.
        t.dialogs.folders = {work, temp};
        t.find<QAction>("Options1")->trigger();
        kelvora::RegistryFile reread(t.settingsFile);
        // The key and the values are read back with other capitals than the window wrote them, so
        // the test shows names are matched without regard to case.
        std::unique_ptr<kelvora::SettingsKey> key = reread.openKey("SOFTWARE\\kelvora\\work");
        QCOMPARE(key->readText("workdirs"), work);
        QCOMPARE(key->readText("tempodir"), temp);
        QCOMPARE(t.window->folders().folvaneFolder, work);

        // The popup's item runs the same steps; cancelled dialogs write the folders back.
        t.find<QAction>("Rebol1")->trigger();
        // The expected lines show each dialog's start folder after "at": empty on the first run,
        // the stored folders on the second.
        QCOMPARE(t.dialogs.shown, (Lines{kMissingSettings, "Folder Where is the program Kelvora stored? at ",
                                         "Folder What is the Temporary Directory? at ",
                                         "Folder Where is the program Kelvora stored? at " + work,
                                         "Folder What is the Temporary Directory? at " + temp}));
        key = reread.openKey("Software\\Kelvora\\Work");
        // After the second run, both values read back unchanged.
        QCOMPARE(key->readText("WorkDirs"), work);
        QCOMPARE(key->readText("TEMPODIR"), temp);
    }

    void settingStoredAsNumberShowsTheApplicationErrorBox() {
        WindowUnderTest t;
        fs::create_directories(t.settingsFile.parent_path());
        // Writes a settings file in its text format: a key in brackets, then "name"=type:value
        // lines, with TempoDir stored as a number.
        kelvora_test::writeBytes(t.settingsFile,
                                 "[Software\\Kelvora\\Work]\n\"Workdirs\"=text:\"/opt/folvane/\"\n"
                                 "\"TempoDir\"=number:1\n");
        t.open();
        QCOMPARE(t.dialogs.shown,
                 Lines{"Application error: The setting \"tempodir\" cannot be read: it is not stored as text."});
        // The text-typed value is still read, so one bad setting does not discard the others.
        QCOMPARE(t.window->folders().folvaneFolder, std::string("/opt/folvane/"));
        QVERIFY(t.window->isVisible());
    }

    void failedWriteShowsTheApplicationErrorBox() {
        WindowUnderTest t;
        // A regular file named "config" takes the place of the settings' folder, so the file under
        // it cannot be made.
        kelvora_test::writeBytes(t.scratch.path() / "config", "a file where the folder should be");
        t.open();
        t.dialogs.folders = {t.scratch.folder("work").string(), t.scratch.folder("temp").string()};
        t.find<QAction>("Options1")->trigger();
        QCOMPARE(t.dialogs.shown.front(), kMissingSettings);
        // Workdirs is the first value written, and its failure is what the dialog reports.
        QCOMPARE(t.dialogs.shown.back(), std::string("Application error: The setting \"Workdirs\" cannot be "
                                                     "written: the settings file cannot be opened."));
        QVERIFY(t.window->isVisible());
    }

    void wholeRequestDeliversThePatent() {
        WindowUnderTest t;
        const fs::path work = t.scratch.folder("folvane folder"), temp = t.scratch.folder("temp folder");
        const fs::path output = t.scratch.folder("output folder");
        // The program is linked into the work folder under the name "folvane".
        fs::create_symlink(FOLVANE_PROGRAM, work / "folvane");
        t.storeFolders(work.string(), temp.string());
        // The service offers seven test pages, so the counters and the final file can be checked
        // against 7.
        kelvora_test::PatentServiceStandIn service(kelvora_test::StandInPatent{kelvora_test::testPages(7)});
        t.open(service.baseUrl());
        QVERIFY(t.dialogs.shown.empty());

        QVERIFY(kelvora_test::rightClickFolder(t.window.get(), QString::fromStdString(output.string())));
        QStringList atReport;
        // Runs while each dialog is shown; only the report dialog, the one with "has been saved",
        // records the counter and the bar.
        t.dialogs.whileShown = [&] {
            if (t.dialogs.shown.back().find("has been saved") == std::string::npos) return;
            atReport << t.find<QLabel>("LblCurrentpg")->text() << t.find<QLabel>("LblEndpg")->text()
                     << QString::number(t.find<QProgressBar>("ProgressBar1")->value());
            saveScreenshot(t.window.get(), "after-request");
        };
        kelvora_test::requestThroughWindow(t.window.get(), "EP", "1234567");

        QCOMPARE(t.dialogs.shown, (Lines{"Information [Yes No]: Do you want to save the patent to " + output.string() +
                                             " ? If not press No and select an output directory",
                                         "Information [OK]: The Patent EP1234567 has been saved to " + output.string() +
                                             "/EP1234567.pdf."}));
        // At the report the counter reads 7 of 7 with the bar full; once the request ends, all
        // three return to their start values.
        QCOMPARE(atReport, QStringList({"7", "7", "100"}));
        QCOMPARE(t.find<QLabel>("LblCurrentpg")->text(), QString("0"));
        QCOMPARE(t.find<QLabel>("LblEndpg")->text(), QString("0"));
        QCOMPARE(t.find<QProgressBar>("ProgressBar1")->value(), 0);
        // The request leaves nothing in the temporary folder.
        QVERIFY(kelvora_test::namesIn(temp).empty());

        const fs::path result = output / "EP1234567.pdf";
        // Seven pages, a file qpdf accepts, and each page's text in order.
        QCOMPARE(kelvora_test::qpdfPageCount(result), 7);
        QVERIFY(kelvora_test::qpdfCheckPasses(result));
        std::vector<std::string> pages;
        for (int page = 1; page <= 7; ++page) pages.push_back(kelvora_test::testPageText(page, 7));
        QVERIFY(kelvora_test::textsInOrder(result, pages));
        // The stored temporary folder comes back with a trailing "/".
        QCOMPARE(t.window->folders().tempFolder, temp.string() + "/");
    }

    void anUnreadableNavigationPageIsToldInTheErrorDialogAndTheWindowGoesOn() {
        WindowUnderTest t;
        const fs::path temp = t.scratch.folder("temp");
        t.storeFolders(t.scratch.folder("work").string(), temp.string());
        NothingStoredDownloader nothingStored;
        t.downloader = &nothingStored;
        t.open();
        kelvora_test::requestThroughWindow(t.window.get(), "EP", "1");
        const std::string shown = t.dialogs.shown.back();
        // The dialog names a per-request folder under the temporary folder; only its fixed start
        // is compared.
        const std::string before = "Error [OK]: The navigation page " + temp.string() + "/kelvora-request-";
        QCOMPARE(shown.substr(0, before.size()), before);
        // The 6 characters after "kelvora-request-" vary from request to request and are skipped;
        // the rest of the message must match exactly.
        QCOMPARE(shown.substr(before.size() + 6), std::string("/Patent.tmp cannot be read."));
        // Even a failed request leaves the temporary folder empty.
        QVERIFY(kelvora_test::namesIn(temp).empty());
        QVERIFY(t.window->isVisible());
    }

    void qtMessageDialogsCarryTheirTitlesIconsAndButtons() {
        kelvora::QtDialogs dialogs;
        struct Seen {
            QString title, text;
            QMessageBox::Icon icon;
            QMessageBox::StandardButtons buttons;
            int visibleButtons;
        };
        // Value-initialised, so a dialog that never shows leaves empty fields and the comparisons
        // fail.
        Seen seen{};
        // The poll is set up before each blocking call, whose own event loop then runs the timer
        // and answers the box.
        auto answerWith = [&seen](std::function<void(QMessageBox*)> press) {
            whenShown<QMessageBox>([&seen, press](QMessageBox* box) {
                int visible = 0;
                // Counts only buttons visible within the box, so hidden extra buttons are left
                // out.
                for (QAbstractButton* button : box->buttons()) visible += button->isVisibleTo(box) ? 1 : 0;
                seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), visible};
                press(box);
            });
        };
        auto click = [](QMessageBox::StandardButton which) {
            // Returns an answer that clicks the given standard button.
            return [which](QMessageBox* box) { box->button(which)->click(); };
        };

        answerWith(click(QMessageBox::Cancel));
        QCOMPARE(dialogs.messageDialog(kelvora::MessageKind::error, "failed", kelvora::ButtonSet::okCancel),
                 DialogAnswer::cancel);
        QCOMPARE(seen.title, QString("Error"));
        QCOMPARE(seen.text, QString("failed"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);

        answerWith([](QMessageBox* box) {
            saveScreenshot(box, "question");
            box->button(QMessageBox::No)->click();
        });
        QCOMPARE(dialogs.messageDialog(kelvora::MessageKind::information, "save?", kelvora::ButtonSet::yesNo),
                 DialogAnswer::no);
        QCOMPARE(seen.title, QString("Information"));
        QCOMPARE(seen.icon, QMessageBox::Information);
        QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
        // Two visible buttons mean no hidden extra button shows beside Yes and No.
        QCOMPARE(seen.visibleButtons, 2);

        // Escape is neither Yes nor No.
        answerWith([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        // A box closed with Escape answers closed, distinct from both yes and no.
        QCOMPARE(dialogs.messageDialog(kelvora::MessageKind::information, "save?", kelvora::ButtonSet::yesNo),
                 DialogAnswer::closed);

        answerWith(click(QMessageBox::Ok));
        dialogs.plainMessage("plain");
        QCOMPARE(seen.title, QString("The Kelvora"));
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.buttons, QMessageBox::Ok);

        answerWith(click(QMessageBox::Ok));
        dialogs.systemMessageBox("not started", "Error");
        QCOMPARE(seen.title, QString("Error"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.buttons, QMessageBox::Ok);

        answerWith(click(QMessageBox::Ok));
        dialogs.applicationError("broken");
        QCOMPARE(seen.title, QString("The Kelvora"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
    }

    void qtFolderDialogOffersFoldersOnlyWithoutANewFolderButton() {
        kelvora_test::ScratchFolder scratch;
        const QString start = QString::fromStdString(scratch.folder("start").string());
        kelvora::QtDialogs dialogs;
        QString title;
        bool newFolderHidden = false;
        QString shownFolder;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            auto* newFolder = dialog->findChild<QToolButton*>("newFolderButton");
            // A missing button and a hidden one both count as no New Folder button.
            newFolderHidden = !newFolder || !newFolder->isVisibleTo(dialog);
            shownFolder = dialog->directory().absolutePath();
            static_cast<QDialog*>(dialog)->accept();
        });
        // The folder comes back as given when the dialog is accepted without a change.
        const std::optional<std::string> chosen = dialogs.chooseFolder("Which folder?", start.toStdString());
        QCOMPARE(title, QString("Which folder?"));
        QVERIFY(newFolderHidden);
        QCOMPARE(shownFolder, start);
        QVERIFY(chosen.has_value());
        QCOMPARE(QString::fromStdString(*chosen), start);

        whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        // A rejected dialog gives no folder at all rather than an empty path.
        QVERIFY(!dialogs.chooseFolder("Which folder?", start.toStdString()).has_value());
    }

    // Options' folder dialogs stand in the middle of the monitor that shows
    // the window, wherever on it the window is, not over the window. Run
    // with a platform of two monitors too (kelvora_window_two_monitors_tests).
    void folderDialogIsCentredOnTheMonitorThatShowsTheWindow() {
        WindowUnderTest t;
        t.storeFolders(t.scratch.folder("work").string(), t.scratch.folder("temp").string());
        // Real Qt dialogs are used here, so their place on the screen can be measured.
        kelvora::QtDialogs dialogs;
        kelvora::CurlDownloader downloader;
        t.window = std::make_unique<kelvora::MainWindow>(
            kelvora::WindowServices{dialogs, t.settings, downloader, t.launcher, "http://127.0.0.1:9"});
        // The owner tells the dialogs which window, and so which monitor, they belong to.
        dialogs.setOwner(t.window.get());
        const QList<QScreen*> monitors = QGuiApplication::screens();
        for (int m = 0; m < monitors.size(); ++m) {
            const QRect area = monitors[m]->availableGeometry();
            // The offset 224,194 puts the window at the same place within each monitor's usable
            // area.
            t.window->move(area.topLeft() + QPoint(224, 194));
            t.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
            // Moving a window between monitors takes effect asynchronously, so the screen is
            // polled for.
            QTRY_COMPARE(t.window->screen(), monitors[m]);
            QList<QRect> placed;
            // One timer per monitor; it stops when this loop pass ends.
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&placed, m] {
                auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                // The property marks a dialog as handled, so the timer, firing every 10 ms while
                // the dialog is still up, records it only once.
                if (!shown || shown->property("answered").toBool()) return;
                shown->setProperty("answered", true);
                // The frame is measured only once the dialog is on screen, when its place is
                // final.
                if (!QTest::qWaitForWindowExposed(shown)) qWarning("the folder dialog never showed");
                placed << shown->frameGeometry();
                if (placed.size() == 1) saveScreenshot(shown, QString("folder-dialog-monitor-%1").arg(m + 1));
                shown->reject();
            });
            poll.start(10);
            t.find<QAction>("Options1")->trigger();
            // One Options run asks two folders, so two frames are expected.
            QCOMPARE(placed.size(), 2);
            for (const QRect& frame : placed) {
                const QPoint off = frame.center() - area.center();
                // One pixel of slack allows for halving an odd width or height.
                QVERIFY2(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1,
                         qPrintable(QString("monitor %1: dialog at %2,%3 %4x%5 in %6,%7 %8x%9")
                                        .arg(m + 1)
                                        .arg(frame.x())
                                        .arg(frame.y())
                                        .arg(frame.width())
                                        .arg(frame.height())
                                        .arg(area.x())
                                        .arg(area.y())
                                        .arg(area.width())
                                        .arg(area.height())));
            }
            // Hidden before the next monitor, so each show places the window afresh.
            t.window->hide();
        }
    }

    // Every text of the form fits its place with whatever font is found
    // (KELVORA_TEST_FONT_FAMILY names the only one a run offers): each label
    // of the counter ends before the next one's place, each help line takes
    // one line of its box and all of them show, the titles and the tree's
    // caption stay inside what holds them.
    void formTextsFitTheirPlaces() {
        WindowUnderTest t;
        t.open();
        const QString onlyFamily = qEnvironmentVariable("KELVORA_TEST_FONT_FAMILY");
        if (!onlyFamily.isEmpty()) {
            // When a run offers one family only, the window's font must resolve to it.
            QCOMPARE(QFontInfo(t.window->font()).family(), onlyFamily);
            // The family named in this check must be absent, so the run really lacks it.
            QVERIFY(!QFontDatabase::families().contains("DejaVu Sans Condensed"));
        }
        for (int i = 0; i < kCounterNames.size(); ++i) {
            auto* label = t.find<QLabel>(kCounterNames[i].toUtf8().constData());
            // The bound is the next label's place, or the client's right edge for the last label.
            const int end = i + 1 < kCounterPlaces.size() ? kCounterPlaces[i + 1].x() : t.client()->width();
            QCOMPARE(label->pos(), kCounterPlaces[i]);
            const QFontMetrics metrics = label->fontMetrics();
            // The larger of the advance and the bounding box covers glyphs that reach past their
            // advance.
            const int drawn =
                std::max(metrics.horizontalAdvance(label->text()), metrics.boundingRect(label->text()).right() + 1);
            QVERIFY2(label->x() + std::max(drawn, label->width()) <= end,
                     qPrintable(QString("%1 ends at %2, the next place is %3")
                                    .arg(kCounterNames[i])
                                    .arg(label->x() + std::max(drawn, label->width()))
                                    .arg(end)));
        }
        // The counter keeps its 11-pixel font while it shows its start values.
        QCOMPARE(t.find<QLabel>("LblCurrentpg")->font().pixelSize(), 11);

        t.find<QAction>("Help1")->trigger();
        auto* help = t.find<QPlainTextEdit>("Memo2");
        // The help text has 11 lines; each must lay out as one line, with no wrapping.
        QCOMPARE(help->document()->blockCount(), 11);
        for (QTextBlock block = help->document()->begin(); block.isValid(); block = block.next()) {
            QVERIFY2(block.layout()->lineCount() == 1, qPrintable(block.text()));
        }
        QTextCursor end(help->document());
        end.movePosition(QTextCursor::End);
        // The end of the last line lies inside the viewport, and a scroll maximum of 0 means
        // nothing lies below it.
        QVERIFY2(help->cursorRect(end).bottom() < help->viewport()->height(),
                 qPrintable(QString("last line ends at %1 of %2")
                                .arg(help->cursorRect(end).bottom())
                                .arg(help->viewport()->height())));
        QCOMPARE(help->verticalScrollBar()->maximum(), 0);
        saveScreenshot(t.window.get(), "help-fits");
        t.find<QWidget>("pHelp")->hide();

        // The panels, once shown, are as wide as the window.
        for (const char* title : {"Label1", "Label3", "Label5"}) {
            // Measured after the Help panel has been shown once, when the panels have their full
            // width.
            auto* label = t.find<QLabel>(title);
            QVERIFY2(label->geometry().right() < t.client()->width(), title);
            QVERIFY(label->width() >= label->sizeHint().width());
        }
        auto* caption = t.find<QLabel>("Label2");
        // The caption above the tree must end no further right than the tree.
        QVERIFY(caption->geometry().right() <= t.find<QWidget>("SelOutput")->geometry().right());
    }

    // Wider numbers push the labels after them aside and, where the row
    // would pass the window's edge, shrink; up to two digits nothing moves.
    void pageCounterLabelsNeverOverlap_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("9") << "9"
                           << "9"
                           << "";
        QTest::newRow("12") << "12"
                            << "12"
                            << "counter-12";
        QTest::newRow("99") << "99"
                            << "99"
                            << "";
        QTest::newRow("150") << "150"
                             << "150"
                             << "counter-150";
        // A current page narrower than the count checks that each label is placed by its own text.
        QTest::newRow("3327 of 5000") << "3327"
                                      << "5000"
                                      << "counter-3327-of-5000";
        QTest::newRow("5000") << "5000"
                              << "5000"
                              << "counter-5000";
        QTest::newRow("99999") << "99999"
                               << "99999"
                               << "counter-99999";
    }
    void pageCounterLabelsNeverOverlap() {
        QFETCH(QString, current);
        QFETCH(QString, count);
        QFETCH(QString, screenshot);
        WindowUnderTest t;
        t.open();
        // The counter is driven straight through the view, with no request running.
        kelvora::RequestView& view = t.window->requestView();
        view.showPageCount(count.toStdString());
        view.showCurrentPage(current.toStdString());

        QList<QLabel*> row;
        for (const QString& name : kCounterNames) row << t.find<QLabel>(name.toUtf8().constData());
        QCOMPARE(row[1]->text(), current);
        QCOMPARE(row[3]->text(), count);
        for (int i = 0; i < row.size(); ++i) {
            QVERIFY(row[i]->width() >= row[i]->sizeHint().width());  // the whole text shows
            // Each label stays inside the client area and clear of Button1 (x 8 to 82) and of the
            // bar (y 247 to 262).
            QVERIFY2(t.client()->rect().contains(row[i]->geometry()), qPrintable(kCounterNames[i]));
            QVERIFY(!row[i]->geometry().intersects(t.find<QWidget>("Button1")->geometry()));
            QVERIFY(!row[i]->geometry().intersects(t.find<QWidget>("ProgressBar1")->geometry()));
            for (int j = i + 1; j < row.size(); ++j) {
                QVERIFY2(!row[i]->geometry().intersects(row[j]->geometry()),
                         qPrintable(kCounterNames[i] + " overlaps " + kCounterNames[j]));
            }
            // Up to two digits, every label keeps its start place.
            if (current.size() <= 2 && count.size() <= 2) QCOMPARE(row[i]->pos(), kCounterPlaces[i]);
        }
        if (!screenshot.isEmpty()) saveScreenshot(t.window.get(), screenshot);

        // Back at "0" the counter stands as at start.
        view.showCurrentPage("0");
        view.showPageCount("0");
        for (int i = 0; i < row.size(); ++i) QCOMPARE(row[i]->pos(), kCounterPlaces[i]);
        QCOMPARE(row[1]->font().pixelSize(), 11);
        QCOMPARE(row[3]->font().pixelSize(), 11);
    }

    // A close that reaches the window while a request runs is carried out
    // once the request has ended and cleaned up, not before and not never.
    void closeDuringARequestIsCarriedOutAfterIt_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("at the question") << "question";
        QTest::newRow("while a page downloads") << "page";
        QTest::newRow("at the report") << "report";
    }
    void closeDuringARequestIsCarriedOutAfterIt() {
        QFETCH(QString, when);
        WindowUnderTest t;
        const fs::path work = t.scratch.folder("work"), temp = t.scratch.folder("temp");
        const fs::path output = t.scratch.folder("output");
        fs::create_symlink(FOLVANE_PROGRAM, work / "folvane");
        t.storeFolders(work.string(), temp.string());
        kelvora_test::PatentServiceStandIn service(kelvora_test::StandInPatent{kelvora_test::testPages(2)});
        WatchedDownloader watched(t.curlDownloader, [&](const std::string& url) {
            // The close is sent while the download of a URL containing "PGN=1" is about to start.
            if (when == "page" && url.find("PGN=1") != std::string::npos) closeAsTheWindowSystemDoes(t.window.get());
        });
        t.downloader = &watched;
        t.open(service.baseUrl());
        QVERIFY(kelvora_test::rightClickFolder(t.window.get(), QString::fromStdString(output.string())));

        const fs::path result = output / "EP1234567.pdf";
        // At the hide, the temporary folder must already be empty and the result written.
        HideRecorder recorder(t.window.get(),
                              [&] { return kelvora_test::namesIn(temp).empty() && fs::exists(result); });
        bool visibleAtReport = false;
        t.dialogs.whileShown = [&] {
            const bool report = t.dialogs.shown.back().find("has been saved") != std::string::npos;
            // The close comes either while the first dialog is up or while the report is shown, as
            // the row says.
            if ((when == "question" && !report) || (when == "report" && report)) {
                closeAsTheWindowSystemDoes(t.window.get());
            }
            // The window must still be visible while the report shows, even after a close asked
            // for earlier.
            if (report) visibleAtReport = t.window->isVisible();
        };
        kelvora_test::requestThroughWindow(t.window.get(), "EP", "1234567");

        // Both dialogs appear, so a close at the question did not cut the request short.
        QCOMPARE(t.dialogs.shown.size(), std::size_t(2));
        QVERIFY(visibleAtReport);
        QVERIFY(!t.window->isVisible());
        // Exactly one hide: the close is carried out once, after the request.
        QCOMPARE(recorder.hides, 1);
        QVERIFY(recorder.cleanAtHide);
        // The two-page result shows the request ran to its end.
        QCOMPARE(kelvora_test::qpdfPageCount(result), 2);

        // Without a request a close is carried out at once.
        t.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
        closeAsTheWindowSystemDoes(t.window.get());
        QVERIFY(!t.window->isVisible());
    }

    // A message box wraps a long text inside its edge, an unbroken key and a
    // long path too; the text reads as given, character for character.
    void longTextsWrapInsideTheMessageBox_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("screenshot");
        // A 302-character key with no space or other break point in it.
        const QString key = "EP" + QString(300, '7');
        QTest::newRow("unbroken key") << "Patent (" + key + ") can not be retrieved, please check spelling."
                                      << "dialog-long-key";
        QTest::newRow("long path") << kLongPathMessage << "dialog-long-path";
        QTest::newRow("many words") << QString("The Patent EP1234567 has been saved to ").repeated(8)
                                    << "dialog-many-words";
        QTest::newRow("short") << "Fill in a PatentNumber"
                               << "";
        // Markup characters must appear as typed and not be read as rich text.
        QTest::newRow("markup shown as typed") << "The Patent EP1 has been saved to /tmp/<b>x</b>/EP1.pdf."
                                               << "dialog-markup";
    }
    void longTextsWrapInsideTheMessageBox() {
        QFETCH(QString, text);
        QFETCH(QString, screenshot);
        kelvora::QtDialogs dialogs;
        QRect boxRect, labelRect;
        QSize labelNeeds;
        int heightNeeded = 0;
        QString shown, labelText;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            QVERIFY(QTest::qWaitForWindowExposed(box));
            // The message text is looked up under its object name.
            auto* label = box->findChild<QTextEdit*>("messageText");
            QVERIFY(label);
            QVERIFY(label->isVisible());
            boxRect = box->rect();
            labelRect = label->geometry();
            labelNeeds = label->minimumSizeHint();
            // The height the label needs at its current width; it must not exceed the height the
            // label has.
            heightNeeded = label->heightForWidth(label->width());
            shown = box->text();
            // A rendered markup would lose its tags here, so equality with the text shows it is
            // shown as plain text.
            labelText = label->toPlainText();  // markup would be gone from it
            if (!screenshot.isEmpty()) saveScreenshot(box, screenshot);
            box->button(QMessageBox::Ok)->click();
        });
        dialogs.messageDialog(kelvora::MessageKind::error, text.toStdString(), kelvora::ButtonSet::ok);

        // However long the text, the box stays at most 800 pixels wide.
        QVERIFY2(boxRect.width() <= 800, qPrintable(QString::number(boxRect.width())));
        QVERIFY(boxRect.contains(labelRect));
        QVERIFY2(labelNeeds.width() <= labelRect.width(),
                 qPrintable(QString("needs %1, has %2").arg(labelNeeds.width()).arg(labelRect.width())));
        QVERIFY(heightNeeded <= labelRect.height());
        QCOMPARE(shown, text);
        // Both the box's text and what the label shows equal the message, character for character.
        QCOMPARE(labelText, text);
    }

    // Whatever the dialog, what assistive technology reads of it and what a
    // copy of its text holds is its message as written: no character added
    // to wrap a long path.
    void everyDialogReadsAsItsMessage_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"error", "question", "plain", "system", "application error"}) {
            // One row for each way a dialog can be raised.
            QTest::newRow(kind) << kind;
        }
    }
    void everyDialogReadsAsItsMessage() {
        QFETCH(QString, kind);
        const QString message = kLongPathMessage;
        kelvora::QtDialogs dialogs;
        QString boxValue, textName, textValue, copied;
        QStringList texts;
        bool readOnly = false;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            QVERIFY(QTest::qWaitForWindowExposed(box));
            // The box's accessible value is what a screen reader gives for the box as a whole.
            boxValue = QAccessible::queryAccessibleInterface(box)->text(QAccessible::Value);
            texts = accessibleTexts(QAccessible::queryAccessibleInterface(box));
            auto* shown = box->findChild<QTextEdit*>("messageText");
            QVERIFY(shown);
            QAccessibleInterface* text = QAccessible::queryAccessibleInterface(shown);
            textName = text->text(QAccessible::Name);
            textValue = text->text(QAccessible::Value);
            // The text must be announced as read-only, so no one takes it for an input.
            readOnly = text->state().readOnly;
            // All of it selected and copied, as the mouse would.
            QApplication::clipboard()->clear();
            shown->selectAll();
            shown->copy();
            copied = QApplication::clipboard()->text();
            // Whatever the kind, the first button closes the box.
            box->buttons().first()->click();
        });
        const std::string text = message.toStdString();
        if (kind == "error") dialogs.messageDialog(kelvora::MessageKind::error, text, kelvora::ButtonSet::okCancel);
        if (kind == "question")
            dialogs.messageDialog(kelvora::MessageKind::information, text, kelvora::ButtonSet::yesNo);
        if (kind == "plain") dialogs.plainMessage(text);
        if (kind == "system") dialogs.systemMessageBox(text, "Error");
        if (kind == "application error") dialogs.applicationError(text);

        QCOMPARE(boxValue, message);
        QCOMPARE(textName, message);
        QCOMPARE(textValue, message);
        QVERIFY(readOnly);
        QVERIFY(texts.contains(message));
        // U+200B, the zero width space, must appear nowhere, so no hidden character added for
        // wrapping reaches a reader.
        for (const QString& each : texts) QVERIFY2(!each.contains(QChar(0x200B)), qPrintable(each));
        // A copy of the whole text gives back the message unchanged.
        QCOMPARE(copied, message);
    }
};

// Makes the application object and runs the test slots. The moc file included after it supplies
// the meta-object code Q_OBJECT needs for a class defined in a source file.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
