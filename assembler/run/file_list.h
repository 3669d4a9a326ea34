// The files of a folder whose names one pattern accepts and another rejects,
// held in memory and read back one name at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "run/name_matcher.h"

// Files a list leaves out by their exact names, whatever its patterns say:
// the files of one folder whose names excludesName takes. The folder is
// compared by identity, so "out.pdf", "./out.pdf" and an absolute path to the
// same folder name the same files.
struct ExcludedFiles {
    std::string folder;  // as the run names it; empty for the current folder
    std::function<bool(const std::string& name)> excludesName;
};

// The one file at path ("out.pdf", "sub/out.pdf", "/tmp/out.pdf").
ExcludedFiles exactFile(const std::string& path);

// path cut after its last separator: the folder part (with the separator,
// empty when there is none) and the file name.
std::pair<std::string, std::string> splitFolderAndName(const std::string& path);

class FileList {
public:
    static constexpr std::int32_t kRecurse = 1;
    static constexpr std::int32_t kSortAscending = 2;
    static constexpr std::int32_t kSortDescending = 4;
    static constexpr std::int32_t kSplitPatterns = 8;
    static constexpr std::int32_t kCaseless = 16;
    static constexpr std::int32_t kDefaultFlags = kSortAscending | kSplitPatterns | kCaseless;

    // Null or empty folder: the current folder, listed as "./name". Pieces
    // of the patterns that do not compile are reported on the error stream.
    FileList(const char* folderText, const char* includeText, const char* excludeText, std::int32_t flags,
             const ExcludedFiles* excludedFiles = nullptr);
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;

    // Fill name and return true, or return false at the end of the list.
    // nextFile reads on from where firstFile started.
    bool firstFile(std::string& name);
    bool nextFile(std::string& name);
    void closeList();

    // Names listed.
    std::int32_t count() const { return static_cast<std::int32_t>(names.size()); }
    // The folder listed, with its trailing separator.
    const std::string& folder() const { return listedFolder; }
    bool isListOpen() const { return reading; }

private:
    struct FolderIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator<(const FolderIdentity& other) const {
            return std::pair(device, inode) < std::pair(other.device, other.inode);
        }
        bool operator==(const FolderIdentity& other) const = default;
    };

    void reportRefusedPieces(const NameMatcher& matcher) const;
    void resolveExcludedFolder(const ExcludedFiles* excludedFiles);
    // The names of folderText (ending in a separator) and its sub-folders.
    void scanDirectory(const std::string& folderText);
    void scanFolder(const std::string& folderText, const FolderIdentity& identity);
    bool isExcludedFile(const FolderIdentity& folderIdentity, const std::string& name) const;
    void sortList();

    std::int32_t flags = 0;
    std::int32_t matchOptions = 0;
    std::string listedFolder;
    std::unique_ptr<NameMatcher> include;
    std::unique_ptr<NameMatcher> exclude;
    std::vector<std::string> names;
    std::size_t nextName = 0;
    bool reading = false;  // from firstFile to closeList

    // The folder of the excluded files, when it exists, and their test.
    std::optional<FolderIdentity> excludedFolder;
    std::function<bool(const std::string& name)> excludesName;
    // Every directory walked, so that links cannot lead the walk round in circles.
    std::set<FolderIdentity> walkedFolders;
};
