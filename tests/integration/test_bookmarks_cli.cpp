// Bookmarks and named destinations through the built program: inputs made by
// make_outline_pdf.py and make_pdf.py, outputs read back with pypdf (outline,
// destination pages, the /Dests name tree) and checked with qpdf.
#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "integration_preamble.h"

namespace {

// The message printed once the -o file's bookmarks are written. The FileCase rows expect it just
// before the end line.
constexpr const char* kBookmarksWritten = "signets integres\r\n";

fs::path outlineGenerator() { return fs::path(FOLVANE_FIXTURE_SCRIPTS) / "make_outline_pdf.py"; }

// A static, so the Python module check runs once per test process rather than once per test.
bool pypdfAvailable() {
    static const bool available = fx::pythonHasModules({"pypdf"});
    return available;
}

// Skips through FOLVANE_MISSING_TOOL, naming the Python interpreter, when that interpreter cannot
// import pypdf.
#define SKIP_WITHOUT_PYPDF() \
    if (!pypdfAvailable()) FOLVANE_MISSING_TOOL(std::string("missing tool: ") + fx::kPython + " with python3-pypdf")

// Runs make_outline_pdf.py with out followed by options. It returns true only when the script
// exits 0 and out exists, and it records a test failure for a nonzero exit.
bool makeOutlinePdf(const fs::path& out, const std::vector<std::string>& options) {
    std::vector<std::string> args = {outlineGenerator().string(), out.string()};
    args.insert(args.end(), options.begin(), options.end());
    ProcessResult result = runProgram(fx::kPython, args);
    if (result.exitCode != 0) ADD_FAILURE() << "make_outline_pdf.py failed: " << result.err;
    return result.exitCode == 0 && fs::exists(out);
}

// One bookmark as pypdf reads it: depth, title, page (1 = first, 0 none).
struct Mark {
    // Nesting level: 0 for a top-level bookmark, 1 for its child, and so on.
    int depth;
    std::string title;
    int page;
    // The defaulted comparison compares depth, title and page, so EXPECT_EQ on Marks checks whole
    // outlines in order.
    bool operator==(const Mark&) const = default;
};

// Lets GoogleTest print a Mark that differs as {depth, "title", page}.
std::ostream& operator<<(std::ostream& os, const Mark& m) {
    return os << "{" << m.depth << ", \"" << m.title << "\", " << m.page << "}";
}

using Marks = std::vector<Mark>;

// The lines an oracle script of tests/support/ prints of file, cut at "|".
std::vector<std::vector<std::string>> pythonRows(const std::string& script, const fs::path& file) {
    // A failed oracle is recorded but not fatal, and the rows of whatever it printed are still
    // parsed.
    ProcessResult result = fx::runOracle(script, {file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '|')) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

Marks outlineOf(const fs::path& file) {
    Marks marks;
    for (const auto& row : pythonRows("pypdf_outline.py", file)) {
        // A two-field row is read as depth and page with an empty title. Any other count fails the
        // test, and that includes a title that itself contains '|'. std::stoi throws on a field
        // that is not a number.
        if (row.size() == 3)
            marks.push_back({std::stoi(row[0]), row[1], std::stoi(row[2])});
        else if (row.size() == 2)
            marks.push_back({std::stoi(row[0]), "", std::stoi(row[1])});
        else
            ADD_FAILURE() << "unexpected outline line";
    }
    return marks;
}

// The entries of the /Dests name tree in tree order: key and page (0 when
// the value names no page of the file).
using Dests = std::vector<std::pair<std::string, int>>;

// Each row must be key|page. Rows come back in the order the oracle printed them, so Dests
// comparisons also check tree order.
Dests destsOf(const fs::path& file) {
    Dests dests;
    for (const auto& row : pythonRows("pypdf_dests.py", file)) {
        if (row.size() == 2)
            dests.emplace_back(row[0], std::stoi(row[1]));
        else
            ADD_FAILURE() << "unexpected name line";
    }
    return dests;
}

// Object numbers that the file writes more than once.
std::vector<int> objectsWrittenTwice(const fs::path& file) {
    const std::string bytes = readFile(file);
    // Matches "N 0 obj" at the start of the file or of a line, generation 0 only. The regex is
    // static so it is compiled once.
    static const std::regex header(R"((^|\n)(\d+) 0 obj)");
    std::map<int, int> seen;
    // Counts headers per object number. A file with "\n7 0 obj" twice yields {7}, and an empty
    // result means each number is written once.
    for (std::sregex_iterator it(bytes.begin(), bytes.end(), header), end; it != end; ++it) ++seen[std::stoi((*it)[2])];
    std::vector<int> twice;
    for (const auto& [number, count] : seen)
        if (count > 1) twice.push_back(number);
    return twice;
}

// Outline of an input's pages shifted by offset pages, as the output should show it.
Marks shifted(Marks marks, int offset) {
    // Pages 0 mean no destination and are kept as 0. {1, "Three.a", 2} shifted by 3 becomes {1,
    // "Three.a", 5}.
    for (Mark& m : marks)
        if (m.page != 0) m.page += offset;
    return marks;
}

Marks operator+(Marks a, const Marks& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One (page 1) with children One.a and One.b on pages 2 and 3. Two targets page 3 through the
// generator's action-ref form.
const char* const kFirstOutline =
    R"([{"title":"One","page":1,"children":[{"title":"One.a","page":2},{"title":"One.b","page":3}]},)"
    R"({"title":"Two","page":3,"target":"action-ref"}])";
// Three is marked open and has one child on page 2. Four targets page 2.
const char* const kSecondOutline =
    R"([{"title":"Three","page":1,"open":true,"children":[{"title":"Three.a","page":2}]},{"title":"Four","page":2}])";

// ---------------------------------------------------------------------------
// Bookmarks carried from inputs inserted whole

struct CarryCase {
    const char* name;
    // Makes in1.pdf and in2.pdf in folder.
    bool (*make)(const ScratchFolder& folder);
};

void PrintTo(const CarryCase& c, std::ostream* os) { *os << c.name; }

class CarriedBookmarks : public ::testing::TestWithParam<CarryCase> {};

TEST_P(CarriedBookmarks, OneChainUnderTheOutputRoot) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf");
    SKIP_WITHOUT_PYPDF();
    ScratchFolder folder;
    ASSERT_TRUE(GetParam().make(folder));
    const Marks first = outlineOf(folder / "in1.pdf");
    const Marks second = outlineOf(folder / "in2.pdf");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // Page counts come from qpdf, so the expected messages and shifts follow whatever the
    // generators produced.
    const int firstPages = pageCountOf(folder / "in1.pdf");
    const int secondPages = pageCountOf(folder / "in2.pdf");

    // With -oO the inputs' own bookmarks are carried into out.pdf.
    const ProcessResult result = runFolvane(folder.path(), {"-m^in[12]\\.pdf$", "-dout.pdf", "-oO"});
    EXPECT_EQ(result.out, std::string(kRunHeader) + "./in1.pdf inserted (" + std::to_string(firstPages) +
                              " page(s)).\r\n./in2.pdf inserted (" + std::to_string(secondPages) + " page(s)).\r\n" +
                              endLine(firstPages + secondPages));
    EXPECT_TRUE(checksClean(folder / "out.pdf"));
    // The second input's pages come after the first's, so its bookmarks move by firstPages. With 3
    // and 2 pages, in2's page 1 becomes page 4.
    EXPECT_EQ(outlineOf(folder / "out.pdf"), first + shifted(second, firstPages))
        << "the first input's bookmarks, then the second's, on the output's pages";
    // An empty list means no bookmark object was copied twice while the two chains were joined.
    EXPECT_EQ(objectsWrittenTwice(folder / "out.pdf"), std::vector<int>{});

    // Without -oO nothing is carried.
    const ProcessResult plain = runFolvane(folder.path(), {"-m^in[12]\\.pdf$", "-dplain.pdf"});
    // The run exits with the number of pages assembled.
    EXPECT_EQ(plain.exitCode, firstPages + secondPages);
    EXPECT_EQ(outlineOf(folder / "plain.pdf"), Marks{});
    // The plain output holds no /Outlines key at all, not just an empty outline.
    EXPECT_EQ(readFile(folder / "plain.pdf").find("/Outlines"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Bookmarks, CarriedBookmarks,
    ::testing::Values(CarryCase{"HandBuiltOutlines",
                                [](const ScratchFolder& f) {
                                    // Hand-built inputs of 3 and 2 pages.
                                    return makeOutlinePdf(f / "in1.pdf", {"--pages", "3", "--text-prefix", "In1",
                                                                          "--outline", kFirstOutline}) &&
                                           makeOutlinePdf(f / "in2.pdf", {"--pages", "2", "--text-prefix", "In2",
                                                                          "--outline", kSecondOutline});
                                }},
                      CarryCase{"ReportlabOutlines",
                                [](const ScratchFolder& f) {
                                    // Inputs from make_pdf of 4 and 3 pages, the first with nested
                                    // bookmarks and the second with flat ones.
                                    return fx::makePdf(f / "in1.pdf", 4, "In1", {"--nested-outlines"}) &&
                                           fx::makePdf(f / "in2.pdf", 3, "In2", {"--outlines"});
                                }}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Each kind of destination the reader takes: a /Dest array, a /Dest given
// as a reference to an array object (the page it names first), a GoTo
// action object (copied with the page it names).
TEST(Bookmarks, CarriedDestinationsNameTheRightPages) {
    FOLVANE_SKIP_WITHOUT("qpdf", "pdftotext");
    SKIP_WITHOUT_PYPDF();
    ScratchFolder folder;
    // One.b's destination is the dest-ref form and Two's is the action-ref form, so all three
    // kinds named above appear in one file.
    ASSERT_TRUE(
        makeOutlinePdf(folder / "in1.pdf", {"--pages", "3", "--text-prefix", "In1", "--outline",
                                            R"([{"title":"One","page":1,"children":[{"title":"One.a","page":2},)"
                                            R"({"title":"One.b","page":3,"target":"dest-ref"}]},)"
                                            R"({"title":"Two","page":3,"target":"action-ref"}])"}));
    ASSERT_TRUE(
        makeOutlinePdf(folder / "in2.pdf", {"--pages", "2", "--text-prefix", "In2", "--outline", kSecondOutline}));
    const ProcessResult result = runFolvane(folder.path(), {"-m^in[12]\\.pdf$", "-dout.pdf", "-oO"});
    // 3 + 2 pages assembled.
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_TRUE(checksClean(folder / "out.pdf"));
    // in2's bookmarks move by in1's 3 pages: Three goes 1→4, and Three.a and Four go 2→5.
    EXPECT_EQ(outlineOf(folder / "out.pdf"), (Marks{{0, "One", 1},
                                                    {1, "One.a", 2},
                                                    {1, "One.b", 3},
                                                    {0, "Two", 3},
                                                    {0, "Three", 4},
                                                    {1, "Three.a", 5},
                                                    {0, "Four", 5}}));
    // Confirms that output page 5, where Three.a and Four point, holds in2's second page.
    EXPECT_EQ(pageText(folder / "out.pdf", 5), pageText(folder / "in2.pdf", 2));
}

// ---------------------------------------------------------------------------
// The bookmark file of -o

struct FileCase {
    const char* name;
    // Extra arguments for this case.
    std::vector<std::string> extraArgs;  // besides -m^in1\.pdf$ -dout.pdf
    const char* marks;                   // the text of marks.txt; null: no such file
    std::string bookmarkMessage;         // printed before the end line
    // The whole outline pypdf should read from out.pdf.
    Marks outline;
    bool outlineRoot;  // the catalog names an outline
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class BookmarkFileRun : public ::testing::TestWithParam<FileCase> {};

TEST_P(BookmarkFileRun, BookmarksOfTheFinishedOutput) {
    FOLVANE_SKIP_WITHOUT("qpdf", "pdftotext");
    SKIP_WITHOUT_PYPDF();
    const FileCase& c = GetParam();
    ScratchFolder folder;
    // A 4-page input with one bookmark of its own, "Carried" on page 2, which shows up only in
    // runs that pass -oO.
    ASSERT_TRUE(makeOutlinePdf(folder / "in1.pdf", {"--pages", "4", "--text-prefix", "In1", "--outline",
                                                    R"([{"title":"Carried","page":2}])"}));
    // A null marks leaves marks.txt unwritten, for the missing-file cases.
    if (c.marks) writeFile(folder / "marks.txt", c.marks);
    std::vector<std::string> args = {"-m^in1\\.pdf$", "-dout.pdf"};
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    const ProcessResult result = runFolvane(folder.path(), args);
    EXPECT_EQ(result.out,
              std::string(kRunHeader) + "./in1.pdf inserted (4 page(s)).\r\n" + c.bookmarkMessage + endLine(4));
    EXPECT_EQ(result.exitCode, 4);
    const fs::path out = folder / "out.pdf";
    EXPECT_TRUE(checksClean(out));
    EXPECT_EQ(outlineOf(out), c.outline);
    // Looks for "/Outlines" anywhere in the file's bytes.
    EXPECT_EQ(readFile(out).find("/Outlines") != std::string::npos, c.outlineRoot);
    EXPECT_EQ(objectsWrittenTwice(out), std::vector<int>{}) << "each bookmark object is written once";
    // No bookmark's /First may refer to object 0.
    EXPECT_EQ(readFile(out).find("/First 0 0 R"), std::string::npos);
    expectPages(out, pagesOf(folder / "in1.pdf", {1, 2, 3, 4}));
}

// Printed when no line of the file is left with parent 0.
const std::string kNoTree =
    "marks.txt: no line makes a top-level bookmark (parent 0); no bookmark is taken from the file\r\n";
// Follows kNoTree when the output gets no outline at all. When carried bookmarks exist,
// kBookmarksWritten follows instead.
const std::string kOutlinesError = "outlines error <--------------\r\n";

// Each line is id, parent id (0 for top level), a third number, page and title. "3 2 1 4 Detail"
// puts Detail under Body (id 2) on page 4.
const char* const kIntroBodyDetail = "1 0 1 1 Intro\r\n2 0 2 3 Body\r\n3 2 1 4 Detail\r\n";
// Same content as kIntroBodyDetail, with the Detail child at depth 1.
const Marks kIntroBodyDetailOutline = {{0, "Intro", 1}, {0, "Body", 3}, {1, "Detail", 4}};

// With -oO, carried bookmarks come first whichever of -oO and -o is given first. A page past the
// last one (5 of 4) keeps its bookmark with no page. A 130-character title is cut to 99
// characters. A last line with no line end adds nothing and prints nothing. Bad lines are reported
// one by one while the valid lines are kept. A missing file keeps any carried outline. Under -lS0
// the file is ignored without a message.
INSTANTIATE_TEST_SUITE_P(
    Bookmarks, BookmarkFileRun,
    ::testing::Values(
        FileCase{
            "IntroBodyDetail", {"-omarks.txt"}, kIntroBodyDetail, kBookmarksWritten, kIntroBodyDetailOutline, true},
        FileCase{"AfterTheImportedOnes",
                 {"-oO", "-omarks.txt"},
                 kIntroBodyDetail,
                 kBookmarksWritten,
                 Marks{{0, "Carried", 2}} + kIntroBodyDetailOutline,
                 true},
        FileCase{"ImportFlagAfterTheFile",
                 {"-omarks.txt", "-oO"},
                 kIntroBodyDetail,
                 kBookmarksWritten,
                 Marks{{0, "Carried", 2}} + kIntroBodyDetailOutline,
                 true},
        FileCase{"PageBeyondTheLast",
                 {"-omarks.txt"},
                 "1 0 1 4 Last\r\n2 0 2 5 Beyond\r\n",
                 kBookmarksWritten,
                 {{0, "Last", 4}, {0, "Beyond", 0}},
                 true},
        FileCase{"LongTitleAndShortLastLine",
                 {"-omarks.txt"},
                 "1 0 1 2 0123456789012345678901234567890123456789012345678901234567890123456789"
                 "012345678901234567890123456789012345678901234567890123456789\r\n2 0 2 3 Next\r\n9 1 1 2 A",
                 kBookmarksWritten,
                 {{0,
                   "012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
                   "012345678",
                   2},
                  {0, "Next", 3}},
                 true},
        // A file that makes no tree gives no outline, and says why.
        FileCase{"EmptyFileGivesNoOutline", {"-omarks.txt"}, "", kNoTree + kOutlinesError, {}, false},
        FileCase{"NoTopLevelBookmark",
                 {"-omarks.txt"},
                 "1 2 1 1 A\r\n2 1 1 2 B\r\n",
                 "marks.txt, line 1: bookmark 1 is among its own parents; the line is left out\r\n"
                 "marks.txt, line 2: bookmark 2 is among its own parents; the line is left out\r\n" +
                     kNoTree + kOutlinesError,
                 {},
                 false},
        FileCase{"NoTreeAfterTheImportedOnes",
                 {"-oO", "-omarks.txt"},
                 "5 6 1 1 Orphan\r\n",
                 "marks.txt, line 1: the parent 6 of bookmark 5 is the id of no line; the line is left out\r\n" +
                     kNoTree + kBookmarksWritten,
                 {{0, "Carried", 2}},
                 true},
        // The valid part of a file is kept.
        FileCase{"CycleRepeatedIdAndMissingParentLeftOut",
                 {"-omarks.txt"},
                 "1 0 1 1 Intro\r\n2 3 1 2 Loop\r\n3 2 1 3 Back\r\n1 0 2 4 Again\r\n4 1 1 2 Child\r\n"
                 "5 8 1 3 Orphan\r\n",
                 "marks.txt, line 2: bookmark 2 is among its own parents; the line is left out\r\n"
                 "marks.txt, line 3: bookmark 3 is among its own parents; the line is left out\r\n"
                 "marks.txt, line 4: bookmark id 1 is already the id of line 1; the line is left out\r\n"
                 "marks.txt, line 6: the parent 8 of bookmark 5 is the id of no line; the line is left out\r\n" +
                     std::string(kBookmarksWritten),
                 {{0, "Intro", 1}, {1, "Child", 2}},
                 true},
        // A file saved with a UTF-8 byte-order mark keeps its first line.
        FileCase{"ByteOrderMark",
                 {"-omarks.txt"},
                 "\xEF\xBB\xBF"
                 "1 0 1 1 Intro\r\n2 0 2 3 Body\r\n3 2 1 4 Detail\r\n",
                 kBookmarksWritten,
                 kIntroBodyDetailOutline,
                 true},
        FileCase{"MissingFile", {"-omissing.txt"}, nullptr, "impossible de charger missing.txt\r\n", {}, false},
        FileCase{"MissingFileAfterImport",
                 {"-oO", "-omissing.txt"},
                 nullptr,
                 "impossible de charger missing.txt\r\n",
                 {{0, "Carried", 2}},
                 true},
        // A split run without a part size joins, but leaves the file out.
        FileCase{"NotInASplitRun", {"-lS0", "-omarks.txt"}, kIntroBodyDetail, "", {}, false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---------------------------------------------------------------------------
// Bookmarks the reader cannot follow

// An action written in place is carried like one of its own, and nothing is
// printed about it, silent or not.
TEST(Bookmarks, DirectActionIsCarriedWithoutANotice) {
    // Only qpdf is needed here, since pypdf reads the outline instead of pdftotext.
    FOLVANE_SKIP_WITHOUT("qpdf");
    SKIP_WITHOUT_PYPDF();
    ScratchFolder folder;
    ASSERT_TRUE(makeOutlinePdf(folder / "in1.pdf",
                               {"--pages", "2", "--outline",
                                R"([{"title":"Web","target":"action-direct"},{"title":"Page two","page":2},)"
                                R"({"title":"Web again","target":"action-direct"}])"}));
    // -S silences the run: nothing at all is printed, and the exit value is still the page count.
    const ProcessResult silent = runFolvane(folder.path(), {"-S", "-m^in1\\.pdf$", "-dout.pdf", "-oO"});
    EXPECT_EQ(silent.out, "");
    EXPECT_EQ(silent.exitCode, 2);
    EXPECT_TRUE(checksClean(folder / "out.pdf"));
    // Action bookmarks name no page, so pypdf reports page 0 for them.
    EXPECT_EQ(outlineOf(folder / "out.pdf"), (Marks{{0, "Web", 0}, {0, "Page two", 2}, {0, "Web again", 0}}));
    // Each row is title and URI, with "-" for a bookmark that has no action.
    const std::vector<std::vector<std::string>> actions = pythonRows("pypdf_outline_actions.py", folder / "out.pdf");
    EXPECT_EQ(actions,
              (std::vector<std::vector<std::string>>{
                  {"Web", "http://example.invalid/"}, {"Page two", "-"}, {"Web again", "http://example.invalid/"}}))
        << "both actions carried";

    // Without -S, only the usual header, insertion and end lines appear: the actions bring no
    // notice.
    const ProcessResult loud = runFolvane(folder.path(), {"-m^in1\\.pdf$", "-dloud.pdf", "-oO"});
    EXPECT_EQ(loud.out, std::string(kRunHeader) + "./in1.pdf inserted (2 page(s)).\r\n" + endLine(2));
}

TEST(Bookmarks, CyclicOutlineIsCarriedOnce) {
    FOLVANE_SKIP_WITHOUT("qpdf");
    SKIP_WITHOUT_PYPDF();
    ScratchFolder folder;
    ASSERT_TRUE(
        makeOutlinePdf(folder / "in1.pdf",
                       {"--pages", "2", "--outline-cycle", "--outline",
                        R"([{"title":"A","page":1,"children":[{"title":"A.1","page":2}]},{"title":"B","page":2}])"}));
    const ProcessResult result = runFolvane(folder.path(), {"-m^in1\\.pdf$", "-dout.pdf", "-oO"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(checksClean(folder / "out.pdf"));
    EXPECT_EQ(outlineOf(folder / "out.pdf"), (Marks{{0, "A", 1}, {1, "A.1", 2}, {0, "B", 2}}));
}

// A /Next naming an object that the input's table does not hold: no
// bookmark comes of it, and the output stays a sound file.
TEST(Bookmarks, LinkToAnObjectOutsideTheTable) {
    FOLVANE_SKIP_WITHOUT("qpdf");
    SKIP_WITHOUT_PYPDF();
    ScratchFolder folder;
    // --dangling-next points a /Next at an object outside in1's table. qpdf still accepts the
    // input, as checked next.
    ASSERT_TRUE(makeOutlinePdf(folder / "in1.pdf", {"--pages", "2", "--dangling-next", "--outline",
                                                    R"([{"title":"A","page":1},{"title":"B","page":2}])"}));
    ASSERT_TRUE(checksClean(folder / "in1.pdf"));
    const ProcessResult result = runFolvane(folder.path(), {"-m^in1\\.pdf$", "-dout.pdf", "-oO"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(checksClean(folder / "out.pdf"));
    EXPECT_EQ(objectsWrittenTwice(folder / "out.pdf"), std::vector<int>{});
    // The dangling reference must not come out as an object numbered 0.
    EXPECT_EQ(readFile(folder / "out.pdf").find("\n0 0 obj"), std::string::npos) << "no object numbered 0";
    EXPECT_EQ(outlineOf(folder / "out.pdf"), (Marks{{0, "A", 1}, {0, "B", 2}}));
}

// ---------------------------------------------------------------------------
// Named destinations

struct DestsCase {
    const char* name;
    // JSON for the generator's --names option.
    const char* first;   // --names of in1.pdf (3 pages)
    const char* second;  // --names of in2.pdf (2 pages)
    Dests expected;      // the output's tree
};

void PrintTo(const DestsCase& c, std::ostream* os) { *os << c.name; }

class NamedDestinations : public ::testing::TestWithParam<DestsCase> {};

TEST_P(NamedDestinations, MergedTreeNamesTheOutputPages) {
    FOLVANE_SKIP_WITHOUT("qpdf", "pdftotext");
    SKIP_WITHOUT_PYPDF();
    const DestsCase& c = GetParam();
    ScratchFolder folder;
    ASSERT_TRUE(makeOutlinePdf(folder / "in1.pdf",
                               {"--pages", "3", "--text-prefix", "In1", "--names", c.first, "--leaf-size", "2"}));
    ASSERT_TRUE(makeOutlinePdf(folder / "in2.pdf",
                               {"--pages", "2", "--text-prefix", "In2", "--names", c.second, "--leaf-size", "3"}));
    const ProcessResult result = runFolvane(folder.path(), {"-m^in[12]\\.pdf$", "-dout.pdf"});
    // 3 + 2 pages assembled.
    EXPECT_EQ(result.exitCode, 5);
    const fs::path out = folder / "out.pdf";
    EXPECT_TRUE(checksClean(out));
    // The whole tree in order, checked key by key and page by page.
    EXPECT_EQ(destsOf(out), c.expected);
    expectPages(out, pagesOf(folder / "in1.pdf", {1, 2, 3}) + pagesOf(folder / "in2.pdf", {1, 2}));
}

// Keys run n000, n001 and so on, padded to three digits so string order matches numeric order.
// Each key's page is (k % pages) + 1 + pageOffset: k = 4 with 3 pages gives page 2.
Dests manyDests(int first, int count, int pages, int pageOffset) {
    Dests dests;
    char key[16];
    for (int k = first; k < first + count; ++k) {
        std::snprintf(key, sizeof key, "n%03d", k);
        dests.emplace_back(key, (k % pages) + 1 + pageOffset);
    }
    return dests;
}

std::string namesJson(const Dests& dests) {
    std::string json = R"({"Dests":[)";
    for (std::size_t k = 0; k < dests.size(); ++k) {
        if (k) json += ',';
        json += "[\"";
        json += dests[k].first;
        json += "\",";
        json += std::to_string(dests[k].second);
        json += ']';
    }
    return json + "]}";
}

// 25 even and 17 odd keys merged: 42 names in five leaves under one root.
const Dests kEven = [] {
    // Even k from 0 to 48 gives 25 keys, each on page k % 3 + 1.
    Dests d;
    for (const auto& e : manyDests(0, 50, 3, 0))
        if (std::stoi(e.first.substr(1)) % 2 == 0) d.push_back(e);
    return d;
}();
const Dests kOdd = [] {
    // Odd k from 1 to 33 gives 17 keys. k % 2 + 1 is 2 for each of them.
    Dests d;
    for (const auto& e : manyDests(0, 34, 2, 0))
        if (std::stoi(e.first.substr(1)) % 2 == 1) d.push_back(e);
    return d;
}();
const std::string kEvenJson = namesJson(kEven);
const std::string kOddJson = namesJson(kOdd);
const Dests kEvenAndOdd = [] {
    Dests all = kEven;
    // in2's pages follow in1's 3, so every odd key lands on page 5. No key is shared, so none is
    // renamed, and sorting by key gives the merged tree's order.
    for (const auto& e : kOdd) all.emplace_back(e.first, e.second + 3);
    std::sort(all.begin(), all.end());
    return all;
}();

// In SharedKeyRenamedInTheLaterFile, in2's Intro becomes Intro_2 on page 2 + 3 = 5, and Alpha
// moves 1→4. In KeysByReferenceAndInHex, the URLS tree adds nothing to /Dests, and keys given by
// reference or in hex come out as plain keys.
INSTANTIATE_TEST_SUITE_P(
    Bookmarks, NamedDestinations,
    ::testing::Values(
        // The later file's "Intro" takes a name of its own.
        DestsCase{"SharedKeyRenamedInTheLaterFile",
                  R"({"Dests":[["Chapter",2],["Intro",1],["Zeta",3]]})",
                  R"({"Dests":[["Alpha",1],["Intro",2],["Omega",2]]})",
                  {{"Alpha", 4}, {"Chapter", 2}, {"Intro", 1}, {"Intro_2", 5}, {"Omega", 5}, {"Zeta", 3}}},
        DestsCase{
            "KeysByReferenceAndInHex",
            R"({"URLS":[["u",1]],"Dests":[{"key":"Bravo","page":3,"key-ref":true},{"key":"Hex","page":2,"hex":true}]})",
            R"({"Dests":[["Charlie",1]]})",
            {{"Bravo", 3}, {"Charlie", 4}, {"Hex", 2}}},
        DestsCase{"FortyTwoNames", kEvenJson.c_str(), kOddJson.c_str(), kEvenAndOdd}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Named destinations whose values are written in place (reportlab writes
// "(page1) [ 3 0 R /Fit ]"): whether such entries are kept or left out, no
// entry may appear that the inputs do not hold (the second file's names
// renamed), and a kept one names its page.
TEST(Bookmarks, DirectDestinationValuesGiveNoStrayEntries) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf");
    SKIP_WITHOUT_PYPDF();
    ScratchFolder folder;
    ASSERT_TRUE(fx::makePdf(folder / "in1.pdf", 3, "In1", {"--named-dests"}));
    ASSERT_TRUE(fx::makePdf(folder / "in2.pdf", 2, "In2", {"--named-dests"}));
    // The generator names one destination per page, page1 to page3.
    ASSERT_EQ(destsOf(folder / "in1.pdf"), (Dests{{"page1", 1}, {"page2", 2}, {"page3", 3}}));
    const ProcessResult result = runFolvane(folder.path(), {"-m^in[12]\\.pdf$", "-dout.pdf"});
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_TRUE(checksClean(folder / "out.pdf"));
    // in1's names stay as they are, and in2's are renamed with _2 and moved by 3 pages.
    const std::multiset<std::pair<std::string, int>> allowed = {
        {"page1", 1}, {"page2", 2}, {"page3", 3}, {"page1_2", 4}, {"page2_2", 5}};
    std::multiset<std::pair<std::string, int>> left = allowed;
    // Each output entry must use up one unused allowed entry, so a duplicate fails too. Allowed
    // entries never used are not checked, since leaving an entry out is accepted.
    for (const auto& entry : destsOf(folder / "out.pdf")) {
        auto found = left.find(entry);
        EXPECT_TRUE(found != left.end()) << "stray entry (" << entry.first << ", page " << entry.second << ")";
        if (found != left.end()) left.erase(found);
    }
}

}  // namespace
