// Helpers of the join, split and encryption tests: running folvane in a
// folder of real PDF files and reading its outputs back with qpdf and
// pdftotext.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "test_support.h"

namespace join_support {

namespace fs = std::filesystem;
using testing_support::ProcessResult;
using testing_support::runCommand;
using testing_support::runProgram;

inline constexpr const char* kRunHeader = "Folvane version 1.0.13\r\n";

inline std::string endLine(int pages) { return "\nend of process, " + std::to_string(pages) + " page(s) assembled\n"; }

inline ProcessResult runFolvane(const fs::path& folder, const std::vector<std::string>& args) {
    return runProgram(FOLVANE_BINARY, args, folder);
}

// The exit value as the shell sees it (the tests stay below 256 pages).
inline int exitStatusFor(int pages) { return pages & 0xFF; }

inline fs::path rawGenerator() { return fs::path(FOLVANE_FIXTURE_SCRIPTS) / "make_raw_pdf.py"; }

// A hand-built file of make_raw_pdf.py: kind and options as on its command line.
inline bool makeRawPdf(const fs::path& out, const std::string& kind, const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {rawGenerator().string(), out.string(), "--kind", kind};
    args.insert(args.end(), options.begin(), options.end());
    ProcessResult result = runProgram(testing_support::fixtures::kPython, args);
    if (result.exitCode != 0) ADD_FAILURE() << "make_raw_pdf.py failed: " << result.err;
    return result.exitCode == 0 && fs::exists(out);
}

// qpdf --check with no warning at all: status 0 and no "WARNING" in either stream.
inline ::testing::AssertionResult checksClean(const fs::path& path, const std::string& password = "") {
    ProcessResult result = runProgram("qpdf", {"--check", "--password=" + password, path.string()});
    if (result.exitCode == 0 && result.out.find("WARNING") == std::string::npos &&
        result.err.find("WARNING") == std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "qpdf --check " << path.filename() << " gave " << result.exitCode << ":\n"
                                         << result.out << result.err;
}

// The page count qpdf reads, -1 when it cannot read the file.
inline int pageCountOf(const fs::path& path, const std::string& password = "") {
    ProcessResult result = runProgram("qpdf", {"--show-npages", "--password=" + password, path.string()});
    if (result.exitCode != 0 && result.exitCode != 3) return -1;
    return std::atoi(result.out.c_str());
}

// The text of page n (pdftotext -f n -l n).
inline std::string pageText(const fs::path& path, int page, const std::string& password = "") {
    std::vector<std::string> args = {"-f", std::to_string(page), "-l", std::to_string(page)};
    if (!password.empty()) args.insert(args.end(), {"-upw", password});
    args.insert(args.end(), {path.string(), "-"});
    ProcessResult result = runProgram("pdftotext", args);
    return result.exitCode == 0 ? result.out : "<pdftotext failed: " + result.err + ">";
}

// One page of an input file.
struct SourcePage {
    fs::path file;
    int page;
};

// The output holds exactly these pages, in this order, each with the text of its source page.
inline void expectPages(const fs::path& output, const std::vector<SourcePage>& expected,
                        const std::string& password = "") {
    ASSERT_EQ(pageCountOf(output, password), static_cast<int>(expected.size())) << output.filename();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const int page = static_cast<int>(i) + 1;
        const std::string want = pageText(expected[i].file, expected[i].page);
        EXPECT_EQ(pageText(output, page, password), want) << output.filename() << " page " << page << " should be page "
                                                          << expected[i].page << " of " << expected[i].file.filename();
    }
}

inline std::vector<SourcePage> pagesOf(const fs::path& file, std::vector<int> numbers) {
    std::vector<SourcePage> pages;
    for (int n : numbers) pages.push_back({file, n});
    return pages;
}

inline std::vector<int> pageRange(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; first <= last ? n <= last : n >= last; n += first <= last ? 1 : -1) numbers.push_back(n);
    return numbers;
}

inline std::vector<SourcePage> operator+(std::vector<SourcePage> a, const std::vector<SourcePage>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The names of the files of a folder, sorted.
inline std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The value at a path of keys below page n ("/Resources/Font/F1/BaseFont"),
// references followed at every step, as qpdf's JSON prints it (json.dumps);
// "null" when a key is missing.
inline std::string qpdfPageValue(const fs::path& path, int page, const std::string& keys,
                                 const std::string& password = "") {
    ProcessResult result =
        testing_support::fixtures::qpdfJsonQuery("page-value", path, password, {std::to_string(page), keys});
    std::string out = result.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace join_support
