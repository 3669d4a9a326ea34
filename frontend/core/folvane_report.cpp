#include "folvane_report.h"

#include <algorithm>
#include <string_view>

namespace kelvora {

namespace {

constexpr std::string_view kRefusedLine = "error with file ";
constexpr std::string_view kInsertedMark = " inserted";
constexpr std::string_view kLastLine = "end of process";
constexpr std::string_view kPdfExtension = ".pdf";

// Page counts go to a few thousand; more digits are no count of ours.
constexpr std::size_t kMostDigits = 9;

bool allDigits(std::string_view text) {
    return !text.empty() && text.size() <= kMostDigits &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view withoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(withoutLineEnd(text.substr(0, length)));
        text.remove_prefix(length);
    }
    return lines;
}

// "./EP1pg03.pdf <--------------" gives 3 for key EP1.
std::optional<int> pageOfFileName(std::string_view name, const std::string& key) {
    name = name.substr(0, name.find(' '));
    const std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const std::string prefix = key + "pg";
    if (name.size() <= prefix.size() + kPdfExtension.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - kPdfExtension.size()) != kPdfExtension) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - kPdfExtension.size());
    if (!allDigits(digits)) return std::nullopt;
    return std::stoi(std::string(digits));
}

}  // namespace

std::optional<int> listedPageCount(const std::string& listOutput) {
    std::vector<std::string_view> lines = linesOf(listOutput);
    std::erase_if(lines, [](std::string_view line) { return line.empty(); });
    if (lines.size() != 1 || lines[0].back() != ';') return std::nullopt;
    const std::string_view digits = lines[0].substr(0, lines[0].size() - 1);
    if (!allDigits(digits)) return std::nullopt;
    return std::stoi(std::string(digits));
}

std::vector<int> refusedPages(const std::string& joinReport, const std::string& key, int pageCount) {
    std::vector<bool> inserted(static_cast<std::size_t>(std::max(pageCount, 0)) + 1, false);
    std::vector<int> namedRefused;
    bool whole = false;
    for (std::string_view line : linesOf(joinReport)) {
        if (line.substr(0, kLastLine.size()) == kLastLine) whole = true;
        const bool refusedLine = line.substr(0, kRefusedLine.size()) == kRefusedLine;
        if (refusedLine) line.remove_prefix(kRefusedLine.size());
        std::optional<int> page = pageOfFileName(line, key);
        if (!page || *page < 1 || *page > pageCount) continue;
        if (refusedLine) {
            namedRefused.push_back(*page);
        } else if (line.find(kInsertedMark) != std::string_view::npos) {
            inserted[static_cast<std::size_t>(*page)] = true;
        }
    }
    std::vector<int> pages;
    if (whole) {
        for (int page = 1; page <= pageCount; ++page) {
            if (!inserted[static_cast<std::size_t>(page)]) pages.push_back(page);
        }
        return pages;
    }
    std::sort(namedRefused.begin(), namedRefused.end());
    namedRefused.erase(std::unique(namedRefused.begin(), namedRefused.end()), namedRefused.end());
    return namedRefused;
}

}  // namespace kelvora
