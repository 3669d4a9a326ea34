// Join runs of the built program over folders of real PDF files: the files
// are made by reportlab (make_pdf.py), qpdf, pdfunite, img2pdf and the
// hand-built shapes of make_raw_pdf.py, and the outputs are read back with
// qpdf and pdftotext.
#include <cstdlib>
#include <regex>

#include "integration_preamble.h"

namespace {

using testing_support::fixtures::hasClassicXref;
using testing_support::fixtures::joinWithPdfunite;
using testing_support::fixtures::joinWithQpdf;
using testing_support::fixtures::makePdf;
using testing_support::fixtures::Protection;
using testing_support::fixtures::protectPdf;
using testing_support::fixtures::qpdfPageObjects;

// ---------------------------------------------------------------------------
// The front end's road: -m<key>.*\.pdf -d<key>.cpd over the page files.

TEST(JoinRun, FrontEndRoadJoinsThePageFilesInNameOrder) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext", "pdfunite", "img2pdf");
    ScratchFolder sources;
    ScratchFolder folder;
    // One page file per tool, each with a classic cross-reference table.
    ASSERT_TRUE(makePdf(folder / "EP123pg01.pdf", 1, "First"));
    ASSERT_TRUE(makePdf(sources / "b.pdf", 2, "Second", {"--compress"}));
    ASSERT_TRUE(joinWithQpdf({sources / "b.pdf"}, folder / "EP123pg2.pdf"));
    ASSERT_TRUE(makePdf(sources / "c1.pdf", 1, "ThirdA"));
    ASSERT_TRUE(makePdf(sources / "c2.pdf", 2, "ThirdB", {"--inherit-attributes", "--tree-fanout", "2"}));
    ASSERT_TRUE(joinWithPdfunite({sources / "c1.pdf", sources / "c2.pdf"}, folder / "EP123pg3.pdf"));
    ASSERT_EQ(testing_support::fixtures::runOracle("solid_png.py",
                                                   {(sources / "red.png").string(), "60", "40", "200", "30", "30"})
                  .exitCode,
              0);
    ASSERT_EQ(
        runProgram("img2pdf", {(sources / "red.png").string(), "-o", (folder / "EP123pg4.pdf").string()}).exitCode, 0);
    // Names the pattern does not take.
    ASSERT_TRUE(makePdf(folder / "EP124pg1.pdf", 1, "Other"));
    ASSERT_TRUE(makePdf(folder / "EP12_3pg5.pdf", 1, "Backup"));
    for (const char* name : {"EP123pg01.pdf", "EP123pg2.pdf", "EP123pg3.pdf", "EP123pg4.pdf"})
        ASSERT_TRUE(hasClassicXref(folder / name)) << name;

    // A second run finds the joined file of the first in the folder.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const ProcessResult result = runFolvane(folder.path(), {"-mEP123.*\\.pdf", "-dEP123.cpd"});
        EXPECT_EQ(result.out, std::string(kRunHeader) + "./EP123pg01.pdf inserted (1 page(s)).\r\n" +
                                  "./EP123pg2.pdf inserted (2 page(s)).\r\n" +
                                  "./EP123pg3.pdf inserted (3 page(s)).\r\n" +
                                  "./EP123pg4.pdf inserted (1 page(s)).\r\n" + endLine(7));
        EXPECT_EQ(result.exitCode, 7);
        EXPECT_EQ(result.err, "");
        const fs::path joined = folder / "EP123.cpd";
        EXPECT_TRUE(checksClean(joined));
        expectPages(joined, pagesOf(folder / "EP123pg01.pdf", {1}) + pagesOf(folder / "EP123pg2.pdf", {1, 2}) +
                                pagesOf(folder / "EP123pg3.pdf", {1, 2, 3}) + pagesOf(folder / "EP123pg4.pdf", {1}));
        EXPECT_EQ(qpdfPageValue(joined, 7, "/MediaBox"), qpdfPageValue(folder / "EP123pg4.pdf", 1, "/MediaBox"));
    }
    EXPECT_EQ(filesIn(folder.path()),
              (std::vector<std::string>{"EP123.cpd", "EP123pg01.pdf", "EP123pg2.pdf", "EP123pg3.pdf", "EP123pg4.pdf",
                                        "EP124pg1.pdf", "EP12_3pg5.pdf"}))
        << "no scratch file is left behind";
}

// The output is excluded by its exact name: an old output stays out, and
// layout.pdf, whose name holds "out", "t" and "pdf", is an input like any other.
struct ExclusionCase {
    const char* name;
    std::string pattern;
    std::vector<std::string> inserted;  // in order, with their page counts below
    std::string expectedOut;
};

void PrintTo(const ExclusionCase& c, std::ostream* os) { *os << c.name; }

class OutputExclusion : public ::testing::TestWithParam<ExclusionCase> {};

TEST_P(OutputExclusion, OutputAndLookalikesAreNoInputs) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    const ExclusionCase& c = GetParam();
    ScratchFolder folder;
    ASSERT_TRUE(makePdf(folder / "a.pdf", 2, "Alpha"));
    ASSERT_TRUE(makePdf(folder / "layout.pdf", 3, "Layout"));
    ASSERT_TRUE(makePdf(folder / "out.pdf", 4, "Old output"));
    ASSERT_TRUE(makePdf(folder / "zeta.pdf", 1, "Zeta"));
    const ProcessResult result = runFolvane(folder.path(), {"-m" + c.pattern, "-dout.pdf"});
    EXPECT_EQ(result.out, c.expectedOut);
    std::vector<SourcePage> pages;
    for (const std::string& name : c.inserted) {
        const int count = pageCountOf(folder / name);
        pages = pages + pagesOf(folder / name, pageRange(1, count));
    }
    EXPECT_EQ(result.exitCode, static_cast<int>(pages.size()));
    EXPECT_TRUE(checksClean(folder / "out.pdf"));
    expectPages(folder / "out.pdf", pages);
}

const std::vector<ExclusionCase> kExclusionCases = {
    {"EveryPdf",
     ".*\\.pdf",
     {"a.pdf", "layout.pdf", "zeta.pdf"},
     std::string(kRunHeader) + "./a.pdf inserted (2 page(s)).\r\n./layout.pdf inserted (3 page(s)).\r\n" +
         "./zeta.pdf inserted (1 page(s)).\r\n" + endLine(6)},
    {"OnlyLookalikes",
     "out",
     {"layout.pdf"},
     std::string(kRunHeader) + "./layout.pdf inserted (3 page(s)).\r\n" + endLine(3)},
};

INSTANTIATE_TEST_SUITE_P(JoinRun, OutputExclusion, ::testing::ValuesIn(kExclusionCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---------------------------------------------------------------------------
// Page specifications (-p) over an input of 10 pages.

struct Step {
    int page;
    bool inserted = true;
    int missingTo = 0;  // not 0: the pages from page to missingTo lie beyond the input's last page
};

struct SpecCase {
    const char* name;
    std::string spec;
    std::vector<Step> steps;  // the pages walked, in order
};

void PrintTo(const SpecCase& c, std::ostream* os) { *os << c.name << " \"" << c.spec << "\""; }

class PageSpecification : public ::testing::TestWithParam<SpecCase> {};

std::vector<Step> steps(const std::vector<int>& pages) {
    std::vector<Step> all;
    for (int page : pages) all.push_back({page});
    return all;
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_P(PageSpecification, InsertsThePagesInOrder) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    const SpecCase& c = GetParam();
    ScratchFolder folder;
    ASSERT_TRUE(makePdf(folder / "x.pdf", 10, "Ten"));
    const ProcessResult result = runFolvane(folder.path(), {"-p" + c.spec, "-mx\\.pdf", "-dout.pdf"});

    std::string expected = std::string(kRunHeader) + "begining of insertion of ./x.pdf...\r\n";
    std::vector<int> inserted;
    for (const Step& step : c.steps) {
        const std::string page = std::to_string(step.page);
        if (step.inserted) {
            inserted.push_back(step.page);
            expected += "page " + page + " of file ./x.pdf inserted...\r\n";
        } else if (step.missingTo != 0) {
            expected += "can't insert pages " + page + " to " + std::to_string(step.missingTo) +
                        " of file ./x.pdf: it has 10 page(s) <--------------\r\n";
        } else {
            expected += "can't insert page " + page + " of file ./x.pdf <--------------\r\n";
        }
    }
    expected += endLine(static_cast<int>(inserted.size()));
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.exitCode, static_cast<int>(inserted.size()));
    if (inserted.empty()) {
        EXPECT_FALSE(fs::exists(folder / "out.pdf")) << "a join of no page writes no output";
        EXPECT_EQ(result.err, "no page inserted: out.pdf is not written <--------------\r\n");
        return;
    }
    // A page chosen twice becomes a page object of its own each time, so the
    // page tree stays valid.
    EXPECT_TRUE(checksClean(folder / "out.pdf"));
    expectPages(folder / "out.pdf", pagesOf(folder / "x.pdf", inserted));
}

const std::vector<SpecCase> kSpecCases = {
    {"SinglesAndRange", "1-3 5", steps({1, 2, 3, 5})},
    {"Separators", "1;2,3 x7y", steps({1, 2, 3, 7})},
    {"Descending", "5-3", steps({5, 4, 3})},
    {"AllBackwards", "-*", steps(pageRange(10, 1))},
    {"FromThenAllBackwards", "3-*", steps({3, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1})},
    {"Last", "L", steps({10})},
    {"ToLast", "2-L", steps(pageRange(2, 10))},
    {"ZeroSwallowsItsRange", "0-5", {}},
    {"EmptySpecification", "", {}},
    {"BeyondTheEnd", "12", {{12, false}}},
    // A range stops at the last page, with one line for the pages beyond it.
    {"PartlyBeyondTheEnd", "9-12", {{9}, {10}, {11, false, 12}}},
    {"OneBeyondTheEnd", "9-11", {{9}, {10}, {11, false}}},
    {"FarBeyondTheEnd", "1-100000", steps(pageRange(1, 10)) + std::vector<Step>{{11, false, 100000}}},
    {"WhollyBeyondTheEnd", "11-20 2", {{11, false, 20}, {2}}},
    {"DownFromBeyondTheEnd", "100000-9", {{100000, false, 11}, {10}, {9}}},
    {"DownToZeroFromBeyondTheEnd", "15-0",
     std::vector<Step>{{15, false, 11}} + steps(pageRange(10, 1)) + std::vector<Step>{{0, false}}},
    {"DownToZero", "3-0", {{3}, {2}, {1}, {0, false}}},
    {"SamePageTwice", "2 2 1", steps({2, 2, 1})},
};

INSTANTIATE_TEST_SUITE_P(JoinRun, PageSpecification, ::testing::ValuesIn(kSpecCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---------------------------------------------------------------------------
// Script files (-s): one input per line, its file name, a blank, a page
// specification and an optional -cU password.

TEST(ScriptFile, LinesChooseFilesPagesAndPasswords) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder sources;
    ScratchFolder folder;
    ASSERT_TRUE(makePdf(folder / "x.pdf", 10, "Ex"));
    ASSERT_TRUE(makePdf(folder / "y.pdf", 3, "Why"));
    ASSERT_TRUE(makePdf(sources / "plain.pdf", 2, "Locked"));
    Protection protection;
    protection.user = "open sesame";  // a blank in the password
    protection.restrictions = {"--print=none"};
    ASSERT_TRUE(protectPdf(sources / "plain.pdf", folder / "locked.pdf", protection));

    const std::string script = std::string("x.pdf 1-3 L\r\n") +  // "\r" ends the specification
                               "\r\n" +                          // skipped
                               "y.pdf\n" +                       // no blank: the line end belongs to the name
                               "y.pdf \n" +                      // empty specification
                               "locked.pdf 2 -cUopen sesame\r\n" + "y.pdf -cUnothing\n" + "missing.pdf 1\n" +
                               "y.pdf 3-2";  // no line end
    writeFile(folder / "list.txt", script);
    const ProcessResult result = runFolvane(folder.path(), {"-slist.txt", "-dout.pdf"});
    EXPECT_EQ(result.out,
              std::string(kRunHeader) + "page 1 of file x.pdf inserted...\r\n" +
                  "page 2 of file x.pdf inserted...\r\n" + "page 3 of file x.pdf inserted...\r\n" +
                  "page 10 of file x.pdf inserted...\r\n" + "error with file y.pdf\n <--------------\r\n" +
                  "page 2 of file locked.pdf inserted...\r\n" + "error with file missing.pdf <--------------\r\n" +
                  "page 3 of file y.pdf inserted...\r\n" + "page 2 of file y.pdf inserted...\r\n" + endLine(7));
    EXPECT_EQ(result.exitCode, 7);
    const fs::path out = folder / "out.pdf";
    EXPECT_TRUE(checksClean(out));
    expectPages(out, pagesOf(folder / "x.pdf", {1, 2, 3, 10}) + pagesOf(sources / "plain.pdf", {2}) +
                         pagesOf(folder / "y.pdf", {3, 2}));
    // The locked input withholds printing, and so does the output.
    const std::optional<std::int32_t> permissions = testing_support::fixtures::qpdfPermissions(out);
    ASSERT_TRUE(permissions.has_value()) << "the output is encrypted";
    EXPECT_EQ(*permissions & 4, 0);
}

// A script file that cannot be read is told before any input is inserted.
TEST(ScriptFile, PatternInputsComeFirstAndAMissingScriptIsReported) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    ASSERT_TRUE(makePdf(folder / "y.pdf", 3, "Why"));
    ASSERT_TRUE(makePdf(folder / "z.pdf", 2, "Zed"));
    writeFile(folder / "list.txt", "z.pdf 2\n");
    ProcessResult result = runFolvane(folder.path(), {"-slist.txt", "-my\\.pdf", "-dout.pdf"});
    EXPECT_EQ(result.out, std::string(kRunHeader) + "./y.pdf inserted (3 page(s)).\r\n" +
                              "page 2 of file z.pdf inserted...\r\n" + endLine(4));
    EXPECT_EQ(result.exitCode, 4);
    expectPages(folder / "out.pdf", pagesOf(folder / "y.pdf", {1, 2, 3}) + pagesOf(folder / "z.pdf", {2}));

    result = runFolvane(folder.path(), {"-snone.txt", "-my\\.pdf", "-dout.pdf"});
    EXPECT_EQ(result.out, std::string(kRunHeader) + "can't open script file none.txt <--------------\r\n" +
                              "./y.pdf inserted (3 page(s)).\r\n" + endLine(3));
    EXPECT_EQ(result.exitCode, 3);
    expectPages(folder / "out.pdf", pagesOf(folder / "y.pdf", {1, 2, 3}));
}

// ---------------------------------------------------------------------------
// -S: nothing on the standard output, the same output file and exit value.

TEST(JoinRun, SilentRunPrintsNothing) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    ASSERT_TRUE(makePdf(folder / "a.pdf", 3, "Alpha"));
    writeFile(folder / "broken.pdf", "not a PDF file\n");
    const std::vector<std::vector<std::string>> runs = {
        {"-S", "-m\\.pdf$", "-dout.pdf"},
        {"-S", "-p1 9 3", "-m\\.pdf$", "-dout.pdf"},
        {"-S", "-mnothing", "-dout.pdf"},
        {"-S", "-m\\.pdf$", "-dmissing/out.pdf"},
    };
    const std::vector<std::vector<int>> pages = {{1, 2, 3}, {1, 3}, {}, {}};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(runs[i][1]);
        fs::remove(folder / "out.pdf");
        const ProcessResult result = runFolvane(folder.path(), runs[i]);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.exitCode, static_cast<int>(pages[i].size()));
        if (pages[i].empty())
            EXPECT_FALSE(fs::exists(folder / "out.pdf")) << "no page, no output";
        else
            expectPages(folder / "out.pdf", pagesOf(folder / "a.pdf", pages[i]));
    }
}

// ---------------------------------------------------------------------------
// The bytes that closing writes around the pages.

std::string objectAt(const std::string& bytes, std::size_t offset) {
    const std::size_t end = bytes.find("endobj\r\n", offset);
    return end == std::string::npos ? bytes.substr(offset) : bytes.substr(offset, end + 8 - offset);
}

TEST(JoinRun, OutputBytesAroundThePages) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    ASSERT_TRUE(makePdf(folder / "a.pdf", 1, "Alpha", {"--title", "Input title"}));
    ASSERT_TRUE(makePdf(folder / "b.pdf", 1, "Beta"));
    const ProcessResult result = runFolvane(folder.path(), {"-m^[ab]\\.pdf", "-dout.pdf", "-sTMy_title"});
    ASSERT_EQ(result.exitCode, 2);
    const fs::path out = folder / "out.pdf";
    const std::string bytes = readFile(out);
    EXPECT_TRUE(checksClean(out));

    EXPECT_EQ(bytes.substr(0, 17), "%PDF-1.4\r\n%\xE9\xE0\xE8\xF9\r\n");

    // The tail: cross-reference section, trailer, startxref and %%EOF without a line end.
    const std::size_t xref = bytes.rfind("xref\r\n0 ");
    ASSERT_NE(xref, std::string::npos);
    const std::regex tail(
        "xref\r\n0 (\\d+)\r\n((?:\\d{10} \\d{5} [nf]\r\n)*)trailer\r\n<<\r\n/Size (\\d+)\r\n/Root (\\d+) 0 "
        "R\r\n/Info (\\d+) 0 R\r\n>>\r\nstartxref\r\n(\\d+)\r\n%%EOF");
    std::smatch match;
    const std::string tailText = bytes.substr(xref);
    ASSERT_TRUE(std::regex_match(tailText, match, tail)) << tailText;
    const int size = std::stoi(match[1]);
    EXPECT_EQ(std::stoi(match[3]), size);
    EXPECT_EQ(std::stoul(match[6]), xref) << "startxref gives where \"xref\" starts";
    const std::string entries = match[2];
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(size) * 20) << "one 20-byte line per object";
    EXPECT_EQ(entries.substr(0, 20), "0000000000 65535 f\r\n");
    std::vector<std::size_t> offsets(static_cast<std::size_t>(size));
    for (int n = 1; n < size; ++n) {
        const std::string line = entries.substr(static_cast<std::size_t>(n) * 20, 20);
        ASSERT_EQ(line.substr(10, 9), " 00000 n\r") << "object " << n;
        offsets[static_cast<std::size_t>(n)] = std::stoul(line.substr(0, 10));
        EXPECT_EQ(bytes.substr(offsets[static_cast<std::size_t>(n)], std::to_string(n).size() + 6),
                  std::to_string(n) + " 0 obj")
            << "entry " << n << " points at its object";
    }

    // Closing writes the information, the page tree root and the catalog, in this order, last.
    const int root = std::stoi(match[4]);
    const int info = std::stoi(match[5]);
    EXPECT_EQ(root, size - 1);
    EXPECT_EQ(info, size - 2);
    const std::string infoText = objectAt(bytes, offsets[static_cast<std::size_t>(info)]);
    EXPECT_EQ(infoText,
              std::to_string(info) +
                  " 0 obj\r\n<<\r\n/Producer (Folvane version 1.0.13)\r\n/Title (My title)\r\n>>\r\nendobj\r\n");
    const std::vector<std::int32_t> kids = qpdfPageObjects(out);
    ASSERT_EQ(kids.size(), 2u);
    const std::string treeText = objectAt(bytes, offsets[1]);
    EXPECT_EQ(treeText, "1 0 obj\r\n<<\r\n/Type /Pages\r\n/Count 2\r\n/Kids [\r\n   " + std::to_string(kids[0]) +
                            " 0 R\r\n   " + std::to_string(kids[1]) + " 0 R\r\n]\r\n>>\r\nendobj\r\n");
    const std::string catalogText = objectAt(bytes, offsets[static_cast<std::size_t>(root)]);
    EXPECT_EQ(catalogText, std::to_string(root) + " 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages 1 0 R\r\n>>\r\nendobj\r\n");
    EXPECT_EQ(offsets[static_cast<std::size_t>(info)] + infoText.size(), offsets[1]);
    EXPECT_EQ(offsets[1] + treeText.size(), offsets[static_cast<std::size_t>(root)]);
    EXPECT_EQ(offsets[static_cast<std::size_t>(root)] + catalogText.size(), xref);

    for (std::int32_t kid : kids) {
        const std::string page = objectAt(bytes, offsets[static_cast<std::size_t>(kid)]);
        EXPECT_EQ(page.rfind(std::to_string(kid) + " 0 obj\r\n<<\r\n/Type /Page\r\n/Parent 1 0 R\r\n/Resources ", 0),
                  0u)
            << page;
    }
    expectPages(out, pagesOf(folder / "a.pdf", {1}) + pagesOf(folder / "b.pdf", {1}));
    EXPECT_EQ(testing_support::fixtures::qpdfInfoEntry(out, "/Title"), "My title");
}

// ---------------------------------------------------------------------------
// Page objects of unusual shapes (make_raw_pdf.py): each joined output passes
// qpdf --check and shows the pages of its input.

class UnusualPage : public ::testing::Test {
protected:
    void SetUp() override { FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext"); }

    // Joins the single input in.pdf into out.pdf.
    void join(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"-min\\.pdf", "-dout.pdf"};
        args.insert(args.end(), extra.begin(), extra.end());
        result = runFolvane(folder.path(), args);
        bytes = readFile(out());
    }
    fs::path in() const { return folder / "in.pdf"; }
    fs::path out() const { return folder / "out.pdf"; }

    ScratchFolder folder;
    ProcessResult result;
    std::string bytes;
};

TEST_F(UnusualPage, LargePageObjectIsReadWhole) {
    ASSERT_TRUE(makeRawPdf(in(), "large-page", {"--pages", "2", "--annots", "400", "--padding", "3000"}));
    ASSERT_TRUE(checksClean(in()));
    const std::string input = readFile(in());
    const std::size_t page = input.find("4 0 obj");
    ASSERT_GT(input.find("endobj", page) - page, 6000u) << "the fixture's page object is large";
    join();
    EXPECT_EQ(result.out, std::string(kRunHeader) + "./in.pdf inserted (2 page(s)).\r\n" + endLine(2));
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(checksClean(out()));
    expectPages(out(), pagesOf(in(), {1, 2}));
    for (int n = 1; n <= 2; ++n) {
        const std::string annots = qpdfPageValue(out(), n, "/Annots");
        EXPECT_EQ(std::count(annots.begin(), annots.end(), 'R'), 400) << "page " << n;
    }
    EXPECT_EQ(qpdfPageValue(out(), 2, "/Contents/Length"), qpdfPageValue(in(), 2, "/Contents/Length"));
}

TEST_F(UnusualPage, LiteralStringHoldingStreamDoesNotStopTheRewrite) {
    ASSERT_TRUE(makeRawPdf(in(), "stream-literal", {"--pages", "2"}));
    ASSERT_TRUE(checksClean(in()));
    join();
    EXPECT_EQ(result.exitCode, 2);
    // The font reference after "(a stream of words)" and the /Length reference
    // after "(stream)" lead to the copied objects.
    EXPECT_TRUE(checksClean(out()));
    expectPages(out(), pagesOf(in(), {1, 2}));
    for (int n = 1; n <= 2; ++n) {
        EXPECT_EQ(qpdfPageValue(out(), n, "/Resources/Font/F1/BaseFont"), "\"/Helvetica\"") << "page " << n;
        EXPECT_EQ(qpdfPageValue(out(), n, "/Contents/Length"), qpdfPageValue(in(), n, "/Contents/Length"));
        EXPECT_EQ(qpdfPageValue(out(), n, "/Resources/Note"), "\"u:a stream of words\"");
    }
    // Stream data is copied as it is, reference-like text included.
    EXPECT_NE(bytes.find("stream\n% 1 0 R and 2 0 R stay as they are\nBT"), std::string::npos);
}

TEST_F(UnusualPage, PageWithoutResourcesGetsAnEmptyDictionary) {
    ASSERT_TRUE(makeRawPdf(in(), "no-resources", {"--pages", "2"}));
    ASSERT_TRUE(checksClean(in()));
    join();
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(checksClean(out()));
    EXPECT_EQ(pageCountOf(out()), 2);
    std::size_t count = 0;
    for (std::size_t at = bytes.find("/Resources <<>>\r\n"); at != std::string::npos;
         at = bytes.find("/Resources <<>>\r\n", at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(qpdfPageValue(out(), 2, "/MediaBox"), "[0, 0, 612, 792]") << "inherited from the page tree root";
}

TEST_F(UnusualPage, IndirectMediaBoxIsFollowed) {
    ASSERT_TRUE(makeRawPdf(in(), "indirect-box", {"--pages", "2"}));
    ASSERT_TRUE(checksClean(in()));
    join();
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(checksClean(out()));
    expectPages(out(), pagesOf(in(), {1, 2}));
    for (int n = 1; n <= 2; ++n) {
        EXPECT_EQ(qpdfPageValue(out(), n, "/MediaBox"), "[0, 0, 300, 400]") << "page " << n;
        EXPECT_EQ(qpdfPageValue(out(), n, "/CropBox"), "[10, 10, 200, 200]") << "page " << n;
    }
}

TEST_F(UnusualPage, LongMediaBoxTextIsKeptWhole) {
    const std::string box = "[0.00000000000000000 0.00000000000000000 595.27559055118110236 841.88976377952755906]";
    ASSERT_GT(box.size(), 51u);
    ASSERT_TRUE(makeRawPdf(in(), "long-box", {"--pages", "2", "--long-box", box}));
    ASSERT_TRUE(checksClean(in()));
    join();
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(checksClean(out()));
    expectPages(out(), pagesOf(in(), {1, 2}));
    EXPECT_NE(bytes.find("/MediaBox " + box + "\r\n"), std::string::npos);
    EXPECT_EQ(qpdfPageValue(out(), 1, "/MediaBox"), qpdfPageValue(in(), 1, "/MediaBox"));
}

TEST_F(UnusualPage, LongReferenceChainIsCopiedWithoutRecursion) {
    constexpr int kChain = 100000;
    ASSERT_TRUE(makeRawPdf(in(), "chain", {"--chain", std::to_string(kChain)}));
    join();
    EXPECT_EQ(result.out, std::string(kRunHeader) + "./in.pdf inserted (1 page(s)).\r\n" + endLine(1));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(checksClean(out()));
    expectPages(out(), pagesOf(in(), {1}));
    const std::size_t size = bytes.rfind("/Size ");
    ASSERT_NE(size, std::string::npos);
    EXPECT_GT(std::stoi(bytes.substr(size + 6)), kChain) << "every object of the chain is copied";
    // The copy is depth first: the last object of the chain is written first.
    EXPECT_NE(bytes.find("<< /Depth " + std::to_string(kChain - 1) + " >>"), std::string::npos);
    EXPECT_LT(bytes.find("/Depth " + std::to_string(kChain - 1) + " "), bytes.find("/Depth 0 "));
}

}  // namespace
