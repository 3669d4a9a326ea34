// Reading Folvane's list line and what its join report tells of each page file.
#include <gtest/gtest.h>

#include <climits>

#include "folvane_report.h"

namespace {

using namespace kelvora;

TEST(FolvaneReport, ListedPageCount) {
    struct Case {
        std::string output;
        std::optional<int> count;
    };
    const Case cases[] = {
        {"3;\r\n", 3},
        {"5000;", 5000},
        {"0;\r\n", 0},
        {"\r\n12;\r\n\r\n", 12},
        {"", std::nullopt},
        {"0", std::nullopt},  // what a list of no file prints
        {"3;\r\n4;\r\n", std::nullopt},
        {"./EP1.cpd;3;\r\n", std::nullopt},
        {"-3;", std::nullopt},
        {";", std::nullopt},
        {"12345678901234567890;", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(listedPageCount(c.output), c.count) << c.output;
}

std::vector<int> refusedIn(const JoinOutcome& outcome) {
    std::vector<int> refused;
    for (const PageFileFault& fault : outcome.faults) {
        if (!fault.pagesInserted) refused.push_back(fault.page);
    }
    return refused;
}

// A whole report: the pages it does not name as inserted are refused,
// however it tells of them.
TEST(FolvaneReport, AWholeReportRefusesEveryPageNotInserted) {
    const std::string report =
        "Folvane version 1.0.13\r\n"
        "./EP1pg01.pdf inserted (1 page(s)).\r\n"
        "error with file ./EP1pg02.pdf <--------------\r\n"
        "can't handle encryption specifications <-----\r\n"
        "./EP1pg04.pdf inserted (1 page(s)).\r\n"
        "./EP2pg05.pdf inserted (1 page(s)).\r\n"
        "./EP1pg9.pdf inserted (1 page(s)).\r\n"
        "\r\nend of process, 3 page(s) assembled\n";
    const JoinOutcome outcome = readJoinReport(report, "EP1", 5);
    EXPECT_EQ(refusedIn(outcome), (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(outcome.faults.size(), 3u);
    EXPECT_EQ(outcome.pagesJoinedAsOne, 2);
    EXPECT_EQ(refusedIn(readJoinReport("end of process, 0 page(s) assembled\n", "EP1", 3)),
              (std::vector<int>{1, 2, 3}));
    const JoinOutcome whole = readJoinReport("./EP1pg01.pdf inserted (1 page(s)).\r\nend of process\n", "EP1", 1);
    EXPECT_TRUE(whole.faults.empty());
    EXPECT_EQ(whole.pagesJoinedAsOne, 1);
}

// A page file inserted with other than one page is a fault with what it
// gave, so that a page of two and a page refused cannot balance.
TEST(FolvaneReport, AFileInsertedWithOtherThanOnePageIsAFault) {
    const std::string report =
        "./EP1pg1.pdf inserted (2 page(s)).\r\n"
        "error with file ./EP1pg2.pdf <--------------\r\n"
        "./EP1pg3.pdf inserted (1 page(s)).\r\n"
        "./EP1pg4.pdf inserted (0 page(s)).\r\n"
        "./EP1pg5.pdf inserted (3 page(s)).\r\n"
        "./EP1pg6.pdf inserted (x page(s)).\r\n"           // no count: not named inserted
        "./EP1pg7.pdf inserted (1 page(s)) and more.\r\n"  // nor this
        "\nend of process, 6 page(s) assembled\n";
    const JoinOutcome outcome = readJoinReport(report, "EP1", 7);
    ASSERT_EQ(outcome.faults.size(), 6u);
    const std::pair<int, std::optional<int>> expected[] = {{1, 2}, {2, std::nullopt}, {4, 0},
                                                           {5, 3}, {6, std::nullopt}, {7, std::nullopt}};
    for (std::size_t i = 0; i < outcome.faults.size(); ++i) {
        EXPECT_EQ(outcome.faults[i].page, expected[i].first);
        EXPECT_EQ(outcome.faults[i].pagesInserted, expected[i].second) << outcome.faults[i].page;
    }
    EXPECT_EQ(outcome.pagesJoinedAsOne, 1);
    // A file named twice, however large its counts, is no one-page file.
    const JoinOutcome twice = readJoinReport(
        "./EP1pg1.pdf inserted (999999999 page(s)).\r\n./EP1pg1.pdf inserted (999999999 page(s)).\r\n"
        "./EP1pg1.pdf inserted (999999999 page(s)).\r\nend of process\n",
        "EP1", 1);
    ASSERT_EQ(twice.faults.size(), 1u);
    EXPECT_EQ(twice.faults[0].pagesInserted, INT_MAX);
}

// A report cut short: only the files it names as refused, of this key and
// within the count.
TEST(FolvaneReport, AReportCutShortRefusesOnlyThePagesItNames) {
    const std::string report =
        "Folvane version 1.0.13\r\n"
        "./EP1pg01.pdf inserted (1 page(s)).\r\n"
        "error with file ./EP1pg12.pdf <--------------\r\n"
        "error with file ./EP1pg003.pdf <--------------\r\n"
        "error with file ./EP1pg12.pdf <--------------\r\n"
        "error with file ./EP2pg04.pdf <--------------\r\n"
        "error with file ./EP1pgx.pdf <--------------\r\n"
        "error with file ./EP1pg.pdf <--------------\r\n"
        "error with file ./EP1pg13.pdf <--------------\r\n"
        "error with file EP1pg07.pdf\n"
        "  error with file ./EP1pg08.pdf <--------------\r\n";
    const JoinOutcome outcome = readJoinReport(report, "EP1", 12);
    EXPECT_EQ(refusedIn(outcome), (std::vector<int>{3, 7, 12}));
    EXPECT_EQ(outcome.faults.size(), 3u);
    EXPECT_EQ(outcome.pagesJoinedAsOne, 1);
    EXPECT_TRUE(readJoinReport("error with file ", "EP1", 3).faults.empty());
    EXPECT_TRUE(readJoinReport("", "EP1", 3).faults.empty());
    EXPECT_EQ(readJoinReport("", "EP1", 3).pagesJoinedAsOne, 0);
}

// The reason after the last colon of a line of the error stream tells.
TEST(FolvaneReport, LackOfSpaceIsFoundOnTheErrorStream) {
    struct Case {
        const char* errors;
        bool lackOfSpace;
    };
    const Case cases[] = {
        {"can't write EP1.cpd.Ab12Cd: No space left on device\r\n", true},
        {"./EP1pg02.pdf: damaged\r\ncan't write EP1.cpd.Ab12Cd: Disk quota exceeded\r\nmore\r\n", true},
        {"can't create the encrypted copy EP1.cpd.Xy34Zw: No space left on device", true},
        {"can't write EP1.cpd.Ab12Cd: No space left on device \r\n", false},
        {"can't write EP1.cpd.Ab12Cd: Input/output error\r\n", false},
        {"No space left on device\r\n", false},
        {"can't write EP1.cpd.Ab12Cd: No space left\r\non device\r\n", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(namesLackOfSpace(c.errors), c.lackOfSpace) << c.errors;
}

}  // namespace
