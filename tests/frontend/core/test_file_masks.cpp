// Deleting by caseless masks and copying without overwriting.
#include <gtest/gtest.h>

#include <filesystem>

#include "file_masks.h"
#include "scratch.h"

namespace {

using namespace kelvora;
using kelvora_test::namesIn;
using kelvora_test::readBytes;
using kelvora_test::ScratchFolder;
using kelvora_test::writeBytes;
namespace fs = std::filesystem;

// A mask ignores case and must cover the whole name: * takes any run, including an empty one, and
// ? takes exactly one character.
TEST(FileMask, WildcardsAndCase) {
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    // The row of many stars against a name that can never end in c must still come out false, and
    // an empty mask matches only the empty name.
    const Case cases[] = {
        {"Patent.tmp", "patent*.tmp", true},
        {"PATENT12.TMP", "patent*.tmp", true},
        {"patent.tmp.bak", "patent*.tmp", false},
        {"xpatent.tmp", "patent*.tmp", false},
        {"EP1pg01.pdf", "EP1*.pdf", true},
        {"ep1pg01.PDF", "EP1*.pdf", true},
        {"EP1.pdf", "EP1*.pdf", true},
        {"EP1pg01.pdf.part", "EP1*.pdf", false},
        {"EP2pg01.pdf", "EP1*.pdf", false},
        {"a.pdf", "?.pdf", true},
        {"ab.pdf", "?.pdf", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(matchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

// Deletion removes matching files even when they are read-only or start with a dot, and leaves
// matching folders and other names alone.
TEST(DeleteFilesByMask, DeletesMatchingFilesOnlyReadOnlyAndHiddenToo) {
    ScratchFolder scratch;
    const fs::path folder = scratch.path();
    for (const char* name : {"EP1pg01.pdf", "ep1pg02.PDF", "EP1.pdf", "EP2pg01.pdf", "Patent.tmp", "notes.txt"}) {
        writeBytes(folder / name, "x");
    }
    // Only the owner may read this file, yet it is deleted, since removing a name depends on the
    // folder's write permission.
    fs::permissions(folder / "EP1pg01.pdf", fs::perms::owner_read);
    fs::create_directory(folder / "EP1folder.pdf");  // a folder that matches stays

    deleteFilesByMask(folder, "EP1*.pdf");
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"EP1folder.pdf", "EP2pg01.pdf", "Patent.tmp", "notes.txt"}));

    // As xpatent.tmp shows, patent*.tmp must match from the first character, so the hidden file
    // gets a mask of its own with the dot.
    writeBytes(folder / ".patent1.tmp", "x");
    deleteFilesByMask(folder, ".patent*.tmp");
    deleteFilesByMask(folder, "patent*.tmp");
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"EP1folder.pdf", "EP2pg01.pdf", "notes.txt"}));
}

// A missing folder is neither created nor an error, and with * nothing outside it is touched.
TEST(DeleteFilesByMask, AMissingFolderIsNoFailure) {
    ScratchFolder scratch;
    writeBytes(scratch.path() / "beside.pdf", "x");  // "*" would take it, were the wrong folder emptied
    EXPECT_NO_THROW(deleteFilesByMask(scratch.path() / "missing", "*"));
    EXPECT_FALSE(fs::exists(scratch.path() / "missing"));
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"beside.pdf"});
    EXPECT_EQ(readBytes(scratch.path() / "beside.pdf"), "x");
}

// These are the same checks as in the copy tests: the bytes are kept, NUL included, and an
// existing target is never overwritten.
TEST(CopyWithoutOverwrite, CopiesAndNeverOverwrites) {
    ScratchFolder scratch;
    const fs::path source = scratch.path() / "joined.cpd";
    std::string bytes(200000, 'p');
    bytes[12345] = '\0';
    writeBytes(source, bytes);

    const fs::path target = scratch.path() / "result.pdf";
    EXPECT_EQ(copyWithoutOverwrite(source, target).result, CopyResult::copied);
    EXPECT_EQ(readBytes(target), bytes);

    writeBytes(source, "newer");
    EXPECT_EQ(copyWithoutOverwrite(source, target).result, CopyResult::targetExists);
    EXPECT_EQ(readBytes(target), bytes);
}

// These are the failure kinds, with the system's texts for the target: ENOTDIR through a plain
// file and ENOENT for a missing folder.
TEST(CopyWithoutOverwrite, TellsWhyItFailed) {
    ScratchFolder scratch;
    const fs::path source = scratch.path() / "joined.cpd";
    EXPECT_EQ(copyWithoutOverwrite(source, scratch.path() / "a.pdf").result, CopyResult::sourceMissing);

    writeBytes(source, "joined");
    writeBytes(scratch.path() / "plain-file", "x");
    const CopyOutcome throughFile = copyWithoutOverwrite(source, scratch.path() / "plain-file" / "a.pdf");
    EXPECT_EQ(throughFile.result, CopyResult::targetNotWritable);
    EXPECT_EQ(throughFile.reason, "Not a directory");
    const CopyOutcome missingFolder = copyWithoutOverwrite(source, scratch.path() / "missing" / "a.pdf");
    EXPECT_EQ(missingFolder.result, CopyResult::targetNotWritable);
    EXPECT_EQ(missingFolder.reason, "No such file or directory");
}

}  // namespace
