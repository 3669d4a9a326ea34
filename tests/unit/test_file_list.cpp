/*
 * Tests FileList, which walks a folder (optionally into sub-folders), keeps the files whose bare
 * name passes the include and exclude patterns, and writes their paths into a numbered scratch
 * file that is then read back in byte order, reverse byte order or walk order. The fixture makes a
 * fresh work folder current and points the scratch folder at a second folder, so a list's own
 * scratch file stays out of the listings unless a test moves it. The helpers build trees of
 * one-byte files and read a list through firstFile, nextFile and closeList, checking count()
 * against what was read. The last test covers how setScratchFolder stores and rejects its text.
 */
#include "file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;
using testing_support::writeFile;

// kNoSort keeps pattern splitting and caseless matching but no sort flag, and kDescending adds
// only kSortDescending to that.
constexpr std::int32_t kNoSort = FileList::kSplitPatterns | FileList::kCaseless;
constexpr std::int32_t kAscending = FileList::kDefaultFlags;
constexpr std::int32_t kDescending = kNoSort | FileList::kSortDescending;
constexpr std::int32_t kRecurse = FileList::kRecurse;

// firstFile opens the list and gives the first name, and nextFile gives the rest until it returns
// false; closeList afterwards lets a later firstFile start again.
std::vector<std::string> readAll(FileList& list) {
    std::vector<std::string> names;
    std::string name;
    for (bool more = list.firstFile(name); more; more = list.nextFile(name)) names.push_back(name);
    list.closeList();
    return names;
}

std::vector<std::string> listed(const char* folder, const char* include, const char* exclude, std::int32_t flags) {
    FileList list(folder, include, exclude, flags);
    std::vector<std::string> names = readAll(list);
    // count() must agree with the number of names actually read back.
    EXPECT_EQ(list.count(), static_cast<std::int32_t>(names.size()));
    return names;
}

void makeFiles(const fs::path& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // Parents are made first so that names like "sub/x.pdf" build nested folders.
        fs::create_directories((folder / name).parent_path());
        writeFile(folder / name, "x");
    }
}

// Works inside a scratch folder made current, with the scratch list files kept
// in a folder of their own unless a test says otherwise.
class FileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::getCurrentFolder(startFolder));
        // The start folder is kept so TearDown can return to it, since the current folder is
        // process-wide state.
        ASSERT_TRUE(platform::setCurrentFolder(work.path().string()));
        // setScratchFolder returns the stored length, or -1 when it rejects the text.
        ASSERT_GE(setScratchFolder(scratch.path().string()), 0);
    }
    void TearDown() override {
        platform::setCurrentFolder(startFolder);
        // Puts the scratch folder back to "." for the tests that come after.
        setScratchFolder(".");
    }

    ScratchFolder work;
    ScratchFolder scratch;
    std::string startFolder;
};

TEST_F(FileListTest, AscendingOrderIsByteOrderOfTheListedNames) {
    // "/" (0x2F) orders before "2" (0x32): the sub-folder's names come first.
    makeFiles(work.path(), {"a.pdf", "B.pdf", "a.pdf.old", "sub2.pdf", "sub/x.pdf", "sub/A.pdf", "Z.pdf"});
    // Byte order puts capitals first ('B' 0x42 before 'a' 0x61), even though kCaseless is set for
    // matching.
    const std::vector<std::string> expected = {"./B.pdf",     "./Z.pdf",     "./a.pdf",   "./a.pdf.old",
                                               "./sub/A.pdf", "./sub/x.pdf", "./sub2.pdf"};
    EXPECT_EQ(listed(nullptr, nullptr, nullptr, kAscending | kRecurse), expected);
    // Empty texts act like null ones, and adding kSortDescending to the default flags still gives
    // ascending order.
    EXPECT_EQ(listed("", "", "", kAscending | kRecurse | FileList::kSortDescending), expected);

    std::vector<std::string> reversed(expected.rbegin(), expected.rend());
    // kDescending carries no ascending flag, so here the order is reversed.
    EXPECT_EQ(listed("./", nullptr, nullptr, kDescending | kRecurse), reversed);
}

TEST_F(FileListTest, WithoutSortTheNamesKeepTheWalkOrder) {
    std::vector<std::string> names;
    // Since 37 and 40 share no factor, k*37%40 gives each of 0..39 once (k=1 gives f37, k=2 gives
    // f34), so creation order differs from numeric order.
    for (int k = 0; k < 40; ++k) names.push_back(std::string("f").append(std::to_string(k * 37 % 40)).append(".pdf"));
    makeFiles(work.path(), names);
    std::vector<platform::DirectoryEntry> entries;
    // listDirectory's order is the walk order that an unsorted list must keep.
    ASSERT_TRUE(platform::listDirectory("./", entries));
    std::vector<std::string> walkOrder;
    for (const auto& entry : entries) walkOrder.push_back("./" + entry.name);
    EXPECT_EQ(listed(nullptr, nullptr, nullptr, kNoSort), walkOrder);
}

TEST_F(FileListTest, IncludeAndExcludeSeeOnlyTheFileName) {
    makeFiles(work.path(), {"report.pdf", "x.PDFBAK", "about.pdf", "out.pdf", "out_pdf.txt", "notes.txt",
                            "pdf/inner.txt"});
    // An empty include keeps every name, and the caseless exclude "pdfbak" drops x.PDFBAK; without
    // kRecurse the folder "pdf" is neither walked nor listed.
    EXPECT_EQ(listed(nullptr, "", "pdfbak", kAscending),
              (std::vector<std::string>{"./about.pdf", "./notes.txt", "./out.pdf", "./out_pdf.txt", "./report.pdf"}));
    // Patterns are regular expressions: "." in "out.pdf" matches any byte, so out_pdf.txt is
    // rejected as well.
    EXPECT_EQ(listed(nullptr, ".*", "out.pdf", kAscending),
              (std::vector<std::string>{"./notes.txt", "./report.pdf", "./x.PDFBAK"}));
    // "pdf" in the folder part does not make inner.txt match
    EXPECT_EQ(listed(nullptr, "pdf", "about;out", kAscending | kRecurse),
              (std::vector<std::string>{"./report.pdf", "./x.PDFBAK"}));
    // Without kCaseless, "PDF$" matches nothing, because the only capital PDF is followed by BAK.
    EXPECT_EQ(listed(nullptr, "PDF$", nullptr, kAscending & ~FileList::kCaseless),
              std::vector<std::string>{});
    EXPECT_EQ(listed(nullptr, "BAK$", nullptr, kAscending & ~FileList::kCaseless),
              (std::vector<std::string>{"./x.PDFBAK"}));
    // Without kSplitPatterns, "t;x" is a single pattern that no name contains.
    EXPECT_EQ(listed(nullptr, "t;x", nullptr, kAscending & ~FileList::kSplitPatterns),
              (std::vector<std::string>{}));
    // When split, a name matching either part is kept; caseless 'a' and 'b' both occur in
    // x.PDFBAK.
    EXPECT_EQ(listed(nullptr, "a;b", nullptr, kAscending), (std::vector<std::string>{"./about.pdf", "./x.PDFBAK"}));
}

TEST_F(FileListTest, FolderTextGetsATrailingSeparator) {
    makeFiles(work.path(), {"d/one.pdf", "d/two.pdf"});
    // "d" and "d/" give the same listing because the stored folder always ends in one separator.
    EXPECT_EQ(listed("d", nullptr, nullptr, kAscending), (std::vector<std::string>{"d/one.pdf", "d/two.pdf"}));
    EXPECT_EQ(listed("d/", nullptr, nullptr, kAscending), (std::vector<std::string>{"d/one.pdf", "d/two.pdf"}));
    FileList list("d", nullptr, nullptr, kAscending);
    EXPECT_EQ(list.folder(), "d/");
    FileList current(nullptr, nullptr, nullptr, kAscending);
    // A null folder stands for the current folder, "./".
    EXPECT_EQ(current.folder(), "./");
}

TEST_F(FileListTest, DirectoriesAreNeverListedAndDotFoldersNeverWalked) {
    makeFiles(work.path(), {"x.pdf/inside.pdf", ".cache/hidden.pdf", ".top.pdf", "plain.pdf"});
    // The directory x.pdf matches "pdf" but is not listed, while the dot file .top.pdf is.
    EXPECT_EQ(listed(nullptr, "pdf", nullptr, kAscending), (std::vector<std::string>{"./.top.pdf", "./plain.pdf"}));
    // With kRecurse, x.pdf/ is walked but .cache/ is not.
    EXPECT_EQ(listed(nullptr, "pdf", nullptr, kAscending | kRecurse),
              (std::vector<std::string>{"./.top.pdf", "./plain.pdf", "./x.pdf/inside.pdf"}));
}

TEST_F(FileListTest, ScratchFileLiesInTheScratchFolderAndIsListedThere) {
    // "./" is stored as "." (one trailing separator removed), and the list path is that text
    // followed by "/listeFichier_<n>.tmp".
    setScratchFolder("./");
    EXPECT_EQ(scratchFolder(), ".");
    makeFiles(work.path(), {"a.pdf"});
    {
        FileList list(nullptr, ".*", nullptr, kAscending);
        // The constructor has already written the scratch file before anything is read.
        EXPECT_EQ(list.listPath(), "./listeFichier_1.tmp");
        EXPECT_TRUE(platform::fileExists("listeFichier_1.tmp"));
        // The scratch file lies in the walked folder and matches ".*", so it lists itself.
        EXPECT_EQ(readAll(list), (std::vector<std::string>{"./a.pdf", "./listeFichier_1.tmp"}));
        // Each name is stored on its own line ending in CR LF.
        EXPECT_EQ(testing_support::readFile(work / "listeFichier_1.tmp"), "./a.pdf\r\n./listeFichier_1.tmp\r\n");
    }
    // Destroying the list deletes its scratch file.
    EXPECT_FALSE(platform::fileExists("listeFichier_1.tmp"));
}

TEST_F(FileListTest, EachLiveListHasItsOwnScratchFile) {
    const std::string base = scratch.path().string() + "/listeFichier_";
    // Numbers start at 1, and a second live list takes the next one.
    auto first = std::make_unique<FileList>(nullptr, nullptr, nullptr, kAscending);
    auto second = std::make_unique<FileList>(nullptr, nullptr, nullptr, kAscending);
    EXPECT_EQ(first->listPath(), base + "1.tmp");
    EXPECT_EQ(second->listPath(), base + "2.tmp");
    // Destroying one list deletes only its own file.
    second.reset();
    EXPECT_FALSE(platform::fileExists(base + "2.tmp"));
    EXPECT_TRUE(platform::fileExists(base + "1.tmp"));
    first.reset();
    // Once both lists are gone, a new list takes number 1 again.
    FileList again(nullptr, nullptr, nullptr, kAscending);
    EXPECT_EQ(again.listPath(), base + "1.tmp");
}

TEST_F(FileListTest, ReadingBackRestartsAndStopsAtTheEnd) {
    makeFiles(work.path(), {"a.pdf", "b.pdf"});
    FileList list(nullptr, nullptr, nullptr, kAscending);
    std::string name;
    // nextFile before any firstFile reports nothing.
    EXPECT_FALSE(list.nextFile(name));  // nothing opened yet
    ASSERT_TRUE(list.firstFile(name));
    EXPECT_EQ(name, "./a.pdf");
    ASSERT_TRUE(list.nextFile(name));
    EXPECT_EQ(name, "./b.pdf");
    EXPECT_FALSE(list.nextFile(name));
    // Past the end, nextFile keeps returning false.
    EXPECT_FALSE(list.nextFile(name));
    ASSERT_TRUE(list.firstFile(name));  // rewinds the open stream
    EXPECT_EQ(name, "./a.pdf");
    list.closeList();
    EXPECT_FALSE(list.isListOpen());
    // After closeList, readAll's firstFile opens the file again from the top.
    EXPECT_EQ(readAll(list), (std::vector<std::string>{"./a.pdf", "./b.pdf"}));
}

TEST_F(FileListTest, FailuresGiveAnEmptyList) {
    makeFiles(work.path(), {"a.pdf"});
    // A folder that does not exist gives an empty list and a count of 0.
    EXPECT_EQ(listed("missing", nullptr, nullptr, kAscending), std::vector<std::string>{});
    // An include pattern that fails to compile keeps no name, whereas a failed exclude pattern
    // rejects none.
    EXPECT_EQ(listed(nullptr, "(", nullptr, kAscending), std::vector<std::string>{});  // no include expression
    EXPECT_EQ(listed(nullptr, nullptr, "(", kAscending), std::vector<std::string>{"./a.pdf"});  // rejects nothing

    // The scratch file cannot be created in a missing folder, so the list is empty and firstFile
    // fails.
    setScratchFolder((work / "no-such-folder").string());
    FileList list(nullptr, nullptr, nullptr, kAscending);
    EXPECT_EQ(list.count(), 0);
    std::string name;
    EXPECT_FALSE(list.firstFile(name));
}

TEST_F(FileListTest, NamesWithHighBytesAndLongPathsReadBackWhole) {
    // Mixed non-ASCII bytes, and a path of more than 1000 characters, must come back byte for
    // byte.
    const std::string accented = "caf\xE9 \xC3\xA9t\xE9.pdf";
    const std::string part(250, 'p');
    const std::string longName = std::string(250, 'n') + ".pdf";
    makeFiles(work.path(), {accented, part + "/" + part + "/" + part + "/" + longName, "z.pdf"});
    const std::string longPath = "./" + part + "/" + part + "/" + part + "/" + longName;
    ASSERT_GT(longPath.size(), 1000u);
    EXPECT_EQ(listed(nullptr, nullptr, nullptr, kAscending | kRecurse),
              (std::vector<std::string>{"./" + accented, longPath, "./z.pdf"}));
}

TEST_F(FileListTest, NamesWithControlCharactersAreLeftOut) {
    makeFiles(work.path(), {"a\nb.pdf", "tab\t.pdf", "ok.pdf"});
    // Names holding a newline or a tab are dropped, so each name stays a single line of the
    // scratch file.
    EXPECT_EQ(listed(nullptr, nullptr, nullptr, kAscending), std::vector<std::string>{"./ok.pdf"});
}

TEST_F(FileListTest, LinksLeadingBackDoNotMakeTheWalkEndless) {
    makeFiles(work.path(), {"top.pdf", "sub/inner.pdf", "sub/deeper/deep.pdf"});
    fs::create_directory_symlink("..", work / "sub" / "up");
    fs::create_directory_symlink(".", work / "sub" / "deeper" / "self");
    fs::create_directory_symlink(work.path(), work / "sub" / "deeper" / "root");
    // Links to a parent, to the folder itself and to the root add no names, and each real file is
    // listed once.
    EXPECT_EQ(listed(nullptr, "pdf", nullptr, kAscending | kRecurse),
              (std::vector<std::string>{"./sub/deeper/deep.pdf", "./sub/inner.pdf", "./top.pdf"}));
}

TEST_F(FileListTest, LinkToAFolderIsWalkedAsAFolder) {
    makeFiles(work.path(), {"real/r.pdf"});
    // The link lies in the scratch folder, and the include "pdf" keeps this list's own scratch
    // file out of the listing.
    fs::create_directory_symlink(work / "real", scratch / "linked");
    EXPECT_EQ(listed((scratch.path().string() + "/").c_str(), "pdf", nullptr, kAscending | kRecurse),
              (std::vector<std::string>{scratch.path().string() + "/linked/r.pdf"}));
}

// Five nested folders of 250-character names: walking the fifth from the fourth
// makes a search text ("./", four names, "*.*", the fifth name) above 1023.
TEST_F(FileListTest, TooLongPathEndsTheWalkOfItsFolder) {
    const std::string a(250, 'a'), b(250, 'b'), c(250, 'c'), d(250, 'd'), e(250, 'e');
    const std::string deep = a + "/" + b + "/" + c + "/" + d;
    makeFiles(work.path(), {"top.pdf", a + "/1.pdf", a + "/" + b + "/2.pdf", a + "/" + b + "/" + c + "/3.pdf",
                            deep + "/" + e + "/5.pdf"});
    // Below the top folder the count is that of the names written.
    EXPECT_EQ(listed(nullptr, "pdf", nullptr, kAscending | kRecurse),
              (std::vector<std::string>{"./" + a + "/1.pdf", "./" + a + "/" + b + "/2.pdf",
                                        "./" + a + "/" + b + "/" + c + "/3.pdf", "./top.pdf"}));
    // In the top folder the count is -1.
    FileList list(deep.c_str(), nullptr, nullptr, kAscending | kRecurse);
    // The overlong search text arises directly under the top folder given here, so count() reports
    // -1 instead of a partial count; in the first listing 5.pdf is only missing.
    EXPECT_EQ(list.count(), -1);
}

// A top folder text of 770 characters, "*.*" and a 250-character sub-folder
// name make exactly 1023: still walked; one character more is too long.
TEST_F(FileListTest, PathLimitBoundary) {
    const std::string a(255, 'a'), b(255, 'b'), c(255, 'c'), e(250, 'e');
    const std::string top = "./" + a + "/" + b + "/" + c + "/";
    // 2 + 3×255 + 3 separators = 770, and 770 + 3 ("*.*") + 250 = 1023.
    ASSERT_EQ(top.size(), 770u);
    makeFiles(work.path(), {a + "/" + b + "/" + c + "/" + e + "/6.pdf"});
    EXPECT_EQ(listed(top.c_str(), nullptr, nullptr, kAscending | kRecurse),
              (std::vector<std::string>{top + e + "/6.pdf"}));
    // The doubled separator adds one character: 771 + 3 + 250 = 1024 is too long, so the walk
    // fails at the top.
    const std::string longer = ".//" + a + "/" + b + "/" + c + "/";
    FileList list(longer.c_str(), nullptr, nullptr, kAscending | kRecurse);
    EXPECT_EQ(list.count(), -1);
}

TEST(SetScratchFolder, StoresTheTextWithoutOneTrailingSeparator) {
    struct TempCase {
        std::string text;
        std::int32_t result;
        std::string stored;
    };
    // The result is the stored length; only one trailing separator goes ("a//" keeps "a/"), "/"
    // stores an empty text, and 999 characters is the longest stored.
    const std::vector<TempCase> cases = {
        {"./", 1, "."},
        {"/tmp/", 4, "/tmp"},
        {"/tmp", 4, "/tmp"},
        {"C:/temp/", 7, "C:/temp"},
        {"a//", 2, "a/"},
        {"/", 0, ""},
        {std::string(999, 'x'), 999, std::string(999, 'x')},
        {std::string(998, 'x') + "/", 998, std::string(998, 'x')},
    };
    for (const TempCase& c : cases) {
        EXPECT_EQ(setScratchFolder(c.text), c.result) << c.text;
        EXPECT_EQ(scratchFolder(), c.stored) << c.text;
    }
    setScratchFolder("/kept");
    // The limit applies to the text as given: 999 characters plus a separator is rejected even
    // though 999 would be stored.
    EXPECT_EQ(setScratchFolder(std::string(1000, 'x')), -1);
    EXPECT_EQ(setScratchFolder(std::string(999, 'x') + "/"), -1);
    // Rejected calls leave the previous value in place.
    EXPECT_EQ(scratchFolder(), "/kept");
    setScratchFolder(".");
}

}  // namespace
