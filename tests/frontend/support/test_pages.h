// One-page PDF files for the stand-in service to serve.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelvora_test {

// A one-page PDF whose only text is "Kelvora test page <page> of <count>".
std::string testPagePdf(int page, int count);

// A PDF with one page for each text, each page showing its text; no text
// gives a file with an empty page tree.
std::string testPdfOfPages(const std::vector<std::string>& pageTexts);

// testPagePdf(page, count) as a hybrid-reference file, as word processors
// write them: a classic cross-reference table whose trailer names a
// cross-reference stream (/XRefStm), which alone lists the page's resources
// and font, both kept in an object stream. Readers of PDF 1.5 show its
// text; one that reads the classic table alone finds the page without them.
std::string hybridTestPagePdf(int page, int count);

// The text of page n of testPages, as pdftotext gives it.
std::string testPageText(int page, int count);

// pdf rewritten by qpdf with the given options (e.g. a PDF 1.5 file with a
// cross-reference stream, or one protected by AES); empty when qpdf fails.
std::string rewrittenByQpdf(const std::string& pdf, const std::vector<std::string>& options);

// Pages 1 to count of testPagePdf.
std::vector<std::string> testPages(int count);

// The one-page files of a patent in folder, in the order of their page
// numbers (the digits after "pg" in the name).
std::vector<std::string> patentPagesIn(const std::filesystem::path& folder);

}  // namespace kelvora_test
