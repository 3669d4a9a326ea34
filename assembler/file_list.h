// The files of a folder whose names one pattern accepts and another rejects,
// kept in a scratch list file and read back one name at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "name_matcher.h"

class FileList {
public:
    static constexpr std::int32_t kRecurse = 1;
    static constexpr std::int32_t kSortAscending = 2;
    static constexpr std::int32_t kSortDescending = 4;
    static constexpr std::int32_t kSplitPatterns = 8;
    static constexpr std::int32_t kCaseless = 16;
    static constexpr std::int32_t kDefaultFlags = kSortAscending | kSplitPatterns | kCaseless;

    // Null or empty folder: the current folder, listed as "./name".
    FileList(const char* folderText, const char* includeText, const char* excludeText, std::int32_t flags);
    ~FileList();
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;

    // Fill name and return true, or return false at the end of the list.
    bool firstFile(std::string& name);
    bool nextFile(std::string& name);
    void closeList();

    // Names listed; -1 when a path grew too long in the top folder.
    std::int32_t count() const { return nameCount; }
    // The folder listed, with its trailing separator.
    const std::string& folder() const { return listedFolder; }
    // The scratch file that holds the names.
    const std::string& listPath() const { return scratchPath; }
    bool isListOpen() const { return listStream != nullptr; }

private:
    // Names written for folderText (ending in a separator) and its sub-folders.
    std::int32_t scanDirectory(const std::string& folderText);
    bool readLine(std::string& name);
    void sortList();
    std::int32_t scanFolder(const std::string& folderText);
    void writeName(const std::string& name);

    std::int32_t nameCount = 0;
    std::int32_t flags = 0;
    std::int32_t matchOptions = 0;
    std::string listedFolder;
    std::unique_ptr<NameMatcher> include;
    std::unique_ptr<NameMatcher> exclude;
    std::string scratchPath;
    std::FILE* listStream = nullptr;
    bool scratchCreated = false;     // only a scratch file this list made is removed
    std::int32_t linesWritten = 0;   // lines written by the running scanDirectory
    // Device and inode of every directory walked by the running scanDirectory,
    // so that links cannot lead the walk round in circles.
    std::set<std::pair<std::uint64_t, std::uint64_t>> walkedFolders;
};

// Sets the folder of the scratch list files (one trailing separator removed).
// Returns the length stored, or -1 for a text of 1000 characters or more.
std::int32_t setScratchFolder(const std::string& folderText);
const std::string& scratchFolder();
