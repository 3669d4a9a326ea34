// PDF test files made at test time by independent tools: tests/fixtures/make_pdf.py
// (reportlab, run with Debian's /usr/bin/python3), qpdf for protected copies and
// as a reference reader, pdfunite, pdftotext.
//
// A test that needs a tool starts with FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", ...);
// "make_pdf" stands for the generator (python3 with reportlab), every other
// name for a program on PATH. Without it the test is skipped naming the tool,
// or, under CI=true, fails naming it (FOLVANE_MISSING_TOOL).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "oracles.h"
#include "test_support.h"

namespace testing_support::fixtures {

inline fs::path generatorScript() { return fs::path(FOLVANE_FIXTURE_SCRIPTS) / "make_pdf.py"; }

inline bool generatorAvailable() {
    static const bool available = fs::exists(generatorScript()) && pythonHasModules({"reportlab", "PIL"});
    return available;
}

// Empty when every tool is there, otherwise the reason to skip.
inline std::string missingTools(std::initializer_list<std::string> tools) {
    std::string missing;
    for (const std::string& tool : tools) {
        bool present = tool == "make_pdf" ? generatorAvailable() : toolAvailable(tool);
        if (present) continue;
        missing += missing.empty() ? "missing tool: " : ", ";
        missing +=
            tool == "make_pdf" ? std::string("make_pdf.py (needs ") + kPython + " with python3-reportlab)" : tool;
    }
    return missing;
}

// Ends a test that cannot run without a tool: reason ("missing tool: ...")
// is a skip on a developer's machine and a failure under CI=true.
#define FOLVANE_MISSING_TOOL(reason)                                                   \
    do {                                                                               \
        const std::string folvaneReason = (reason);                                    \
        if (::testing_support::missingToolFails())                                     \
            GTEST_FAIL() << folvaneReason << " (CI=true: the set-up must install it)"; \
        GTEST_SKIP() << folvaneReason;                                                 \
    } while (0)

#define FOLVANE_SKIP_WITHOUT(...)                                                                    \
    do {                                                                                             \
        const std::string folvaneMissing = ::testing_support::fixtures::missingTools({__VA_ARGS__}); \
        if (!folvaneMissing.empty()) FOLVANE_MISSING_TOOL(folvaneMissing);                           \
    } while (0)

// Writes a PDF with make_pdf.py: options as on its command line, e.g.
// {"--pages", "3", "--title", "Report"}. True when the file was written.
inline bool makePdf(const fs::path& out, const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {generatorScript().string(), out.string()};
    args.insert(args.end(), options.begin(), options.end());
    ProcessResult result = runProgram(kPython, args);
    if (result.exitCode != 0) ADD_FAILURE() << "make_pdf.py failed: " << result.err;
    return result.exitCode == 0 && fs::exists(out);
}

// A PDF of pages pages whose page n carries "<prefix> page <n>".
inline bool makePdf(const fs::path& out, int pages, const std::string& prefix,
                    const std::vector<std::string>& options = {}) {
    std::vector<std::string> all = {"--pages", std::to_string(pages), "--text-prefix", prefix};
    all.insert(all.end(), options.begin(), options.end());
    return makePdf(out, all);
}

// qpdf, with exit status 3 (warnings only) counted as success.
inline ProcessResult qpdf(const std::vector<std::string>& args) {
    ProcessResult result = runProgram("qpdf", args);
    if (result.exitCode == 3) result.exitCode = 0;
    return result;
}

inline std::string passwordArgument(const std::string& password) { return "--password=" + password; }

struct Protection {
    std::string user;
    std::string owner = "owner";
    int bits = 128;  // 40, 128 or 256
    bool aes = false;
    // qpdf's restriction options. 40 bits: --print=n --modify=n --extract=n
    // --annotate=n; 128 bits: --print=none|low --modify=none|... --extract=n ...
    std::vector<std::string> restrictions;
    std::vector<std::string> extra;  // further qpdf options, e.g. --stream-data=preserve
};

// A protected copy of in made by qpdf (RC4 unless aes), with a classic table.
inline bool protectPdf(const fs::path& in, const fs::path& out, const Protection& protection) {
    std::vector<std::string> args = {"--object-streams=disable"};
    if (!protection.aes) args.push_back("--allow-weak-crypto");
    args.insert(args.end(), protection.extra.begin(), protection.extra.end());
    args.insert(args.end(), {"--encrypt", protection.user, protection.owner, std::to_string(protection.bits)});
    if (protection.bits == 128) args.push_back(protection.aes ? "--use-aes=y" : "--use-aes=n");
    args.insert(args.end(), protection.restrictions.begin(), protection.restrictions.end());
    args.insert(args.end(), {"--", in.string(), out.string()});
    ProcessResult result = qpdf(args);
    if (result.exitCode != 0) ADD_FAILURE() << "qpdf --encrypt failed: " << result.err;
    return result.exitCode == 0 && fs::exists(out);
}

// A plain copy of a protected file, object numbers kept, streams as they are.
inline bool decryptPdf(const fs::path& in, const fs::path& out, const std::string& password = "") {
    ProcessResult result = qpdf({passwordArgument(password), "--decrypt", "--object-streams=disable",
                                 "--stream-data=preserve", in.string(), out.string()});
    return result.exitCode == 0 && fs::exists(out);
}

// Joins whole files with qpdf --empty --pages ... or with pdfunite.
inline bool joinWithQpdf(const std::vector<fs::path>& inputs, const fs::path& out) {
    std::vector<std::string> args = {"--empty", "--object-streams=disable", "--pages"};
    for (const fs::path& in : inputs) args.push_back(in.string());
    args.insert(args.end(), {"--", out.string()});
    return qpdf(args).exitCode == 0 && fs::exists(out);
}

inline bool joinWithPdfunite(const std::vector<fs::path>& inputs, const fs::path& out) {
    std::vector<std::string> args;
    for (const fs::path& in : inputs) args.push_back(in.string());
    args.push_back(out.string());
    return runProgram("pdfunite", args).exitCode == 0 && fs::exists(out);
}

// True when the file's last cross-reference section is a classic table.
inline bool hasClassicXref(const fs::path& path) {
    std::string bytes = readFile(path);
    std::size_t at = bytes.rfind("startxref");
    if (at == std::string::npos) return false;
    std::size_t offset = std::strtoull(bytes.c_str() + at + 9, nullptr, 10);
    return offset < bytes.size() && bytes.compare(offset, 4, "xref") == 0;
}

// A small PDF text with a classic table, for what the tools do not write:
// bodies are objects 1, 2, ... (without "n 0 obj" and "endobj"); root and info
// (0 for none) go into the trailer, and trailerExtra (e.g. "/Encrypt 5 0 R").
inline std::string buildPdf(const std::vector<std::string>& bodies, int root, int info,
                            const std::string& trailerExtra = "") {
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    char row[32];
    for (std::size_t offset : offsets) {
        std::snprintf(row, sizeof row, "%010zu 00000 n \n", offset);
        pdf += row;
    }
    pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root " + std::to_string(root) + " 0 R";
    if (info) pdf += " /Info " + std::to_string(info) + " 0 R";
    if (!trailerExtra.empty()) pdf += " " + trailerExtra;
    pdf += " /ID [<00112233445566778899aabbccddeeff><00112233445566778899aabbccddeeff>] >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// What qpdf_json.py prints for query ("pages", "info", ...; see the
// script) about path opened with password, args after it.
inline ProcessResult qpdfJsonQuery(const std::string& query, const fs::path& path, const std::string& password = "",
                                   const std::vector<std::string>& args = {}) {
    std::vector<std::string> all = {query, path.string(), passwordArgument(password)};
    all.insert(all.end(), args.begin(), args.end());
    return runOracle("qpdf_json.py", all);
}

inline std::vector<std::int32_t> numbersOf(const std::string& text) {
    std::vector<std::int32_t> numbers;
    std::istringstream in(text);
    std::int32_t n = 0;
    while (in >> n) numbers.push_back(n);
    return numbers;
}

// Object numbers of the pages in document order, as qpdf lists them.
inline std::vector<std::int32_t> qpdfPageObjects(const fs::path& path, const std::string& password = "") {
    return numbersOf(qpdfJsonQuery("pages", path, password).out);
}

// The string entries of the document information as qpdf decodes them
// (PDFDocEncoding text as Latin-1 bytes), by key ("/Title").
inline std::map<std::string, std::string> qpdfInfo(const fs::path& path, const std::string& password = "") {
    std::map<std::string, std::string> entries;
    std::istringstream lines(qpdfJsonQuery("info", path, password).out);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        const std::string key = line.substr(0, blank);
        const std::string hex = line.substr(blank + 1);
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        entries[key] = bytes;
    }
    return entries;
}

// One entry of qpdfInfo, or nullopt when absent or not a string.
inline std::optional<std::string> qpdfInfoEntry(const fs::path& path, const std::string& key,
                                                const std::string& password = "") {
    std::map<std::string, std::string> entries = qpdfInfo(path, password);
    auto found = entries.find(key);
    if (found == entries.end()) return std::nullopt;
    return found->second;
}

// Object numbers of the catalog's /AcroForm /Fields, in order.
inline std::vector<std::int32_t> qpdfFormFields(const fs::path& path, const std::string& password = "") {
    return numbersOf(qpdfJsonQuery("fields", path, password).out);
}

// The /P value that qpdf reports, or nullopt when qpdf cannot tell.
inline std::optional<std::int32_t> qpdfPermissions(const fs::path& path, const std::string& password = "") {
    ProcessResult result = qpdf({"--show-encryption", passwordArgument(password), path.string()});
    std::size_t at = result.out.find("P = ");
    if (result.exitCode != 0 || at == std::string::npos) return std::nullopt;
    return static_cast<std::int32_t>(std::strtol(result.out.c_str() + at + 4, nullptr, 10));
}

// The file key in lowercase hexadecimal, as qpdf derives it from password.
inline std::string qpdfFileKey(const fs::path& path, const std::string& password = "") {
    ProcessResult result =
        qpdf({"--show-encryption-key", "--show-encryption", passwordArgument(password), path.string()});
    std::size_t at = result.out.find("Encryption key = ");
    if (result.exitCode != 0 || at == std::string::npos) return {};
    std::size_t start = at + 17;
    return result.out.substr(start, result.out.find('\n', start) - start);
}

// Stream data of object n, decrypted but not decoded (qpdf --raw-stream-data).
inline std::string qpdfRawStream(const fs::path& path, std::int32_t n, const std::string& password = "") {
    return qpdf({"--show-object=" + std::to_string(n), "--raw-stream-data", passwordArgument(password), path.string()})
        .out;
}

// Object numbers qpdf gives the content streams of the pages, page by page (first of each).
inline std::vector<std::int32_t> qpdfContentObjects(const fs::path& path, const std::string& password = "") {
    return numbersOf(qpdfJsonQuery("contents", path, password).out);
}

// For each page, the first line of its text of the form "<prefix> page <n>"
// (pdftotext), empty for a page without one.
inline std::vector<std::string> pageIdentities(const fs::path& path) {
    ProcessResult result = runProgram("pdftotext", {path.string(), "-"});
    std::vector<std::string> pages;
    std::string text = result.out;
    if (!text.empty() && text.back() == '\f') text.pop_back();
    std::istringstream byPage(text);
    std::string page;
    while (std::getline(byPage, page, '\f')) {
        std::istringstream lines(page);
        std::string line, identity;
        while (identity.empty() && std::getline(lines, line)) {
            std::size_t at = line.rfind(" page ");
            if (at != std::string::npos && at > 0 && at + 6 < line.size() &&
                line.find_first_not_of("0123456789", at + 6) == std::string::npos)
                identity = line;
        }
        pages.push_back(identity);
    }
    return pages;
}

}  // namespace testing_support::fixtures
