#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

bool isDotOrDotDot(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Looked up relative to the open folder, so that an entry is described
// however long the folder's path is. stat follows links, so a link to a
// directory counts as a directory and carries the identity of the directory
// it leads to.
DirectoryEntry describeEntry(int folder, const char* name) {
    DirectoryEntry entry;
    entry.name = name;
    struct stat info {};
    if (fstatat(folder, name, &info, 0) == 0 && S_ISDIR(info.st_mode)) {
        entry.isDirectory = true;
        entry.device = static_cast<std::uint64_t>(info.st_dev);
        entry.inode = static_cast<std::uint64_t>(info.st_ino);
    }
    return entry;
}

}  // namespace

bool listDirectory(const std::string& folder, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    DIR* stream = opendir(folder.empty() ? "." : folder.c_str());
    if (stream == nullptr) return false;
    while (const dirent* found = readdir(stream)) {
        if (isDotOrDotDot(found->d_name)) continue;
        entries.push_back(describeEntry(dirfd(stream), found->d_name));
    }
    closedir(stream);
    return true;
}

bool folderIdentity(const std::string& folder, std::uint64_t& device, std::uint64_t& inode) {
    struct stat info {};
    if (stat(folder.empty() ? "." : folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    device = static_cast<std::uint64_t>(info.st_dev);
    inode = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

bool getCurrentFolder(std::string& folder) {
    std::vector<char> buffer(256);
    // The buffer doubles until the path fits; the cap only stops a runaway.
    while (buffer.size() <= (std::size_t{1} << 24)) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            folder = buffer.data();
            return true;
        }
        if (errno != ERANGE) return false;
        buffer.resize(buffer.size() * 2);
    }
    return false;
}

bool setCurrentFolder(const std::string& folder) { return chdir(folder.c_str()) == 0; }

bool readWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    constexpr std::size_t kFirstPiece = std::size_t{1} << 16;
    struct stat info {};
    const bool sized = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    std::size_t piece = sized ? static_cast<std::size_t>(info.st_size) + 1 : kFirstPiece;
    while (true) {
        const std::size_t before = bytes.size();
        bytes.resize(before + piece);
        const std::size_t got = std::fread(bytes.data() + before, 1, piece, file);
        bytes.resize(before + got);
        if (got < piece) break;
        piece = std::max(piece, kFirstPiece);
    }
    std::fclose(file);
    return true;
}

bool removeFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool renameFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool fileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

}  // namespace platform
