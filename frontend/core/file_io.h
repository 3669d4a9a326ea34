// Checked reading and writing of whole files, and descriptors that close
// themselves.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace kelvora {

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : ownedFd(fd) {}
    ~Descriptor() {
        if (ownedFd >= 0) ::close(ownedFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return ownedFd; }
    bool close() {
        int fd = ownedFd;
        ownedFd = -1;
        return ::close(fd) == 0;
    }

private:
    int ownedFd;
};

// The bytes of file; nothing when it cannot be opened or read, or is not a
// regular file. Never blocks on a FIFO or a device.
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

struct BoundedRead {
    std::optional<std::string> bytes;  // nothing when unreadable or too large
    bool tooLarge = false;             // the file holds more than the bound
};

// As readWholeFile, but a file of more than maxBytes is not read: its size
// tells, and no more than maxBytes + 1 bytes are ever read, should it grow.
BoundedRead readFileUpTo(const std::filesystem::path& file, std::size_t maxBytes);

// Writes size bytes to the open descriptor, going on after short writes.
bool writeAll(int fd, const char* data, std::size_t size);

// The longest file name the folder takes, in bytes (pathconf's
// _PC_NAME_MAX); NAME_MAX when the system cannot tell.
std::size_t fileNameLimit(const std::string& folder);

// The text of the current errno.
std::string systemErrorText();

// True for the errors of a write that found no room: the file system is
// full, or the user's quota on it is used up.
bool isLackOfSpace(int errorNumber);

// Replaces file with bytes: written beside it under a scratch name, then
// renamed over it, so that a failure leaves the old file whole. Creates the
// missing folders. On failure returns false and sets reason.
bool replaceFile(const std::filesystem::path& file, const std::string& bytes, std::string& reason);

}  // namespace kelvora
