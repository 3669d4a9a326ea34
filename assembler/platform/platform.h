// The few operating-system services the assembler needs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace folvane::platform {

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

// ---- Scratch files removed when a signal ends the run -------------------------
// SIGTERM, SIGINT and SIGHUP remove every scratch file recorded, the plain
// ones (an output in the clear) first, and end the process with 128 + the
// signal's number. The handler only unlinks the paths recorded and exits;
// recording and forgetting hold the signals, so it never sees half a path.
void removeScratchFilesOnSignals();
// Records path (as given: the run keeps its folder while scratch files
// exist); the slot to forget it by, -1 when no slot is free or the path is
// too long to be removed by its name.
int recordScratchFile(const std::string& path, bool plain);
void forgetScratchFile(int slot);
// Holds SIGTERM, SIGINT and SIGHUP while it lives (nested holds keep them
// held until the outer one ends): what it guards is done whole or not at all.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    unsigned char saved[128];  // the mask before (a sigset_t)
};

// A write past the file-size limit (ulimit -f) fails with its error like any
// other failed write, instead of the signal ending the run half-way.
void failWritesPastTheFileSizeLimit();

// Memory freed is kept for the allocations that follow instead of going
// back to the system at once, and large blocks come from the same heap: a
// run that reads input after input then reuses the pages it touched before
// rather than taking (and faulting in) fresh ones for every table and list.
// The heap's first megabytes are asked to be backed by huge pages, which
// fault in 2 MiB at a time. Called once, as a run begins.
void keepFreedMemoryForReuse();

bool getCurrentFolder(std::string& folder);
bool setCurrentFolder(const std::string& folder);

// Opens the regular file at path for reading, without ever waiting: a
// device, a FIFO or a folder is refused at once (errno EINVAL, or EISDIR for
// a folder). size is the file's size at this moment, which bounds every read.
bool openRegularFile(const std::string& path, int& descriptor, std::int64_t& size);
// Reads up to size bytes at offset into buffer, going on after a partial read
// or an interruption; the count read (short at the end of the file), -1 on error.
std::int64_t readAt(int descriptor, char* buffer, std::size_t size, std::int64_t offset);

// The whole content of the regular file at path, as large as it was when it
// was opened, read in large pieces. False (and bytes empty) when the file
// cannot be opened or is no regular file; a read error ends the bytes where
// it happened.
bool readWholeFile(const std::string& path, std::string& bytes);

// The most a file the user names for its text (a script, bookmark or help
// file) may hold: a larger one is refused, not read.
constexpr std::int64_t kLargestTextFile = std::int64_t{64} << 20;

enum class TextFileRead { read, cannotOpen, tooLarge };
// The whole content of the regular file at path when it holds at most
// kLargestTextFile bytes; size is what it holds. A device, a FIFO or a
// folder cannot be opened (and is not waited on).
TextFileRead readTextFile(const std::string& path, std::string& bytes, std::int64_t& size);
// readTextFile without a leading UTF-8 byte-order mark, which some editors
// write before the first line.
TextFileRead readTextLines(const std::string& path, std::string& bytes, std::int64_t& size);

// Frees a file's bytes as they were taken: mapped (mappedSize bytes) or from new[].
struct FileBytesRelease {
    std::size_t mappedSize = 0;
    void operator()(char* bytes) const;
};

// The bytes of a file read whole, in storage that is filled without being
// cleared first and that serves file after file when it is kept. Large
// storage is mapped on its own, aligned so that the system may back it with
// huge pages: a large file then faults in a few pages, not thousands.
class FileBytes {
public:
    std::string_view view() const { return {storage.get(), length}; }
    // Bytes the storage has room for, used or not.
    std::size_t storageSize() const { return room; }
    void swap(FileBytes& other) noexcept {
        storage.swap(other.storage);
        std::swap(room, other.room);
        std::swap(length, other.length);
    }

private:
    friend bool readWholeFile(const std::string& path, FileBytes& bytes);
    // Room for size bytes, keeping the first length bytes.
    void reserve(std::size_t size);

    std::unique_ptr<char[], FileBytesRelease> storage;
    std::size_t room = 0;
    std::size_t length = 0;
};

// readWholeFile into bytes, whose storage is used again when it is large enough.
bool readWholeFile(const std::string& path, FileBytes& bytes);

// Whether path names a regular file this process can open for reading; a
// folder, a device or a pipe is none (and is not waited on).
bool isReadableFile(const std::string& path);

bool removeFile(const std::string& path);
bool renameFile(const std::string& from, const std::string& to);
bool fileExists(const std::string& path);
// Whether path names a folder (a link to one too).
bool isFolder(const std::string& path);

// ---- Files written through a descriptor --------------------------------------
// Each of these returns false on failure with the system's reason in errno.

// What a written file would replace at path (a symbolic link followed):
// nothing, a file this process may write (any file, when anyFile is set),
// something else it may write (a device, a pipe), or something it may not
// write or that is a folder.
enum class TargetKind { missing, file, special, unusable };
TargetKind targetKind(const std::string& path, bool anyFile);
// The folder for scratch files that belong beside no file, with its separator.
std::string scratchFolder();
// Opens an existing file (a device, say) for writing over its content.
bool openForWriting(const std::string& path, int& descriptor);
// Writes the whole content of the file at path into destination.
bool copyFileInto(const std::string& path, int destination);
// Creates a new, empty file of a name no other file has, in the folder of
// beside and named after it; its descriptor and name. When beside names an
// existing file, the new one takes its permission bits (and its owner, where
// the system allows).
bool createScratchFile(const std::string& beside, int& descriptor, std::string& scratchPath);
// Writes all of size bytes, going on after a partial write or an interruption.
bool writeAll(int descriptor, const char* data, std::size_t size);
// Writes size bytes at offset, leaving the file position alone.
bool writeAt(int descriptor, const char* data, std::size_t size, std::int64_t offset);
// Makes the written bytes durable.
bool syncFile(int descriptor);
bool closeDescriptor(int descriptor);
// Makes a rename in the folder of path durable; failures are not reported.
void syncFolderOf(const std::string& path);
// Whether descriptor and path name the same file.
bool isSameFile(int descriptor, const std::string& path);
// Fills size bytes from the system's random source (getrandom, or
// /dev/urandom where that call is missing); false when neither gives them.
bool fillWithRandomBytes(char* bytes, std::size_t size);
// The system's reason for errno value error, as text.
std::string reasonText(int error);

}  // namespace folvane::platform
