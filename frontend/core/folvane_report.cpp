/*
 * Parses the text folvane prints, reading it as lines with any CR or LF removed. listedPageCount
 * takes the page count from a listing, readJoinReport finds which page files were not joined as
 * exactly one page, and namesLackOfSpace looks for the C library's out-of-room reasons in the
 * error stream. The page file names parsed here are those that pageFileName builds.
 */
#include "folvane_report.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <string_view>

namespace kelvora {

namespace {

constexpr std::string_view kRefusedLine = "error with file ";
constexpr std::string_view kInsertedMark = " inserted (";
constexpr std::string_view kPageCountEnd = " page(s)).";
constexpr std::string_view kLastLine = "end of process";
constexpr std::string_view kPdfExtension = ".pdf";
// The reasons of a write that found no room, as the C library words them.
constexpr std::string_view kLackOfSpaceReasons[] = {": No space left on device", ": Disk quota exceeded"};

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

// A final newline adds no empty line; an empty line in between is kept: "a\r\n\nb" gives "a", "",
// "b".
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
    // Only the text before the first space counts, and any folder part is then dropped.
    name = name.substr(0, name.find(' '));
    const std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const std::string prefix = key + "pg";
    // At least one character must sit between prefix and extension: for key EP1, "EP1pg.pdf" is
    // refused. The comparison is case-sensitive.
    if (name.size() <= prefix.size() + kPdfExtension.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - kPdfExtension.size()) != kPdfExtension) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - kPdfExtension.size());
    if (!allDigits(digits)) return std::nullopt;
    return std::stoi(std::string(digits));
}

// "./EP1pg03.pdf inserted (2 page(s))." gives 2.
std::optional<int> insertedPageCount(std::string_view line) {
    // Only the first " inserted (" in the line is used; the rest must be digits and then "
    // page(s))." exactly.
    const std::size_t mark = line.find(kInsertedMark);
    if (mark == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(mark + kInsertedMark.size());
    if (rest.size() <= kPageCountEnd.size() || rest.substr(rest.size() - kPageCountEnd.size()) != kPageCountEnd) {
        return std::nullopt;
    }
    const std::string_view digits = rest.substr(0, rest.size() - kPageCountEnd.size());
    if (!allDigits(digits)) return std::nullopt;
    return std::stoi(std::string(digits));
}

}  // namespace

std::optional<int> listedPageCount(const std::string& listOutput) {
    std::vector<std::string_view> lines = linesOf(listOutput);
    std::erase_if(lines, [](std::string_view line) { return line.empty(); });
    // Exactly one non-empty line, such as "42;", is accepted. Empty lines are removed first, so
    // back() is never called on an empty line.
    if (lines.size() != 1 || lines[0].back() != ';') return std::nullopt;
    const std::string_view digits = lines[0].substr(0, lines[0].size() - 1);
    if (!allDigits(digits)) return std::nullopt;
    return std::stoi(std::string(digits));
}

JoinOutcome readJoinReport(const std::string& joinReport, const std::string& key, int pageCount) {
    // A negative count is taken as zero pages, so any page number in the report falls outside the
    // range and is skipped.
    const std::size_t pages = static_cast<std::size_t>(std::max(pageCount, 0));
    // Index page - 1: the pages inserted from the file, when it is named so.
    std::vector<std::optional<int>> inserted(pages);
    std::vector<bool> namedRefused(pages, false);
    bool whole = false;
    for (std::string_view line : linesOf(joinReport)) {
        // Only a report that reached "end of process" is taken as whole. Only then do pages that
        // were never named count as faults.
        if (line.substr(0, kLastLine.size()) == kLastLine) whole = true;
        const bool refusedLine = line.substr(0, kRefusedLine.size()) == kRefusedLine;
        if (refusedLine) line.remove_prefix(kRefusedLine.size());
        std::optional<int> page = pageOfFileName(line, key);
        // Lines about other files, or pages outside 1 to pageCount, are skipped.
        if (!page || *page < 1 || *page > pageCount) continue;
        const std::size_t at = static_cast<std::size_t>(*page - 1);
        if (refusedLine) {
            namedRefused[at] = true;
        } else if (std::optional<int> count = insertedPageCount(line)) {
            // A file named twice is no one-page file; the sum saturates.
            inserted[at] = static_cast<int>(std::min<long long>(INT_MAX, 0LL + inserted[at].value_or(0) + *count));
        }
    }
    JoinOutcome outcome;
    for (std::size_t at = 0; at < pages; ++at) {
        const int page = static_cast<int>(at) + 1;
        // Example: for three pages, the report "pg01 inserted (1 page(s)).", "error with file
        // pg02", "pg03 inserted (2 page(s)).", "end of process" gives one page joined and the
        // faults {2, none} and {3, 2}.
        if (inserted[at] == 1) {
            ++outcome.pagesJoinedAsOne;
        } else if (inserted[at]) {
            outcome.faults.push_back({page, inserted[at]});
        } else if (whole || namedRefused[at]) {
            outcome.faults.push_back({page, std::nullopt});
        }
    }
    return outcome;
}

// True when any line ends with one of the two reasons, whatever file name comes before it.
bool namesLackOfSpace(const std::string& errorStream) {
    const std::vector<std::string_view> lines = linesOf(errorStream);
    return std::any_of(lines.begin(), lines.end(), [](std::string_view line) {
        return std::any_of(std::begin(kLackOfSpaceReasons), std::end(kLackOfSpaceReasons),
                           [line](std::string_view reason) { return line.ends_with(reason); });
    });
}

}  // namespace kelvora
