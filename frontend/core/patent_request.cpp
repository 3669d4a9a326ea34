#include "patent_request.h"

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "document_key.h"
#include "file_io.h"
#include "file_masks.h"
#include "folvane_report.h"
#include "messages.h"
#include "patent_service.h"

namespace kelvora {

namespace {

constexpr char kNavigationFile[] = "Patent.tmp";
constexpr char kNavigationMask[] = "patent*.tmp";
constexpr char kPdfSignature[] = "%PDF-";
constexpr char kFolvaneProgram[] = "folvane";
constexpr char kRequestFolderTemplate[] = "kelvora-request-XXXXXX";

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

// A fresh folder of one request inside the temporary folder, removed with
// all it holds when the object goes. Two windows sharing the temporary
// folder each work in their own.
class RequestFolder {
public:
    RequestFolder() = default;
    ~RequestFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    RequestFolder(const RequestFolder&) = delete;
    RequestFolder& operator=(const RequestFolder&) = delete;

    // False, with the system's reason, when it cannot be made.
    bool make(const std::string& tempFolder, std::string& reason) {
        std::string name = tempFolder + kRequestFolderTemplate;
        if (!::mkdtemp(name.data())) {
            reason = systemErrorText();
            return false;
        }
        path_ = name + "/";
        return true;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class PatentRequest {
public:
    PatentRequest(FolderSettings& folders, const RequestServices& services, const std::string& baseUrl,
                  const RequestLimits& limits)
        : folders_(folders), services_(services), baseUrl_(baseUrl), limits_(limits) {}

    void run() {
        officeCode_ = services_.view.officeCode();
        patentNumber_ = services_.view.patentNumber();
        if (!inputsAccepted() || !outputFolderConfirmed()) return;
        services_.view.repaintWindow();
        addTrailingSeparator(folders_.folvaneFolder);
        addTrailingSeparator(folders_.tempFolder);
        addTrailingSeparator(outputFolder_);
        key_ = officeCode_ + patentNumber_;

        std::string reason;
        if (!requestFolder_.make(folders_.tempFolder, reason)) {
            showError(text::requestFolderNotMade(key_, folders_.tempFolder, reason));
            return;
        }
        std::optional<int> count = fetchPatentPages();
        if (!count) return;
        std::string joinReport;
        if (!joinPages(joinReport)) {
            services_.dialogs.systemMessageBox(text::kCannotStartFolvane, text::kErrorTitle);
            return;
        }
        cleanTempFolder();
        if (joinedWhole(*count, joinReport)) deliver();
        resetProgress();
    }

private:
    bool inputsAccepted() {
        if (officeCode_ == text::kOfficeCodePlaceholder) return showError(text::kFillInOfficeCode);
        if (patentNumber_ == text::kPatentNumberPlaceholder) return showError(text::kFillInPatentNumber);
        if (!isAcceptedKey(officeCode_, patentNumber_)) return showError(text::kKeyRefused);
        return true;
    }

    bool outputFolderConfirmed() {
        outputFolder_ = services_.view.selectedFolder();
        DialogAnswer answer = services_.dialogs.messageDialog(MessageKind::Information,
                                                              text::saveQuestion(outputFolder_), ButtonSet::YesNo);
        return answer != DialogAnswer::No;
    }

    // Downloads the navigation page and every page; the page count, or
    // nothing when the request ended on the way, its message shown.
    std::optional<int> fetchPatentPages() {
        std::optional<int> count = fetchPageCount();
        if (!count) return std::nullopt;
        // Files an earlier request of the same key left in the temporary
        // folder itself take no part; they are cleaned up as the request's own.
        cleanTempFolder();
        std::vector<int> missing = downloadPages(*count);
        if (missing.empty()) return count;
        showError(text::pagesMissing(key_, missing, *count));
        resetProgress();
        return std::nullopt;
    }

    std::optional<int> fetchPageCount() {
        const std::filesystem::path navigation = inRequestFolder(kNavigationFile);
        switch (services_.downloader.download(navigationUrl(baseUrl_, key_), navigation, limits_.navigationPageBytes)) {
            case DownloadResult::Stored: break;
            case DownloadResult::Failed: services_.dialogs.plainMessage(text::kServerUnreachable); return std::nullopt;
            case DownloadResult::TooLarge:
                showError(text::navigationTooLarge(key_, limits_.navigationPageBytes));
                return std::nullopt;
        }
        std::optional<std::string> page = readWholeFile(navigation);
        if (!page) throw std::runtime_error(text::navigationUnreadable(navigation.string()));
        const std::string countText = pageCountText(*page);
        if (countText == "-1") {
            showError(text::notRetrievable(key_), ButtonSet::OkCancel);
            return std::nullopt;
        }
        std::optional<int> count = readPageCount(countText);
        if (!count) {
            showError(text::badPageCount(key_, kMaxPageCount), ButtonSet::OkCancel);
            return std::nullopt;
        }
        services_.view.showPageCount(countText);
        return count;
    }

    // Returns the pages that did not arrive as PDF files.
    std::vector<int> downloadPages(int count) {
        std::vector<int> missing;
        const int step = progressStep(count);
        int total = 0;
        for (int page = 1; page <= count; ++page) {
            const std::filesystem::path file = inRequestFolder(pageFileName(key_, page, count));
            if (services_.downloader.download(pageUrl(baseUrl_, key_, page), file, limits_.pageBytes) !=
                    DownloadResult::Stored ||
                !beginsWithPdfSignature(file)) {
                missing.push_back(page);
            }
            services_.view.showCurrentPage(std::to_string(page));
            total += step;
            services_.view.showProgress(std::min(total, 100));
        }
        return missing;
    }

    // Folvane joins the page files of the request's folder, in name order,
    // into the key's .cpd file; report gets what it printed. False when it
    // could not be started.
    bool joinPages(std::string& report) {
        const std::vector<std::string> arguments = {"-m" + key_ + ".*\\.pdf", "-d" + key_ + ".cpd"};
        return services_.launcher.runAndWait(folvaneProgram(), arguments, requestFolder_.path(), &report);
    }

    // True when the joined file holds every page served. Its exit value
    // cannot tell (a status keeps 8 bits), so Folvane's list mode counts the
    // pages of the file; its report names the pages it refused.
    bool joinedWhole(int count, const std::string& joinReport) {
        const std::string joined = inRequestFolder(key_ + ".cpd");
        const std::vector<int> refused = refusedPages(joinReport, key_, count);
        std::error_code error;
        if (!std::filesystem::is_regular_file(joined, error)) {
            return showError(refused.empty() ? text::noJoinedFile(key_, joined)
                                             : text::pagesNotJoined(key_, 0, count, refused));
        }
        std::optional<int> joinedPages = countJoinedPages();
        if (!joinedPages) return showError(text::joinedFileUnchecked(key_, joined));
        if (*joinedPages != count) return showError(text::pagesNotJoined(key_, *joinedPages, count, refused));
        return true;
    }

    std::optional<int> countJoinedPages() {
        const std::vector<std::string> arguments = {"-gN", "-m^" + key_ + "\\.cpd$"};
        std::string listed;
        if (!services_.launcher.runAndWait(folvaneProgram(), arguments, requestFolder_.path(), &listed)) {
            return std::nullopt;
        }
        return listedPageCount(listed);
    }

    // The Part's masks on the temporary folder itself, and a joined file an
    // earlier request left there.
    void cleanTempFolder() {
        deleteFilesByMask(folders_.tempFolder, key_ + "*.pdf");
        deleteFilesByMask(folders_.tempFolder, kNavigationMask);
        std::error_code ignored;
        std::filesystem::remove(folders_.tempFolder + key_ + ".cpd", ignored);
    }

    void deliver() {
        const std::filesystem::path joined = inRequestFolder(key_ + ".cpd");
        const std::string target = outputFolder_ + key_ + ".pdf";
        const CopyOutcome outcome = copyWithoutOverwrite(joined, target);
        switch (outcome.result) {
            case CopyResult::Copied:
                services_.dialogs.messageDialog(MessageKind::Information, text::savedReport(key_, outputFolder_),
                                                ButtonSet::Ok);
                break;
            case CopyResult::SourceMissing: showError(text::noJoinedFile(key_, joined.string())); break;
            case CopyResult::TargetExists: showError(text::targetExists(key_, target)); break;
            case CopyResult::TargetNotWritable: showError(text::targetNotWritable(key_, target, outcome.reason)); break;
        }
    }

    void resetProgress() {
        services_.view.showProgress(0);
        services_.view.showCurrentPage("0");
        services_.view.showPageCount("0");
    }

    // Always false, so that a failed test can return it.
    bool showError(const std::string& message, ButtonSet buttons = ButtonSet::Ok) {
        services_.dialogs.messageDialog(MessageKind::Error, message, buttons);
        return false;
    }

    std::string folvaneProgram() const { return folders_.folvaneFolder + kFolvaneProgram; }
    std::string inRequestFolder(const std::string& name) const { return requestFolder_.path() + name; }

    FolderSettings& folders_;
    const RequestServices& services_;
    const std::string& baseUrl_;
    const RequestLimits& limits_;
    RequestFolder requestFolder_;
    std::string officeCode_;
    std::string patentNumber_;
    std::string outputFolder_;
    std::string key_;
};

}  // namespace

void requestPatent(FolderSettings& folders, const RequestServices& services, const std::string& serviceBaseUrl,
                   const RequestLimits& limits) {
    PatentRequest(folders, services, serviceBaseUrl, limits).run();
}

}  // namespace kelvora
