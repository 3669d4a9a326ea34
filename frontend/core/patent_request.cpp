#include "patent_request.h"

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
#include "messages.h"
#include "patent_service.h"

namespace kelvora {

namespace {

constexpr char kNavigationFile[] = "Patent.tmp";
constexpr char kNavigationMask[] = "patent*.tmp";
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
    PatentRequest(FolderSettings& folders, const RequestServices& services, const std::string& baseUrl)
        : folders_(folders), services_(services), baseUrl_(baseUrl) {}

    void run() {
        officeCode_ = services_.view.officeCode();
        patentNumber_ = services_.view.patentNumber();
        if (!inputsAccepted() || !outputFolderConfirmed()) return;
        services_.view.repaintWindow();
        addTrailingSeparator(folders_.folvaneFolder);
        addTrailingSeparator(folders_.tempFolder);
        addTrailingSeparator(outputFolder_);
        key_ = officeCode_ + patentNumber_;

        if (!fetchPatentPages()) return;
        if (!joinPages()) {
            services_.dialogs.systemMessageBox(text::kCannotStartFolvane, text::kErrorTitle);
            return;
        }
        cleanTempFolder();
        deliver();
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

    // Downloads the navigation page and every page; false when the request
    // ended on the way, its message shown.
    bool fetchPatentPages() {
        std::optional<int> count = fetchPageCount();
        if (!count) return false;
        // Page files of an earlier request that ended early would be joined too.
        deleteFilesByMask(folders_.tempFolder, key_ + "*.pdf");
        std::vector<int> missing = downloadPages(*count);
        if (missing.empty()) return true;
        cleanTempFolder();
        showError(text::pagesMissing(key_, missing, *count));
        resetProgress();
        return false;
    }

    std::optional<int> fetchPageCount() {
        const std::filesystem::path navigation = inTempFolder(kNavigationFile);
        if (!services_.downloader.download(navigationUrl(baseUrl_, key_), navigation)) {
            services_.dialogs.plainMessage(text::kServerUnreachable);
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
            const std::filesystem::path file = inTempFolder(pageFileName(key_, page, count));
            if (!services_.downloader.download(pageUrl(baseUrl_, key_, page), file) ||
                !beginsWithPdfSignature(file)) {
                missing.push_back(page);
            }
            services_.view.showCurrentPage(std::to_string(page));
            total += step;
            services_.view.showProgress(std::min(total, 100));
        }
        return missing;
    }

    // Folvane joins the page files of the temporary folder, in name order,
    // into the key's .cpd file. False when it could not be started.
    bool joinPages() {
        const std::vector<std::string> arguments = {"-m" + key_ + ".*\\.pdf", "-d" + key_ + ".cpd"};
        return services_.launcher.runAndWait(folders_.folvaneFolder + kFolvaneProgram, arguments,
                                             folders_.tempFolder);
    }

    void cleanTempFolder() {
        deleteFilesByMask(folders_.tempFolder, key_ + "*.pdf");
        deleteFilesByMask(folders_.tempFolder, kNavigationMask);
    }

    void deliver() {
        const std::filesystem::path joined = inTempFolder(key_ + ".cpd");
        const std::string target = outputFolder_ + key_ + ".pdf";
        const CopyOutcome outcome = copyWithoutOverwrite(joined, target);
        std::error_code ignored;
        std::filesystem::remove(joined, ignored);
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

    std::filesystem::path inTempFolder(const std::string& name) const { return folders_.tempFolder + name; }

    FolderSettings& folders_;
    const RequestServices& services_;
    const std::string& baseUrl_;
    std::string officeCode_;
    std::string patentNumber_;
    std::string outputFolder_;
    std::string key_;
};

}  // namespace

void requestPatent(FolderSettings& folders, const RequestServices& services, const std::string& serviceBaseUrl) {
    PatentRequest(folders, services, serviceBaseUrl).run();
}

}  // namespace kelvora
