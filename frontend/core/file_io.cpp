#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace kelvora {

namespace {

std::optional<std::string> readToEnd(int fd) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    // Opened without blocking and read only when regular: a FIFO or a
    // device would hold the caller, a folder has no bytes.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) bytes = readToEnd(fd);
    ::close(fd);
    return bytes;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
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

std::string systemErrorText() { return std::strerror(errno); }

bool replaceFile(const std::filesystem::path& file, const std::string& bytes, std::string& reason) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        reason = error.message();
        return false;
    }
    std::filesystem::path scratch = file;
    scratch += ".new-" + std::to_string(::getpid());
    int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = systemErrorText();
        return false;
    }
    bool written = writeAll(fd, bytes.data(), bytes.size());
    if (!written) reason = systemErrorText();
    if (::close(fd) != 0 && written) {
        reason = systemErrorText();
        written = false;
    }
    if (written && ::rename(scratch.c_str(), file.c_str()) != 0) {
        reason = systemErrorText();
        written = false;
    }
    if (!written) ::unlink(scratch.c_str());
    return written;
}

}  // namespace kelvora
