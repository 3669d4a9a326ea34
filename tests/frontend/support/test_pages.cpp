/*
 * Builds small PDF files in memory for the tests, and reads a folder of page files in page order.
 * testPdfOfPages lays out numbered objects, each page showing one line of Helvetica text. It notes
 * each object's byte offset before appending it, so the cross-reference table and startxref point
 * at the right bytes. testPagePdf and testPages build on it, and hybridTestPagePdf repeats the
 * same page in a hybrid-reference layout; all of them take their words from testPageText.
 * rewrittenByQpdf passes a file through the qpdf tool in a scratch folder and returns the
 * rewritten bytes.
 */
#include "test_pages.h"

#include "scratch.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

namespace kelvora_test {

namespace {

// Formats one in-use entry of a classic table: a ten-digit zero-padded offset, generation 00000,
// "n", a space and a newline, which is the fixed 20-byte line readers expect. For example, offset
// 9 gives "0000000009 00000 n \n".
std::string xrefEntry(std::size_t offset) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    return entry;
}

// Reads the digits right after the last "pg" in the name. "US1pg0012.pdf" gives 12, a name with no
// "pg" gives -1, and "pg" followed by no digit gives 0.
int pageNumberInName(const std::string& name) {
    std::size_t at = name.rfind("pg");
    if (at == std::string::npos) return -1;
    int number = 0;
    for (std::size_t i = at + 2; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

}  // namespace

// The page and the count are written in decimal, so (3, 7) gives "Kelvora test page 3 of 7".
std::string testPageText(int page, int count) {
    return "Kelvora test page " + std::to_string(page) + " of " + std::to_string(count);
}

std::string testPagePdf(int page, int count) { return testPdfOfPages({testPageText(page, count)}); }

// Page i (counted from 0) is object 4 + 2i and its content stream is 5 + 2i. Three texts therefore
// give the kids "4 0 R 6 0 R 8 0 R" and objects 1 to 9.
std::string testPdfOfPages(const std::vector<std::string>& pageTexts) {
    // Objects 1 to 3: catalog, page tree, font; then a page and its contents
    // for each text.
    std::string kids;
    for (std::size_t i = 0; i < pageTexts.size(); ++i) {
        // A single space separates the references and none is left at either end.
        if (i > 0) kids += ' ';
        kids += std::to_string(4 + 2 * i);
        kids += " 0 R";
    }
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageTexts.size()) + " >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    for (std::size_t i = 0; i < pageTexts.size(); ++i) {
        // Sets 24-point F1 and moves to 72,720 from the bottom left of the A4-sized media box,
        // then shows the text.
        const std::string content = "BT /F1 24 Tf 72 720 Td (" + pageTexts[i] + ") Tj ET\n";
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> "
            ">> /Contents " +
            std::to_string(5 + 2 * i) + " 0 R >>");
        // /Length is the byte count of the content including its final newline, so "endstream"
        // starts right after it.
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    // The header's newline is counted in the offsets that follow.
    std::string pdf = "%PDF-1.4\n";
    // /Size and the subsection count are one more than the objects, for the free entry 0 that
    // heads the table.
    std::string xref = "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so the entry points at its "N 0 obj"
        // line. Object i is numbered i + 1, matching the order of the vector and the references
        // above.
        xref += xrefEntry(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // startxref must be the byte offset of the "xref" keyword, which is everything written so far.
    const std::size_t xrefAt = pdf.size();
    pdf += xref + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xrefAt) + "\n%%EOF\n";
    return pdf;
}

std::string hybridTestPagePdf(int page, int count) {
    const std::string content = "BT /F1 24 Tf 72 720 Td (" + testPageText(page, count) + ") Tj ET\n";
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const std::string resources = "<< /Font << /F1 3 0 R >> >>";
    // Objects 3 (the font) and 6 (the resources) live in object stream 7,
    // and only cross-reference stream 8 lists them.
    const std::string offsetsInStream = "3 0 6 " + std::to_string(font.size() + 1) + " ";
    // The space between the two dictionaries is the +1 counted in the header.
    const std::string packed = offsetsInStream + font + " " + resources;
    // Built from a list of chars, so the zero bytes stay in the string, which is 8 bytes long: two
    // entries of 1 + 2 + 1 bytes for the two objects that /Index names.
    const std::string streamEntries = {2, 0, 7, 0, 2, 0, 7, 1};  // /W [1 2 1]: type 2, stream 7, index
    const std::vector<std::pair<int, std::string>> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>"},
        {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources 6 0 R /Contents 5 0 R >>"},
        {5, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream"},
        {7, "<< /Type /ObjStm /N 2 /First " + std::to_string(offsetsInStream.size()) + " /Length " +
                std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream"},
        {8, "<< /Type /XRef /Size 9 /Index [3 1 6 1] /W [1 2 1] /Length " + std::to_string(streamEntries.size()) +
                " >>\nstream\n" + streamEntries + "\nendstream"},
    };
    // Version 1.5, the first that allows object streams and cross-reference streams.
    std::string pdf = "%PDF-1.5\n";
    std::map<int, std::size_t> offsets;
    // Objects go out in the listed order 1, 2, 4, 5, 7, 8; objects 3 and 6 have no "obj" line of
    // their own in the file.
    for (const auto& [number, body] : objects) {
        offsets[number] = pdf.size();
        pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    // The classic table leaves out the objects the stream lists, so that
    // readers take them from the stream.
    const std::size_t tableAt = pdf.size();
    // Three subsections cover 0 to 2, 4 to 5 and 7 to 8; objects 3 and 6 are absent, so only the
    // stream at /XRefStm gives their place.
    pdf += "xref\n0 3\n0000000000 65535 f \n" + xrefEntry(offsets[1]) + xrefEntry(offsets[2]) + "4 2\n" +
           xrefEntry(offsets[4]) + xrefEntry(offsets[5]) + "7 2\n" + xrefEntry(offsets[7]) + xrefEntry(offsets[8]);
    // /XRefStm holds the byte offset of object 8. startxref names the classic table, and /Size 9
    // covers objects 0 to 8.
    pdf += "trailer\n<< /Size 9 /Root 1 0 R /XRefStm " + std::to_string(offsets[8]) + " >>\nstartxref\n" +
           std::to_string(tableAt) + "\n%%EOF\n";
    return pdf;
}

std::string rewrittenByQpdf(const std::string& pdf, const std::vector<std::string>& options) {
    ScratchFolder scratch;
    // Both files sit in the scratch folder; qpdf gets the options first, then the input path, then
    // the output path.
    const std::filesystem::path in = scratch.path() / "in.pdf", out = scratch.path() / "out.pdf";
    writeBytes(in, pdf);
    std::vector<std::string> command = {"qpdf"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(in.string());
    command.push_back(out.string());
    // Starts at -1, which is neither 0 nor 3, so the result is empty unless runTool reports a code
    // of 0 or 3.
    int exitCode = -1;
    runTool(command, &exitCode);
    return exitCode == 0 || exitCode == 3 ? readBytes(out) : std::string();  // 3: warnings only
}

std::vector<std::string> testPages(int count) {
    std::vector<std::string> pages;
    // Every page carries the same total, so testPages(3) gives "1 of 3", "2 of 3", "3 of 3"; a
    // count of 0 or less gives no pages.
    for (int page = 1; page <= count; ++page) pages.push_back(testPagePdf(page, count));
    return pages;
}

std::vector<std::string> patentPagesIn(const std::filesystem::path& folder) {
    // The map orders files by page number, ascending. Names without "pg" map to -1 and come first.
    // Two files with the same number keep only the one seen last, and directory order is
    // unspecified.
    std::map<int, std::filesystem::path> byNumber;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Only an exact ".pdf" extension counts; the comparison is case-sensitive.
        if (entry.path().extension() == ".pdf") byNumber[pageNumberInName(entry.path().filename().string())] = entry;
    }
    std::vector<std::string> pages;
    for (const auto& [number, file] : byNumber) {
        // Read in binary so the bytes come back unchanged; a file that cannot be opened yields an
        // empty page.
        std::ifstream in(file, std::ios::binary);
        pages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return pages;
}

}  // namespace kelvora_test
