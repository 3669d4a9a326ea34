/*
 * Lists the files of one folder, and of its sub-folders when options.recurse is set, whose names
 * the include matcher accepts and the exclude matcher does not. The constructor does all the work
 * in a fixed order: it builds both matchers and reports their refused pieces, resolves the
 * excluded files' folder to a device and inode pair, walks the folder once, then sorts. Folders
 * are compared by identity rather than by text, both to leave out the run's own files and to avoid
 * walking a folder twice. After construction the list does not change.
 */
#include "run/file_list.h"

#include <algorithm>
#include <cstdio>

#include "common/messages.h"
#include "platform/platform.h"

namespace folvane {

namespace {

bool isControlCharacter(char c) { return static_cast<unsigned char>(c) < 32; }

bool holdsControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), isControlCharacter);
}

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

std::string withTrailingSeparator(std::string_view folderText) {
    // An empty folder gives the current-folder prefix, so each listed name reads as that prefix
    // followed by the name.
    if (folderText.empty()) return platform::kCurrentFolderPrefix;
    std::string folder(folderText);
    // A separator is added only when it is missing, so "sub" and "sub" with a trailing separator
    // give the same folder text.
    if (folder.back() != platform::kPathSeparator) folder += platform::kPathSeparator;
    return folder;
}

}  // namespace

std::string shownWithEscapes(const std::string& name) {
    std::string shown;
    for (char c : name) {
        if (!isControlCharacter(c)) {
            shown += c;
            continue;
        }
        char escape[8];
        // Each control byte becomes four characters, e.g. byte 9 becomes "\x09"; the buffer of 8
        // holds those four and the terminator.
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        shown += escape;
    }
    return shown;
}

std::pair<std::string, std::string> splitFolderAndName(const std::string& path) {
    const std::size_t separator = path.rfind(platform::kPathSeparator);
    // Without a separator the folder part is empty, meaning the current folder; "sub/out.pdf"
    // gives "sub/" and "out.pdf".
    if (separator == std::string::npos) return {std::string(), path};
    return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

ExcludedFiles exactFile(const std::string& path) {
    auto [folder, name] = splitFolderAndName(path);
    // The test compares names exactly, case included, whatever the list's caseless option says.
    return {folder, [name = std::move(name)](const std::string& listed) { return listed == name; }};
}

FileList::FileList(std::string_view folderText, std::string_view includeText, std::string_view excludeText,
                   const FileListOptions& listOptions, const ExcludedFiles* excludedFiles)
    : options(listOptions) {
    const bool noSplit = !options.splitPatterns;
    const std::int32_t matchOptions = options.caseless ? NameMatcher::kCaseless : 0;
    include =
        std::make_unique<NameMatcher>(includeText.empty() ? ".*" : std::string(includeText), noSplit, matchOptions);
    reportRefusedPieces(*include);
    if (!excludeText.empty()) {
        exclude = std::make_unique<NameMatcher>(std::string(excludeText), noSplit, matchOptions);
        reportRefusedPieces(*exclude);
    }
    // Resolved before the walk so that each folder read can be compared with it by identity.
    resolveExcludedFolder(excludedFiles);
    listedFolder = withTrailingSeparator(folderText);

    scanDirectory(listedFolder);
    // asWalked keeps the order in which the directory listing returned the names.
    if (options.order != FileListOptions::Order::asWalked && listedNames.size() > 1) sortList();
}

void FileList::reportRefusedPieces(const NameMatcher& matcher) const {
    for (const RefusedPiece& refused : matcher.refusedPieces()) {
        diagnostic(kDiagnosticRefusedPattern, refused.piece.c_str(), refused.reason.c_str(),
                   static_cast<unsigned long long>(refused.offset));
    }
}

void FileList::resolveExcludedFolder(const ExcludedFiles* excludedFiles) {
    // With no test given, nothing is excluded by name.
    if (excludedFiles == nullptr || !excludedFiles->excludesName) return;
    FolderIdentity identity;
    const std::string& folder = excludedFiles->folder;
    // A folder that does not exist holds no file to leave out.
    if (!platform::folderIdentity(folder.empty() ? "." : folder, identity.device, identity.inode)) return;
    excludedFolder = identity;
    // The test is kept only once the folder is known to exist, so otherwise isExcludedFile is
    // always false.
    excludesName = excludedFiles->excludesName;
}

void FileList::scanDirectory(const std::string& folderText) {
    walkedFolders.clear();
    FolderIdentity identity;
    // A start folder whose identity cannot be read leaves the list empty.
    if (!platform::folderIdentity(folderText, identity.device, identity.inode)) return;
    // The start folder is recorded first, so a link inside it that leads back to it is not walked
    // again.
    walkedFolders.insert(identity);
    scanFolder(folderText, identity);
}

// A folder the system cannot read (missing, unreadable, a path longer than
// the system takes) contributes no names; the walk goes on around it.
void FileList::scanFolder(const std::string& folderText, const FolderIdentity& identity) {
    std::vector<platform::DirectoryEntry> entries;
    if (!platform::listDirectory(folderText, entries)) return;
    for (const platform::DirectoryEntry& entry : entries) {
        if (entry.isDirectory) {
            // Sub-folders are skipped when not recursing, and always when their names start with
            // "." or hold a control character.
            if (!options.recurse || entry.name.empty() || entry.name.front() == '.' ||
                holdsControlCharacter(entry.name))
                continue;
            const FolderIdentity subFolder{entry.device, entry.inode};
            // insert reports false for an identity already walked, which stops cycles through
            // links and repeated visits of one folder.
            if (!walkedFolders.insert(subFolder).second) continue;
            scanFolder(folderText + entry.name + platform::kPathSeparator, subFolder);
            continue;
        }
        // Only entries that are not directories are tested against the patterns.
        if (!include->matches(entry.name)) continue;
        if (exclude && exclude->matches(entry.name)) continue;
        // The test uses the identity of the folder being read, so the same file reached through
        // another path text is still left out.
        if (isExcludedFile(identity, entry.name)) continue;
        // A listed name ends at its first control character, so a name that
        // holds one is left out rather than handed on as another name.
        if (holdsControlCharacter(entry.name)) {
            diagnostic(kDiagnosticNameWithControlCharacter, withControlEscapes(folderText + entry.name).c_str());
            continue;
        }
        // The listed name carries the folder text as walked, e.g. "./sub/a.pdf".
        listedNames.push_back(folderText + entry.name);
    }
}

bool FileList::isExcludedFile(const FolderIdentity& folderIdentity, const std::string& name) const {
    return excludedFolder && *excludedFolder == folderIdentity && excludesName(name);
}

void FileList::sortList() {
    // The stable sort keeps equal names in walk order; descending is the ascending result
    // reversed.
    std::stable_sort(listedNames.begin(), listedNames.end(), nameBefore);
    if (options.order == FileListOptions::Order::descending) std::reverse(listedNames.begin(), listedNames.end());
}

}  // namespace folvane
