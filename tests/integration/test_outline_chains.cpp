// Bookmarks carried with -oO from inputs whose outline links are unsound (a
// /Next or /First that leads back into the chain, a /Parent that names
// another bookmark or none): the output's outline is a tree in which each
// bookmark stands once, in its first place. Read back by pikepdf (the links
// walked one by one) and MuPDF (its outline, and no warning on reading it).
#include <map>

#include "integration_preamble.h"

namespace {

// Objects 1 to 9: the catalog (naming the outline root 10), the page tree,
// a font, and three pages with their contents ("Chain page n"). The bookmark
// objects follow from 10 on; "{p1}" ... "{p3}" stand for the pages.
std::string chainFile(const std::vector<std::string>& outline) {
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R >>",
                                       "<< /Type /Pages /Count 3 /Kids [7 0 R 8 0 R 9 0 R] >>",
                                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    for (int n = 1; n <= 3; ++n) {
        const std::string data = "BT /F1 24 Tf 72 720 Td (Chain page " + std::to_string(n) + ") Tj ET";
        bodies.push_back("<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }
    for (int n = 1; n <= 3; ++n)
        bodies.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
            ">> /Contents " +
            std::to_string(3 + n) + " 0 R >>");
    for (const std::string& body : outline) {
        std::string text;
        for (std::size_t at = 0; at < body.size(); ++at) {
            if (body.compare(at, 2, "{p") == 0 && at + 3 < body.size() && body[at + 3] == '}') {
                text += std::to_string(6 + (body[at + 2] - '0'));
                at += 3;
            } else {
                text += body[at];
            }
        }
        bodies.push_back(text);
    }
    return fx::buildPdf(bodies, 1, 0);
}

struct ChainCase {
    const char* name;
    std::vector<std::string> outline;  // objects 10, 11, ...
    std::string walked;                // outline_walk.py's lines for the output (pikepdf)
    std::string mupdf;                 // mupdf_outline.py's lines without the warnings
    // What MuPDF warns of on reading the outline, input and output alike
    // (none but of an action it does not follow).
    std::string warning = "";
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class OutlineChains : public ::testing::TestWithParam<ChainCase> {};

TEST_P(OutlineChains, WrittenAsATreeOfEachBookmarkOnce) {
    FOLVANE_SKIP_WITHOUT("qpdf", "pdftotext");
    if (!fx::pythonHasModules({"pikepdf", "fitz"}))
        FOLVANE_MISSING_TOOL(std::string("missing tool: ") + fx::kPython + " with python3-pikepdf and python3-fitz");
    const ChainCase& c = GetParam();
    ScratchFolder folder;
    writeFile(folder / "chain.pdf", chainFile(c.outline));
    const ProcessResult run = runFolvane(folder.path(), {"-S", "-m^chain\\.pdf$", "-dout.pdf", "-oO"});
    ASSERT_EQ(run.exitCode, 3) << run.err;
    const fs::path out = folder / "out.pdf";
    EXPECT_TRUE(checksClean(out));
    expectPages(out, pagesOf(folder / "chain.pdf", {1, 2, 3}));

    const ProcessResult walked = fx::runOracle("outline_walk.py", {out.string()});
    EXPECT_EQ(walked.exitCode, 0) << walked.err;
    EXPECT_EQ(walked.out, c.walked);
    const ProcessResult mupdf = fx::runOracle("mupdf_outline.py", {out.string()});
    EXPECT_EQ(mupdf.out, c.mupdf + "warnings: " + c.warning + "\n") << "MuPDF reads the outline without a warning";
    const ProcessResult shown = runProgram("mutool", {"show", out.string(), "outline"});
    EXPECT_EQ(shown.err, c.warning.empty() ? "" : "warning: " + c.warning + "\n")
        << "no \"Cycle detected in outlines\"";
}

const std::string kRoot3 = "<< /Type /Outlines /First 11 0 R /Last 13 0 R /Count 3 >>";
const std::string kRoot2 = "<< /Type /Outlines /First 11 0 R /Last 13 0 R /Count 2 >>";

INSTANTIATE_TEST_SUITE_P(
    Bookmarks, OutlineChains,
    ::testing::Values(ChainCase{"NextLeadsBackToASibling",
                                {kRoot3, "<< /Title (A) /Parent 10 0 R /Next 12 0 R /Dest [{p1} 0 R /Fit] >>",
                                 "<< /Title (B) /Parent 10 0 R /Prev 11 0 R /Next 13 0 R /Dest [{p2} 0 R /Fit] >>",
                                 "<< /Title (C) /Parent 10 0 R /Prev 12 0 R /Next 12 0 R /Dest [{p3} 0 R /Fit] >>"},
                                "A\nB\nC\n",
                                "1 A 1\n1 B 2\n1 C 3\n"},
                      ChainCase{
                          "FirstLeadsBackToAnAncestor",
                          {kRoot2,
                           "<< /Title (A) /Parent 10 0 R /Next 13 0 R /First 12 0 R /Last 12 0 R /Count 1 "
                           "/Dest [{p1} 0 R /Fit] >>",
                           "<< /Title (A1) /Parent 11 0 R /First 11 0 R /Last 11 0 R /Count 1 /Dest [{p2} 0 R /Fit] >>",
                           "<< /Title (B) /Parent 10 0 R /Prev 11 0 R /Dest [{p3} 0 R /Fit] >>"},
                          "A\n  A1\nB\n",
                          "1 A 1\n2 A1 2\n1 B 3\n"},
                      ChainCase{"ChildsNextLeadsBackToItsParent",
                                {kRoot2,
                                 "<< /Title (A) /Parent 10 0 R /Next 13 0 R /First 12 0 R /Last 12 0 R /Count 1 "
                                 "/Dest [{p1} 0 R /Fit] >>",
                                 "<< /Title (A1) /Parent 11 0 R /Next 11 0 R /Dest [{p2} 0 R /Fit] >>",
                                 "<< /Title (B) /Parent 10 0 R /Prev 11 0 R /Dest [{p3} 0 R /Fit] >>"},
                                "A\n  A1\nB\n",
                                "1 A 1\n2 A1 2\n1 B 3\n"},
                      // A bookmark reached twice stands where it is met first.
                      ChainCase{"BookmarkReachedFromTwoPlaces",
                                {kRoot2,
                                 "<< /Title (A) /Parent 10 0 R /Next 12 0 R /First 12 0 R /Last 12 0 R /Count 1 "
                                 "/Dest [{p1} 0 R /Fit] >>",
                                 "<< /Title (A1) /Parent 11 0 R /Next 13 0 R /Dest [{p2} 0 R /Fit] >>",
                                 "<< /Title (B) /Parent 10 0 R /Prev 12 0 R /Dest [{p3} 0 R /Fit] >>"},
                                "A\n  A1\n  B\n",
                                "1 A 1\n2 A1 2\n2 B 3\n"},
                      ChainCase{"ParentNamesADescendant",
                                {kRoot2,
                                 "<< /Title (A) /Parent 12 0 R /Next 13 0 R /First 12 0 R /Last 12 0 R /Count 1 "
                                 "/Dest [{p1} 0 R /Fit] >>",
                                 "<< /Title (A1) /Parent 12 0 R /Dest [{p2} 0 R /Fit] >>",
                                 "<< /Title (B) /Parent 10 0 R /Prev 11 0 R /Dest [{p3} 0 R /Fit] >>"},
                                "A\n  A1\nB\n",
                                "1 A 1\n2 A1 2\n1 B 3\n"},
                      ChainCase{"TopLevelWithoutParent",
                                {kRoot2, "<< /Title (A) /Next 12 0 R /Dest [{p1} 0 R /Fit] >>",
                                 "<< /Title (B) /Prev 11 0 R /Next 13 0 R /Dest [{p2} 0 R /Fit] >>",
                                 "<< /Title (C) /Prev 12 0 R /Dest [{p3} 0 R /Fit] >>"},
                                "A\nB\nC\n",
                                "1 A 1\n1 B 2\n1 C 3\n"},
                      ChainCase{"LinksToMissingObjects",
                                {kRoot2,
                                 "<< /Title (A) /Parent 10 0 R /Next 99 0 R /First 98 0 R /Last 98 0 R /Count 1 "
                                 "/Dest [{p1} 0 R /Fit] >>"},
                                "A\n",
                                "1 A 1\n"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// An outline item is read by its own keys: the same names inside its action
// dictionary or its title string are no links of its own.
INSTANTIATE_TEST_SUITE_P(
    OwnKeysOnly, OutlineChains,
    ::testing::Values(
        ChainCase{"NamedActionNextPageBeforeNext",
                  {kRoot3, "<< /Title (A) /Parent 10 0 R /A << /S /Named /N /NextPage >> /Next 12 0 R >>",
                   "<< /Title (B) /Parent 10 0 R /Prev 11 0 R /Next 13 0 R /Dest [{p2} 0 R /Fit] >>",
                   "<< /Title (C) /Parent 10 0 R /Prev 12 0 R /Dest [{p3} 0 R /Fit] >>"},
                  "A\nB\nC\n",
                  "1 A -1\n1 B 2\n1 C 3\n",
                  "unknown link uri '(null)'"},
        ChainCase{"NamedActionFirstPageBeforeFirst",
                  {kRoot2,
                   "<< /Title (A) /Parent 10 0 R /A << /S /Named /N /FirstPage >> /Next 13 0 R /First 12 0 R "
                   "/Last 12 0 R /Count 1 >>",
                   "<< /Title (A1) /Parent 11 0 R /Dest [{p2} 0 R /Fit] >>",
                   "<< /Title (B) /Parent 10 0 R /Prev 11 0 R /Dest [{p3} 0 R /Fit] >>"},
                  "A\n  A1\nB\n",
                  "1 A 1\n2 A1 2\n1 B 3\n"},
        // The action's own /Next (an action chained to it) names object 14.
        ChainCase{
            "ChainedActionBeforeNext",
            {kRoot3, "<< /Title (A) /Parent 10 0 R /A << /S /GoTo /D [{p1} 0 R /Fit] /Next 14 0 R >> /Next 12 0 R >>",
             "<< /Title (B) /Parent 10 0 R /Prev 11 0 R /Next 13 0 R /Dest [{p2} 0 R /Fit] >>",
             "<< /Title (C) /Parent 10 0 R /Prev 12 0 R /Dest [{p3} 0 R /Fit] >>", "<< /S /GoTo /D [{p3} 0 R /Fit] >>"},
            "A\nB\nC\n",
            "1 A 1\n1 B 2\n1 C 3\n"},
        // Titles that hold the text of links and targets, object 14 a bookmark of no chain.
        ChainCase{"TitlesHoldingKeys",
                  {kRoot2,
                   "<< /Title (A /Next 14 0 R /First 14 0 R /Count 1) /Parent 10 0 R /Next 12 0 R "
                   "/Dest [{p1} 0 R /Fit] >>",
                   "<< /Title (B /Dest [{p3} 0 R /Fit] /A 14 0 R) /Parent 10 0 R /Prev 11 0 R /Dest [{p2} 0 R /Fit] >>",
                   "<< /Title (unused) >>", "<< /Title (Ghost) /Parent 10 0 R /Dest [{p3} 0 R /Fit] >>"},
                  "A /Next 14 0 R /First 14 0 R /Count 1\nB /Dest [9 0 R /Fit] /A 14 0 R\n",
                  "1 A /Next 14 0 R /First 14 0 R /Count 1 1\n1 B /Dest [9 0 R /Fit] /A 14 0 R 2\n"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(OutlineLooks, ColourAndStyleCarriedAsTheyStand) {
    FOLVANE_SKIP_WITHOUT("qpdf", "pdftotext");
    if (!fx::pythonHasModules({"fitz"}))
        FOLVANE_MISSING_TOOL(std::string("missing tool: ") + fx::kPython + " with python3-fitz");
    ScratchFolder folder;
    // Direct values, values in objects of their own (14, 15), and values
    // that are no colour or style (left out).
    writeFile(
        folder / "looks.pdf",
        chainFile({kRoot3, "<< /Title (Red bold) /Parent 10 0 R /Next 12 0 R /C [1 0 0] /F 2 /Dest [{p1} 0 R /Fit] >>",
                   "<< /Title (Blue italic) /Parent 10 0 R /Prev 11 0 R /Next 13 0 R /C 14 0 R /F 15 0 R "
                   "/Dest [{p2} 0 R /Fit] >>",
                   "<< /Title (Plain) /Parent 10 0 R /Prev 12 0 R /C [0 0 11 0 R] /F /Bold "
                   "/Dest [{p3} 0 R /Fit] >>",
                   "[0 0 0.5]", "1"}));
    const ProcessResult run = runFolvane(folder.path(), {"-S", "-m^looks\\.pdf$", "-dout.pdf", "-oO"});
    ASSERT_EQ(run.exitCode, 3) << run.err;
    const fs::path out = folder / "out.pdf";
    EXPECT_TRUE(checksClean(out));
    const ProcessResult looks = fx::runOracle("mupdf_outline_looks.py", {out.string()});
    EXPECT_EQ(looks.exitCode, 0) << looks.err;
    EXPECT_EQ(looks.out,
              "Red bold (1.0, 0.0, 0.0) True None\n"
              "Blue italic (0.0, 0.0, 0.5) None True\n"
              "Plain None None None\n");
}

}  // namespace
