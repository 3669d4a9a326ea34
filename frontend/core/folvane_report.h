// Reading what Folvane prints: the page count of its list mode, and what its
// join made of each page file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvora {

// The page count of list mode with -gN on one file: its only line is the
// count followed by ';'. Nothing when the output is anything else.
std::optional<int> listedPageCount(const std::string& listOutput);

// A page file that the join did not insert as one page.
struct PageFileFault {
    int page = 0;
    std::optional<int> pagesInserted;  // nothing: refused
};

struct JoinOutcome {
    int pagesJoinedAsOne = 0;           // page files named inserted with exactly one page
    std::vector<PageFileFault> faults;  // ascending by page
};

// What a join made of the page files 1 to pageCount (key + "pg" + digits +
// ".pdf"), read from its report, which names each file inserted with its
// page count. A file inserted with other than one page is a fault. A whole
// report (one that reaches its "end of process" line) names every file
// inserted, so the pages it does not name so are refused, whatever Folvane
// said of them; of a report cut short only the pages named in "error with
// file" lines are known to be refused.
JoinOutcome readJoinReport(const std::string& joinReport, const std::string& key, int pageCount);

// True when a line of Folvane's error stream gives lack of space as the
// reason a write failed ("can't write EP1.cpd.Ab12Cd: No space left on
// device"); Folvane gives the reasons in English.
bool namesLackOfSpace(const std::string& errorStream);

}  // namespace kelvora
