// The window on a virtual X server under a window manager, as a user at a
// desktop meets it, driven by keys where the focus is: the office list shows
// its focus mark at start, Return and keypad Enter click the focused button,
// Options' folder dialog stands in the middle of the monitor, and a long
// folder name shows its full path as a tooltip. The pixels are read back
// from the X server (what the user sees). Screenshots go to SCREENSHOT_FOLDER.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <memory>

#include "application_setup.h"
#include "curl_downloader.h"
#include "main_window.h"
#include "posix_launcher.h"
#include "qt_dialogs.h"
#include "registry_file.h"
#include "scratch.h"
#include "screen_reading.h"
#include "window_driving.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLongestWaitMs = 20000;

using kelvora_test::screenPixels;

// Waits until the screen shows widget as it paints itself now (its latest
// picture reached the X server), up to kLongestWaitMs.
bool shownAsPainted(QWidget* widget) {
    return kelvora_test::waitUntilShownAsPainted(widget, widget->rect(), screenPixels, kLongestWaitMs);
}

// The tooltip's own window, while one shows.
QWidget* shownTooltip() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible()) return widget;
    }
    return nullptr;
}

void save(const QImage& image, const QString& name) {
    QDir().mkpath(SCREENSHOT_FOLDER);
    QVERIFY(image.save(QString(SCREENSHOT_FOLDER) + "/" + name + ".png"));
}

void pressWhereTheFocusIs(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

bool framedByTheWindowManager(const QWidget* window) { return window->frameGeometry() != window->geometry(); }

// Hands every modal window of type Box to answer once, as it comes up.
template <typename Box>
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(Box*)> answerEach) : answer(std::move(answerEach)) {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<Box*>(QApplication::activeModalWidget());
            if (!box || box->property("answered").toBool()) return;
            box->setProperty("answered", true);
            answer(box);
        });
        poll.start(20);
    }

private:
    std::function<void(Box*)> answer;
    QTimer poll;
};

// A window with its folders set, shown as the program shows it: no call
// activates it, the window manager does.
struct DesktopWindow {
    kelvora_test::ScratchFolder scratch;
    kelvora::RegistryFile settings{scratch.path() / "registry.reg"};
    kelvora::QtDialogs dialogs;
    kelvora::CurlDownloader downloader;
    kelvora::PosixLauncher launcher;
    std::unique_ptr<kelvora::MainWindow> window;

    DesktopWindow() {
        std::unique_ptr<kelvora::SettingsKey> key = settings.openKey("Software\\Kelvora\\Work");
        key->writeText("Workdirs", scratch.folder("work").string());
        key->writeText("TempoDir", scratch.folder("temp").string());
    }
    bool open() {
        window = std::make_unique<kelvora::MainWindow>(
            kelvora::WindowServices{dialogs, settings, downloader, launcher, "http://127.0.0.1:9"});
        dialogs.setOwner(window.get());
        window->show();
        return QTest::qWaitForWindowActive(window.get(), kLongestWaitMs) &&
               QTest::qWaitFor([this] { return framedByTheWindowManager(window.get()); }, kLongestWaitMs);
    }
    QWidget* find(const char* name) const { return window->findChild<QWidget*>(name); }
    QRect onScreen(const char* name) const {
        const QWidget* widget = find(name);
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    }
};

}  // namespace

class WindowOnDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        kelvora::describeApplication();
        if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X server (the xcb platform)");
    }

    // The office list as the screen shows it at start is the office list
    // with the focus mark that Tab gives it, not the one without focus.
    void focusMarkShowsAtStart() {
        DesktopWindow d;
        QVERIFY(d.open());
        QCOMPARE(QApplication::focusWidget(), d.find("PatentServer"));
        QVERIFY2(shownAsPainted(d.find("PatentServer")), "the office list never reached the screen as painted");
        const QImage atStart = screenPixels(d.onScreen("PatentServer"));
        save(screenPixels(d.window->frameGeometry()), "desktop-focus-at-start");

        pressWhereTheFocusIs(Qt::Key_Tab);
        QVERIFY2(shownAsPainted(d.find("PatentServer")), "the office list never showed without the focus");
        const QImage unfocused = screenPixels(d.onScreen("PatentServer"));
        for (int i = 0; i < 3; ++i) pressWhereTheFocusIs(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d.find("PatentServer"));
        QVERIFY2(shownAsPainted(d.find("PatentServer")), "the office list never showed with the focus again");
        QCOMPARE(screenPixels(d.onScreen("PatentServer")), atStart);
        QVERIFY(unfocused != atStart);
    }

    // Tab to "Get Patent", Return: the request tells the placeholder; the
    // box's own default button takes the next Return and the focus comes
    // back. In the panels keypad Enter and Return click OK.
    void keysClickTheFocusedButtons() {
        DesktopWindow d;
        QVERIFY(d.open());
        pressWhereTheFocusIs(Qt::Key_Tab);
        pressWhereTheFocusIs(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d.find("Button1"));
        QString told;
        bool focusInTheBox = false;
        bool boxShown = false;
        ModalAnswerer<QMessageBox> answerer([&](QMessageBox* box) {
            if (!QTest::qWaitForWindowActive(box, kLongestWaitMs)) qWarning("the box never became active");
            boxShown = shownAsPainted(box);
            told = box->text();
            focusInTheBox = box->isAncestorOf(QApplication::focusWidget());
            save(screenPixels(box->frameGeometry()), "desktop-return-on-get-patent");
            if (focusInTheBox) pressWhereTheFocusIs(Qt::Key_Return);
            if (box->isVisible()) box->button(QMessageBox::Ok)->click();
        });
        pressWhereTheFocusIs(Qt::Key_Return);
        QVERIFY2(boxShown, "the box never reached the screen as painted");
        QCOMPARE(told, QString("Fill in a PatentServer"));
        QVERIFY(focusInTheBox);
        QTRY_COMPARE(QApplication::focusWidget(), d.find("Button1"));

        struct Panel {
            const char* action;
            const char* panel;
            const char* okButton;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        for (const Panel& p : {Panel{"About2", "pAbout", "Button2", Qt::Key_Enter, Qt::KeypadModifier},
                               Panel{"Help1", "pHelp", "Button3", Qt::Key_Return, Qt::NoModifier}}) {
            d.window->findChild<QAction*>(p.action)->trigger();
            QTRY_COMPARE(QApplication::focusWidget(), d.find(p.okButton));
            QVERIFY2(shownAsPainted(d.find(p.panel)), p.panel);
            save(screenPixels(d.window->frameGeometry()), QString("desktop-") + p.panel + "-ok-focused");
            pressWhereTheFocusIs(p.key, p.modifiers);
            QVERIFY(!d.find(p.panel)->isVisible());
            QVERIFY(QApplication::focusWidget()->isVisible());
        }
    }

    // Both Options dialogs, framed by the window manager, have their middle
    // in the middle of the monitor, far from the middle of the window.
    void folderDialogStandsInTheMiddleOfTheMonitor() {
        DesktopWindow d;
        QVERIFY(d.open());
        QList<QRect> placed;
        int shown = 0;
        ModalAnswerer<QFileDialog> answerer([&](QFileDialog* dialog) {
            if (!QTest::qWaitForWindowActive(dialog, kLongestWaitMs) ||
                !QTest::qWaitFor([dialog] { return framedByTheWindowManager(dialog); }, kLongestWaitMs)) {
                qWarning("the folder dialog never showed framed");
            }
            // Drawn where Qt holds it to be: the window manager's placing is over.
            if (shownAsPainted(dialog)) ++shown;
            placed << dialog->frameGeometry();
            if (placed.size() == 1) save(screenPixels(dialog->screen()->geometry()), "desktop-folder-dialog");
            dialog->reject();
        });
        d.window->findChild<QAction*>("Options1")->trigger();
        QCOMPARE(placed.size(), 2);
        QVERIFY2(shown == 2, "a folder dialog never reached the screen as painted where it stands");
        const QRect monitor = d.window->screen()->availableGeometry();
        const QPoint windowMiddle = d.window->frameGeometry().center();
        // The program knows the dialog's frame only from the window's before
        // it shows; the window manager gives the resizable dialog a grip
        // at its foot that the fixed window lacks, a few pixels.
        for (const QRect& frame : placed) {
            const QPoint off = frame.center() - monitor.center();
            QVERIFY2(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 3,
                     qPrintable(QString("middle off by %1,%2").arg(off.x()).arg(off.y())));
            QVERIFY((frame.center() - windowMiddle).manhattanLength() > 100);
        }
    }

    // A folder too long for the tree tells its path in a tooltip on screen.
    void longFolderNameShowsItsPathAsTooltip() {
        DesktopWindow d;
        const fs::path folder = d.scratch.folder("a folder whose name is far wider than the tree");
        QVERIFY(d.open());
        const QString path = QString::fromStdString(folder.string());
        QVERIFY(kelvora_test::rightClickFolder(d.window.get(), path));
        auto* tree = static_cast<QTreeView*>(d.find("SelOutput"));
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        // The folder's own folder sorts as it ends loading, which may move the
        // folder: it is brought back into view until it stands under the
        // point hovered, and hovered at once.
        QPoint at;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         tree->scrollTo(model->index(path));
                         at = (tree->visualRect(model->index(path)) & tree->viewport()->rect()).center();
                         return tree->indexAt(at) == model->index(path);
                     },
                     kLongestWaitMs),
                 "the folder never stood in view");
        QHelpEvent hover(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), path);
        QTRY_VERIFY_WITH_TIMEOUT(shownTooltip() != nullptr, kLongestWaitMs);
        QVERIFY2(shownAsPainted(shownTooltip()), "the tooltip never reached the screen as painted");
        const QRect frame = d.window->frameGeometry();
        save(screenPixels(QRect(frame.topLeft(), QSize(frame.width() + 700, frame.height()))), "desktop-tree-tooltip");
        QToolTip::hideText();
    }
};

QTEST_MAIN(WindowOnDesktopTest)
#include "test_window_on_desktop.moc"
