// The folder of one request, its lock, and the removal of folders whose
// owner is gone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "request_folder.h"
#include "scratch.h"

namespace {

using namespace kelvora;
using kelvora_test::namesIn;
using kelvora_test::ScratchFolder;
using kelvora_test::writeBytes;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

TEST(RequestFolderNames, OnlyTheShapesARequestMakes) {
    struct Case {
        std::string name;
        bool folder;  // isRequestFolderName
        bool file;    // isRequestFileName
    };
    const Case cases[] = {
        {"kelvora-request-aZ09xY", true, false},
        {"kelvora-request-aZ09x", false, false},
        {"kelvora-request-aZ09xYz", false, false},
        {"kelvora-request-aZ.9xY", false, false},
        {"Kelvora-request-aZ09xY", false, false},
        {"owner.lock", false, true},
        {"owner.lock.new", false, true},
        {"Patent.tmp", false, true},
        {"patent.tmp", false, false},
        {"EP1234567pg01.pdf", false, true},
        {"EP1pgpg0001.pdf", false, true},  // the key may hold "pg"
        {"EP1pg.pdf", false, false},
        {"pg01.pdf", false, false},
        {"EP1pg0x.pdf", false, false},
        {"EP-1pg01.pdf", false, false},
        {"EP1pg01.pdf.bak", false, false},
        {"EP1234567.cpd", false, true},
        {".cpd", false, false},
        {"EP1234567.cpd.Ab12Cd", false, true},  // Folvane's scratch file
        {"EP1234567.cp.Ab12Cd", false, true},   // its name cut to fit
        {"EP1234567.Ab12Cd", false, true},
        {"EP1234567.pdf.Ab12Cd", false, false},
        {"EP1234567.cpd.Ab12C", false, false},
        {".cpd.Ab12Cd", false, false},
        {"notes.txt", false, false},
        {"..", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isRequestFolderName(c.name), c.folder) << c.name;
        EXPECT_EQ(isRequestFileName(c.name), c.file) << c.name;
    }
}

// A folder whose lock is held stays, whoever holds it; once it is let go,
// the folder goes.
TEST(StaleRequestFolders, AFolderWhoseLockIsHeldStays) {
    ScratchFolder scratch;
    const fs::path folder = scratch.path() / "kelvora-request-Held01";
    fs::create_directory(folder);
    writeBytes(folder / "owner.lock", "");
    writeBytes(folder / "EP1pg01.pdf", "page");
    const int holder = ::open((folder / "owner.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    removeStaleRequestFolders(scratch.path().string() + "/");
    EXPECT_EQ(namesIn(folder), (Lines{"EP1pg01.pdf", "owner.lock"}));
    ::close(holder);
    removeStaleRequestFolders(scratch.path().string());
    EXPECT_FALSE(fs::exists(folder));
}

// The folder of a living request holds its lock from the moment its lock
// file has its name: a sweep leaves it, and its end removes it.
TEST(StaleRequestFolders, ALivingRequestsFolderStays) {
    ScratchFolder scratch;
    const std::string temp = scratch.path().string() + "/";
    std::string path;
    {
        RequestFolder request;
        std::string reason;
        ASSERT_TRUE(request.make(temp, reason)) << reason;
        path = request.path();
        ASSERT_TRUE(isRequestFolderName(fs::path(path).parent_path().filename().string()));
        EXPECT_EQ(namesIn(path), Lines{"owner.lock"});
        writeBytes(path + "EP1pg01.pdf", "page");
        removeStaleRequestFolders(temp);
        EXPECT_EQ(namesIn(path), (Lines{"EP1pg01.pdf", "owner.lock"}));
    }
    EXPECT_TRUE(namesIn(temp).empty());
}

}  // namespace
