// Name trees are written in key order whatever the order of the inputs'
// trees: keys sorted within and across leaves, each node's /Limits its first
// and last key, so that a reader's search by /Limits finds every name. The
// output's tree is walked with pikepdf (qpdf).
#include "integration_preamble.h"

namespace {

bool makeNamedPdf(const fs::path& out, const std::string& pages, const std::string& prefix, const std::string& names,
                  const std::string& leafSize) {
    const fs::path script = fs::path(FOLVANE_FIXTURE_SCRIPTS) / "make_outline_pdf.py";
    const ProcessResult made =
        runProgram(fx::kPython, {script.string(), out.string(), "--pages", pages, "--text-prefix", prefix, "--names",
                                 names, "--leaf-size", leafSize});
    if (made.exitCode != 0) ADD_FAILURE() << "make_outline_pdf.py failed: " << made.err;
    return made.exitCode == 0;
}

TEST(NameTreeOrder, InputsOutOfOrderAreWrittenInKeyOrder) {
    FOLVANE_SKIP_WITHOUT("qpdf", "pdftotext");
    if (!fx::pythonHasModules({"pikepdf"}))
        FOLVANE_MISSING_TOOL(std::string("missing tool: ") + fx::kPython + " with python3-pikepdf");
    ScratchFolder folder;
    // Leaves of two names, out of key order, with /Limits taken as they come.
    ASSERT_TRUE(makeNamedPdf(folder / "in1.pdf", "3", "One",
                             R"({"Dests": [["m",3],["c",1],["x",2],["a",2],["k",1],["q",3],)"
                             R"(["e",1],["w",2],["g",3],["s",1],["i",2],["u",3]]})",
                             "2"));
    ASSERT_TRUE(makeNamedPdf(folder / "in2.pdf", "2", "Two", R"({"Dests": [["d",2],["b",1]]})", "0"));
    const ProcessResult run = runFolvane(folder.path(), {"-S", "-m^in[12]\\.pdf$", "-dout.pdf"});
    ASSERT_EQ(run.exitCode, 5) << run.err;
    const fs::path out = folder / "out.pdf";
    EXPECT_TRUE(checksClean(out));
    const ProcessResult walked = fx::runOracle("dests_tree_walk.py", {out.string()});
    EXPECT_EQ(walked.exitCode, 0) << walked.err;
    // 14 names: two leaves under a root. in2's pages are the output's pages 4 and 5.
    EXPECT_EQ(walked.out, "a 2\nb 4\nc 1\nd 5\ne 1\ng 3\ni 2\nk 1\nm 3\nq 3\ns 1\nu 3\nw 2\nx 2\n");
}

}  // namespace
