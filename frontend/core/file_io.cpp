/*
 * Reads and writes whole files through POSIX descriptors. A bounded read refuses an oversized
 * regular file by its size before reading, and also stops reading once the bound is passed.
 * replaceFile writes to a scratch file beside the target and renames it over the target. Most
 * failures are reported through errno, read through systemErrorText.
 */
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace kelvora {

namespace {

// Reads to the end, or until more than maxBytes came.
BoundedRead readToEnd(int fd, std::size_t maxBytes) {
    // Left empty on a read error, so the caller gets nothing and tooLarge stays false.
    BoundedRead read;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const std::size_t room = maxBytes - bytes.size();
        // Asking for one byte more than the room left shows a file that grew past the bound.
        // Example: maxBytes 10 with nothing read asks for 11, and getting 11 sets tooLarge. room +
        // 1 cannot wrap here, because room is below the buffer size.
        const std::size_t wanted = room < sizeof buffer ? room + 1 : sizeof buffer;
        ssize_t got = ::read(fd, buffer, wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return read;
        if (got == 0) break;
        if (static_cast<std::size_t>(got) > room) {
            read.tooLarge = true;
            return read;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    read.bytes = std::move(bytes);
    return read;
}

}  // namespace

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    // With SIZE_MAX as the bound, only an unreadable or irregular file gives nothing.
    return readFileUpTo(file, SIZE_MAX).bytes;
}

BoundedRead readFileUpTo(const std::filesystem::path& file, std::size_t maxBytes) {
    // Opened without blocking and read only when regular: a FIFO or a
    // device would hold the caller, a folder has no bytes.
    BoundedRead read;
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return read;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        // A file already larger than the bound is refused by its size, without reading any of it.
        if (static_cast<std::uint64_t>(status.st_size) > maxBytes) {
            read.tooLarge = true;
        } else {
            read = readToEnd(fd, maxBytes);
        }
    }
    ::close(fd);
    return read;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // write may take fewer bytes than asked; the loop moves past those bytes and retries after
        // EINTR. Any other error returns false with errno set.
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::size_t fileNameLimit(const std::string& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf returns -1 when the limit is unknown or cannot be read, and NAME_MAX is used then.
    return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// Must be called before anything else can change errno.
std::string systemErrorText() { return std::strerror(errno); }

bool isLackOfSpace(int errorNumber) { return errorNumber == ENOSPC || errorNumber == EDQUOT; }

bool replaceFile(const std::filesystem::path& file, const std::string& bytes, std::string& reason) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        reason = error.message();
        return false;
    }
    std::filesystem::path scratch = file;
    // Example: "work.ini" is written as "work.ini.new-4321" for process 4321. O_TRUNC clears
    // anything left under that name.
    scratch += ".new-" + std::to_string(::getpid());
    int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = systemErrorText();
        return false;
    }
    bool written = writeAll(fd, bytes.data(), bytes.size());
    if (!written) reason = systemErrorText();
    // As in the write step, a close error replaces the reason only when the write succeeded.
    if (::close(fd) != 0 && written) {
        reason = systemErrorText();
        written = false;
    }
    // rename replaces the target in one step, so readers see either the old bytes or the new ones.
    if (written && ::rename(scratch.c_str(), file.c_str()) != 0) {
        reason = systemErrorText();
        written = false;
    }
    if (!written) ::unlink(scratch.c_str());
    return written;
}

}  // namespace kelvora
