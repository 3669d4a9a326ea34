// Choosing the inputs and their pages, through the built program: the
// output left out by its exact name, the file list held by the run itself,
// patterns that do not compile, paths and script lines of any length, and
// page ranges that run past an input's last page.
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "integration_preamble.h"

namespace {

using testing_support::makeDeepFile;
using testing_support::shellQuote;
using testing_support::fixtures::makePdf;

const std::string kArrow = " <--------------\r\n";
const std::string kHeader = kRunHeader;

std::string wholeFileLine(const std::string& name) { return "./" + name + " inserted (1 page(s)).\r\n"; }

// Distinct one-page files ("Source 0", "Source 1", ...), made once and copied
// under the names a test needs.
class SourceFiles {
public:
    static const fs::path& source(std::size_t k) {
        static SourceFiles files;
        return files.paths.at(k);
    }

private:
    SourceFiles() {
        for (int k = 0; k < 6; ++k) {
            paths.push_back(folder / ("source" + std::to_string(k) + ".pdf"));
            makePdf(paths.back(), 1, "Source " + std::to_string(k));
        }
    }
    ScratchFolder folder;
    std::vector<fs::path> paths;
};

void placeSource(const fs::path& target, std::size_t k) {
    fs::create_directories(target.parent_path());
    fs::copy_file(SourceFiles::source(k), target, fs::copy_options::overwrite_existing);
}

// The nested folders of 250-character names: levels 1 to count.
std::vector<std::string> deepLevels(std::size_t count) {
    std::vector<std::string> levels;
    for (std::size_t k = 0; k < count; ++k) levels.push_back(std::string(250, static_cast<char>('a' + k)));
    return levels;
}

std::string joinedPath(const std::vector<std::string>& levels, const std::string& name) {
    std::string path;
    for (const std::string& level : levels) path += level + "/";
    return path + name;
}

// Regular files below folder, counted by find, which walks folders of any depth.
int fileCount(const fs::path& folder) {
    const ProcessResult found = testing_support::runCommand("find " + shellQuote(folder.string()) + " -type f | wc -l");
    return std::atoi(found.out.c_str());
}

// ---------------------------------------------------------------------------
// The output is left out of the inputs by its exact name: its own path only,
// byte for byte; in a split run, the names of its parts.

struct ExclusionCase {
    const char* name;
    std::map<std::string, std::size_t> files;  // path in the folder -> source file
    std::vector<std::string> args;
    std::string output;                 // the file written
    std::vector<std::string> inserted;  // the inputs, in order
    bool pageWise = false;              // a split run inserts page by page
};

void PrintTo(const ExclusionCase& c, std::ostream* os) { *os << c.name; }

class OutputByExactName : public ::testing::TestWithParam<ExclusionCase> {};

TEST_P(OutputByExactName, OnlyTheOutputStaysOut) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    const ExclusionCase& c = GetParam();
    ScratchFolder folder;
    std::map<std::string, std::string> before;
    for (const auto& [path, source] : c.files) {
        placeSource(folder / path, source);
        before[path] = readFile(folder / path);
    }
    const ProcessResult result = runFolvane(folder.path(), c.args);

    std::string expected = kHeader;
    std::vector<SourcePage> pages;
    for (const std::string& input : c.inserted) {
        pages.push_back({SourceFiles::source(c.files.at(input)), 1});
        if (c.pageWise)
            expected += "begining of insertion of ./" + input + "...\r\npage 1 of file ./" + input + " inserted...\r\n";
        else
            expected += wholeFileLine(input);
    }
    expected += endLine(static_cast<int>(pages.size()));
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, static_cast<int>(pages.size()));
    EXPECT_TRUE(checksClean(folder / c.output));
    expectPages(folder / c.output, pages);
    for (const auto& [path, bytes] : before) {
        if (path == c.output) continue;
        EXPECT_EQ(readFile(folder / path), bytes) << path << " is no output and stays as it was";
    }
}

const std::vector<ExclusionCase> kExclusionCases = {
    // Once a pattern, "all.pdf" also left out these three, and ALL.pdf by case.
    {"NameIsNoPattern",
     {{"all.pdf", 0}, {"small.pdf", 1}, {"install.pdf", 2}, {"ball.pdf", 3}, {"ALL.pdf", 4}},
     {"-m\\.pdf$", "-dall.pdf"},
     "all.pdf",
     {"ALL.pdf", "ball.pdf", "install.pdf", "small.pdf"}},
    // Regular-expression characters and commas are bytes of the name.
    {"RegexCharactersAndCommas",
     {{"a+b,c.pdf", 0}, {"ab.pdf", 1}, {"aab.pdf", 2}, {"c.pdf", 3}, {"xc.pdf", 4}},
     {"-m\\.pdf$", "-da+b,c.pdf"},
     "a+b,c.pdf",
     {"aab.pdf", "ab.pdf", "c.pdf", "xc.pdf"}},
    // As a pattern "[x].pdf" took x.pdf and not the output itself.
    {"Brackets", {{"[x].pdf", 0}, {"x.pdf", 1}}, {"-m\\.pdf$", "-d[x].pdf"}, "[x].pdf", {"x.pdf"}},
    {"AnotherSpellingOfTheSamePath",
     {{"out.pdf", 0}, {"in.pdf", 1}},
     {"-m\\.pdf$", "-d./out.pdf"},
     "out.pdf",
     {"in.pdf"}},
    // With -r only the output's own path stays out.
    {"SameNameInASubFolder",
     {{"out.pdf", 0}, {"sub/out.pdf", 1}, {"sub/in.pdf", 2}},
     {"-r", "-m\\.pdf$", "-dout.pdf"},
     "out.pdf",
     {"sub/in.pdf", "sub/out.pdf"}},
    {"OutputInASubFolder",
     {{"out.pdf", 0}, {"sub/out.pdf", 1}},
     {"-r", "-m\\.pdf$", "-dsub/out.pdf"},
     "sub/out.pdf",
     {"out.pdf"}},
    // A split run leaves out the names of its parts, and only them.
    {"SplitRunLeavesOutItsParts",
     {{"out.pdf", 0},
      {"out_01.pdf", 1},
      {"out_02.pdf", 2},
      {"out_100.pdf", 3},
      {"out_1.pdf", 4},
      {"out_001.pdf", 5},
      {"layout.pdf", 1}},
     {"-lP100", "-m\\.pdf$", "-dout.pdf"},
     "out_01.pdf",
     {"layout.pdf", "out.pdf", "out_001.pdf", "out_1.pdf"},
     true},
};

INSTANTIATE_TEST_SUITE_P(Exclusion, OutputByExactName, ::testing::ValuesIn(kExclusionCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---------------------------------------------------------------------------
// The list of inputs is held by the run: nothing is written into the folder
// it lists.

TEST(FileListOfTheRun, AFileOfTheOldScratchNameIsTheUsersOwn) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    placeSource(folder / "a.pdf", 0);
    writeFile(folder / "listeFichier_1.tmp", "mine\r\n");
    const ProcessResult result = runFolvane(folder.path(), {"-m\\.pdf$", "-dout.pdf"});
    EXPECT_EQ(result.out, kHeader + wholeFileLine("a.pdf") + endLine(1));
    EXPECT_EQ(readFile(folder / "listeFichier_1.tmp"), "mine\r\n");
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"a.pdf", "listeFichier_1.tmp", "out.pdf"}));
    expectPages(folder / "out.pdf", {{SourceFiles::source(0), 1}});
}

// A folder the run may read but not write lists as any other. Run as an
// unprivileged user, since the superuser writes into any folder.
TEST(FileListOfTheRun, ReadOnlyFolderIsListed) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    const bool superuser = geteuid() == 0;
    if (superuser && !testing_support::toolAvailable("setpriv")) FOLVANE_MISSING_TOOL("missing tool: setpriv");
    ScratchFolder top;
    fs::permissions(top.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path inputs = top / "inputs";
    const fs::path outputs = top / "outputs";
    placeSource(inputs / "a.pdf", 0);
    placeSource(inputs / "b.pdf", 1);
    fs::create_directory(outputs);
    fs::permissions(outputs, fs::perms::all);
    fs::permissions(inputs / "a.pdf", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(inputs / "b.pdf", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(inputs, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    const std::string asUser = superuser ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    auto run = [&](const std::string& args) {
        return testing_support::runCommand(asUser + shellQuote(FOLVANE_BINARY) + " " + args, inputs);
    };
    const fs::path out = outputs / "out.pdf";
    const ProcessResult joined = run(shellQuote("-m\\.pdf$") + " " + shellQuote("-d" + out.string()));
    EXPECT_EQ(joined.out, kHeader + wholeFileLine("a.pdf") + wholeFileLine("b.pdf") + endLine(2));
    expectPages(out, {{SourceFiles::source(0), 1}, {SourceFiles::source(1), 1}});
    const ProcessResult listed = run(shellQuote("-m\\.pdf$") + " -gF");
    EXPECT_EQ(listed.out, "./a.pdf;\r\n./b.pdf;\r\n");
    fs::permissions(inputs, fs::perms::owner_all);
}

// ---------------------------------------------------------------------------
// A piece of the name pattern that does not compile is reported on the error
// stream, whatever -S says; the other pieces are used.

struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    std::string err;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedPattern : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPattern, IsReportedAndTheOtherPiecesServe) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    const RefusedCase& c = GetParam();
    ScratchFolder folder;
    placeSource(folder / "a.pdf", 0);
    const ProcessResult result = runFolvane(folder.path(), c.args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
}

std::string refused(const std::string& piece, const std::string& reason, int offset) {
    return "can't compile the regular expression \"" + piece + "\": " + reason + " at offset " +
           std::to_string(offset) + kArrow;
}

const std::string kUnclosed = refused("(unclosed", "missing closing parenthesis", 9);

const std::vector<RefusedCase> kRefusedCases = {
    {"OnlyPiece",
     {"-m(unclosed", "-dout.pdf"},
     kHeader + "no matching file" + kArrow + endLine(0),
     kUnclosed + "no page inserted: out.pdf is not written" + kArrow},
    {"OtherPieceServes",
     {"-m(unclosed;\\.pdf$", "-dout.pdf"},
     kHeader + wholeFileLine("a.pdf") + endLine(1),
     kUnclosed},
    {"EachPieceReported",
     {"-m(unclosed,a\\.pdf,*a", "-dout.pdf"},
     kHeader + wholeFileLine("a.pdf") + endLine(1),
     kUnclosed + refused("*a", "quantifier does not follow a repeatable item", 0)},
    {"SilentRun", {"-S", "-m(unclosed;\\.pdf$", "-dout.pdf"}, "", kUnclosed},
    {"ListMode",
     {"-gF", "-m[a;\\.pdf$"},
     "./a.pdf;\r\n",
     refused("[a", "missing terminating ] for character class", 2)},
    {"UpdateMode", {"-u", "-m(unclosed"}, "no matching file" + kArrow, kUnclosed},
    {"Wildcards",
     {"-M[*.pdf,a*", "-dout.pdf"},
     kHeader + wholeFileLine("a.pdf") + endLine(1),
     refused("^[.*\\.pdf$", "missing terminating ] for character class", 10)},
};

INSTANTIATE_TEST_SUITE_P(Patterns, RefusedPattern, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A name that the library gives up matching (its match limit) is left out,
// and said to be, on the error stream.
TEST(PatternMatching, ANameTheLibraryGivesUpOnIsNamed) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    placeSource(folder / "a.pdf", 0);
    const std::string hard = std::string(30, 'a') + "-ab.pdf";
    placeSource(folder / hard, 1);
    const std::string line = "the regular expression \"(a+)+b\" could not be matched against the name " + hard +
                             ": match limit exceeded" + kArrow;
    const ProcessResult joined = runFolvane(folder.path(), {"-m(a+)+b;^a\\.pdf$", "-dout.pdf"});
    EXPECT_EQ(joined.out, kHeader + wholeFileLine("a.pdf") + endLine(1));
    EXPECT_EQ(joined.err, line);
    const ProcessResult listed = runFolvane(folder.path(), {"-S", "-gF", "-m(a+)+b"});
    EXPECT_EQ(listed.out, "");
    EXPECT_EQ(listed.err, line) << "said under -S too";
}

// ---------------------------------------------------------------------------
// Paths of any length the system takes; the system's own limit decides, and
// a name is never cut to another one.

TEST(LongPaths, OutputTakesItsWholeName) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    placeSource(folder / "a.pdf", 0);
    const std::string sub(200, 'd');
    fs::create_directory(folder / sub);
    const std::string output = sub + "/" + std::string(100, 'n') + ".pdf";
    ASSERT_GT(output.size(), 254u);
    const ProcessResult result = runFolvane(folder.path(), {"-m\\.pdf$", "-d" + output});
    EXPECT_EQ(result.out, kHeader + wholeFileLine("a.pdf") + endLine(1));
    EXPECT_EQ(filesIn(folder / sub), std::vector<std::string>{std::string(100, 'n') + ".pdf"});
    expectPages(folder / output, {{SourceFiles::source(0), 1}});
}

// Beyond the system's limit the output cannot be created: it is reported
// under its whole name, and no file stands under a shorter one.
TEST(LongPaths, OutputBeyondTheSystemLimitIsReportedWhole) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    placeSource(folder / "a.pdf", 0);
    const std::vector<std::string> levels = deepLevels(17);
    ASSERT_TRUE(makeDeepFile(folder.path(), levels, "keep.txt", "kept"));
    const std::string output = joinedPath(levels, "out.pdf");
    ASSERT_GT(output.size(), 4096u);
    const ProcessResult result = runFolvane(folder.path(), {"-m\\.pdf$", "-d" + output});
    EXPECT_EQ(result.out, kHeader + "can't initialize <--------------" + output + "\r\n" + endLine(0));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(fileCount(folder.path()), 2) << "a.pdf and keep.txt, nothing more";
}

// An update deep in sub-folders (the walk passes 1023 bytes) rewrites the
// file under its whole name, its backup beside it.
TEST(LongPaths, UpdateDeepInSubFoldersKeepsTheName) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    const std::vector<std::string> levels = deepLevels(5);
    const std::string name = joinedPath(levels, std::string(100, 'n') + ".pdf");
    ASSERT_GT(name.size(), 1023u);
    placeSource(folder / name, 0);
    const std::string old = readFile(folder / name);
    const ProcessResult result = runFolvane(folder.path(), {"-u", "-r", "-m^n+\\.pdf$", "-sTDeep"});
    EXPECT_EQ(result.out, "file ./" + name + " updated\r\n");
    EXPECT_EQ(readFile(folder / (name + ".pdfbak")), old);
    EXPECT_TRUE(checksClean(folder / name));
    expectPages(folder / name, {{SourceFiles::source(0), 1}});
    EXPECT_EQ(testing_support::fixtures::qpdfInfoEntry(folder / name, "/Title"), "Deep");
    EXPECT_EQ(fileCount(folder.path()), 2) << "the file and its backup";
}

// ---------------------------------------------------------------------------
// Script lines of any length: a long line is one line, its page specification
// and password read whole.

// A script saved with a UTF-8 byte-order mark keeps its first line.
TEST(ScriptLines, AByteOrderMarkIsSkipped) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    placeSource(folder / "a.pdf", 0);
    placeSource(folder / "b.pdf", 1);
    writeFile(folder / "script.txt",
              "\xEF\xBB\xBF"
              "a.pdf 1\r\nb.pdf 1\r\n");
    const ProcessResult result = runFolvane(folder.path(), {"-sscript.txt", "-dout.pdf"});
    EXPECT_EQ(result.out,
              kHeader + "page 1 of file a.pdf inserted...\r\npage 1 of file b.pdf inserted...\r\n" + endLine(2));
    EXPECT_EQ(result.err, "");
    expectPages(folder / "out.pdf", {{SourceFiles::source(0), 1}, {SourceFiles::source(1), 1}});
}

// A script or bookmark file larger than such a file may be (a sparse 12 GB
// file here) is refused by its size, and the reason given; it is never read.
TEST(ScriptLines, FilesTooLargeAreRefusedBySize) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    placeSource(folder / "a.pdf", 0);
    const std::uintmax_t size = std::uintmax_t{12} << 30;
    for (const char* name : {"script.txt", "marks.txt"}) {
        writeFile(folder / name, "a.pdf 1\r\n");
        fs::resize_file(folder / name, size);
    }
    const std::string tooLarge =
        " holds 12884901888 bytes, more than the 67108864 a script, bookmark or help file "
        "may hold: it is not read" +
        kArrow;

    const ProcessResult script = runFolvane(folder.path(), {"-sscript.txt", "-dout.pdf"});
    EXPECT_EQ(script.out, kHeader + "can't open script file script.txt" + kArrow + endLine(0));
    EXPECT_EQ(script.err, "script.txt" + tooLarge + "no page inserted: out.pdf is not written" + kArrow);

    const ProcessResult marks = runFolvane(folder.path(), {"-m^a\\.pdf$", "-omarks.txt", "-dout.pdf"});
    EXPECT_EQ(marks.out, kHeader + wholeFileLine("a.pdf") + "impossible de charger marks.txt\r\n" + endLine(1));
    EXPECT_EQ(marks.err, "marks.txt" + tooLarge);
    expectPages(folder / "out.pdf", {{SourceFiles::source(0), 1}});
}

TEST(ScriptLines, LongLinesAreReadWhole) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder sources;
    ScratchFolder folder;
    ASSERT_TRUE(makePdf(folder / "x.pdf", 3, "Ex"));
    const std::vector<std::string> deep = deepLevels(12);
    const std::string deepName = joinedPath(deep, "deep.pdf");
    ASSERT_GT(deepName.size(), 3000u);
    ASSERT_LT(deepName.size(), 4096u);
    ASSERT_TRUE(makePdf(sources / "deep.pdf", 2, "Deep"));
    fs::create_directories((folder / deepName).parent_path());
    fs::copy_file(sources / "deep.pdf", folder / deepName);
    ASSERT_TRUE(makePdf(sources / "plain.pdf", 2, "Locked"));
    testing_support::fixtures::Protection protection;
    protection.user = "open sesame";
    ASSERT_TRUE(testing_support::fixtures::protectPdf(sources / "plain.pdf", folder / "locked.pdf", protection));
    const std::vector<std::string> tooDeep = deepLevels(17);
    ASSERT_TRUE(makeDeepFile(folder.path(), tooDeep, "far.pdf", "x"));
    const std::string farName = joinedPath(tooDeep, "far.pdf");
    ASSERT_GT(farName.size(), 4096u);

    const std::string script = "x.pdf 1" + std::string(5000, ' ') + "3\n" +                     //
                               deepName + " 2" + std::string(2000, ' ') + "1\r\n" +             //
                               "locked.pdf " + std::string(4100, ' ') + "2 -cUopen sesame\n" +  //
                               farName + " 1\n" + "x.pdf 2";
    writeFile(folder / "list.txt", script);
    const ProcessResult result = runFolvane(folder.path(), {"-slist.txt", "-dout.pdf"});
    EXPECT_EQ(result.out, kHeader + "page 1 of file x.pdf inserted...\r\npage 3 of file x.pdf inserted...\r\n" +
                              "page 2 of file " + deepName + " inserted...\r\n" + "page 1 of file " + deepName +
                              " inserted...\r\n" + "page 2 of file locked.pdf inserted...\r\n" + "error with file " +
                              farName + kArrow + "page 2 of file x.pdf inserted...\r\n" + endLine(6));
    EXPECT_EQ(result.exitCode, 6);
    EXPECT_TRUE(checksClean(folder / "out.pdf"));
    expectPages(folder / "out.pdf", pagesOf(folder / "x.pdf", {1, 3}) + pagesOf(sources / "deep.pdf", {2, 1}) +
                                        pagesOf(sources / "plain.pdf", {2}) + pagesOf(folder / "x.pdf", {2}));
}

// ---------------------------------------------------------------------------
// A range past the last page ends there: the work is bounded by the input,
// silent or not.

TEST(PageRanges, HugeRangesEndAtTheLastPageInASilentRun) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    ASSERT_TRUE(makePdf(folder / "x.pdf", 3, "Ex"));
    const ProcessResult result =
        runFolvane(folder.path(), {"-S", "-p1-2147483647 2147483647-2 2147483647", "-mx\\.pdf", "-dout.pdf"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 5);
    expectPages(folder / "out.pdf", pagesOf(folder / "x.pdf", {1, 2, 3, 3, 2}));
}

}  // namespace
