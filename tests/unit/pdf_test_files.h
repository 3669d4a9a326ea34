// Small PDF files built byte by byte for the input tests: objects are appended
// to a text whose offsets are recorded, so the cross-reference sections the
// builder writes point at the objects' real positions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

namespace pdf_test_files {

// One 20-byte cross-reference entry line.
inline std::string entryLine(std::int64_t offset, int generation, char type, std::string_view lineEnd = "\r\n") {
    char line[32];
    std::snprintf(line, sizeof line, "%010lld %05d %c", static_cast<long long>(offset), generation, type);
    return std::string(line) + std::string(lineEnd);
}

class PdfBuilder {
public:
    explicit PdfBuilder(std::string_view header = "%PDF-1.4\r\n") : text(header) {}

    // Appends "n 0 obj\r\n<body>\r\nendobj\r\n" and records its offset.
    std::size_t object(int number, std::string_view body) {
        const std::size_t at = text.size();
        offsets[number] = at;
        text += std::to_string(number) + " 0 obj\r\n";
        text += body;
        text += "\r\nendobj\r\n";
        return at;
    }

    void raw(std::string_view bytes) { text += bytes; }

    std::size_t offsetOf(int number) const { return offsets.at(number); }

    // One subsection "0 n" covering objects 0 to the highest recorded number;
    // numbers never recorded are free entries with offset 0.
    std::string wholeSubsection() const {
        const int last = offsets.empty() ? 0 : offsets.rbegin()->first;
        std::string lines = "0 " + std::to_string(last + 1) + "\r\n";
        lines += entryLine(0, 65535, 'f');
        for (int n = 1; n <= last; ++n) {
            auto found = offsets.find(n);
            lines += found == offsets.end() ? entryLine(0, 0, 'f')
                                            : entryLine(static_cast<std::int64_t>(found->second), 0, 'n');
        }
        return lines;
    }

    // Appends "xref", the subsections, the trailer dictionary and the
    // startxref line; returns the offset of "xref".
    std::size_t section(std::string_view subsections, std::string_view trailerDictionary,
                        std::string_view ending = "%%EOF\r\n") {
        const std::size_t at = text.size();
        text += "xref\r\n";
        text += subsections;
        text += "trailer\r\n";
        text += trailerDictionary;
        text += "\r\nstartxref\r\n" + std::to_string(at) + "\r\n";
        text += ending;
        return at;
    }

    // The usual ending: one section over every object, /Size from it.
    std::size_t finish(std::string_view trailerKeys = "/Root 1 0 R") {
        const int size = offsets.empty() ? 1 : offsets.rbegin()->first + 1;
        return section(wholeSubsection(), "<</Size " + std::to_string(size) + " " + std::string(trailerKeys) + ">>");
    }

    std::string text;
    std::map<int, std::size_t> offsets;
};

// A catalog (1), a Pages node (2) and the given number of pages (3, 4, ...).
inline std::string flatPdf(int pages, std::string_view trailerKeys = "/Root 1 0 R") {
    PdfBuilder pdf;
    pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>");
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
    pdf.object(2, "<</Type/Pages/Count " + std::to_string(pages) + "/Kids [" + kids + "]>>");
    for (int i = 0; i < pages; ++i) pdf.object(3 + i, "<</Type/Page/Parent 2 0 R/MediaBox [0 0 612 792]>>");
    pdf.finish(trailerKeys);
    return pdf.text;
}

}  // namespace pdf_test_files
