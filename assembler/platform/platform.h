// The few operating-system services the assembler needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Separator of path components, and the name of the current folder with it.
constexpr char kPathSeparator = '/';
constexpr const char* kCurrentFolderPrefix = "./";

struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;
    // Identity of a directory (device and inode), so that a walk can tell
    // when a link leads back into a directory it has already walked.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// The entries of folder in the order the system gives them, "." and ".."
// left out. False when the folder cannot be read.
bool listDirectory(const std::string& folder, std::vector<DirectoryEntry>& entries);

// Identity of folder itself; false when it cannot be read.
bool folderIdentity(const std::string& folder, std::uint64_t& device, std::uint64_t& inode);

bool getCurrentFolder(std::string& folder);
bool setCurrentFolder(const std::string& folder);

// The whole content of the file at path, read in large pieces. False (and
// bytes empty) when the file cannot be opened; a read error ends the bytes
// where it happened.
bool readWholeFile(const std::string& path, std::string& bytes);

bool removeFile(const std::string& path);
bool renameFile(const std::string& from, const std::string& to);
bool fileExists(const std::string& path);

}  // namespace platform
