// Kelvora: fetches the pages of one patent and has Folvane join them.
#include <QApplication>

#include "application_setup.h"
#include "curl_downloader.h"
#include "main_window.h"
#include "patent_service.h"
#include "posix_launcher.h"
#include "qt_dialogs.h"
#include "registry_file.h"

// Builds the blocking services, hands them to the main window and runs the Qt event loop until the
// application quits.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    kelvora::describeApplication();

    kelvora::QtDialogs dialogs;
    kelvora::RegistryFile settings(kelvora::RegistryFile::defaultLocation());
    kelvora::CurlDownloader downloader;
    kelvora::PosixLauncher launcher;
    kelvora::MainWindow window({dialogs, settings, downloader, launcher, kelvora::serviceBaseUrl()});
    // Set only once the window exists, so that dialogs open over it.
    dialogs.setOwner(&window);
    window.show();
    return QApplication::exec();
}
