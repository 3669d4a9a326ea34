#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace folvane::platform {

namespace {

bool isDotOrDotDot(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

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

namespace {

// Scratch files the signal handler removes: a fixed table, so that the
// handler reads no memory that may be in the middle of a change.
constexpr int kScratchSlots = 16;
struct ScratchSlot {
    volatile std::sig_atomic_t inUse = 0;
    volatile std::sig_atomic_t plain = 0;
    char path[PATH_MAX] = {};
};
ScratchSlot scratchSlots[kScratchSlots];

constexpr int kCleanupSignals[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t cleanupSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kCleanupSignals) sigaddset(&set, signal);
    return set;
}

extern "C" void removeScratchFilesAndExit(int signal) {
    // The plain copies first: they hold the output in the clear.
    for (const int plainPass : {1, 0}) {
        for (ScratchSlot& slot : scratchSlots) {
            if (slot.inUse && slot.plain == plainPass) unlink(slot.path);
        }
    }
    _exit(128 + signal);
}

}  // namespace

void removeScratchFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = removeScratchFilesAndExit;
    action.sa_mask = cleanupSignalSet();
    action.sa_flags = 0;
    for (int signal : kCleanupSignals) {
        // A signal ignored when the run began (nohup) stays ignored.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

static_assert(sizeof(sigset_t) <= sizeof(unsigned char[128]), "SignalsHeld keeps a sigset_t");

SignalsHeld::SignalsHeld() {
    const sigset_t held = cleanupSignalSet();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &held, &before);
    std::memcpy(saved, &before, sizeof before);
}

SignalsHeld::~SignalsHeld() {
    sigset_t before;
    std::memcpy(&before, saved, sizeof before);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

int recordScratchFile(const std::string& path, bool plain) {
    if (path.empty() || path.size() >= PATH_MAX) return -1;
    const SignalsHeld held;
    for (int k = 0; k < kScratchSlots; ++k) {
        ScratchSlot& slot = scratchSlots[k];
        if (slot.inUse) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.plain = plain ? 1 : 0;
        slot.inUse = 1;
        return k;
    }
    return -1;
}

void forgetScratchFile(int slot) {
    if (slot < 0 || slot >= kScratchSlots) return;
    const SignalsHeld held;
    scratchSlots[slot].inUse = 0;
}

void failWritesPastTheFileSizeLimit() { signal(SIGXFSZ, SIG_IGN); }

namespace {

// The size of a huge page, and of a small one.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPageSize = 4096;

std::size_t roundedUp(std::size_t size, std::size_t unit) { return (size + unit - 1) / unit * unit; }

// The heap space that huge pages are asked to back: address space only,
// as a page takes memory when it is first written. The tries go down to a
// size that a limited address space (ulimit -v) still leaves room for.
constexpr std::size_t kHugePageHeapTries[] = {std::size_t{1} << 30, std::size_t{32} << 20};
constexpr std::size_t kLargestHugePageHeap = kHugePageHeapTries[0];
// The block that holds the heap below its first huge page's boundary for the whole run.
void* volatile heapBelowHugePages = nullptr;

// Every small page of fresh memory costs a page fault, and a large file's
// tables and lists fill thousands of them. The heap grows once by a large
// block, freed at once, and the part of it that whole huge pages cover is
// advised to be backed by them. The part below the first boundary is held by
// a block that nothing touches, so the allocations that follow start inside
// the advised part and fault in a few huge pages instead. Only advice: where
// the system gives none, or the heap cannot grow, memory works as before.
void backHeapWithHugePages() {
    std::size_t size = 0;
    void* block = nullptr;
    for (const std::size_t tried : kHugePageHeapTries) {
        size = tried;
        block = std::malloc(size);
        if (block != nullptr) break;
    }
    if (block == nullptr) return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t end = start + size;
    // A block from the heap lies below its break; a mapped one does not.
    const bool fromHeap = reinterpret_cast<std::uintptr_t>(sbrk(0)) >= end;
    std::free(block);
    const std::uintptr_t firstBoundary = roundedUp(start, kHugePage);
    const std::uintptr_t lastBoundary = end / kHugePage * kHugePage;
    if (!fromHeap || lastBoundary <= firstBoundary) return;
    if (madvise(reinterpret_cast<void*>(firstBoundary), lastBoundary - firstBoundary, MADV_HUGEPAGE) != 0) return;
    // Room for the allocator's own header in front of the block.
    constexpr std::size_t kHeaderRoom = 64;
    if (firstBoundary - start >= kPageSize) heapBelowHugePages = std::malloc(firstBoundary - start - kHeaderRoom);
}

}  // namespace

void keepFreedMemoryForReuse() {
    // Fixed thresholds also end glibc's own adjustment of them, which makes
    // each large block freed go back to the system and the next be mapped
    // anew. Every block the huge-page heap can hold comes from it (the block
    // that makes it too), and its free space stays with it.
    constexpr int kLargestBlockFromTheHeap = static_cast<int>(kLargestHugePageHeap + (std::size_t{64} << 20));
    constexpr int kFreeMemoryKept = kLargestBlockFromTheHeap;
    mallopt(M_MMAP_THRESHOLD, kLargestBlockFromTheHeap);
    mallopt(M_TRIM_THRESHOLD, kFreeMemoryKept);
    backHeapWithHugePages();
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

bool openRegularFile(const std::string& path, int& descriptor, std::int64_t& size) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat info {};
    const bool described = fstat(descriptor, &info) == 0;
    if (!described || !S_ISREG(info.st_mode)) {
        const int error = !described ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        close(descriptor);
        descriptor = -1;
        errno = error;
        return false;
    }
    size = static_cast<std::int64_t>(info.st_size);
    return true;
}

std::int64_t readAt(int descriptor, char* buffer, std::size_t size, std::int64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(descriptor, buffer + done, std::min<std::size_t>(size - done, SSIZE_MAX),
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return done > 0 ? static_cast<std::int64_t>(done) : -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

namespace {

// The bytes of the open regular file, never more than it held at opening,
// into storage that room(size) makes large enough; the count read.
template <typename Room>
std::size_t readOpenFile(int file, std::int64_t size, Room room) {
    char* storage = room(static_cast<std::size_t>(size));
    const std::int64_t got = readAt(file, storage, static_cast<std::size_t>(size), 0);
    close(file);
    return got < 0 ? 0 : static_cast<std::size_t>(got);
}

}  // namespace

namespace {

void readOpenFileInto(int file, std::int64_t size, std::string& bytes) {
    const std::size_t got = readOpenFile(file, size, [&bytes](std::size_t room) {
        bytes.resize(room);
        return bytes.data();
    });
    bytes.resize(got);
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    int file = -1;
    std::int64_t size = 0;
    if (!openRegularFile(path, file, size)) return false;
    readOpenFileInto(file, size, bytes);
    return true;
}

TextFileRead readTextFile(const std::string& path, std::string& bytes, std::int64_t& size) {
    bytes.clear();
    int file = -1;
    size = 0;
    if (!openRegularFile(path, file, size)) return TextFileRead::cannotOpen;
    if (size > kLargestTextFile) {
        close(file);
        return TextFileRead::tooLarge;
    }
    readOpenFileInto(file, size, bytes);
    return TextFileRead::read;
}

TextFileRead readTextLines(const std::string& path, std::string& bytes, std::int64_t& size) {
    const TextFileRead result = readTextFile(path, bytes, size);
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    return result;
}

namespace {

// size bytes (a multiple of kHugePage) of fresh memory that begin on a huge
// page's boundary, advised to be backed by huge pages; null when none is
// mapped.
char* mapAligned(std::size_t size) {
    const std::size_t mapped = size + kHugePage;
    void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = roundedUp(start, kHugePage);
    if (aligned > start) munmap(area, aligned - start);
    if (const std::uintptr_t end = aligned + size; end < start + mapped)
        munmap(reinterpret_cast<void*>(end), start + mapped - end);
    // Only advice: without huge pages the storage works the same.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}

}  // namespace

void FileBytesRelease::operator()(char* bytes) const {
    if (mappedSize > 0)
        munmap(bytes, mappedSize);
    else
        delete[] bytes;
}

void FileBytes::reserve(std::size_t size) {
    if (size <= room) return;
    // Left uninitialised: the bytes read fill it.
    std::unique_ptr<char[], FileBytesRelease> larger;
    std::size_t largerRoom = size;
    if (size >= kHugePage) {
        // Whole huge pages: a tail past the last boundary would fault in page by page.
        largerRoom = roundedUp(size, kHugePage);
        larger = std::unique_ptr<char[], FileBytesRelease>(mapAligned(largerRoom), FileBytesRelease{largerRoom});
    }
    if (!larger) {
        largerRoom = size;
        larger = std::unique_ptr<char[], FileBytesRelease>(new char[size]);
    }
    if (length > 0) std::memcpy(larger.get(), storage.get(), length);
    storage = std::move(larger);
    room = largerRoom;
}

bool readWholeFile(const std::string& path, FileBytes& bytes) {
    bytes.length = 0;
    int file = -1;
    std::int64_t size = 0;
    if (!openRegularFile(path, file, size)) return false;
    bytes.length = readOpenFile(file, size, [&bytes](std::size_t room) {
        bytes.reserve(std::max<std::size_t>(room, 1));
        return bytes.storage.get();
    });
    return true;
}

bool isReadableFile(const std::string& path) {
    int file = -1;
    std::int64_t size = 0;
    if (!openRegularFile(path, file, size)) return false;
    close(file);
    return true;
}

bool removeFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool renameFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

bool fileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

// The longest name one folder entry may have.
constexpr std::size_t kLongestEntryName = 255;
constexpr const char* kScratchSuffix = ".XXXXXX";

std::string folderPart(const std::string& path) {
    const std::size_t slash = path.rfind(kPathSeparator);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string namePart(const std::string& path) {
    const std::size_t slash = path.rfind(kPathSeparator);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Permission bits of a new file as the creation mask leaves them.
mode_t defaultFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

TargetKind targetKind(const std::string& path, bool anyFile) {
    // No name, or a folder's name: there is no file to write (the scratch
    // file would be made, and the run would fail only at its end).
    if (path.empty() || path.back() == kPathSeparator) {
        errno = path.empty() ? ENOENT : EISDIR;
        return TargetKind::unusable;
    }
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return errno == ENOENT ? TargetKind::missing : TargetKind::unusable;
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return TargetKind::unusable;
    }
    const bool isFile = S_ISREG(info.st_mode);
    if (!(isFile && anyFile) && access(path.c_str(), W_OK) != 0) return TargetKind::unusable;
    return isFile ? TargetKind::file : TargetKind::special;
}

std::string scratchFolder() {
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == '\0') folder = "/tmp";
    std::string text(folder);
    if (text.back() != kPathSeparator) text += kPathSeparator;
    return text;
}

bool openForWriting(const std::string& path, int& descriptor) {
    descriptor = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    return descriptor >= 0;
}

bool copyFileInto(const std::string& path, int destination) {
    const int source = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return false;
    std::vector<char> piece(std::size_t{1} << 20);
    bool written = true;
    while (written) {
        const ssize_t got = read(source, piece.data(), piece.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            written = got == 0;
            break;
        }
        written = writeAll(destination, piece.data(), static_cast<std::size_t>(got));
    }
    const int error = errno;
    close(source);
    errno = error;
    return written;
}

bool createScratchFile(const std::string& beside, int& descriptor, std::string& scratchPath) {
    // The name of the file it stands beside, cut so that the suffix fits.
    std::string name = namePart(beside);
    const std::size_t suffixLength = std::strlen(kScratchSuffix);
    if (name.size() + suffixLength > kLongestEntryName) name.resize(kLongestEntryName - suffixLength);
    std::string pattern = folderPart(beside) + name + kScratchSuffix;
    descriptor = mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) return false;
    scratchPath = pattern;
    struct stat original {};
    if (stat(beside.c_str(), &original) == 0 && S_ISREG(original.st_mode)) {
        // The owner first: changing it may clear permission bits.
        if (fchown(descriptor, original.st_uid, original.st_gid) != 0) {
            // Only a privileged process may give a file away; the bits still follow.
        }
        fchmod(descriptor, original.st_mode & 07777);
    } else {
        fchmod(descriptor, defaultFileMode());
    }
    return true;
}

namespace {

// Hands size bytes to writeSome until all are written, going on after a
// partial write or an interruption; writeSome(data, count, done) writes part
// of the count bytes at data, done bytes having been written before.
template <typename WriteSome>
bool writeInPieces(const char* data, std::size_t size, WriteSome writeSome) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = writeSome(data + done, std::min<std::size_t>(size - done, SSIZE_MAX), done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

bool writeAll(int descriptor, const char* data, std::size_t size) {
    return writeInPieces(data, size, [descriptor](const char* piece, std::size_t count, std::size_t) {
        return write(descriptor, piece, count);
    });
}

bool writeAt(int descriptor, const char* data, std::size_t size, std::int64_t offset) {
    return writeInPieces(data, size, [descriptor, offset](const char* piece, std::size_t count, std::size_t done) {
        return pwrite(descriptor, piece, count, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
}

bool syncFile(int descriptor) { return fsync(descriptor) == 0; }

bool closeDescriptor(int descriptor) {
    // After an interrupted close the descriptor is gone all the same.
    return close(descriptor) == 0 || errno == EINTR;
}

void syncFolderOf(const std::string& path) {
    const std::string folder = folderPart(path);
    const int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

bool isSameFile(int descriptor, const std::string& path) {
    struct stat open {};
    struct stat named {};
    if (fstat(descriptor, &open) != 0 || stat(path.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

namespace {

bool readFromUrandom(char* bytes, std::size_t size) {
    const int source = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (source < 0) return false;
    const std::int64_t got = readAt(source, bytes, size, 0);
    close(source);
    return got == static_cast<std::int64_t>(size);
}

}  // namespace

bool fillWithRandomBytes(char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = getrandom(bytes + done, size - done, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno == ENOSYS && readFromUrandom(bytes + done, size - done);
        done += static_cast<std::size_t>(got);
    }
    return true;
}

std::string reasonText(int error) { return std::strerror(error); }

}  // namespace folvane::platform
