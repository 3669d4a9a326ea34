// A join or split run that inserts no page writes no output (readers refuse
// a document of no page): it says so on the error stream, a file that stood
// under the name stays as it was, and the exit value is the 0 pages inserted.
#include "integration_preamble.h"

namespace {

const std::string kStandingBytes = "the file that stood here\n";

std::string notWritten(const std::string& name) {
    return "no page inserted: " + name + " is not written <--------------\r\n";
}

struct EmptyCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;  // standard output; the run header and final line around it
    std::string err;
    std::vector<std::string> files;  // the folder's files afterwards
};

void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class NoPageInserted : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(NoPageInserted, LeavesNothingUnderTheOutputName) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf");
    const EmptyCase& c = GetParam();
    ScratchFolder folder;
    ASSERT_TRUE(fx::makePdf(folder / "a.pdf", 3, "Alpha"));
    // A document whose page tree holds no page.
    writeFile(folder / "none.pdf",
              fx::buildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 0 /Kids [] >>"}, 1, 0));
    writeFile(folder / "out.pdf", kStandingBytes);
    const ProcessResult run = runFolvane(folder.path(), c.args);
    const bool silent = c.args.front() == "-S";
    EXPECT_EQ(run.out, silent ? "" : kRunHeader + c.out + endLine(0));
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(readFile(folder / "out.pdf"), kStandingBytes) << "the file that stood there is untouched";
    EXPECT_EQ(filesIn(folder.path()), c.files);
}

const std::vector<std::string> kInputs = {"a.pdf", "none.pdf", "out.pdf"};

INSTANTIATE_TEST_SUITE_P(
    JoinRun, NoPageInserted,
    ::testing::Values(
        EmptyCase{"NoMatchingFile",
                  {"-mnothing", "-dout.pdf"},
                  "no matching file <--------------\r\n",
                  notWritten("out.pdf"),
                  kInputs},
        EmptyCase{"InputWithoutPages",
                  {"-m^none", "-dout.pdf"},
                  "./none.pdf inserted (0 page(s)).\r\n",
                  notWritten("out.pdf"),
                  kInputs},
        EmptyCase{"PagesThatDoNotExist",
                  {"-m^a\\.pdf$", "-dout.pdf", "-p7"},
                  "begining of insertion of ./a.pdf...\r\ncan't insert page 7 of file ./a.pdf <--------------\r\n",
                  notWritten("out.pdf"),
                  kInputs},
        EmptyCase{"SilentRunStillSaysSo", {"-S", "-mnothing", "-dout.pdf"}, "", notWritten("out.pdf"), kInputs},
        EmptyCase{"BookmarkFileOfAJoinWithoutPages",
                  {"-mnothing", "-dout.pdf", "-omarks.txt"},
                  "no matching file <--------------\r\n",
                  notWritten("out.pdf"),
                  kInputs},
        EmptyCase{"SplitRun",
                  {"-m^a\\.pdf$", "-dout.pdf", "-lP2", "-p7"},
                  "begining of insertion of ./a.pdf...\r\ncan't insert page 7 of file ./a.pdf <--------------\r\n",
                  notWritten("out_01.pdf"),
                  kInputs}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The part that a split run opens after a full one and that receives nothing
// is dropped without a word: it is how every split run ends.
TEST(NoPageInserted, SplitRunsLastEmptyPartIsDroppedSilently) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    ASSERT_TRUE(fx::makePdf(folder / "a.pdf", 4, "Alpha"));
    const ProcessResult run = runFolvane(folder.path(), {"-S", "-m^a\\.pdf$", "-dout.pdf", "-lP2"});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"a.pdf", "out_01.pdf", "out_02.pdf"}));
    expectPages(folder / "out_02.pdf", pagesOf(folder / "a.pdf", {3, 4}));
}

}  // namespace
