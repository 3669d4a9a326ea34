// The window on a real X server: after the question is answered Yes, the
// window is redrawn at once, so that no part of the dialog stays painted
// over it while the pages download. The screen is read from the X server
// itself (what a user sees), on a connection of its own, while the
// stand-in service holds page 1 and the window's thread is blocked.
// Screenshots go to SCREENSHOT_FOLDER.
#include <xcb/xcb.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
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
#include "test_pages.h"
#include "window_driving.h"

namespace fs = std::filesystem;

namespace {

// The upper part of the client area: the title, the inputs and the top of
// the folder tree.
constexpr int kUpperPartHeight = 160;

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

int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return count;
}

void save(const QImage& image, const QString& name) {
    QDir().mkpath(SCREENSHOT_FOLDER);
    QVERIFY(image.save(QString(SCREENSHOT_FOLDER) + "/" + name + ".png"));
}

// Answers every message box as it comes up: the question Yes, once its
// picture is taken; any other OK, its text kept.
class BoxAnswerer {
public:
    BoxAnswerer(std::function<void()> whenAsked) : atQuestion(std::move(whenAsked)) {
        QObject::connect(&pollTimer, &QTimer::timeout, [this] { answerOpenBox(); });
        pollTimer.start(20);
    }
    QStringList texts;

private:
    void answerOpenBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("answered").toBool()) return;
        box->setProperty("answered", true);
        texts << box->text();
        if (QPushButton* yes = qobject_cast<QPushButton*>(box->button(QMessageBox::Yes))) {
            if (!QTest::qWaitForWindowExposed(box)) qWarning("the question never showed");
            QTest::qWait(300);  // painted and on the screen
            atQuestion();
            yes->click();
        } else if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
        }
    }

    std::function<void()> atQuestion;
    QTimer pollTimer;
};

}  // namespace

class WindowRepaintTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        kelvora::describeApplication();
        if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X server (the xcb platform)");
    }

    void windowIsRedrawnAtOnceAfterTheQuestion() {
        kelvora_test::ScratchFolder scratch;
        const fs::path work = scratch.folder("work"), temp = scratch.folder("temp"), output = scratch.folder("out");
        fs::create_symlink(FOLVANE_PROGRAM, work / "folvane");
        kelvora::RegistryFile settings(scratch.path() / "registry.reg");
        {
            std::unique_ptr<kelvora::SettingsKey> key = settings.openKey("Software\\Kelvora\\Work");
            key->writeText("Workdirs", work.string());
            key->writeText("TempoDir", temp.string());
        }

        QRect upperPart;
        QImage whileHeld;
        kelvora_test::StandInPatent patent{kelvora_test::testPages(2)};
        patent.heldPage = 1;
        patent.heldFor = std::chrono::milliseconds(2000);
        patent.whileHeld = [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            whileHeld = grabFromXServer(upperPart);
        };
        kelvora_test::PatentServiceStandIn service(patent);

        kelvora::QtDialogs dialogs;
        kelvora::CurlDownloader downloader(kelvora::DownloadBounds{std::chrono::seconds(5), std::chrono::seconds(20)});
        kelvora::PosixLauncher launcher;
        kelvora::MainWindow window({dialogs, settings, downloader, launcher, service.baseUrl()});
        dialogs.setOwner(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* client = window.centralWidget();
        upperPart = QRect(client->mapToGlobal(QPoint(0, 0)), QSize(client->width(), kUpperPartHeight));

        QVERIFY(kelvora_test::rightClickFolder(&window, QString::fromStdString(output.string())));
        auto* office = window.findChild<QComboBox*>("PatentServer");
        office->setCurrentIndex(office->findText("EP"));
        window.findChild<QLineEdit*>("PatentNumber")->setText("1234567");
        auto* getPatent = window.findChild<QPushButton*>("Button1");
        getPatent->setFocus();
        QTest::qWait(500);
        const QImage before = grabFromXServer(upperPart);
        QVERIFY(!before.isNull());

        QImage atQuestion;
        BoxAnswerer answerer([&] { atQuestion = grabFromXServer(upperPart); });
        QTest::mouseClick(getPatent, Qt::LeftButton);

        save(before, "repaint-before-question");
        save(atQuestion, "repaint-question");
        save(whileHeld, "repaint-while-page-1-is-held");
        QCOMPARE(answerer.texts.size(), 2);
        QVERIFY(answerer.texts[1].startsWith("The Patent EP1234567 has been saved to"));
        // The picture of the question shows the dialog over the upper part,
        // so the screen read is the one the user sees.
        QVERIFY(differingPixels(before, atQuestion) > 1000);
        QCOMPARE(differingPixels(before, whileHeld), 0);
        QCOMPARE(kelvora_test::qpdfPageCount(output / "EP1234567.pdf"), 2);
    }
};

QTEST_MAIN(WindowRepaintTest)
#include "test_window_repaint.moc"
