/*
 * Copies one file to a new path by raw descriptor reads and writes. The target is created with
 * O_EXCL, so an existing file is never opened. A partial copy is unlinked, and the system's reason
 * is kept.
 */
#include "file_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "file_io.h"

namespace kelvora {

namespace {

// Copies in 64 KiB chunks and retries a read cut short by a signal. It returns true at end of
// file; on any other error errno stays set for the caller.
bool copyBytes(int from, int to) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!writeAll(to, buffer.data(), static_cast<std::size_t>(got))) return false;
    }
}

}  // namespace

CopyOutcome copyWithoutOverwrite(const std::filesystem::path& source, const std::filesystem::path& target) {
    Descriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (from.get() < 0) return {CopyResult::sourceMissing, systemErrorText()};
    // O_EXCL makes the open fail with EEXIST when anything already has the target's name. The 0666
    // mode is narrowed by the umask.
    Descriptor to(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (to.get() < 0) {
        if (errno == EEXIST) return {CopyResult::targetExists, systemErrorText()};
        return {CopyResult::targetNotWritable, systemErrorText()};
    }
    bool copied = copyBytes(from.get(), to.get());
    std::string reason = copied ? std::string() : systemErrorText();
    // A close error is taken only when the copy itself succeeded, so that the first reason is the
    // one reported.
    if (!to.close() && copied) {
        copied = false;
        reason = systemErrorText();
    }
    if (!copied) {
        ::unlink(target.c_str());
        return {CopyResult::targetNotWritable, reason};
    }
    return {CopyResult::copied, std::string()};
}

}  // namespace kelvora
