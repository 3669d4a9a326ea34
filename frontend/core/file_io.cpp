#include "file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kelvora {

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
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

std::string systemErrorText() {
    return std::strerror(errno);
}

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
