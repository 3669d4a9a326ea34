// The window on a real X server: after the question is answered Yes, the
// window is redrawn at once, so that no part of the dialog stays painted
// over it while the pages download. The screen is read from the X server
// itself (what a user sees), on a connection of its own, while the
// stand-in service holds page 1 and the window's thread is blocked. A
// window manager's close sent during a request closes the window once the
// request is over, the window keeps drawing itself and answering the window
// manager while a page trickles in, the page counter shows wide numbers
// whole, and a message box keeps a long text inside its edge.
// Screenshots go to SCREENSHOT_FOLDER (or KELVORA_SCREENSHOT_FOLDER).
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "application_setup.h"
#include "curl_downloader.h"
#include "main_window.h"
#include "patent_service_standin.h"
#include "posix_launcher.h"
#include "qt_dialogs.h"
#include "registry_file.h"
#include "scratch.h"
#include "screen_reading.h"
#include "test_pages.h"
#include "window_driving.h"

namespace fs = std::filesystem;

namespace {

// The upper part of the client area: the title, the inputs and the top of
// the folder tree.
constexpr int kUpperPartHeight = 160;
// A bounded wait for what another client should see: up to 10 seconds.
constexpr std::chrono::milliseconds kWaitStep(20);
constexpr int kLongestWaitTries = 500;

// The pixels of area as the X server holds them, read on a connection of
// the caller's own; a null image when the server cannot be reached.
QImage grabFromXServer(const QRect& area) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    QImage image;
    if (!xcb_connection_has_error(connection)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_get_image_cookie_t cookie =
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(area.x()),
                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                          static_cast<uint16_t>(area.height()), ~0u);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, nullptr);
        const auto expected = static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height()) * 4;
        if (reply && (reply->depth == 24 || reply->depth == 32) &&
            static_cast<std::size_t>(xcb_get_image_data_length(reply)) == expected) {
            image =
                QImage(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32)
                    .copy();
        }
        std::free(reply);
    }
    xcb_disconnect(connection);
    return image;
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply) atom = reply->atom;
    std::free(reply);
    return atom;
}

// Asks the window's client to close it, as a window manager does when the
// user clicks the close box: WM_DELETE_WINDOW, sent on a connection of the
// caller's own. False when it could not be sent.
bool sendWindowManagerClose(xcb_window_t window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool sent = false;
    if (!xcb_connection_has_error(connection)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atomNamed(connection, "WM_PROTOCOLS");
        event.data.data32[0] = atomNamed(connection, "WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_generic_error_t* error =
            xcb_request_check(connection, xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                                 reinterpret_cast<const char*>(&event)));
        sent = error == nullptr;
        std::free(error);
    }
    xcb_disconnect(connection);
    return sent;
}

using kelvora_test::differingPixels;

// Waits until the X server shows area of widget as the widget paints it
// (its picture reached the screen, not only the widget); false after 5 s.
bool waitUntilOnScreen(QWidget* widget, const QRect& area) {
    return kelvora_test::waitUntilShownAsPainted(widget, area, grabFromXServer, 5000);
}

// Counts the client messages (the window manager's close requests) that
// reach window, seen before the window's own filter takes them.
class CloseArrivals : public QAbstractNativeEventFilter {
public:
    explicit CloseArrivals(xcb_window_t window) : watched(window) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~CloseArrivals() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    CloseArrivals(const CloseArrivals&) = delete;
    CloseArrivals& operator=(const CloseArrivals&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (eventType != "xcb_generic_event_t" || !event || (event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        if (reinterpret_cast<const xcb_client_message_event_t*>(event)->window == watched) ++count;
        return false;
    }
    // Waits until one more has arrived than before; false after 5 s.
    bool waitForOneAfter(int before) const {
        return QTest::qWaitFor([&] { return count > before; }, 5000);
    }
    std::atomic<int> count{0};

private:
    xcb_window_t watched;
};

// Reads area from the X server until it shows what wanted says it should,
// a bounded while (the caller's thread may be one Qt does not serve); the
// last picture read, with whether it came.
struct ScreenWait {
    QImage seen;
    bool came = false;
};
ScreenWait waitOnXServer(const QRect& area, const std::function<bool(const QImage&)>& wanted) {
    ScreenWait wait;
    for (int tries = 0; tries < kLongestWaitTries && !wait.came; ++tries) {
        wait.seen = grabFromXServer(area);
        wait.came = !wait.seen.isNull() && wanted(wait.seen);
        if (!wait.came) std::this_thread::sleep_for(kWaitStep);
    }
    return wait;
}

bool allBlack(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xffffffu) != 0) return false;
        }
    }
    return true;
}

// A window of the caller's own over area, black, and taken away again: the
// window below must draw what it uncovers. Waits, a bounded while, for the
// cover to show and returns the screen as it showed; then waits for the area
// to read as expected.
struct Uncovering {
    QImage covered;
    bool coverShown = false;
    bool redrawn = false;
};
Uncovering coverAndUncover(const QRect& area, const QImage& expected) {
    Uncovering seen;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return seen;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t cover = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, cover, screen->root, static_cast<int16_t>(area.x()),
                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection, cover);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));  // all done
    const ScreenWait covering = waitOnXServer(area, allBlack);
    seen.covered = covering.seen;
    seen.coverShown = covering.came;
    xcb_destroy_window(connection, cover);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    seen.redrawn = waitOnXServer(area, [&](const QImage& shown) { return differingPixels(shown, expected) == 0; }).came;
    return seen;
}

// Sends the window manager's ping (_NET_WM_PING) to window on a connection
// of the caller's own, and waits, a bounded while, for its client's answer,
// which goes to the root window.
bool pingIsAnswered(xcb_window_t window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool answered = false;
    if (!xcb_connection_has_error(connection)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        // A window manager hears it through its redirect; Qt sends it to the
        // root window's structure listeners too.
        const std::uint32_t listen = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &listen);
        const xcb_atom_t protocols = atomNamed(connection, "WM_PROTOCOLS");
        const xcb_atom_t ping = atomNamed(connection, "_NET_WM_PING");
        constexpr std::uint32_t kPingTime = 4711;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = ping;
        event.data.data32[1] = kPingTime;
        event.data.data32[2] = window;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(connection);
        for (int tries = 0; tries < kLongestWaitTries && !answered; ++tries) {
            std::this_thread::sleep_for(kWaitStep);
            while (xcb_generic_event_t* received = xcb_poll_for_event(connection)) {
                const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(received);
                answered = answered ||
                           ((received->response_type & 0x7f) == XCB_CLIENT_MESSAGE && reply->window == screen->root &&
                            reply->type == protocols && reply->data.data32[0] == ping &&
                            reply->data.data32[1] == kPingTime && reply->data.data32[2] == window);
                std::free(received);
            }
        }
    }
    xcb_disconnect(connection);
    return answered;
}

// A key pressed and let go in window, as the X server sends it to its client
// (keycode 38 is "a" on the virtual server's keyboard). False when it could
// not be sent.
bool sendKey(xcb_window_t window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool sent = false;
    if (!xcb_connection_has_error(connection)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        sent = true;
        for (const std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
            xcb_key_press_event_t key{};
            key.response_type = type;
            key.detail = 38;
            key.root = screen->root;
            key.event = window;
            key.same_screen = 1;
            xcb_generic_error_t* error =
                xcb_request_check(connection, xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                                     reinterpret_cast<const char*>(&key)));
            sent = sent && error == nullptr;
            std::free(error);
        }
    }
    xcb_disconnect(connection);
    return sent;
}

// Counts the key presses the application hands to its objects.
class KeyCounter : public QObject {
public:
    KeyCounter() { qApp->installEventFilter(this); }
    ~KeyCounter() override { qApp->removeEventFilter(this); }
    std::atomic<int> presses{0};

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

// KELVORA_SCREENSHOT_FOLDER, when set, names another folder (a run with
// other fonts keeps its own pictures).
void save(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("KELVORA_SCREENSHOT_FOLDER", SCREENSHOT_FOLDER);
    QDir().mkpath(folder);
    QVERIFY(image.save(folder + "/" + name + ".png"));
}

// Answers every message box as it comes up: the question Yes, once it
// stands on the screen and its picture is taken; any other OK, its text
// kept. Each waits on the screen until the call made for it has returned.
class BoxAnswerer {
public:
    BoxAnswerer(
        std::function<void()> whenAsked, std::function<void()> whenTold = [] {})
        : atQuestion(std::move(whenAsked)), atOtherBox(std::move(whenTold)) {
        QObject::connect(&pollTimer, &QTimer::timeout, [this] { answerOpenBox(); });
        pollTimer.start(20);
    }
    QStringList texts;
    bool questionOnScreen = false;  // the question's picture was seen on the screen

private:
    void answerOpenBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("answered").toBool()) return;
        box->setProperty("answered", true);
        texts << box->text();
        if (QPushButton* yes = qobject_cast<QPushButton*>(box->button(QMessageBox::Yes))) {
            if (!QTest::qWaitForWindowExposed(box)) qWarning("the question never showed");
            // The box's first picture may come before its buttons' icons
            // are final, and Qt paints it no more for them (a No icon a few
            // pixels off): it paints once more, and that picture is waited for.
            box->update();
            questionOnScreen = waitUntilOnScreen(box, box->rect());
            if (!questionOnScreen) qWarning("the question never reached the screen");
            atQuestion();
            yes->click();
        } else if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            atOtherBox();
            ok->click();
        }
    }

    std::function<void()> atQuestion;
    std::function<void()> atOtherBox;
    QTimer pollTimer;
};

// A window with its folders set, on a stand-in service of its own that
// serves two pages and holds page 1.
struct WindowOnXServer {
    static constexpr std::size_t kTrickleBytes = 64;  // a page trickles in within seconds

    kelvora_test::ScratchFolder scratch;
    fs::path work = scratch.folder("work"), temp = scratch.folder("temp"), output = scratch.folder("out");
    kelvora::RegistryFile settings{scratch.path() / "registry.reg"};
    kelvora_test::StandInPatent patent{kelvora_test::testPages(2)};
    std::unique_ptr<kelvora_test::PatentServiceStandIn> service;
    kelvora::QtDialogs dialogs;
    kelvora::CurlDownloader downloader{kelvora::DownloadBounds{std::chrono::seconds(5), std::chrono::seconds(20)}};
    kelvora::PosixLauncher launcher;
    std::unique_ptr<kelvora::MainWindow> window;

    // The held page trickles in once held, when trickle is set.
    WindowOnXServer(std::chrono::milliseconds pageHeldFor, std::function<void()> whileHeld, bool trickle = false) {
        fs::create_symlink(FOLVANE_PROGRAM, work / "folvane");
        std::unique_ptr<kelvora::SettingsKey> key = settings.openKey("Software\\Kelvora\\Work");
        key->writeText("Workdirs", work.string());
        key->writeText("TempoDir", temp.string());
        patent.heldPage = 1;
        patent.heldFor = pageHeldFor;
        patent.whileHeld = std::move(whileHeld);
        if (trickle) {
            patent.tricklingPage = 1;
            patent.trickleBytes = kTrickleBytes;
        }
        service = std::make_unique<kelvora_test::PatentServiceStandIn>(patent);
    }
    // Shows the window with EP1234567 typed in and the output folder chosen.
    bool open() {
        window = std::make_unique<kelvora::MainWindow>(
            kelvora::WindowServices{dialogs, settings, downloader, launcher, service->baseUrl()});
        dialogs.setOwner(window.get());
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) return false;
        if (!kelvora_test::rightClickFolder(window.get(), QString::fromStdString(output.string()))) return false;
        auto* office = window->findChild<QComboBox*>("PatentServer");
        office->setCurrentIndex(office->findText("EP"));
        window->findChild<QLineEdit*>("PatentNumber")->setText("1234567");
        window->findChild<QPushButton*>("Button1")->setFocus();
        return true;
    }
    void clickGetPatent() { QTest::mouseClick(window->findChild<QPushButton*>("Button1"), Qt::LeftButton); }
};

}  // namespace

class WindowRepaintTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        kelvora::describeApplication();
        if (QGuiApplication::platformName() != "xcb") {
            // Under CI the set-up installs the xcb platform: without it the test fails.
            if (qEnvironmentVariable("CI") == "true") QFAIL("missing tool: the xcb platform (qt6-qpa-plugins)");
            QSKIP("missing tool: the xcb platform (qt6-qpa-plugins)");
        }
    }

    void windowIsRedrawnAtOnceAfterTheQuestion() {
        QRect upperPart;
        QImage before;
        QImage whileHeld;
        // The window's thread is blocked while page 1 is held, so what the
        // screen shows then stays: it is read until it shows the window as
        // before the question, a bounded while.
        WindowOnXServer t(std::chrono::milliseconds(1000), [&] {
            whileHeld =
                waitOnXServer(upperPart, [&](const QImage& shown) { return differingPixels(before, shown) == 0; }).seen;
        });
        QVERIFY(t.open());
        QWidget* client = t.window->centralWidget();
        upperPart = QRect(client->mapToGlobal(QPoint(0, 0)), QSize(client->width(), kUpperPartHeight));
        QVERIFY(waitUntilOnScreen(client, QRect(0, 0, client->width(), kUpperPartHeight)));
        before = grabFromXServer(upperPart);
        QVERIFY(!before.isNull());

        QImage atQuestion;
        BoxAnswerer answerer([&] { atQuestion = grabFromXServer(upperPart); });
        t.clickGetPatent();

        save(before, "repaint-before-question");
        save(atQuestion, "repaint-question");
        save(whileHeld, "repaint-while-page-1-is-held");
        QVERIFY2(answerer.questionOnScreen, "the question never reached the screen (5 s)");
        QCOMPARE(answerer.texts.size(), 2);
        QVERIFY(answerer.texts[1].startsWith("The Patent EP1234567 has been saved to"));
        // The picture of the question shows the dialog over the upper part,
        // so the screen read is the one the user sees.
        QVERIFY(differingPixels(before, atQuestion) > 1000);
        QCOMPARE(differingPixels(before, whileHeld), 0);
        QCOMPARE(kelvora_test::qpdfPageCount(t.output / "EP1234567.pdf"), 2);
    }

    // While a page trickles in, the window draws what another window
    // uncovers, answers the window manager's ping and takes no key: all seen
    // while the stand-in holds the page back, so before the page is done.
    // Once the request is over, keys reach the window again.
    void windowAnswersWhileAPageTrickles() {
        xcb_window_t windowId = 0;
        QRect clientArea;
        QImage before;
        Uncovering uncovering;
        bool keySent = false;
        bool pingAnswered = false;
        KeyCounter keys;
        int keysWhileHeld = -1;
        WindowOnXServer t(
            std::chrono::milliseconds(0),
            [&] {
                before = grabFromXServer(clientArea);
                uncovering = coverAndUncover(clientArea, before);
                keySent = sendKey(windowId);
                pingAnswered = pingIsAnswered(windowId);  // so the key, sent before, has been seen too
                keysWhileHeld = keys.presses;
            },
            true);
        QVERIFY(t.open());
        windowId = static_cast<xcb_window_t>(t.window->winId());
        QWidget* client = t.window->centralWidget();
        clientArea = QRect(client->mapToGlobal(QPoint(0, 0)), client->size());
        QVERIFY2(waitUntilOnScreen(client, client->rect()), "the window never reached the screen whole");
        BoxAnswerer answerer([] {});
        t.clickGetPatent();

        QVERIFY(!before.isNull());
        save(uncovering.covered, "answering-covered-while-page-1-trickles");
        save(before, "answering-while-page-1-trickles");
        QVERIFY2(uncovering.coverShown, "the cover never showed black on the screen (10 s)");
        QVERIFY(differingPixels(before, uncovering.covered) > 1000);  // the cover showed
        QVERIFY2(uncovering.redrawn, "the window never drew what the cover uncovered (10 s)");
        QVERIFY(pingAnswered);
        QVERIFY(keySent);
        QCOMPARE(keysWhileHeld, 0);
        QVERIFY2(answerer.questionOnScreen, "the question never reached the screen (5 s)");
        QCOMPARE(answerer.texts.size(), 2);
        QVERIFY(answerer.texts[1].startsWith("The Patent EP1234567 has been saved to"));
        QCOMPARE(kelvora_test::qpdfPageCount(t.output / "EP1234567.pdf"), 2);

        QVERIFY(sendKey(windowId));
        QTRY_VERIFY_WITH_TIMEOUT(keys.presses > 0, 10000);
    }

    // Wherever in the request the window manager's close comes, the request
    // runs to its end, its report included, and then the window closes.
    void windowManagersCloseDuringARequestClosesTheWindowAfterIt_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("at the question") << "question";
        QTest::newRow("while page 1 is held") << "page";
        QTest::newRow("at the report") << "report";
    }
    void windowManagersCloseDuringARequestClosesTheWindowAfterIt() {
        QFETCH(QString, when);
        xcb_window_t windowId = 0;
        std::atomic<bool> sent{false};
        WindowOnXServer t(std::chrono::milliseconds(1000), [&] {
            if (when == "page") sent = sendWindowManagerClose(windowId);
        });
        QVERIFY(t.open());
        windowId = static_cast<xcb_window_t>(t.window->winId());
        CloseArrivals arrivals(windowId);
        // Sent while the box is up, and waited for until it arrives there.
        auto closeAt = [&](const QString& box) {
            if (when != box) return;
            const int before = arrivals.count;
            sent = sendWindowManagerClose(windowId);
            if (!arrivals.waitForOneAfter(before)) qWarning("the close never arrived");
        };
        bool visibleAtReport = false;
        QImage reportShot;
        BoxAnswerer answerer([&] { closeAt("question"); },
                             [&] {
                                 closeAt("report");
                                 // What the close's arrival may have posted is handled first.
                                 QCoreApplication::processEvents();
                                 visibleAtReport = t.window->isVisible();
                             });
        t.clickGetPatent();

        QVERIFY(sent);
        QVERIFY2(answerer.questionOnScreen, "the question never reached the screen (5 s)");
        QCOMPARE(answerer.texts.size(), 2);
        QVERIFY(answerer.texts[1].startsWith("The Patent EP1234567 has been saved to"));
        QVERIFY(visibleAtReport);
        QVERIFY(!t.window->isVisible());  // closed as the click's handler returned
        QVERIFY(kelvora_test::namesIn(t.temp).empty());
        QCOMPARE(kelvora_test::qpdfPageCount(t.output / "EP1234567.pdf"), 2);
    }

    // The counter as the X server shows it, for a count of three and of four
    // digits: every label whole, none over another.
    void pageCounterOnTheScreen_data() {
        QTest::addColumn<QString>("count");
        QTest::newRow("12") << "12";
        QTest::newRow("150") << "150";
        QTest::newRow("5000") << "5000";
    }
    void pageCounterOnTheScreen() {
        QFETCH(QString, count);
        WindowOnXServer t(std::chrono::milliseconds(0), [] {});
        QVERIFY(t.open());
        t.window->requestView().showPageCount(count.toStdString());
        t.window->requestView().showCurrentPage(count.toStdString());
        QWidget* client = t.window->centralWidget();
        const QRect counterArea(0, 244, client->width(), 43);
        QVERIFY(waitUntilOnScreen(client, counterArea));
        const QImage counter = grabFromXServer(QRect(client->mapToGlobal(counterArea.topLeft()), counterArea.size()));
        QVERIFY(!counter.isNull());
        save(counter, "counter-" + count + "-x11");
        QRect previous;
        for (const char* name : {"Label7", "LblCurrentpg", "Label8", "LblEndpg"}) {
            auto* label = t.window->findChild<QLabel*>(name);
            QVERIFY(client->rect().contains(label->geometry()));
            QVERIFY(label->width() >= label->sizeHint().width());
            QVERIFY2(label->x() > previous.right(), name);
            previous = label->geometry();
        }
    }

    // The box stays within 800 pixels and its label holds the whole text,
    // a 300-digit number wrapped inside it.
    void messageBoxWrapsAnUnbrokenKeyInsideItsEdge() {
        const QString text = "Patent (EP" + QString(300, '7') + ") can not be retrieved, please check spelling.";
        kelvora::QtDialogs dialogs;
        QImage shot;
        QRect labelRect;
        QSize labelNeeds;
        int boxWidth = 0;
        int heightNeeded = 0;
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            poll->stop();
            poll->deleteLater();
            if (!QTest::qWaitForWindowExposed(box)) qWarning("the box never showed");
            if (!waitUntilOnScreen(box, box->rect())) qWarning("the box never reached the screen");
            shot = grabFromXServer(QRect(box->mapToGlobal(QPoint(0, 0)), box->size()));
            auto* label = box->findChild<QWidget*>("messageText");
            boxWidth = box->width();
            labelRect = label ? label->geometry() : QRect();
            labelNeeds = label ? label->minimumSizeHint() : QSize();
            heightNeeded = label ? label->heightForWidth(label->width()) : 0;
            box->button(QMessageBox::Ok)->click();
        });
        poll->start(20);
        dialogs.messageDialog(kelvora::MessageKind::error, text.toStdString(), kelvora::ButtonSet::ok);

        QVERIFY(!shot.isNull());
        save(shot, "dialog-long-key-x11");
        QVERIFY2(boxWidth <= 800, qPrintable(QString::number(boxWidth)));
        QVERIFY(labelRect.right() < boxWidth);
        QVERIFY(labelNeeds.width() <= labelRect.width());
        QVERIFY(heightNeeded <= labelRect.height());
    }
};

QTEST_MAIN(WindowRepaintTest)
#include "test_window_repaint.moc"
