// The keys that give a page its size and look (its boxes, their colours, the
// user unit and the transparency group) are carried, with what they refer to,
// in whole-file and page-wise insertion alike; the other keys outside the
// copied set (transition, actions, thumbnail, metadata, structure) are not.
// Read back by qpdf (its JSON of the page objects), poppler (pdfinfo -box)
// and MuPDF (the page's boxes and size).
#include <sstream>

#include "integration_preamble.h"

namespace {

std::string stream(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Page 1 holds every key; page 2 none of its own, under a page tree root
// that holds a /TrimBox (which a page does not inherit).
std::string lookFile() {
    return fx::buildPdf(
        {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Count 2 /Kids [5 0 R 7 0 R] /TrimBox [1 1 9 9] >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            stream("BT /F1 24 Tf 72 720 Td (Look page 1) Tj ET"),
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /CropBox [10 10 590 790] "
            "/BleedBox [20 20 580 780] /TrimBox [30 30 570 770] /ArtBox [40 40 560 760] /BoxColorInfo 8 0 R "
            "/UserUnit 2 /Group 9 0 R /Trans << /S /Dissolve /D 1 >> /AA << /O << /S /Named /N /NextPage >> >> "
            "/Thumb 11 0 R /Metadata 12 0 R /StructParents 0 /Resources << /Font << /F1 3 0 R >> >> "
            "/Contents 4 0 R >>",
            stream("BT /F1 24 Tf 72 720 Td (Look page 2) Tj ET"),
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
            "/Contents 6 0 R >>",
            "<< /TrimBox << /C [1 0 0] /W 2 /S /D /D [3 2] >> >>",
            "<< /Type /Group /S /Transparency /CS 10 0 R /I true >>",
            "[ /CalRGB << /WhitePoint [0.9505 1 1.089] >> ]",
            "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
            "/Length 1 >>\nstream\n\x80\nendstream",
            stream("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"),
        },
        1, 0);
}

// The lines of pdfinfo -box about the pages' sizes and boxes.
std::string boxLines(const fs::path& file) {
    const ProcessResult info = runProgram("pdfinfo", {"-box", "-f", "1", "-l", "2", file.string()});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    std::istringstream lines(info.out);
    std::string line;
    std::string pages;
    while (std::getline(lines, line))
        if (line.rfind("Page ", 0) == 0) pages += line + "\n";
    return pages;
}

// MuPDF's size of each page and its boxes, as PyMuPDF gives them.
std::string mupdfBoxes(const fs::path& file) {
    const ProcessResult boxes = fx::runOracle("mupdf_page_boxes.py", {file.string()});
    EXPECT_EQ(boxes.exitCode, 0) << boxes.err;
    return boxes.out;
}

class PageLook : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(PageLook, BoxesUserUnitAndGroupAreCarried) {
    FOLVANE_SKIP_WITHOUT("qpdf", "pdfinfo", "pdftotext");
    ScratchFolder folder;
    const fs::path in = folder / "look.pdf";
    writeFile(in, lookFile());
    ASSERT_TRUE(checksClean(in));
    std::vector<std::string> args = {"-S", "-m^look\\.pdf$", "-dout.pdf"};
    args.insert(args.end(), GetParam().begin(), GetParam().end());
    const ProcessResult run = runFolvane(folder.path(), args);
    ASSERT_EQ(run.exitCode, 2) << run.err;
    const fs::path out = folder / "out.pdf";
    EXPECT_TRUE(checksClean(out));
    expectPages(out, pagesOf(in, {1, 2}));

    struct Key {
        const char* path;
        const char* value;  // as qpdf's JSON gives it
    };
    const Key carried[] = {
        {"/CropBox", "[10, 10, 590, 790]"},
        {"/BleedBox", "[20, 20, 580, 780]"},
        {"/TrimBox", "[30, 30, 570, 770]"},
        {"/ArtBox", "[40, 40, 560, 760]"},
        {"/UserUnit", "2"},
        {"/BoxColorInfo/TrimBox/W", "2"},
        {"/Group/S", "\"/Transparency\""},
        {"/Group/CS", "[\"/CalRGB\", {\"/WhitePoint\": [0.9505, 1, 1.089]}]"},
    };
    for (const Key& key : carried) EXPECT_EQ(qpdfPageValue(out, 1, key.path), key.value) << key.path;
    for (const char* dropped : {"/Trans", "/AA", "/Thumb", "/Metadata", "/StructParents"})
        EXPECT_EQ(qpdfPageValue(out, 1, dropped), "null") << dropped << " is not carried";
    EXPECT_EQ(qpdfPageValue(out, 2, "/TrimBox"), "null") << "a /TrimBox is not inherited";

    EXPECT_EQ(boxLines(out), boxLines(in));
    if (fx::pythonHasModules({"fitz"})) {
        EXPECT_EQ(mupdfBoxes(out), mupdfBoxes(in));
        EXPECT_NE(mupdfBoxes(out).find("Rect(0.0, 0.0, 1160.0, 1560.0)"), std::string::npos)
            << "the user unit doubles the crop box: " << mupdfBoxes(out);
    }
}

INSTANTIATE_TEST_SUITE_P(PageKeys, PageLook,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"-p1-2"}),
                         [](const auto& paramInfo) { return paramInfo.param.empty() ? "WholeFile" : "PageWise"; });

}  // namespace
