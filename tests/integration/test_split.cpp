// Split runs (-lP) of the built program: the parts it writes, their pages and
// the files it leaves in the folder.
#include <utility>

#include "integration_preamble.h"

namespace {

using testing_support::fixtures::makePdf;

// An input made before the run; its page n carries the text "File <first letter of name> page
// <n>", so inputs that share a first letter would carry the same page texts.
struct InputFile {
    std::string name;
    int pages;
};

// One page of a part: the input's name and its page number.
using PartPage = std::pair<std::string, int>;

// One output file the run must leave, with the input page behind each of its pages, in order.
struct Part {
    std::string name;
    std::vector<PartPage> pages;
};

// One split run: its inputs, its arguments besides the folder, and what the folder and the
// standard output must hold afterwards; the defaulted fields let a case without a password,
// printed lines or script stop early in its braces.
struct SplitCase {
    const char* name;
    std::vector<InputFile> inputs;
    std::vector<std::string> args;
    std::vector<Part> parts;                    // every output file the run leaves
    std::string password = "";                  // of the parts, when they are encrypted
    std::vector<std::string> stdoutLines = {};  // lines the run prints exactly once
    std::string script = "";                    // written as list.txt when not empty
};

// Gives gtest each case's name in its messages instead of a dump of the struct's bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

// Pairs input with each page number in the order given, e.g. run("a.pdf", {3, 1}) gives ("a.pdf",
// 3) then ("a.pdf", 1).
std::vector<PartPage> run(const std::string& input, const std::vector<int>& pages) {
    std::vector<PartPage> all;
    for (int page : pages) all.emplace_back(input, page);
    return all;
}

// Appends b to a copy of a, so a part filled by two inputs reads run("a.pdf", ...) + run("b.pdf",
// ...).
std::vector<PartPage> operator+(std::vector<PartPage> a, const std::vector<PartPage>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The search resumes one character past each hit, so overlapping matches count too: "aaa" holds
// "aa" twice.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class SplitRun : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitRun, PartsHoldThePagesInOrder) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    const SplitCase& c = GetParam();
    ScratchFolder folder;
    std::vector<std::string> expectedFiles;
    for (const InputFile& input : c.inputs) {
        ASSERT_TRUE(makePdf(folder / input.name, input.pages, "File " + input.name.substr(0, 1)));
        expectedFiles.push_back(input.name);
    }
    // The script is written before the run and counted among the files the folder must still hold.
    if (!c.script.empty()) {
        testing_support::writeFile(folder / "list.txt", c.script);
        expectedFiles.push_back("list.txt");
    }
    // The run's status and output are only judged after every part has been checked.
    const ProcessResult result = runFolvane(folder.path(), c.args);

    // The pages across all parts, which the exit status must equal: 5 + 5 = 10 for
    // TenPagesInPartsOfFive, 0 when no part is expected.
    int total = 0;
    for (const Part& part : c.parts) {
        SCOPED_TRACE(part.name);
        expectedFiles.push_back(part.name);
        total += static_cast<int>(part.pages.size());
        ASSERT_TRUE(fs::exists(folder / part.name));
        EXPECT_TRUE(checksClean(folder / part.name, c.password));
        std::vector<SourcePage> pages;
        for (const auto& [input, page] : part.pages) pages.push_back({folder / input, page});
        expectPages(folder / part.name, pages, c.password);
        // An encrypted part must also refuse a wrong password, not merely open with the right one.
        if (!c.password.empty()) {
            EXPECT_NE(runProgram("qpdf", {"--check", "--password=wrong", (folder / part.name).string()}).exitCode, 0)
                << "the part opens only with its password";
        }
    }
    // filesIn is compared with the sorted names, so any extra file, such as an empty part or a
    // scratch file left behind, makes the lists differ.
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(filesIn(folder.path()), expectedFiles) << "no empty part, no scratch file";
    EXPECT_EQ(result.exitCode, total);
    EXPECT_TRUE(result.out.rfind(kRunHeader, 0) == 0) << result.out;
    EXPECT_TRUE(result.out.ends_with(endLine(total))) << result.out;
    // Counted over the whole output, so a line must appear once even when the run writes several
    // parts: RangePastTheLastPage writes two parts yet prints its out-of-range line once.
    for (const std::string& line : c.stdoutLines) EXPECT_EQ(occurrences(result.out, line), 1u) << line;
}

const std::vector<SplitCase> kSplitCases = {
    {"TenPagesInPartsOfFive",
     {{"t.pdf", 10}},
     {"-lP5", "-mt\\.pdf", "-dout.pdf"},
     {{"out_01.pdf", run("t.pdf", pageRange(1, 5))}, {"out_02.pdf", run("t.pdf", pageRange(6, 10))}}},
    {"PartFilledByTwoInputs",
     {{"a.pdf", 3}, {"b.pdf", 4}},
     {"-lP5", "-m^[ab]\\.pdf", "-dout.pdf"},
     {{"out_01.pdf", run("a.pdf", {1, 2, 3}) + run("b.pdf", {1, 2})}, {"out_02.pdf", run("b.pdf", {3, 4})}}},
    {"AllBackwards",
     {{"w.pdf", 12}},
     {"-lP5", "-p-*", "-mw\\.pdf", "-dout.pdf"},
     {{"out_01.pdf", run("w.pdf", pageRange(12, 8))},
      {"out_02.pdf", run("w.pdf", pageRange(7, 3))},
      {"out_03.pdf", run("w.pdf", {2, 1})}}},
    {"OnlyAThreeLetterExtensionIsCut",
     {{"t.pdf", 10}},
     {"-lP4", "-mt\\.pdf", "-dreport.ps"},
     {{"report.ps_01.pdf", run("t.pdf", pageRange(1, 4))},
      {"report.ps_02.pdf", run("t.pdf", pageRange(5, 8))},
      {"report.ps_03.pdf", run("t.pdf", {9, 10})}}},
    {"PartLargerThanEverything",
     {{"a.pdf", 3}, {"b.pdf", 4}},
     {"-lP50", "-m^[ab]\\.pdf", "-dout.pdf"},
     {{"out_01.pdf", run("a.pdf", {1, 2, 3}) + run("b.pdf", {1, 2, 3, 4})}}},
    // Page 12 fails and is walked: the second part goes on after the last
    // page walked, so page 5 is not inserted again.
    {"FailedPageCountsTowardsTheStart",
     {{"t.pdf", 10}},
     {"-lP5", "-p1-3 12 4-8", "-mt\\.pdf", "-dout.pdf"},
     {{"out_01.pdf", run("t.pdf", {1, 2, 3, 4, 5})}, {"out_02.pdf", run("t.pdf", {6, 7, 8})}},
     "",
     {"can't insert page 12 of file ./t.pdf <--------------\r\n", "page 5 of file ./t.pdf inserted...\r\n"}},
    // The pages past the last one are one line, printed once across the parts.
    {"RangePastTheLastPage",
     {{"t.pdf", 10}},
     {"-lP5", "-p1-100000", "-mt\\.pdf", "-dout.pdf"},
     {{"out_01.pdf", run("t.pdf", pageRange(1, 5))}, {"out_02.pdf", run("t.pdf", pageRange(6, 10))}},
     "",
     {"can't insert pages 11 to 100000 of file ./t.pdf: it has 10 page(s) <--------------\r\n"}},
    {"NothingInsertedLeavesNoFile", {{"t.pdf", 10}}, {"-lP5", "-p0", "-mt\\.pdf", "-dout.pdf"}, {}},
    {"ScriptInputsContinueTheParts",
     {{"a.pdf", 3}, {"b.pdf", 4}},
     {"-lP2", "-mb\\.pdf", "-slist.txt", "-dout.pdf"},
     {{"out_01.pdf", run("b.pdf", {1, 2})}, {"out_02.pdf", run("b.pdf", {3, 4})}, {"out_03.pdf", run("a.pdf", {3, 1})}},
     "",
     {},
     "a.pdf 3 1\n"},
    {"PartsGetTheOutputSettings",
     {{"t.pdf", 3}},
     {"-lP2", "-cUsecret", "-mt\\.pdf", "-dout.pdf"},
     {{"out_01.pdf", run("t.pdf", {1, 2})}, {"out_02.pdf", run("t.pdf", {3})}},
     "secret"},
    // A part size of 0 is a join run that keeps the output name.
    {"SplitWithoutPartSize",
     {{"t.pdf", 3}},
     {"-lS3", "-mt\\.pdf", "-dout.pdf"},
     {{"out.pdf", run("t.pdf", {1, 2, 3})}}},
};

// Each instance is named after its case, so a failure reads as
// Split/SplitRun.PartsHoldThePagesInOrder/AllBackwards.
INSTANTIATE_TEST_SUITE_P(Split, SplitRun, ::testing::ValuesIn(kSplitCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
