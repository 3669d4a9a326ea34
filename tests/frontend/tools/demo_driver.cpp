// Makes one whole "Get Patent" request through Kelvora's window, for the demo:
//   kelvora_demo_driver <office> <number> <folvane folder> <temp folder> <output folder>
// The settings come from the usual settings file; when they are missing the
// driver sets them through the Options menu. Every dialog is printed and
// answered (Yes, OK, the folders given). The service is the one
// KELVORA_SERVICE_URL names.
#include <QAction>
#include <QApplication>
#include <filesystem>
#include <iostream>

#include "application_setup.h"
#include "curl_downloader.h"
#include "main_window.h"
#include "patent_service.h"
#include "posix_launcher.h"
#include "registry_file.h"
#include "scripted_dialogs.h"
#include "window_driving.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    kelvora::describeApplication();
    if (argc != 6) {
        std::cerr << "usage: kelvora_demo_driver <office> <number> <folvane folder> <temp folder> <output folder>\n";
        return 2;
    }
    const std::string office = argv[1], number = argv[2], folvaneFolder = argv[3], tempFolder = argv[4];
    const std::string outputFolder = argv[5];

    kelvora_test::ScriptedDialogs dialogs;
    dialogs.whileShown = [&dialogs] { std::cout << "  dialog: " << dialogs.shown.back() << std::endl; };
    dialogs.folders = {folvaneFolder, tempFolder};
    kelvora::RegistryFile settings(kelvora::RegistryFile::defaultLocation());
    kelvora::CurlDownloader downloader;
    kelvora::PosixLauncher launcher;
    std::cout << "settings file: " << settings.file().string() << "\n"
              << "service: " << kelvora::serviceBaseUrl() << std::endl;

    kelvora::MainWindow window({dialogs, settings, downloader, launcher, kelvora::serviceBaseUrl()});
    window.show();
    if (window.folders().folvaneFolder != folvaneFolder || window.folders().tempFolder != tempFolder) {
        std::cout << "setting the folders under Information > Options" << std::endl;
        window.findChild<QAction*>("Options1")->trigger();
    }
    if (!kelvora_test::rightClickFolder(&window, QString::fromStdString(outputFolder))) {
        std::cerr << "the output folder cannot be selected in the folder tree\n";
        return 1;
    }
    std::cout << "Get Patent: " << office << " " << number << " into " << outputFolder << std::endl;
    kelvora_test::requestThroughWindow(&window, QString::fromStdString(office), QString::fromStdString(number));

    const std::filesystem::path result = std::filesystem::path(outputFolder) / (office + number + ".pdf");
    if (!std::filesystem::exists(result)) {
        std::cerr << "no PDF was delivered\n";
        return 1;
    }
    return 0;
}
