#include "patent_request.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <tuple>
#include <vector>

#include "document_key.h"
#include "file_copy.h"
#include "file_io.h"
#include "folvane_report.h"
#include "messages.h"
#include "patent_service.h"
#include "request_folder.h"

namespace kelvora {

namespace {

constexpr char kNavigationFile[] = "Patent.tmp";
constexpr char kPdfSignature[] = "%PDF-";
constexpr char kFolvaneProgram[] = "folvane";

void addTrailingSeparator(std::string& folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
}

bool beginsWithPdfSignature(const std::filesystem::path& file) {
    const std::size_t length = std::strlen(kPdfSignature);
    char head[8] = {};
    std::ifstream in(file, std::ios::binary);
    in.read(head, static_cast<std::streamsize>(length));
    return in.gcount() == static_cast<std::streamsize>(length) && std::memcmp(head, kPdfSignature, length) == 0;
}

class PatentRequest {
public:
    PatentRequest(FolderSettings& settings, const RequestServices& requestServices, const std::string& serviceBaseUrl,
                  const RequestLimits& requestLimits)
        : folders(settings), services(requestServices), baseUrl(serviceBaseUrl), limits(requestLimits) {}

    void run() {
        officeCode = services.view.officeCode();
        patentNumber = services.view.patentNumber();
        key = officeCode + patentNumber;
        outputFolder = services.view.selectedFolder();
        if (!inputsAccepted() || !outputFolderConfirmed()) return;
        services.view.repaintWindow();
        addTrailingSeparator(folders.folvaneFolder);
        addTrailingSeparator(folders.tempFolder);
        addTrailingSeparator(outputFolder);
        // Told before any download; the copy at the end still never
        // overwrites a result that appears meanwhile.
        if (resultExists()) {
            showError(text::targetExists(key, resultPath()));
            return;
        }

        removeStaleRequestFolders(folders.tempFolder);
        std::string reason;
        if (!requestFolder.make(folders.tempFolder, reason)) {
            showError(text::requestFolderNotMade(key, folders.tempFolder, reason));
            return;
        }
        std::optional<int> count = fetchPatentPages();
        if (!count) return;
        std::string joinReport, joinErrors;
        if (!joinPages(joinReport, joinErrors)) {
            services.dialogs.systemMessageBox(text::kCannotStartFolvane, text::kErrorTitle);
            return;
        }
        if (joinedWhole(*count, joinReport, joinErrors)) deliver();
        resetProgress();
    }

private:
    bool inputsAccepted() {
        if (officeCode == text::kOfficeCodePlaceholder) return refuse(text::kFillInOfficeCode);
        if (patentNumber == text::kPatentNumberPlaceholder) return refuse(text::kFillInPatentNumber);
        if (!isAcceptedKey(officeCode, patentNumber)) return refuse(text::kKeyRefused);
        return fileNamesFit();
    }

    // The key names the page files in the temporary folder and the result
    // in the output folder: a name past a folder's limit would make every
    // download fail, so the key is refused before anything is asked.
    bool fileNamesFit() {
        const std::string longestPage = pageFileName(key, kMaxPageCount, kMaxPageCount);
        const std::string result = key + ".pdf";
        for (const auto& [name, folder, file] : {std::tuple{&longestPage, &folders.tempFolder, "a page file"},
                                                 std::tuple{&result, &outputFolder, "the result"}}) {
            const std::string shownFolder = folder->empty() ? "/" : *folder;
            const std::size_t limit = fileNameLimit(shownFolder);
            if (name->size() > limit) return refuse(text::keyTooLong(file, name->size(), shownFolder, limit));
        }
        return true;
    }

    std::string resultPath() const { return outputFolder + key + ".pdf"; }

    // A link that leads nowhere counts: the copy would not replace it either.
    bool resultExists() const {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(resultPath(), error));
    }

    bool outputFolderConfirmed() {
        DialogAnswer answer = services.dialogs.messageDialog(MessageKind::information, text::saveQuestion(outputFolder),
                                                             ButtonSet::yesNo);
        return answer != DialogAnswer::no;
    }

    // Downloads the navigation page and every page; the page count, or
    // nothing when the request ended on the way, its message shown.
    std::optional<int> fetchPatentPages() {
        std::optional<int> count = fetchPageCount();
        if (!count) return std::nullopt;
        const PagesNotStored notStored = downloadPages(*count);
        if (notStored.missing.empty()) return count;
        // A full disk is named first: freeing room is what the user must do.
        showError(notStored.noRoom.empty() ? text::pagesMissing(key, notStored.missing, *count)
                                           : text::pagesNotWritten(key, folders.tempFolder, notStored.noRoom, *count));
        resetProgress();
        return std::nullopt;
    }

    std::optional<int> fetchPageCount() {
        const std::filesystem::path navigation = inRequestFolder(kNavigationFile);
        switch (services.downloader.download(navigationUrl(baseUrl, key), navigation, limits.navigationPageBytes)) {
            case DownloadResult::stored: break;
            case DownloadResult::failed: services.dialogs.plainMessage(text::kServerUnreachable); return std::nullopt;
            case DownloadResult::tooLarge:
                showError(text::navigationTooLarge(key, limits.navigationPageBytes));
                return std::nullopt;
            case DownloadResult::noSpace:
                showError(text::navigationNotWritten(key, folders.tempFolder));
                return std::nullopt;
        }
        std::optional<std::string> page = readWholeFile(navigation);
        if (!page) {
            showError(text::navigationUnreadable(navigation.string()));
            return std::nullopt;
        }
        const std::string countText = pageCountText(*page);
        if (countText == "-1") {
            showError(text::notRetrievable(key), ButtonSet::okCancel);
            return std::nullopt;
        }
        std::optional<int> count = readPageCount(countText);
        if (!count) {
            showError(text::badPageCount(key, kMaxPageCount), ButtonSet::okCancel);
            return std::nullopt;
        }
        services.view.showPageCount(countText);
        return count;
    }

    struct PagesNotStored {
        std::vector<int> missing;  // every page that did not arrive as a PDF file
        std::vector<int> noRoom;   // those of them that found no room on the disk
    };

    PagesNotStored downloadPages(int count) {
        PagesNotStored notStored;
        const int step = progressStep(count);
        int total = 0;
        for (int page = 1; page <= count; ++page) {
            const std::filesystem::path file = inRequestFolder(pageFileName(key, page, count));
            const DownloadResult result =
                services.downloader.download(pageUrl(baseUrl, key, page), file, limits.pageBytes);
            if (result != DownloadResult::stored || !beginsWithPdfSignature(file)) notStored.missing.push_back(page);
            if (result == DownloadResult::noSpace) notStored.noRoom.push_back(page);
            services.view.showCurrentPage(std::to_string(page));
            total += step;
            services.view.showProgress(std::min(total, 100));
        }
        return notStored;
    }

    // Folvane joins the page files of the request's folder, in name order,
    // into the key's .cpd file; report gets what it printed, errors its
    // error stream. False when it could not be started.
    bool joinPages(std::string& report, std::string& errors) {
        const std::vector<std::string> arguments = {"-m" + key + ".*\\.pdf", "-d" + key + ".cpd"};
        return services.launcher.runAndWait(folvaneProgram(), arguments, requestFolder.path(), &report, &errors);
    }

    // True when every page file was inserted with exactly one page, as
    // Folvane's report names each file with its page count, and the joined
    // file holds the pages served: two faults that balance (a page of two
    // pages, a page refused) must not pass. The exit value cannot tell (a
    // status keeps 8 bits), so Folvane's list mode counts the file's pages.
    // A joined file Folvane could not write for lack of room is told so,
    // whatever else its report says.
    bool joinedWhole(int count, const std::string& joinReport, const std::string& joinErrors) {
        const std::string joined = inRequestFolder(key + ".cpd");
        const JoinOutcome outcome = readJoinReport(joinReport, key, count);
        std::error_code error;
        if (!std::filesystem::is_regular_file(joined, error)) {
            if (namesLackOfSpace(joinErrors))
                return refuse(text::joinedFileNotWritten(key, folders.tempFolder, joined));
            return refuse(outcome.faults.empty() ? text::noJoinedFile(key, joined)
                                                 : text::pagesNotJoined(key, 0, count, outcome.faults));
        }
        if (outcome.pagesJoinedAsOne != count) {
            return refuse(text::pagesNotJoined(key, outcome.pagesJoinedAsOne, count, outcome.faults));
        }
        std::optional<int> joinedPages = countJoinedPages();
        if (!joinedPages) return refuse(text::joinedFileUnchecked(key, joined));
        if (*joinedPages != count) return refuse(text::joinedPagesDiffer(key, joined, *joinedPages, count));
        return true;
    }

    std::optional<int> countJoinedPages() {
        const std::vector<std::string> arguments = {"-gN", "-m^" + key + "\\.cpd$"};
        std::string listed;
        if (!services.launcher.runAndWait(folvaneProgram(), arguments, requestFolder.path(), &listed)) {
            return std::nullopt;
        }
        return listedPageCount(listed);
    }

    void deliver() {
        const std::filesystem::path joined = inRequestFolder(key + ".cpd");
        const std::string target = resultPath();
        const CopyOutcome outcome = copyWithoutOverwrite(joined, target);
        switch (outcome.result) {
            case CopyResult::copied:
                services.dialogs.messageDialog(MessageKind::information, text::savedReport(key, outputFolder),
                                               ButtonSet::ok);
                break;
            case CopyResult::sourceMissing: showError(text::noJoinedFile(key, joined.string())); break;
            case CopyResult::targetExists: showError(text::targetExists(key, target)); break;
            case CopyResult::targetNotWritable: showError(text::targetNotWritable(key, target, outcome.reason)); break;
        }
    }

    void resetProgress() {
        services.view.showProgress(0);
        services.view.showCurrentPage("0");
        services.view.showPageCount("0");
    }

    void showError(const std::string& message, ButtonSet buttons = ButtonSet::ok) {
        services.dialogs.messageDialog(MessageKind::error, message, buttons);
    }
    // Shows the error and gives false, so that a failed test can return it.
    bool refuse(const std::string& message) {
        showError(message);
        return false;
    }

    std::string folvaneProgram() const { return folders.folvaneFolder + kFolvaneProgram; }
    std::string inRequestFolder(const std::string& name) const { return requestFolder.path() + name; }

    FolderSettings& folders;
    const RequestServices& services;
    const std::string& baseUrl;
    const RequestLimits& limits;
    RequestFolder requestFolder;
    std::string officeCode;
    std::string patentNumber;
    std::string outputFolder;
    std::string key;
};

}  // namespace

void requestPatent(FolderSettings& folders, const RequestServices& services, const std::string& serviceBaseUrl,
                   const RequestLimits& limits) {
    PatentRequest(folders, services, serviceBaseUrl, limits).run();
}

}  // namespace kelvora
