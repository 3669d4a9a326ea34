#define PCRE2_CODE_UNIT_WIDTH 8
#include "run/name_matcher.h"

#include <gtest/gtest.h>
#include <pcre2.h>

#include <string>
#include <vector>

using namespace folvane;

namespace {

struct MatchCase {
    const char* pattern;
    bool noSplit;
    std::int32_t options;
    std::string name;
    bool expected;
};

constexpr std::int32_t kCaseless = NameMatcher::kCaseless;

TEST(NameMatcher, MatchesByTable) {
    const std::vector<MatchCase> cases = {
        // caseless only when asked
        {"abc", false, kCaseless, "xABCx", 1},
        {"abc", false, 0, "xABCx", 0},
        {"abc", false, 2, "xABCx", 0},  // other option bits have no effect
        {"ABC", false, kCaseless, "abc", 1},
        // unanchored unless the expression anchors itself
        {"pdf", false, kCaseless, "a.pdf.old", 1},
        {"^pdf", false, kCaseless, "a.pdf", 0},
        {"\\.pdf$", false, kCaseless, "a.pdf.old", 0},
        {"out.pdf", false, kCaseless, "about.pdf", 1},
        {"out.pdf", false, kCaseless, "out_pdf.txt", 1},
        {"pdfbak", false, kCaseless, "x.PDFBAK", 1},
        // splitting at ";" and ","
        {"a;b", false, kCaseless, "xBx", 1},
        {"a;b", false, kCaseless, "Axx", 1},
        {"a;b", false, kCaseless, "xyz", 0},
        {"x,y", false, 0, "y", 1},
        {"a;b", true, 0, "b", 0},
        {"a;b", true, 0, "xa;by", 1},
        {"x,y", true, 0, "x,y", 1},
        // empty pieces match everything, a final separator adds none
        {";a", false, 0, "zzz", 1},
        {"a;", false, 0, "zzz", 0},
        {"a,,b", false, 0, "zzz", 1},
        // refused pieces are dropped
        {"a(;b", false, 0, "a(", 0},
        {"a(;b", false, 0, "b", 1},
        {"(", false, 0, "(", 0},
        // bytes above 127 are plain bytes
        {"caf\xE9", false, kCaseless, "CAF\xE9.pdf", 1},
        {"", false, 0, "", 0},
        {"", false, 0, "anything", 0},
    };
    for (const MatchCase& c : cases) {
        NameMatcher matcher(c.pattern, c.noSplit, c.options);
        EXPECT_EQ(matcher.matches(c.name), c.expected) << "pattern \"" << c.pattern << "\" noSplit " << c.noSplit
                                                       << " options " << c.options << " name \"" << c.name << "\"";
    }
}

// The expressions kept, seen by what they match: an empty piece before a
// separator is an expression that matches every name, the empty piece after
// the last one is none, and a piece the library refuses matches nothing.
TEST(NameMatcher, KeepsTheExpressionsThatCompiled) {
    struct KeptCase {
        const char* pattern;
        const char* matched;    // a name the kept expressions take, or nullptr
        const char* unmatched;  // a name they leave, or nullptr
        std::size_t refused;
    };
    const std::vector<KeptCase> cases = {
        {"", nullptr, "b", 0},   {"a", "xa", "b", 0},    {"a;", "xa", "b", 0},
        {";a", "b", nullptr, 0}, {";", "b", nullptr, 0}, {";;", "b", nullptr, 0},
        {"a;b,c", "c", "d", 0},  {"a(;b", "b", "a(", 1}, {"(;[", nullptr, "(", 2},
    };
    for (const KeptCase& c : cases) {
        NameMatcher matcher(c.pattern, false, kCaseless);
        if (c.matched) {
            EXPECT_TRUE(matcher.matches(c.matched)) << "pattern \"" << c.pattern << "\"";
        }
        if (c.unmatched) {
            EXPECT_FALSE(matcher.matches(c.unmatched)) << "pattern \"" << c.pattern << "\"";
        }
        EXPECT_EQ(matcher.refusedPieces().size(), c.refused) << "pattern \"" << c.pattern << "\"";
    }
}

TEST(NameMatcher, OnlyTheCaselessBitMakesTheMatchCaseless) {
    NameMatcher caseless("a", false, kCaseless | 4);
    EXPECT_EQ(caseless.options(), kCaseless | 4);
    EXPECT_TRUE(caseless.matches("A.pdf"));
    NameMatcher exact("a", false, 4);
    EXPECT_FALSE(exact.matches("A.pdf"));
    EXPECT_TRUE(exact.matches("a.pdf"));
}

// Each piece the library refuses is kept with the library's reason and the
// offset in the piece where it stopped, in the order of the text.
TEST(NameMatcher, RefusedPiecesKeepTheLibrarysReasonAndOffset) {
    NameMatcher matcher("a(;b;[c,*d", false, kCaseless);
    EXPECT_TRUE(matcher.matches("b"));
    EXPECT_FALSE(matcher.matches("a(c*d"));
    ASSERT_EQ(matcher.refusedPieces().size(), 3u);
    const std::vector<std::pair<std::string, std::size_t>> expected = {{"a(", 2}, {"[c", 2}, {"*d", 0}};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const RefusedPiece& refused = matcher.refusedPieces()[k];
        EXPECT_EQ(refused.piece, expected[k].first);
        EXPECT_EQ(refused.offset, expected[k].second) << refused.piece;
    }
    EXPECT_EQ(matcher.refusedPieces()[0].reason, "missing closing parenthesis");
    EXPECT_EQ(matcher.refusedPieces()[1].reason, "missing terminating ] for character class");
    EXPECT_EQ(matcher.refusedPieces()[2].reason, "quantifier does not follow a repeatable item");
    // With noSplit the whole text is the one piece.
    NameMatcher whole("a;(", true, 0);
    ASSERT_EQ(whole.refusedPieces().size(), 1u);
    EXPECT_EQ(whole.refusedPieces()[0].piece, "a;(");
    EXPECT_EQ(whole.refusedPieces()[0].offset, 3u);
    EXPECT_TRUE(NameMatcher("a;b", false, 0).refusedPieces().empty());
}

// A match that sets group 10 or above does not fit in the match data and
// counts as no match; a pattern with many groups still matches when the
// match sets only low ones.
TEST(NameMatcher, MatchSettingGroupTenOrAboveDoesNotCount) {
    EXPECT_EQ(NameMatcher::kMatchPairs, 10u);
    struct GroupCase {
        const char* pattern;
        const char* name;
        bool expected;
    };
    const std::vector<GroupCase> cases = {
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)", "abcdefghi", 1},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij", 0},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)(m)(n)(o)(p)", "abcdefghijklmnop", 0},
        {"(a)|(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "a", 1},
        {"(a)|(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "bcdefghijkl", 0},
        {"(?:a)(?:b)(?:c)(?:d)(?:e)(?:f)(?:g)(?:h)(?:i)(?:j)(?:k)", "abcdefghijk", 1},
    };
    for (const GroupCase& c : cases) {
        NameMatcher matcher(c.pattern, true, 0);
        ASSERT_TRUE(matcher.refusedPieces().empty()) << c.pattern;
        EXPECT_EQ(matcher.matches(c.name), c.expected) << c.pattern;
    }
    // A later expression still gets its chance.
    NameMatcher both("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j);j", false, 0);
    EXPECT_TRUE(both.matches("abcdefghij"));
}

TEST(NameMatcher, LibraryVersionIsTheLinkedOne) {
    const std::string version = regexLibraryVersion();
    const std::string expectedStart = std::to_string(PCRE2_MAJOR) + "." + std::to_string(PCRE2_MINOR);
    EXPECT_EQ(version.rfind(expectedStart, 0), 0u) << version;
}

}  // namespace
