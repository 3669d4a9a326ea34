// The files of a folder whose names one pattern accepts and another rejects,
// listed once and held in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run/name_matcher.h"

namespace folvane {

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

// text with each control character written as \xNN, so that it shows on one line.
std::string shownWithEscapes(const std::string& text);

// How a list walks its folder and orders what it finds.
struct FileListOptions {
    enum class Order { ascending, descending, asWalked };

    bool recurse = false;            // walk the sub-folders too
    Order order = Order::ascending;  // by the unsigned bytes of the listed names
    bool splitPatterns = true;       // ";" and "," separate the pieces of a pattern
    bool caseless = true;

    bool operator==(const FileListOptions& other) const = default;
};

class FileList {
public:
    // Empty folder: the current folder, listed as "./name". Empty include:
    // every name. Pieces of the patterns that do not compile are reported on
    // the error stream.
    FileList(std::string_view folderText, std::string_view includeText, std::string_view excludeText,
             const FileListOptions& options, const ExcludedFiles* excludedFiles = nullptr);
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;

    // The names listed, each with the folder in front, in the chosen order.
    const std::vector<std::string>& names() const { return listedNames; }
    std::int32_t count() const { return static_cast<std::int32_t>(listedNames.size()); }
    // The folder listed, with its trailing separator.
    const std::string& folder() const { return listedFolder; }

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

    FileListOptions options;
    std::string listedFolder;
    std::unique_ptr<NameMatcher> include;
    std::unique_ptr<NameMatcher> exclude;
    std::vector<std::string> listedNames;

    // The folder of the excluded files, when it exists, and their test.
    std::optional<FolderIdentity> excludedFolder;
    std::function<bool(const std::string& name)> excludesName;
    // Every directory walked, so that links cannot lead the walk round in circles.
    std::set<FolderIdentity> walkedFolders;
};

}  // namespace folvane
