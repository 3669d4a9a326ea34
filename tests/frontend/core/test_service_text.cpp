// The texts a request is made of: the key check, page file names, URLs and
// the page count read from the navigation page.
#include <gtest/gtest.h>

#include <cstdlib>

#include "document_key.h"
#include "patent_service.h"

namespace {

using namespace kelvora;

// Each case pairs a page text with the count text expected back. The count is the text between the
// first opening marker and the first closing marker, and line ends are dropped before the search,
// so "1\r\n2" reads as "12".
TEST(PageCountText, TakesTheTextBetweenTheMarkers) {
    struct Case {
        const char* page;
        const char* count;
    };
    const Case cases[] = {
        {"var n = parseInt(\"12\",10);", "12"},
        {"parseInt(\"-1\",10)", "-1"},
        {"<p>\r\nvar n = parseInt(\"1\r\n2\",10);\r\n</p>", "12"},  // lines joined without their ends
        {"parseInt(\"7\",10) parseInt(\"9\",10)", "7"},             // the first of each marker
        {"parseInt(\"\",10)", ""},
        {"no markers at all", ""},
        {"parseInt(\"12", ""},                                // no closing marker
        {"\",10) comes first, then parseInt(\"4\",10)", ""},  // closing before opening
        {"0123456789abc\",10)", "9abc"},                      // no opening marker: read from position 10
        {"", ""},
    };
    // The page text is streamed on failure, so a failing case names its input.
    for (const Case& c : cases) EXPECT_EQ(pageCountText(c.page), c.count) << c.page;
}

// Only 1 through 5000 pass. Leading zeros are allowed ("007" gives 7), but signs, blanks,
// fractions, trailing letters and a value too long for an integer all give an empty result.
TEST(PageCount, AcceptsWholeNumbersFromOneToTheBound) {
    EXPECT_EQ(readPageCount("1"), 1);
    EXPECT_EQ(readPageCount("007"), 7);
    EXPECT_EQ(readPageCount("5000"), 5000);
    for (const char* bad :
         {"", "0", "5001", "-1", "-7", "+7", " 7", "7 ", "1.5", "12a", "abc", "99999999999999999999"}) {
        EXPECT_FALSE(readPageCount(bad).has_value()) << bad;
    }
}

// Worked values: 100 / 3 = 33.3, rounded up to 34; 100 / 7 = 14.3, rounded up to 15. From 100
// pages up, the step stays at 1 rather than dropping to 0.
TEST(PageCount, StepIsTheShareOfOneHundredRoundedUp) {
    EXPECT_EQ(progressStep(1), 100);
    EXPECT_EQ(progressStep(3), 34);
    EXPECT_EQ(progressStep(4), 25);
    EXPECT_EQ(progressStep(7), 15);
    EXPECT_EQ(progressStep(100), 1);
    EXPECT_EQ(progressStep(5000), 1);
}

// Letters and digits of either case pass, in the office code as well as in the number. An empty
// number, slashes, dots, blanks, wildcards, a backslash, a line end and non-ASCII UTF-8 bytes all
// fail.
TEST(DocumentKey, OnlyAsciiLettersAndDigits) {
    EXPECT_TRUE(isAcceptedKey("EP", "1234567"));
    EXPECT_TRUE(isAcceptedKey("WO", "2004A1b"));
    EXPECT_TRUE(isAcceptedKey("EP", "patentnumber"));
    for (const char* number : {"", "12/34", "..", "12 34", "1*", "1.2", "1?", "a\\b", "12\n", "caf\xc3\xa9"}) {
        EXPECT_FALSE(isAcceptedKey("EP", number)) << number;
    }
    EXPECT_FALSE(isAcceptedKey("E/", "123"));
}

// The page number is zero-padded to the width of the page total, with at least two digits: 12
// pages give "07", 100 give "003" and 5000 give "0042". Equal widths keep plain string order the
// same as page order, which the last two checks test.
TEST(DocumentKey, PageNamesSortInPageOrder) {
    EXPECT_EQ(pageFileName("EP1", 1, 1), "EP1pg01.pdf");
    EXPECT_EQ(pageFileName("EP1", 7, 12), "EP1pg07.pdf");
    EXPECT_EQ(pageFileName("EP1", 99, 99), "EP1pg99.pdf");
    EXPECT_EQ(pageFileName("EP1", 3, 100), "EP1pg003.pdf");
    EXPECT_EQ(pageFileName("EP1", 120, 120), "EP1pg120.pdf");
    EXPECT_EQ(pageFileName("EP1", 42, 5000), "EP1pg0042.pdf");
    EXPECT_LT(pageFileName("EP1", 10, 120), pageFileName("EP1", 100, 120));
    EXPECT_LT(pageFileName("EP1", 9, 12), pageFileName("EP1", 10, 12));
}

// Both URLs carry the key in IDX and in QPN, and the page URL adds PGN with the page number
// unpadded.
TEST(ServiceUrls, BothRequestsCarryTheKeyTwice) {
    EXPECT_EQ(navigationUrl("http://host", "EP1234567"),
              "http://host/pdfdocnav?DB=EPODOC&IDX=EP1234567&F=0&QPN=EP1234567");
    EXPECT_EQ(pageUrl("http://host", "EP1234567", 12),
              "http://host/simplepdfdoc?DB=EPODOC&IDX=EP1234567&F=0&QPN=EP1234567&PGN=12");
}

// A value with a trailing slash gives the base without the slash, and an empty value falls back to
// the built-in base. The variable is cleared at the end so that later tests see the built-in base.
TEST(ServiceUrls, TheEnvironmentReplacesTheBuiltInBase) {
    ::unsetenv(kServiceUrlVariable);
    EXPECT_EQ(serviceBaseUrl(), kDefaultServiceUrl);
    ::setenv(kServiceUrlVariable, "http://127.0.0.1:8080/", 1);
    EXPECT_EQ(serviceBaseUrl(), "http://127.0.0.1:8080");
    ::setenv(kServiceUrlVariable, "", 1);
    EXPECT_EQ(serviceBaseUrl(), kDefaultServiceUrl);
    ::unsetenv(kServiceUrlVariable);
}

}  // namespace
