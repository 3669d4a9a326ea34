// The folder of one request inside the temporary folder, and the removal of
// such folders that a Kelvora killed during its request left behind.
#pragma once

#include <string>

namespace kelvora {

// A fresh folder "kelvora-request-XXXXXX" inside the temporary folder,
// removed with all it holds when the object goes. Two windows sharing the
// temporary folder each work in their own. While the object lives, the lock
// file in it is held (flock), which tells every other Kelvora that its owner
// lives; the system lets go of it when the process ends, however it ends.
class RequestFolder {
public:
    RequestFolder() = default;
    ~RequestFolder();
    RequestFolder(const RequestFolder&) = delete;
    RequestFolder& operator=(const RequestFolder&) = delete;

    // False, with the system's reason, when it cannot be made.
    bool make(const std::string& tempFolder, std::string& reason);
    const std::string& path() const { return folderPath; }  // ends in '/'

private:
    std::string folderPath;
    int lockFd = -1;
};

// Removes the request folders in tempFolder that no living Kelvora owns:
// a real folder (never a symbolic link) of this user, named
// "kelvora-request-" and six letters or digits, whose lock file can be
// taken, or that has no lock file and has not changed for an hour. Only the
// files a request makes there go (the lock file, the navigation page, page
// files, the joined file and Folvane's scratch file beside it), and the
// folder once it is empty; anything else stays. Failures are not reported.
void removeStaleRequestFolders(const std::string& tempFolder);

// True for the names a request makes inside its folder (see above).
bool isRequestFileName(const std::string& name);

// True for "kelvora-request-" followed by six ASCII letters or digits.
bool isRequestFolderName(const std::string& name);

}  // namespace kelvora
