// The one window of Kelvora: office list, number field, output folder tree,
// the "Get Patent" button with its page counter and progress bar, the About
// and Help panels and the Options menus. Each component carries its role's
// name as objectName.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <array>
#include <memory>
#include <string>

#include "answering_services.h"
#include "dialogs.h"
#include "downloader.h"
#include "folder_settings.h"
#include "program_launcher.h"
#include "request_view.h"
#include "settings_store.h"

class QCloseEvent;
class QShowEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;

namespace kelvora {

class CloseRequestWatch;
class FolderTree;

struct WindowServices {
    Dialogs& dialogs;
    SettingsStore& settings;
    Downloader& downloader;
    ProgramLauncher& launcher;
    std::string serviceBaseUrl;
};

class MainWindow : public QMainWindow, private RequestView {
public:
    // Builds the window and reads the folder settings; a missing setting is
    // told before the window is shown.
    explicit MainWindow(WindowServices windowServices, QWidget* parent = nullptr);
    ~MainWindow() override;

    const FolderSettings& folders() const { return folderSettings; }

    // What a request drives: the inputs, the page counter and the bar.
    RequestView& requestView() { return *this; }

protected:
    // A close asked for while a request runs waits for its end.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildClientArea();
    void buildInputs(QWidget* client);
    void buildCounter(QWidget* client);
    void buildAboutPanel(QWidget* client);
    void buildHelpPanel(QWidget* client);
    void buildMenus(QWidget* client);
    void buildTabOrder();

    void readSettingsAtStart();
    void editFolderSettings();
    void getPatent();
    void runRequest();
    bool holdCloseWhileBusy();
    void layOutCounter();
    int placeCounterRow(int shift);
    void showPanel(QWidget* panel, QPushButton* okButton);

    // Runs one handler; a failure that ends it is shown in the application's
    // error box and the window goes on.
    template <typename Handler>
    void runHandler(Handler&& handler);

    std::string officeCode() override;
    std::string patentNumber() override;
    std::string selectedFolder() override;
    void repaintWindow() override;
    void showCurrentPage(const std::string& text) override;
    void showPageCount(const std::string& text) override;
    void showProgress(int position) override;

    WindowServices services;
    // The request's downloads and runs of Folvane, while the window answers.
    AnsweringDownloader answeringDownloader;
    AnsweringLauncher answeringLauncher;
    FolderSettings folderSettings;

    QComboBox* officeCodeBox = nullptr;
    QLineEdit* patentNumberEdit = nullptr;
    QPushButton* getPatentButton = nullptr;
    FolderTree* outputFolderTree = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* currentPageLabel = nullptr;
    QLabel* pageCountLabel = nullptr;
    QFont numberFont;  // of both numbers, as long as the row fits
    // "Downloading page", the current page, "of", the page count.
    std::array<QLabel*, 4> counterRow{};
    QWidget* aboutPanel = nullptr;
    QPushButton* aboutOkButton = nullptr;
    QWidget* helpPanel = nullptr;
    QPushButton* helpOkButton = nullptr;
    QMenu* optionsPopup = nullptr;

    bool requestRunning = false;
    bool closeWanted = false;
    std::unique_ptr<CloseRequestWatch> closeWatch;
};

}  // namespace kelvora
