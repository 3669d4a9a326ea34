/*
 * Matches file names against '*' and '?' masks without regard to ASCII case, and deletes the
 * matching files of a folder. The folder is listed once, and the deletions then work from that
 * list. It also carries a copy that never overwrites its target. All filesystem errors during
 * listing and deletion are swallowed.
 */
#include "file_masks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "file_io.h"

namespace kelvora {

namespace {

// Only A to Z are folded, so the result never depends on the locale.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::vector<std::filesystem::path> filesMatching(const std::filesystem::path& folder, const std::string& mask) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // Iteration stops silently at the first error, so a folder that cannot be read yields fewer
    // files or none.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        // An entry whose type cannot be told counts as not a folder and is matched. A link to a
        // folder is followed, so it is skipped.
        if (it->is_directory(typeError)) continue;
        if (matchesMask(it->path().filename().string(), mask)) found.push_back(it->path());
    }
    return found;
}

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

// Backtracks only to the last '*', so the work is bounded by the product of
// both lengths.
bool matchesMask(std::string_view name, std::string_view mask) {
    std::size_t n = 0, m = 0;
    std::size_t starAt = std::string_view::npos, nameAtStar = 0;
    // Example: mask "*b" against "abb". The star first takes nothing, and "a" fails, so the star
    // takes "a". Then "b" matches, but name is left over, so the star takes "ab" and the last "b"
    // completes the match.
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starAt = m++;
            nameAtStar = n;
        } else if (m < mask.size() && (mask[m] == '?' || lowerAscii(mask[m]) == lowerAscii(name[n]))) {
            ++m;
            ++n;
        } else if (starAt != std::string_view::npos) {
            m = starAt + 1;
            n = ++nameAtStar;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

void deleteFilesByMask(const std::filesystem::path& folder, const std::string& mask) {
    for (const std::filesystem::path& file : filesMatching(folder, mask)) {
        std::error_code error;
        // remove reports false both on failure and when the file is already gone; either case
        // leads to the retry.
        if (std::filesystem::remove(file, error)) continue;
        // A file the system refuses to delete as it stands is made writable
        // and tried once more.
        std::filesystem::permissions(file, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     error);
        // The second attempt's error is dropped as well.
        std::filesystem::remove(file, error);
    }
}

// Same steps as the copy in file_copy.cpp: an exclusive create, a chunked copy, the first error
// kept, and a partial target unlinked.
CopyOutcome copyWithoutOverwrite(const std::filesystem::path& source, const std::filesystem::path& target) {
    Descriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (from.get() < 0) return {CopyResult::sourceMissing, systemErrorText()};
    Descriptor to(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (to.get() < 0) {
        if (errno == EEXIST) return {CopyResult::targetExists, systemErrorText()};
        return {CopyResult::targetNotWritable, systemErrorText()};
    }
    bool copied = copyBytes(from.get(), to.get());
    std::string reason = copied ? std::string() : systemErrorText();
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
