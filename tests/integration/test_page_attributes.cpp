// Page attributes that a page inherits from the nodes of its page tree: an
// input made by make_inherited_pdf.py (pikepdf) sets /Rotate and /CropBox on
// intermediate /Pages nodes; poppler's pdfinfo reads each page's effective
// rotation and crop box from the input and the output, and qpdf's JSON shows
// that the output's page objects carry them themselves.
#include <regex>
#include <sstream>

#include "integration_preamble.h"

namespace {

bool pikepdfAvailable() {
    static const bool available = fx::pythonHasModules({"pikepdf"});
    return available;
}

bool makeInheritedPdf(const fs::path& out) {
    const fs::path script = fs::path(FOLVANE_FIXTURE_SCRIPTS) / "make_inherited_pdf.py";
    ProcessResult result = runProgram(fx::kPython, {script.string(), out.string()});
    if (result.exitCode != 0) ADD_FAILURE() << "make_inherited_pdf.py failed: " << result.err;
    return result.exitCode == 0 && fs::exists(out);
}

// The effective rotation and crop box of each page, as pdfinfo -box prints them.
struct PageAttributes {
    std::string rotation;
    std::string cropBox;
    bool operator==(const PageAttributes&) const = default;
};

std::ostream& operator<<(std::ostream& os, const PageAttributes& a) {
    return os << "{rot " << a.rotation << ", crop " << a.cropBox << "}";
}

std::vector<PageAttributes> effectiveAttributes(const fs::path& file, int pages) {
    ProcessResult result = runProgram("pdfinfo", {"-box", "-f", "1", "-l", std::to_string(pages), file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<PageAttributes> attributes(static_cast<std::size_t>(pages));
    static const std::regex line(R"(Page\s+(\d+) (rot|CropBox):\s+(.*\S))");
    std::istringstream lines(result.out);
    std::string text;
    while (std::getline(lines, text)) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        const int page = std::stoi(m[1]);
        if (page < 1 || page > pages) continue;
        PageAttributes& a = attributes[static_cast<std::size_t>(page - 1)];
        (m[2] == "rot" ? a.rotation : a.cropBox) = m[3];
    }
    return attributes;
}

struct RunCase {
    const char* name;
    std::vector<std::string> pageArgs;  // besides -m and -d
    std::vector<int> sourcePages;       // the input page behind each output page
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class InheritedAttributes : public ::testing::TestWithParam<RunCase> {};

// What each input page should carry in its own keys once copied.
const char* const kRotation[] = {"90", "0", "180", "270"};
const char* const kCropBox[] = {"[20, 20, 500, 700]", "[20, 20, 500, 700]", "[50, 60, 400, 500]", "[0, 0, 300, 300]"};

TEST_P(InheritedAttributes, EveryPageKeepsItsRotationAndCropBox) {
    FOLVANE_SKIP_WITHOUT("qpdf", "pdfinfo", "pdftotext");
    if (!pikepdfAvailable())
        FOLVANE_MISSING_TOOL(std::string("missing tool: ") + fx::kPython + " with python3-pikepdf");
    const RunCase& c = GetParam();
    ScratchFolder folder;
    const fs::path in = folder / "tree.pdf";
    ASSERT_TRUE(makeInheritedPdf(in));
    const std::vector<PageAttributes> source = effectiveAttributes(in, 4);
    ASSERT_EQ(source[0], (PageAttributes{"90", "20.00    20.00   500.00   700.00"}))
        << "the fixture sets the rotation and crop box on an intermediate node";

    std::vector<std::string> args = {"-m^tree\\.pdf$", "-dout.pdf", "-S"};
    args.insert(args.end(), c.pageArgs.begin(), c.pageArgs.end());
    const ProcessResult result = runFolvane(folder.path(), args);
    const int pages = static_cast<int>(c.sourcePages.size());
    EXPECT_EQ(result.exitCode, exitStatusFor(pages)) << result.err;
    const fs::path out = folder / "out.pdf";
    EXPECT_TRUE(checksClean(out));
    expectPages(out, pagesOf(in, c.sourcePages));

    const std::vector<PageAttributes> copied = effectiveAttributes(out, pages);
    for (int n = 1; n <= pages; ++n) {
        const int from = c.sourcePages[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(copied[static_cast<std::size_t>(n - 1)], source[static_cast<std::size_t>(from - 1)])
            << "output page " << n << " is input page " << from;
        EXPECT_EQ(qpdfPageValue(out, n, "/Rotate"), kRotation[from - 1]) << "output page " << n;
        EXPECT_EQ(qpdfPageValue(out, n, "/CropBox"), kCropBox[from - 1]) << "output page " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(PageTree, InheritedAttributes,
                         ::testing::Values(RunCase{"WholeFile", {}, {1, 2, 3, 4}},
                                           RunCase{"PagesBackwards", {"-p-*"}, {4, 3, 2, 1}},
                                           RunCase{"ChosenPages", {"-p3 1"}, {3, 1}}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
