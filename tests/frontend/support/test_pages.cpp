#include "test_pages.h"

#include "scratch.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

namespace kelvora_test {

namespace {

std::string xrefEntry(std::size_t offset) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    return entry;
}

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

std::string testPageText(int page, int count) {
    return "Kelvora test page " + std::to_string(page) + " of " + std::to_string(count);
}

std::string testPagePdf(int page, int count) { return testPdfOfPages({testPageText(page, count)}); }

std::string testPdfOfPages(const std::vector<std::string>& pageTexts) {
    // Objects 1 to 3: catalog, page tree, font; then a page and its contents
    // for each text.
    std::string kids;
    for (std::size_t i = 0; i < pageTexts.size(); ++i) {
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
        const std::string content = "BT /F1 24 Tf 72 720 Td (" + pageTexts[i] + ") Tj ET\n";
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> "
            ">> /Contents " +
            std::to_string(5 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    std::string pdf = "%PDF-1.4\n";
    std::string xref = "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        xref += xrefEntry(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xrefAt = pdf.size();
    pdf += xref + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xrefAt) + "\n%%EOF\n";
    return pdf;
}

std::string rewrittenByQpdf(const std::string& pdf, const std::vector<std::string>& options) {
    ScratchFolder scratch;
    const std::filesystem::path in = scratch.path() / "in.pdf", out = scratch.path() / "out.pdf";
    writeBytes(in, pdf);
    std::vector<std::string> command = {"qpdf"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(in.string());
    command.push_back(out.string());
    int exitCode = -1;
    runTool(command, &exitCode);
    return exitCode == 0 || exitCode == 3 ? readBytes(out) : std::string();  // 3: warnings only
}

std::vector<std::string> testPages(int count) {
    std::vector<std::string> pages;
    for (int page = 1; page <= count; ++page) pages.push_back(testPagePdf(page, count));
    return pages;
}

std::vector<std::string> patentPagesIn(const std::filesystem::path& folder) {
    std::map<int, std::filesystem::path> byNumber;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".pdf") byNumber[pageNumberInName(entry.path().filename().string())] = entry;
    }
    std::vector<std::string> pages;
    for (const auto& [number, file] : byNumber) {
        std::ifstream in(file, std::ios::binary);
        pages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return pages;
}

}  // namespace kelvora_test
