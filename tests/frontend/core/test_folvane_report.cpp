// Reading Folvane's list line and the refused files of its join report.
#include <gtest/gtest.h>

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

// A whole report: the pages it does not name as inserted, however it tells
// of them.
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
    EXPECT_EQ(refusedPages(report, "EP1", 5), (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(refusedPages("end of process, 0 page(s) assembled\n", "EP1", 3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(refusedPages("./EP1pg01.pdf inserted (1 page(s)).\r\nend of process\n", "EP1", 1), std::vector<int>{});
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
    EXPECT_EQ(refusedPages(report, "EP1", 12), (std::vector<int>{3, 7, 12}));
    EXPECT_TRUE(refusedPages("error with file ", "EP1", 3).empty());
    EXPECT_TRUE(refusedPages("", "EP1", 3).empty());
}

}  // namespace
