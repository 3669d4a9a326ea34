/*
 * Checks FileList, which lists the files of a folder whose names pass an include text and not an
 * exclude text. Each test makes files in a scratch folder set as the current folder, then compares
 * the listed names, folder prefix included, with what the case expects. The options helpers each
 * copy the base options and change one setting, so they can be nested. listed builds a list,
 * checks its count against its names and returns the names. The fixture must make the scratch
 * folder current before each test and put the start folder back after, since most lists use the
 * empty folder text, which lists the current folder as "./".
 */
#include "run/file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

using namespace folvane;

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;
using testing_support::writeFile;

using Order = FileListOptions::Order;

// The default options, as the tests show them: ascending order, no walk into sub-folders, caseless
// matching and patterns split at separators; the helpers below change one of these at a time.
const FileListOptions kAscending{};
const FileListOptions kNoSort{.order = Order::asWalked};
const FileListOptions kDescending{.order = Order::descending};

// Takes the options by value and returns the changed copy, so the shared constants stay as they
// are and helpers nest, e.g. recursive(caseSensitive(kAscending)).
FileListOptions recursive(FileListOptions options) {
    options.recurse = true;
    return options;
}

FileListOptions caseSensitive(FileListOptions options) {
    options.caseless = false;
    return options;
}

FileListOptions unsplit(FileListOptions options) {
    options.splitPatterns = false;
    return options;
}

// Every list a test makes through here also checks that count() agrees with the number of names; a
// null excluded means no file is left out by exact name.
std::vector<std::string> listed(std::string_view folder, std::string_view include, std::string_view exclude,
                                const FileListOptions& options, const ExcludedFiles* excluded = nullptr) {
    const FileList list(folder, include, exclude, options, excluded);
    EXPECT_EQ(list.count(), static_cast<std::int32_t>(list.names().size()));
    return list.names();
}

// Parent folders are made first, so a name such as "sub/x.pdf" makes its sub-folder; each file
// holds one byte.
void makeFiles(const fs::path& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        fs::create_directories((folder / name).parent_path());
        writeFile(folder / name, "x");
    }
}

// Works inside a scratch folder made current.
class FileListTest : public ::testing::Test {
protected:
    // The start folder is saved before the scratch folder is made current; if either step fails,
    // the test stops before any listing.
    void SetUp() override {
        ASSERT_TRUE(platform::getCurrentFolder(startFolder));
        ASSERT_TRUE(platform::setCurrentFolder(work.path().string()));
    }
    // Puts the start folder back, so each test begins where the run began, whatever the test
    // before it did.
    void TearDown() override { platform::setCurrentFolder(startFolder); }

    ScratchFolder work;
    std::string startFolder;
};

TEST_F(FileListTest, AscendingOrderIsByteOrderOfTheListedNames) {
    // "/" (0x2F) orders before "2" (0x32): the sub-folder's names come first.
    makeFiles(work.path(), {"a.pdf", "B.pdf", "a.pdf.old", "sub2.pdf", "sub/x.pdf", "sub/A.pdf", "Z.pdf"});
    // Byte order: upper case B and Z (0x42, 0x5A) come before lower case, and a name that is a
    // prefix of another comes first, "./a.pdf" before "./a.pdf.old".
    const std::vector<std::string> expected = {"./B.pdf",     "./Z.pdf",     "./a.pdf",   "./a.pdf.old",
                                               "./sub/A.pdf", "./sub/x.pdf", "./sub2.pdf"};
    EXPECT_EQ(listed("", "", "", recursive(kAscending)), expected);
    // A second list of the same folder gives the same names.
    EXPECT_EQ(listed("", "", "", recursive(kAscending)), expected);

    std::vector<std::string> reversed(expected.rbegin(), expected.rend());
    // The folder text "./" gives the same prefix as the empty text, and descending order is
    // exactly the ascending list reversed.
    EXPECT_EQ(listed("./", "", "", recursive(kDescending)), reversed);
}

TEST_F(FileListTest, WithoutSortTheNamesKeepTheWalkOrder) {
    std::vector<std::string> names;
    // 37 and 40 share no factor, so multiplying by 37 modulo 40 reaches each of 0 to 39 once, out
    // of order (0, 37, 34, 31, ...), and the files are not made in sorted order.
    for (int k = 0; k < 40; ++k) names.push_back(std::string("f").append(std::to_string(k * 37 % 40)).append(".pdf"));
    makeFiles(work.path(), names);
    std::vector<platform::DirectoryEntry> entries;
    // The order the platform's own directory listing returns is the walk order that an unsorted
    // list must keep, entry for entry.
    ASSERT_TRUE(platform::listDirectory("./", entries));
    std::vector<std::string> walkOrder;
    for (const auto& entry : entries) walkOrder.push_back("./" + entry.name);
    EXPECT_EQ(listed("", "", "", kNoSort), walkOrder);
}

TEST_F(FileListTest, IncludeAndExcludeSeeOnlyTheFileName) {
    makeFiles(work.path(),
              {"report.pdf", "x.PDFBAK", "about.pdf", "out.pdf", "out_pdf.txt", "notes.txt", "pdf/inner.txt"});
    // Matching is caseless by default, so "pdfbak" removes x.PDFBAK; without recursion,
    // pdf/inner.txt is not listed.
    EXPECT_EQ(listed("", "", "pdfbak", kAscending),
              (std::vector<std::string>{"./about.pdf", "./notes.txt", "./out.pdf", "./out_pdf.txt", "./report.pdf"}));
    // The exclude text is an unanchored expression whose "." takes any byte, so it removes
    // about.pdf and out_pdf.txt as well as out.pdf.
    EXPECT_EQ(listed("", ".*", "out.pdf", kAscending),
              (std::vector<std::string>{"./notes.txt", "./report.pdf", "./x.PDFBAK"}));
    // "pdf" in the folder part does not make inner.txt match
    EXPECT_EQ(listed("", "pdf", "about;out", recursive(kAscending)),
              (std::vector<std::string>{"./report.pdf", "./x.PDFBAK"}));
    // With case kept, "PDF$" matches nothing: x.PDFBAK ends in BAK and every other name ends in
    // lower case.
    EXPECT_EQ(listed("", "PDF$", "", caseSensitive(kAscending)), std::vector<std::string>{});
    EXPECT_EQ(listed("", "BAK$", "", caseSensitive(kAscending)), (std::vector<std::string>{"./x.PDFBAK"}));
    // Unsplit, "t;x" is one expression that needs a semicolon, and no name holds one.
    EXPECT_EQ(listed("", "t;x", "", unsplit(kAscending)), (std::vector<std::string>{}));
    // Split, "a;b" takes any name holding a or b in either case: about.pdf and x.PDFBAK, but not
    // report.pdf or the others.
    EXPECT_EQ(listed("", "a;b", "", kAscending), (std::vector<std::string>{"./about.pdf", "./x.PDFBAK"}));
}

TEST_F(FileListTest, FolderTextGetsATrailingSeparator) {
    makeFiles(work.path(), {"d/one.pdf", "d/two.pdf"});
    // With or without its own "/", the folder text comes back as the names' prefix with exactly
    // one separator.
    EXPECT_EQ(listed("d", "", "", kAscending), (std::vector<std::string>{"d/one.pdf", "d/two.pdf"}));
    EXPECT_EQ(listed("d/", "", "", kAscending), (std::vector<std::string>{"d/one.pdf", "d/two.pdf"}));
    FileList list("d", "", "", kAscending);
    EXPECT_EQ(list.folder(), "d/");
    FileList current("", "", "", kAscending);
    EXPECT_EQ(current.folder(), "./");
}

TEST_F(FileListTest, DirectoriesAreNeverListedAndDotFoldersNeverWalked) {
    // x.pdf is a folder: it matches "pdf" but is never listed itself, and its file shows only when
    // recursing. .cache is never entered while the file .top.pdf is listed, so a leading dot
    // matters only for folders.
    makeFiles(work.path(), {"x.pdf/inside.pdf", ".cache/hidden.pdf", ".top.pdf", "plain.pdf"});
    EXPECT_EQ(listed("", "pdf", "", kAscending), (std::vector<std::string>{"./.top.pdf", "./plain.pdf"}));
    EXPECT_EQ(listed("", "pdf", "", recursive(kAscending)),
              (std::vector<std::string>{"./.top.pdf", "./plain.pdf", "./x.pdf/inside.pdf"}));
}

// The names are held by the list itself: no file is made in the listed
// folder (or anywhere else), a file of the user's that bears the name a
// scratch list once had is an ordinary file, and lists alive together
// keep their own names.
TEST_F(FileListTest, NamesAreHeldInMemory) {
    // Files named listeFichier_*.tmp lie in the listed folder, so the test can check that they are
    // listed as plain files and left as they are.
    makeFiles(work.path(), {"a.pdf", "listeFichier_1.tmp", "listeFichier_2.tmp", "sub/b.pdf"});
    const std::string users = "the user's own file\r\n";
    // One of them gets content of its own, with a CR LF line end, to be read back unchanged at the
    // end.
    writeFile(work / "listeFichier_1.tmp", users);
    const std::vector<std::string> before = {"a.pdf", "listeFichier_1.tmp", "listeFichier_2.tmp", "sub"};
    // Gives the scratch folder's top-level names, sorted, so a file added there by a list would
    // show.
    auto folderNames = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(work.path())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    {
        // Two lists alive at once must each hold their own names; the non-recursive one leaves out
        // sub/b.pdf.
        FileList everything("", ".*", "", kAscending);
        FileList pdfOnly("", "pdf", "", recursive(kAscending));
        EXPECT_EQ(folderNames(), before) << "no scratch file while the lists live";
        EXPECT_EQ(everything.names(),
                  (std::vector<std::string>{"./a.pdf", "./listeFichier_1.tmp", "./listeFichier_2.tmp"}));
        EXPECT_EQ(pdfOnly.names(), (std::vector<std::string>{"./a.pdf", "./sub/b.pdf"}));
        EXPECT_EQ(everything.count(), 3);
        EXPECT_EQ(pdfOnly.count(), 2);
    }
    // After both lists are destroyed, the folder still holds the same entries and the user's file
    // still holds its own bytes.
    EXPECT_EQ(folderNames(), before);
    EXPECT_EQ(testing_support::readFile(work / "listeFichier_1.tmp"), users);
}

TEST_F(FileListTest, NamesReadBackTheSameEveryTime) {
    makeFiles(work.path(), {"a.pdf", "b.pdf"});
    const FileList list("", "", "", kAscending);
    std::vector<std::string> firstReading;
    // Copies the names out, so the later comparison is with what was read before c.pdf existed.
    for (const std::string& name : list.names()) firstReading.push_back(name);
    EXPECT_EQ(firstReading, (std::vector<std::string>{"./a.pdf", "./b.pdf"}));
    makeFiles(work.path(), {"c.pdf"});  // the folder is listed once, when the list is made
    EXPECT_EQ(list.names(), firstReading);
}

TEST_F(FileListTest, FailuresGiveAnEmptyList) {
    makeFiles(work.path(), {"a.pdf"});
    // A folder that does not exist gives an empty list.
    EXPECT_EQ(listed("missing", "", "", kAscending), std::vector<std::string>{});
    // The empty include text lists every file elsewhere in these tests, but an include text the
    // library refuses lists nothing.
    EXPECT_EQ(listed("", "(", "", kAscending), std::vector<std::string>{});           // no include expression
    EXPECT_EQ(listed("", "", "(", kAscending), std::vector<std::string>{"./a.pdf"});  // rejects nothing

    const FileList list("missing", "", "", kAscending);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.names().empty());
}

TEST_F(FileListTest, NamesWithHighBytesAndLongPathsReadBackWhole) {
    // A name with bytes above 127, and a path of three 250-byte folders and a 254-byte name (over
    // 1000 bytes), must each come back byte for byte.
    const std::string accented = "caf\xE9 \xC3\xA9t\xE9.pdf";
    const std::string part(250, 'p');
    const std::string longName = std::string(250, 'n') + ".pdf";
    makeFiles(work.path(), {accented, part + "/" + part + "/" + part + "/" + longName, "z.pdf"});
    const std::string longPath = "./" + part + "/" + part + "/" + part + "/" + longName;
    ASSERT_GT(longPath.size(), 1000u);
    // Order: "./c" before "./p" before "./z".
    EXPECT_EQ(listed("", "", "", recursive(kAscending)),
              (std::vector<std::string>{"./" + accented, longPath, "./z.pdf"}));
}

TEST_F(FileListTest, NamesWithControlCharactersAreLeftOut) {
    makeFiles(work.path(), {"a\nb.pdf", "tab\t.pdf", "ok.pdf"});
    // The names holding a newline or a tab are made on disk but never listed; only ok.pdf is.
    EXPECT_EQ(listed("", "", "", kAscending), std::vector<std::string>{"./ok.pdf"});
}

TEST_F(FileListTest, LinksLeadingBackDoNotMakeTheWalkEndless) {
    makeFiles(work.path(), {"top.pdf", "sub/inner.pdf", "sub/deeper/deep.pdf"});
    // Three links lead back: up to the scratch folder through "..", self to its own folder, and
    // root by absolute path. The expected names hold each real file once and none through up, self
    // or root.
    fs::create_directory_symlink("..", work / "sub" / "up");
    fs::create_directory_symlink(".", work / "sub" / "deeper" / "self");
    fs::create_directory_symlink(work.path(), work / "sub" / "deeper" / "root");
    EXPECT_EQ(listed("", "pdf", "", recursive(kAscending)),
              (std::vector<std::string>{"./sub/deeper/deep.pdf", "./sub/inner.pdf", "./top.pdf"}));
}

TEST_F(FileListTest, LinkToAFolderIsWalkedAsAFolder) {
    ScratchFolder scratch;
    makeFiles(work.path(), {"real/r.pdf"});
    // The link lies in a second scratch folder and points into the first, so r.pdf is reached only
    // through the link, and its name comes back under the link's path.
    fs::create_directory_symlink(work / "real", scratch / "linked");
    // The folder text is absolute and ends in "/", so the names carry that prefix exactly as
    // given.
    EXPECT_EQ(listed((scratch.path().string() + "/").c_str(), "pdf", "", recursive(kAscending)),
              (std::vector<std::string>{scratch.path().string() + "/linked/r.pdf"}));
}

// Sub-folders are walked as deep as the system opens them: a path of more
// than 1023 bytes is walked like any other, and a folder whose path the
// system refuses (more than 4096 bytes) contributes no names while the walk
// goes on around it.
TEST_F(FileListTest, DeepFoldersAreWalkedAsFarAsTheSystemOpensThem) {
    std::vector<std::string> levels;
    // Each level adds "/" and 250 bytes, 251 in all, so a path through k levels from "." is 1 +
    // 251k bytes.
    for (char c = 'a'; c <= 'q'; ++c) levels.push_back(std::string(250, c));  // 17 levels of 251 bytes
    const std::vector<std::string> toFifth(levels.begin(), levels.begin() + 5);
    const std::vector<std::string> toSixteenth(levels.begin(), levels.end() - 1);
    auto pathOf = [](const std::vector<std::string>& folders) {
        std::string path = ".";
        for (const std::string& level : folders) path += "/" + level;
        return path;
    };
    const std::string fifth = pathOf(toFifth);
    const std::string sixteenth = pathOf(toSixteenth);
    // Five levels: 1 + 5 * 251 = 1256 bytes, over 1023.
    ASSERT_GT(fifth.size(), 1023u);
    // Sixteen levels: 1 + 16 * 251 = 4017 bytes, plus 7 for "/16.pdf" gives 4024, under 4096.
    ASSERT_LT(sixteenth.size() + 7, 4096u) << "16.pdf lies within the system's limit";
    // All seventeen: 1 + 17 * 251 = 4268 bytes, past what the system opens, so 17.pdf is never
    // listed.
    ASSERT_GT(pathOf(levels).size(), 4096u);

    // Two files at the fifth level, one at the seventeenth and one at the sixteenth.
    ASSERT_TRUE(testing_support::makeDeepFile(work.path(), toFifth, "5.pdf", "x"));
    ASSERT_TRUE(testing_support::makeDeepFile(work.path(), toFifth, "z.pdf", "x"));
    ASSERT_TRUE(testing_support::makeDeepFile(work.path(), levels, "17.pdf", "x"));
    ASSERT_TRUE(testing_support::makeDeepFile(work.path(), toSixteenth, "16.pdf", "x"));
    makeFiles(work.path(), {"top.pdf", levels[0] + "/1.pdf"});

    // Byte order of this list: after the first level, "1" (0x31) comes before "b" (0x62); after
    // the fifth, "5" comes before the sixth level's "f", and "f" before "z"; "./t" comes last,
    // after "./a".
    EXPECT_EQ(listed("", "", "", recursive(kAscending)),
              (std::vector<std::string>{"./" + levels[0] + "/1.pdf", fifth + "/5.pdf", sixteenth + "/16.pdf",
                                        fifth + "/z.pdf", "./top.pdf"}));
}

// The files a list leaves out by their exact names: only those of the
// folder named, by the folder's identity, and only the names taken.
TEST_F(FileListTest, ExcludedFilesGoByFolderAndExactName) {
    // Twelve files, among them names with characters that mean something to an expression or act
    // as separators, so an exclusion by exact name can be told apart from a pattern match.
    makeFiles(work.path(), {"out.pdf", "about.pdf", "OUT.pdf", "out_pdf.txt", "layout.pdf", "a+b,c.pdf", "ab.pdf",
                            "c.pdf", "[x].pdf", "x.pdf", "sub/out.pdf", "sub/in.pdf"});
    ScratchFolder elsewhere;
    // A link from another folder to sub gives the same folder a second name.
    fs::create_directory_symlink(work / "sub", elsewhere / "linked");
    // The absolute path to out.pdf, one of several spellings of the same file.
    const std::string absolute = work.path().string() + "/out.pdf";
    struct ExclusionCase {
        std::string path;                  // the file left out, as a run names it
        std::vector<std::string> missing;  // what the list no longer holds
    };
    const std::vector<ExclusionCase> cases = {
        {"out.pdf", {"./out.pdf"}},
        {"./out.pdf", {"./out.pdf"}},
        {absolute, {"./out.pdf"}},
        {"sub/../out.pdf", {"./out.pdf"}},
        {"a+b,c.pdf", {"./a+b,c.pdf"}},
        {"[x].pdf", {"./[x].pdf"}},
        {"sub/out.pdf", {"./sub/out.pdf"}},
        {(elsewhere / "linked" / "out.pdf").string(), {"./sub/out.pdf"}},  // the folder by another name
        {"missing/out.pdf", {}},
        {"", {}},
        {"sub/", {}},
    };
    // The full recursive list; OUT.pdf and out.pdf must both count among the 12.
    const std::vector<std::string> all = listed("", "", "", recursive(kAscending));
    ASSERT_EQ(all.size(), 12u);
    for (const ExclusionCase& c : cases) {
        const ExcludedFiles excluded = exactFile(c.path);
        std::vector<std::string> expected;
        // The absolute, "./" and "sub/../" spellings each remove the same one file, and so does
        // the linked folder for sub's out.pdf. "[x].pdf" removes only itself, not x.pdf. A missing
        // folder, an empty path or a path with no name removes nothing.
        for (const std::string& name : all)
            if (std::find(c.missing.begin(), c.missing.end(), name) == c.missing.end()) expected.push_back(name);
        EXPECT_EQ(listed("", "", "", recursive(kAscending), &excluded), expected) << "excluding \"" << c.path << "\"";
    }
    // The test decides which names of the folder go.
    const ExcludedFiles pdfOfTop{"", [](const std::string& name) { return name.ends_with(".pdf"); }};
    EXPECT_EQ(listed("", "", "", recursive(kAscending), &pdfOfTop),
              (std::vector<std::string>{"./out_pdf.txt", "./sub/in.pdf", "./sub/out.pdf"}));
}

TEST(SplitFolderAndName, CutsAfterTheLastSeparator) {
    using Parts = std::pair<std::string, std::string>;
    // The cut comes after the last "/", which stays with the folder: no separator gives an empty
    // folder, and a final separator gives an empty name.
    EXPECT_EQ(splitFolderAndName("out.pdf"), Parts("", "out.pdf"));
    EXPECT_EQ(splitFolderAndName("./out.pdf"), Parts("./", "out.pdf"));
    EXPECT_EQ(splitFolderAndName("/a/b/out.pdf"), Parts("/a/b/", "out.pdf"));
    EXPECT_EQ(splitFolderAndName("sub/"), Parts("sub/", ""));
    EXPECT_EQ(splitFolderAndName(""), Parts("", ""));
}

}  // namespace
