#include "file_list.h"

#include <algorithm>
#include <vector>

#include "platform/platform.h"

namespace {

// Longest search text (folder, "*.*" and a sub-folder name) the walk accepts.
constexpr std::size_t kMaxSearchTextLength = 1023;
// Length of the "*.*" that followed the folder in the search text.
constexpr std::size_t kWildcardLength = 3;
constexpr std::size_t kMaxScratchFolderLength = 999;

std::string& storedScratchFolder() {
    static std::string folder;
    return folder;
}

std::int32_t listCount = 0;

bool isControlCharacter(char c) { return static_cast<unsigned char>(c) < 32; }

bool holdsControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), isControlCharacter);
}

void cutAtControlCharacter(std::string& text) {
    text.erase(std::find_if(text.begin(), text.end(), isControlCharacter), text.end());
}

// Sort weight of one byte: the separator weighs as a backslash (0x5C), the
// separator the list order was first defined with, so a folder's names still
// come after a sibling name that goes on with a digit or a capital letter
// ("./sub2.pdf" before "./sub/x.pdf").
// Unsigned bytes, a proper beginning first.
bool nameBefore(const std::string& left, const std::string& right) {
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t k = 0; k < common; ++k) {
        const unsigned char l = static_cast<unsigned char>(left[k]);
        const unsigned char r = static_cast<unsigned char>(right[k]);
        if (l != r) return l < r;
    }
    return left.size() < right.size();
}

std::string withTrailingSeparator(const char* folderText) {
    if (folderText == nullptr || *folderText == '\0') return platform::kCurrentFolderPrefix;
    std::string folder = folderText;
    if (folder.back() != platform::kPathSeparator) folder += platform::kPathSeparator;
    return folder;
}

}  // namespace

std::int32_t setScratchFolder(const std::string& folderText) {
    if (folderText.size() > kMaxScratchFolderLength) return -1;
    std::string folder = folderText;
    if (!folder.empty() && folder.back() == platform::kPathSeparator) folder.pop_back();
    storedScratchFolder() = folder;
    return static_cast<std::int32_t>(folder.size());
}

const std::string& scratchFolder() { return storedScratchFolder(); }

FileList::FileList(const char* folderText, const char* includeText, const char* excludeText, std::int32_t flags)
    : flags(flags), matchOptions((flags & kCaseless) ? NameMatcher::kCaseless : 0) {
    ++listCount;
    const bool noSplit = (flags & kSplitPatterns) == 0;
    const bool hasInclude = includeText != nullptr && *includeText != '\0';
    include = std::make_unique<NameMatcher>(hasInclude ? includeText : ".*", noSplit, matchOptions);
    if (excludeText != nullptr && *excludeText != '\0')
        exclude = std::make_unique<NameMatcher>(excludeText, noSplit, matchOptions);
    listedFolder = withTrailingSeparator(folderText);
    scratchPath =
        storedScratchFolder() + platform::kPathSeparator + "listeFichier_" + std::to_string(listCount) + ".tmp";

    listStream = std::fopen(scratchPath.c_str(), "wb");
    if (listStream == nullptr) return;
    scratchCreated = true;
    nameCount = scanDirectory(listedFolder);
    std::fclose(listStream);
    listStream = nullptr;

    if ((flags & (kSortAscending | kSortDescending)) != 0 && nameCount > 1) sortList();
}

FileList::~FileList() {
    --listCount;
    include.reset();
    exclude.reset();
    closeList();
    if (scratchCreated) platform::removeFile(scratchPath);
}

std::int32_t FileList::scanDirectory(const std::string& folderText) {
    walkedFolders.clear();
    linesWritten = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    if (platform::folderIdentity(folderText, device, inode)) walkedFolders.insert({device, inode});
    return scanFolder(folderText);
}

// The lines written for this folder and the sub-folders walked from it, or -1
// when a sub-folder's path is too long. A sub-folder's -1 does not spoil the
// count of the folder above: it counts the lines that walk did write, so that
// the count always equals the lines in the scratch file.
std::int32_t FileList::scanFolder(const std::string& folderText) {
    std::vector<platform::DirectoryEntry> entries;
    if (!platform::listDirectory(folderText, entries)) return 0;
    const std::int32_t linesBefore = linesWritten;
    const std::size_t searchTextLength = folderText.size() + kWildcardLength;
    for (const platform::DirectoryEntry& entry : entries) {
        // A line holds a name only up to its first control character.
        if (holdsControlCharacter(entry.name)) continue;
        if (entry.isDirectory) {
            if ((flags & kRecurse) == 0 || entry.name.empty() || entry.name.front() == '.') continue;
            if (searchTextLength + entry.name.size() > kMaxSearchTextLength) return -1;
            if (!walkedFolders.insert({entry.device, entry.inode}).second) continue;
            scanFolder(folderText + entry.name + platform::kPathSeparator);
            continue;
        }
        if (!include->matches(entry.name)) continue;
        if (exclude && exclude->matches(entry.name)) continue;
        writeName(folderText + entry.name);
    }
    return linesWritten - linesBefore;
}

void FileList::writeName(const std::string& name) {
    if (listStream == nullptr) return;
    const std::string line = name + "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), listStream) == line.size()) ++linesWritten;
}

void FileList::sortList() {
    listStream = std::fopen(scratchPath.c_str(), "rb");
    if (listStream == nullptr) return;
    std::vector<std::string> names;
    std::string name;
    while (static_cast<std::int32_t>(names.size()) < nameCount && readLine(name)) names.push_back(name);
    closeList();

    std::stable_sort(names.begin(), names.end(), nameBefore);
    if ((flags & kSortAscending) == 0) std::reverse(names.begin(), names.end());

    listStream = std::fopen(scratchPath.c_str(), "wb");
    if (listStream == nullptr) return;
    for (const std::string& sorted : names) {
        const std::string line = sorted + "\r\n";
        std::fwrite(line.data(), 1, line.size(), listStream);
    }
    closeList();
}

bool FileList::readLine(std::string& name) {
    if (listStream == nullptr) return false;
    std::string line;
    int c = 0;
    while ((c = std::fgetc(listStream)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    if (line.empty()) return false;
    cutAtControlCharacter(line);
    name = line;
    return true;
}

bool FileList::firstFile(std::string& name) {
    if (listStream != nullptr) std::rewind(listStream);
    else listStream = std::fopen(scratchPath.c_str(), "rb");
    return readLine(name);
}

bool FileList::nextFile(std::string& name) { return readLine(name); }

void FileList::closeList() {
    if (listStream == nullptr) return;
    std::fclose(listStream);
    listStream = nullptr;
}
