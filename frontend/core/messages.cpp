/*
 * Builds every text the front end shows from its parts, filling in keys, folders, page lists and
 * limits. Most failure texts of a request start with the same not-saved prefix, and those about a
 * full temporary folder extend that prefix, so each sentence reads as one prefix followed by its
 * reason. Page numbers and join faults become comma lists that stop spelling items out past
 * twenty, so a patent of thousands of pages still gives a message of bounded length.
 */
#include "messages.h"

#include <cstddef>

namespace kelvora::text {

namespace {

// The longest list of pages a message spells out.
constexpr std::size_t kListedItemsAtMost = 20;

// Ends in ": " so that each caller appends its reason as the rest of one sentence, e.g. the prefix
// followed by a target path and " exists already.".
std::string notSaved(const std::string& key) { return "The Patent " + key + " has not been saved: "; }

std::string tempFolderFull(const std::string& key, const std::string& tempFolder) {
    // Builds on notSaved, so its callers' texts read in order: not saved, the folder is full, then
    // what could not be written.
    return notSaved(key) + "the temporary folder " + tempFolder + " is full: ";
}

// Items joined by commas; past the first few, the rest counted in words,
// since the sentence ends after the list.
std::string listed(const std::vector<std::string>& items) {
    std::string list;
    // Both bounds are tested so that a short list ends at its own size. With 23 items the loop
    // stops after index 19 and the line below adds " and 3 more". An empty list gives an empty
    // string.
    for (std::size_t i = 0; i < items.size() && i < kListedItemsAtMost; ++i) {
        if (i > 0) list += ", ";
        list += items[i];
    }
    if (items.size() > kListedItemsAtMost)
        list += " and " + std::to_string(items.size() - kListedItemsAtMost) + " more";
    return list;
}

std::string pageList(const std::vector<int>& pages) {
    std::vector<std::string> numbers;
    for (int page : pages) numbers.push_back(std::to_string(page));
    return listed(numbers);
}

// "page 2 was refused", "page 1 holds 2 pages", "page 3 holds no page".
std::string faultText(const PageFileFault& fault) {
    const std::string page = "page " + std::to_string(fault.page);
    // An empty optional means the join refused the file. Zero and larger counts are what the
    // report said it inserted, so 0 reads as "holds no page" and 2 as "holds 2 pages".
    if (!fault.pagesInserted) return page + " was refused";
    if (*fault.pagesInserted == 0) return page + " holds no page";
    return page + " holds " + std::to_string(*fault.pagesInserted) + " pages";
}

}  // namespace

std::string keyTooLong(const std::string& file, std::size_t nameBytes, const std::string& folder,
                       std::size_t limitBytes) {
    return "The office code and the patent number are too long: the name of " + file + " would have " +
           std::to_string(nameBytes) + " bytes, and a file name in " + folder + " may have at most " +
           std::to_string(limitBytes) + " bytes.";
}

std::string saveQuestion(const std::string& outputFolder) {
    return "Do you want to save the patent to " + outputFolder + " ? If not press No and select an output directory";
}

std::string notRetrievable(const std::string& key) {
    return "Patent (" + key + ") can not be retrieved, please check spelling.";
}

std::string savedReport(const std::string& key, const std::string& outputFolder) {
    // No separator is added between folder and key, because the request passes the output folder
    // with its trailing '/' already added.
    return "The Patent " + key + " has been saved to " + outputFolder + key + ".pdf.";
}

std::string badPageCount(const std::string& key, int maxPageCount) {
    // The upper end of the range in the text is whatever maximum the caller passes.
    return "Patent (" + key + ") can not be retrieved: the patent server gave no page count from 1 to " +
           std::to_string(maxPageCount) + ".";
}

std::string pagesMissing(const std::string& key, const std::vector<int>& missingPages, int pageCount) {
    // The count is the size of the whole list, not of the part shown: 25 missing pages give "25
    // of" the total, while the list spells out 20 of them.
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
                           const std::vector<PageFileFault>& faults) {
    std::string message =
        notSaved(key) + std::to_string(joinedPages) + " of " + std::to_string(pageCount) + " pages could be joined";
    std::vector<std::string> faultTexts;
    for (const PageFileFault& fault : faults) faultTexts.push_back(faultText(fault));
    // With no faults the sentence ends at the count, with no colon.
    if (!faultTexts.empty()) message += ": " + listed(faultTexts);
    return message + ".";
}

std::string joinedPagesDiffer(const std::string& key, const std::string& joinedFile, int joinedPages, int pageCount) {
    return notSaved(key) + "Folvane's joined file " + joinedFile + " holds " + std::to_string(joinedPages) +
           " pages, not the " + std::to_string(pageCount) + " served.";
}

std::string joinedFileUnchecked(const std::string& key, const std::string& joinedFile) {
    return notSaved(key) + "the page count of Folvane's joined file " + joinedFile + " cannot be read.";
}

std::string requestFolderNotMade(const std::string& key, const std::string& tempFolder, const std::string& reason) {
    return notSaved(key) + "no folder for the request can be made in " + tempFolder + " (" + reason + ").";
}

std::string navigationTooLarge(const std::string& key, std::uint64_t maxBytes) {
    // The limit is written as a plain decimal byte count, e.g. 1048576 for the request's default
    // navigation page limit.
    return "Patent (" + key + ") can not be retrieved: the patent server's navigation page is larger than " +
           std::to_string(maxBytes) + " bytes.";
}

std::string navigationNotWritten(const std::string& key, const std::string& tempFolder) {
    return tempFolderFull(key, tempFolder) + "the navigation page could not be written.";
}

std::string pagesNotWritten(const std::string& key, const std::string& tempFolder, const std::vector<int>& pages,
                            int pageCount) {
    // Has the same shape as pagesMissing, but follows the full-folder prefix. The caller passes
    // only the pages that found no room.
    return tempFolderFull(key, tempFolder) + std::to_string(pages.size()) + " of " + std::to_string(pageCount) +
           " pages could not be written: " + pageList(pages) + ".";
}

std::string joinedFileNotWritten(const std::string& key, const std::string& tempFolder, const std::string& joinedFile) {
    return tempFolderFull(key, tempFolder) + "Folvane could not write the joined file " + joinedFile + ".";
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

std::string settingsFileTooLarge(const std::string& file, std::size_t maxBytes) {
    return "The settings file " + file + " cannot be read: it is larger than " + std::to_string(maxBytes) + " bytes.";
}

}  // namespace kelvora::text
