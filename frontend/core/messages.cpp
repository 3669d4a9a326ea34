#include "messages.h"

#include <cstddef>

namespace kelvora::text {

namespace {

// The longest list of page numbers a message spells out.
constexpr std::size_t kListedPagesAtMost = 20;

std::string notSaved(const std::string& key) { return "The Patent " + key + " has not been saved: "; }

std::string pageList(const std::vector<int>& pages) {
    std::string list;
    for (std::size_t i = 0; i < pages.size() && i < kListedPagesAtMost; ++i) {
        if (i > 0) list += ", ";
        list += std::to_string(pages[i]);
    }
    if (pages.size() > kListedPagesAtMost) list += ", ...";
    return list;
}

}  // namespace

std::string saveQuestion(const std::string& outputFolder) {
    return "Do you want to save the patent to " + outputFolder + " ? If not press No and select an output directory";
}

std::string notRetrievable(const std::string& key) {
    return "Patent (" + key + ") can not be retrieved, please check spelling.";
}

std::string savedReport(const std::string& key, const std::string& outputFolder) {
    return "The Patent " + key + " has been saved to " + outputFolder + key + ".pdf.";
}

std::string badPageCount(const std::string& key, int maxPageCount) {
    return "Patent (" + key + ") can not be retrieved: the patent server gave no page count from 1 to " +
           std::to_string(maxPageCount) + ".";
}

std::string pagesMissing(const std::string& key, const std::vector<int>& missingPages, int pageCount) {
    return notSaved(key) + std::to_string(missingPages.size()) + " of " + std::to_string(pageCount) +
           " pages could not be downloaded as PDF files: " + pageList(missingPages) + ".";
}

std::string targetExists(const std::string& key, const std::string& target) {
    return notSaved(key) + target + " exists already.";
}

std::string targetNotWritable(const std::string& key, const std::string& target, const std::string& reason) {
    return notSaved(key) + target + " cannot be written (" + reason + ").";
}

std::string noJoinedFile(const std::string& key, const std::string& joinedFile) {
    return notSaved(key) + "Folvane wrote no joined file " + joinedFile + ".";
}

std::string pagesNotJoined(const std::string& key, int joinedPages, int pageCount,
                           const std::vector<int>& refusedPages) {
    std::string message =
        notSaved(key) + std::to_string(joinedPages) + " of " + std::to_string(pageCount) + " pages could be joined";
    if (!refusedPages.empty()) message += "; Folvane refused: " + pageList(refusedPages);
    return message + ".";
}

std::string joinedFileUnchecked(const std::string& key, const std::string& joinedFile) {
    return notSaved(key) + "the page count of Folvane's joined file " + joinedFile + " cannot be read.";
}

std::string requestFolderNotMade(const std::string& key, const std::string& tempFolder, const std::string& reason) {
    return notSaved(key) + "no folder for the request can be made in " + tempFolder + " (" + reason + ").";
}

std::string navigationTooLarge(const std::string& key, std::uint64_t maxBytes) {
    return "Patent (" + key + ") can not be retrieved: the patent server's navigation page is larger than " +
           std::to_string(maxBytes) + " bytes.";
}

std::string settingNotText(const std::string& name) {
    return "The setting \"" + name + "\" cannot be read: it is not stored as text.";
}

std::string settingNotWritten(const std::string& name, const std::string& reason) {
    return "The setting \"" + name + "\" cannot be written: " + reason + ".";
}

std::string navigationUnreadable(const std::string& file) { return "The navigation page " + file + " cannot be read."; }

std::string settingsFileNotRegular(const std::string& file) {
    return "The settings file " + file + " cannot be read: it is not a regular file.";
}

}  // namespace kelvora::text
