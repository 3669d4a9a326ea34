// Reading what Folvane prints: the page count of its list mode, and the
// files its join refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvora {

// The page count of list mode with -gN on one file: its only line is the
// count followed by ';'. Nothing when the output is anything else.
std::optional<int> listedPageCount(const std::string& listOutput);

// The pages 1 to pageCount whose files (key + "pg" + digits + ".pdf") a
// join refused, ascending. A whole report (one that reaches its "end of
// process" line) names every file inserted, so the pages it does not name so
// are the refused ones, whatever Folvane said of them; of a report cut short
// only the pages named in "error with file" lines are known.
std::vector<int> refusedPages(const std::string& joinReport, const std::string& key, int pageCount);

}  // namespace kelvora
