#include "request_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "file_io.h"

namespace kelvora {

namespace {

constexpr std::string_view kFolderPrefix = "kelvora-request-";
constexpr std::size_t kRandomLength = 6;
constexpr char kOwnerLock[] = "owner.lock";
// The lock file is made and locked under this name, then renamed, so that
// no sweep ever finds it in place and unlocked.
constexpr char kOwnerLockBeingMade[] = "owner.lock.new";
constexpr char kNavigationFile[] = "Patent.tmp";
// A folder without a lock file is either being made this moment or left
// from a kill at that moment (or by a version without locks): it goes once
// it has not changed for this long.
constexpr std::time_t kUnlockedFolderAge = 60 * 60;
// Folvane writes its output beside it as "<name>.XXXXXX".
constexpr std::size_t kScratchSuffixLength = 7;

bool isLetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool lettersAndDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isLetterOrDigit);
}

bool digitsOnly(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isDigit); }

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// key + "pg" + digits + ".pdf"; the key holds letters and digits only.
bool isPageFileName(std::string_view name) {
    if (!endsWith(name, ".pdf")) return false;
    name.remove_suffix(4);
    const std::size_t pg = name.rfind("pg");
    return pg != std::string_view::npos && lettersAndDigits(name.substr(0, pg)) && digitsOnly(name.substr(pg + 2));
}

bool isJoinedFileName(std::string_view name) {
    return endsWith(name, ".cpd") && lettersAndDigits(name.substr(0, name.size() - 4));
}

// The joined file's name, or its start where Folvane cut it for the
// suffix to fit, followed by "." and six letters or digits.
bool isFolvaneScratchName(std::string_view name) {
    if (name.size() <= kScratchSuffixLength || name[name.size() - kScratchSuffixLength] != '.' ||
        !lettersAndDigits(name.substr(name.size() - kScratchSuffixLength + 1))) {
        return false;
    }
    const std::string_view stem = name.substr(0, name.size() - kScratchSuffixLength);
    const std::size_t dot = stem.find('.');
    if (dot == std::string_view::npos) return lettersAndDigits(stem);
    return lettersAndDigits(stem.substr(0, dot)) && std::string_view(".cpd").starts_with(stem.substr(dot));
}

// The names of the entries of the open folder; fd stays open.
std::vector<std::string> entryNames(int folderFd) {
    std::vector<std::string> names;
    const int listFd = ::dup(folderFd);
    if (listFd < 0) return names;
    DIR* listing = ::fdopendir(listFd);
    if (!listing) {
        ::close(listFd);
        return names;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

// Unlinks the regular files of the folder whose names a request makes;
// links, folders and every other name stay.
void removeRequestFiles(int folderFd) {
    for (const std::string& name : entryNames(folderFd)) {
        struct stat status {};
        if (!isRequestFileName(name) || ::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode)) {
            continue;
        }
        ::unlinkat(folderFd, name.c_str(), 0);
    }
}

// The lock of a folder whose owner is gone, taken, or -1 when the folder is
// to stay; noLock is set when the folder has no lock file.
int takeAbandonedLock(int folderFd, bool& noLock) {
    noLock = false;
    const int lockFd = ::openat(folderFd, kOwnerLock, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (lockFd < 0) {
        noLock = errno == ENOENT;
        return -1;
    }
    struct stat status {};
    if (::fstat(lockFd, &status) != 0 || !S_ISREG(status.st_mode) || ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd);
        return -1;
    }
    return lockFd;
}

void removeIfStale(int tempFd, const std::string& name) {
    Descriptor folder(::openat(tempFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (folder.get() < 0 || ::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid()) {
        return;
    }
    bool noLock = false;
    Descriptor lock(takeAbandonedLock(folder.get(), noLock));
    if (lock.get() < 0 && !(noLock && std::time(nullptr) - status.st_mtime >= kUnlockedFolderAge)) return;
    removeRequestFiles(folder.get());
    // Goes only when empty: whatever else it holds keeps it. The lock is let
    // go after, so that no other sweep works on it meanwhile.
    ::unlinkat(tempFd, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

bool isRequestFolderName(const std::string& name) {
    const std::string_view view(name);
    return view.size() == kFolderPrefix.size() + kRandomLength && view.starts_with(kFolderPrefix) &&
           lettersAndDigits(view.substr(kFolderPrefix.size()));
}

bool isRequestFileName(const std::string& name) {
    return name == kOwnerLock || name == kOwnerLockBeingMade || name == kNavigationFile || isPageFileName(name) ||
           isJoinedFileName(name) || isFolvaneScratchName(name);
}

void removeStaleRequestFolders(const std::string& tempFolder) {
    Descriptor temp(::open(tempFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (temp.get() < 0) return;
    for (const std::string& name : entryNames(temp.get())) {
        if (isRequestFolderName(name)) removeIfStale(temp.get(), name);
    }
}

RequestFolder::~RequestFolder() {
    std::error_code ignored;
    if (!folderPath.empty()) std::filesystem::remove_all(folderPath, ignored);
    // Let go only once the folder is gone, so that no sweep takes it meanwhile.
    if (lockFd >= 0) ::close(lockFd);
}

bool RequestFolder::make(const std::string& tempFolder, std::string& reason) {
    std::string name = tempFolder + std::string(kFolderPrefix) + std::string(kRandomLength, 'X');
    if (!::mkdtemp(name.data())) {
        reason = systemErrorText();
        return false;
    }
    folderPath = name + "/";
    const std::string beingMade = folderPath + kOwnerLockBeingMade;
    const int fd = ::open(beingMade.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = systemErrorText();
        return false;
    }
    lockFd = fd;
    // Where the file system has no locks, sweeps cannot take the lock
    // either, so they leave the folder alone all the same.
    ::flock(lockFd, LOCK_EX | LOCK_NB);
    if (::rename(beingMade.c_str(), (folderPath + kOwnerLock).c_str()) != 0) {
        reason = systemErrorText();
        return false;
    }
    return true;
}

}  // namespace kelvora
