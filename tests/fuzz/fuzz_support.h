// What the fuzz targets share: scratch files named after the process, and
// the small input files they run on.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "pdf_test_files.h"

namespace fuzz_support {

// A path in the system's temporary folder that no other process uses.
inline std::string scratchPath(std::string_view suffix) {
    return "/tmp/folvane-fuzz-" + std::to_string(getpid()) + "-" + std::string(suffix);
}

inline bool writeBytes(const std::string& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // An empty input has no data pointer to hand to fwrite.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Removes the file at path when the scope ends.
class ScratchFile {
public:
    explicit ScratchFile(std::string path) : filePath(std::move(path)) {}
    ~ScratchFile() { std::remove(filePath.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return filePath; }

private:
    std::string filePath;
};

// An input of pages pages, each with its font, content stream and a link
// annotation whose destination is the next page, and a bookmark on each
// page: what page copying and bookmark import follow.
inline std::string sampleInput(int pages) {
    pdf_test_files::PdfBuilder pdf;
    const int firstPage = 10;
    const int outlineRoot = 5;
    pdf.object(1, "<</Type/Catalog/Pages 2 0 R/Outlines " + std::to_string(outlineRoot) + " 0 R>>");
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(firstPage + 3 * i) + " 0 R ";
    pdf.object(
        2, "<</Type/Pages/Count " + std::to_string(pages) + "/Kids [" + kids + "]/MediaBox [0 0 200 200]/Rotate 90>>");
    pdf.object(3, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    const int firstMark = 100;
    pdf.object(outlineRoot, "<</Type/Outlines/First " + std::to_string(firstMark) + " 0 R/Last " +
                                std::to_string(firstMark + pages - 1) + " 0 R/Count " + std::to_string(pages) + ">>");
    for (int i = 0; i < pages; ++i) {
        const int page = firstPage + 3 * i;
        const int next = i + 1 < pages ? page + 3 : firstPage;
        const std::string data = "BT /F1 12 Tf 20 100 Td (page " + std::to_string(i + 1) + ") Tj ET";
        pdf.object(page, "<</Type/Page/Parent 2 0 R/Resources <</Font <</F1 3 0 R>>>>/Contents " +
                             std::to_string(page + 1) + " 0 R/Annots [" + std::to_string(page + 2) + " 0 R]>>");
        pdf.object(page + 1, "<</Length " + std::to_string(data.size()) + ">>stream\r\n" + data + "\r\nendstream");
        pdf.object(page + 2, "<</Type/Annot/Subtype/Link/Rect [0 0 10 10]/P " + std::to_string(page) + " 0 R/Dest [" +
                                 std::to_string(next) + " 0 R /Fit]>>");
        std::string mark = "<</Title (Page " + std::to_string(i + 1) + ")/Parent " + std::to_string(outlineRoot) +
                           " 0 R/Dest [" + std::to_string(page) + " 0 R /Fit]";
        if (i > 0) mark += "/Prev " + std::to_string(firstMark + i - 1) + " 0 R";
        if (i + 1 < pages) mark += "/Next " + std::to_string(firstMark + i + 1) + " 0 R";
        pdf.object(firstMark + i, mark + ">>");
    }
    pdf.finish();
    return pdf.text;
}

}  // namespace fuzz_support
