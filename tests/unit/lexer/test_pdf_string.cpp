#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lexer/pdf_lexer.h"
#include "lexer/pdf_string.h"

namespace {

using namespace std::string_literals;

std::string valueOf(const PdfString& s) { return std::string(s.view()); }

PdfString makeString(const std::string& value, PdfString::Kind kind) {
    PdfString s;
    s.setBytes(value.data(), static_cast<std::int32_t>(value.size()), kind);
    return s;
}

struct ParseCase {
    std::string text;
    PdfString::Kind kind;
    std::string value;
};

class ParseStringTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseStringTest, DecodesValueAndKind) {
    const ParseCase& c = GetParam();
    PdfString s;
    EXPECT_EQ(s.parseString(c.text), static_cast<std::int32_t>(c.value.size()));
    EXPECT_EQ(s.kind(), c.kind);
    EXPECT_EQ(s.length(), static_cast<std::int32_t>(c.value.size()));
    EXPECT_EQ(valueOf(s), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseStringTest,
    ::testing::Values(
        ParseCase{"()", PdfString::Kind::literal, ""}, ParseCase{"<>", PdfString::Kind::hex, ""},
        ParseCase{"<48656C6C6F>", PdfString::Kind::hex, "Hello"},
        ParseCase{"<48 65 6c 6C 6f>", PdfString::Kind::hex, "Hello"},
        ParseCase{"<414>", PdfString::Kind::hex, "\x41\x40"}, ParseCase{"<41 >", PdfString::Kind::hex, "\x41"},
        ParseCase{"<4g1\r\n>", PdfString::Kind::hex, "\x41"},  // non-digits passed over anywhere
        // The inner "<" moves the bound further, but decoding ends at the first ">".
        ParseCase{"<41<42>43>", PdfString::Kind::hex, "\x41\x42"}, ParseCase{"<41\\>42>", PdfString::Kind::hex, "\x41"},
        ParseCase{"(a(b)c)", PdfString::Kind::literal, "a(b)c"},
        ParseCase{"(a(b) tail) more", PdfString::Kind::literal, "a(b) tail"},
        ParseCase{"(a\\(b)", PdfString::Kind::literal, "a(b"}, ParseCase{"(\\101)", PdfString::Kind::literal, "A"},
        ParseCase{"(\\0053)", PdfString::Kind::literal,
                  "\x05"
                  "3"},
        ParseCase{"(\\777)", PdfString::Kind::literal, "\xFF"}, ParseCase{"(\\9)", PdfString::Kind::literal, "\x09"},
        ParseCase{"(\\18)", PdfString::Kind::literal, "\x10"}, ParseCase{"(\\1)", PdfString::Kind::literal, "\x01"},
        ParseCase{"(a\\qb)", PdfString::Kind::literal, "ab"}, ParseCase{"(a\\\r\nb)", PdfString::Kind::literal, "a\nb"},
        ParseCase{"(\\b\\t\\n\\f\\r\\(\\)\\\\)", PdfString::Kind::literal, "\b\t\n\f\r()\\"},
        ParseCase{"(a\0b\r\n\xE9)"s, PdfString::Kind::literal, "a\0b\r\n\xE9"s}));

TEST(PdfStringParse, FailureLeavesLengthAndBytes) {
    const std::vector<std::string> failing = {
        "",      " (a)", "x(a)",   "(abc", "(a\\)",  // escaped close does not close
        "(a(b)", "<41",  "<41\\>",
    };
    for (const std::string& text : failing) {
        PdfString s("(kept)");
        const PdfString::Kind kindBefore = s.kind();
        EXPECT_EQ(s.parseString(text), 0) << text;
        EXPECT_EQ(valueOf(s), "kept") << text;
        if (text.empty() || (text[0] != '(' && text[0] != '<')) {
            EXPECT_EQ(s.kind(), kindBefore) << text;
        }
    }
}

TEST(PdfStringParse, StaysInsideTheGivenView) {
    const std::string buffer = "(abc)";
    PdfString s;
    EXPECT_EQ(s.parseString(std::string_view(buffer).substr(0, 4)), 0);
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.parseString(std::string_view(buffer).substr(0, 5)), 3);
    // A backslash as the last byte of the view must not step past it.
    PdfString t;
    EXPECT_EQ(t.parseString(std::string_view("(ab\\)", 4)), 0);
}

TEST(PdfStringParse, CloseMustStandWithinTenThousandCharacters) {
    const std::string fits = "(" + std::string(PdfString::kMaxInnerLength - 1, 'x') + ")";
    const std::string tooFar = "(" + std::string(PdfString::kMaxInnerLength, 'x') + ")";
    PdfString s;
    EXPECT_EQ(s.parseString(fits), PdfString::kMaxInnerLength - 1);
    EXPECT_EQ(s.highWaterMark(), PdfString::kMaxInnerLength - 1);
    PdfString t;
    EXPECT_EQ(t.parseString(tooFar), 0);
    EXPECT_EQ(t.length(), 0);
    EXPECT_EQ(t.highWaterMark(), PdfString::kInitialHighWaterMark);
}

TEST(PdfStringParse, HighWaterMarkGrowsToTheInnerLengthOnly) {
    PdfString s;
    EXPECT_EQ(s.highWaterMark(), 255);
    s.parseString(std::string("(").append(255, 'a').append(")"));
    EXPECT_EQ(s.highWaterMark(), 255);
    s.parseString(std::string("(").append(300, 'b').append(")"));
    EXPECT_EQ(s.highWaterMark(), 300);
    s.parseString("(c)");
    EXPECT_EQ(s.highWaterMark(), 300);
    EXPECT_EQ(valueOf(s), "c");
    // Inner length counts escapes as written: 400 characters decode to 200 bytes.
    std::string escaped;
    for (int i = 0; i < 200; ++i) escaped += "\\n";
    s.parseString("(" + escaped + ")");
    EXPECT_EQ(s.length(), 200);
    EXPECT_EQ(s.highWaterMark(), 400);
}

struct RenderCase {
    std::string value;
    PdfString::Kind kind;
    bool encoded;
    std::string text;
};

class RenderStringTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderStringTest, WritesTextAndTerminator) {
    const RenderCase& c = GetParam();
    const PdfString s = makeString(c.value, c.kind);
    std::vector<char> buffer(2 * c.value.size() + 1, '#');
    const std::int32_t written = s.renderString(buffer.data(), static_cast<std::int32_t>(buffer.size()), c.encoded);
    ASSERT_EQ(written, static_cast<std::int32_t>(c.text.size()));
    EXPECT_EQ(std::string(buffer.data(), c.text.size()), c.text);
    EXPECT_EQ(buffer[c.text.size()], '\0');
    EXPECT_EQ(s.render(c.encoded), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderStringTest,
                         ::testing::Values(RenderCase{"a(b)c", PdfString::Kind::literal, true, "a\\(b\\)c"},
                                           RenderCase{"a(b)c", PdfString::Kind::literal, false, "a(b)c"},
                                           RenderCase{"\\", PdfString::Kind::literal, true, "\\\\"},
                                           RenderCase{"\b\t\n\f\r", PdfString::Kind::literal, true, "\\b\\t\\n\\f\\r"},
                                           RenderCase{"\0\x07\xE9"s, PdfString::Kind::literal, true, "\0\x07\xE9"s},
                                           RenderCase{"\x00\xAB"s, PdfString::Kind::hex, true, "00ab"},
                                           RenderCase{"\x00\xAB"s, PdfString::Kind::hex, false, "\x00\xAB"s},
                                           RenderCase{"(", PdfString::Kind::hex, true, "28"},
                                           RenderCase{"", PdfString::Kind::literal, true, ""},
                                           RenderCase{"", PdfString::Kind::hex, true, ""}));

TEST(PdfStringRender, TooSmallBufferGetsEmptyTextAndNeededSize) {
    const PdfString hex = makeString("\x00\xAB"s, PdfString::Kind::hex);
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(hex.renderString(buffer, 5, true), 4);
    EXPECT_STREQ(buffer, "00ab");
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(hex.renderString(buffer, 4, true), 5);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], '#');
    EXPECT_EQ(hex.renderString(buffer, 3, false), 2);
    EXPECT_EQ(std::string(buffer, 3), "\x00\xAB\x00"s);
    EXPECT_EQ(hex.renderString(buffer, 2, false), 3);
    EXPECT_EQ(buffer[0], '\0');

    // A literal string needs twice its length plus one, for either form.
    const PdfString literal = makeString("0123456789", PdfString::Kind::literal);
    std::vector<char> twenty(20, '#');
    for (bool encoded : {false, true}) {
        twenty[0] = '#';
        EXPECT_EQ(literal.renderString(twenty.data(), 20, encoded), 21);
        EXPECT_EQ(twenty[0], '\0');
    }
    std::vector<char> room(21, '#');
    EXPECT_EQ(literal.renderString(room.data(), 21, false), 10);
}

TEST(PdfStringRender, NoBufferOrEmptyKind) {
    const PdfString literal = makeString("abc", PdfString::Kind::literal);
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(literal.renderString(nullptr, 10, true), 0);
    EXPECT_EQ(literal.renderString(buffer, 0, true), 0);
    EXPECT_EQ(literal.renderString(buffer, -3, true), 0);
    EXPECT_EQ(buffer[0], '#');

    const PdfString empty;
    EXPECT_EQ(empty.kind(), PdfString::Kind::empty);
    EXPECT_EQ(empty.renderString(buffer, 1, true), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(empty.render(true), "");
}

TEST(PdfStringRender, RenderHasNoSizeLimitAndMatchesBufferRendering) {
    std::string value;
    for (int i = 0; i < 3000; ++i) value += static_cast<char>(i % 256);
    for (PdfString::Kind kind : {PdfString::Kind::hex, PdfString::Kind::literal}) {
        const PdfString s = makeString(value, kind);
        for (bool encoded : {false, true}) {
            std::vector<char> buffer(2 * value.size() + 1);
            const std::int32_t written =
                s.renderString(buffer.data(), static_cast<std::int32_t>(buffer.size()), encoded);
            EXPECT_EQ(s.render(encoded), std::string(buffer.data(), static_cast<std::size_t>(written)));
        }
    }
}

TEST(PdfStringRender, EncodedFormsParseBackToTheSameBytes) {
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    every += "((()";  // unbalanced parentheses survive through their escapes
    for (PdfString::Kind kind : {PdfString::Kind::hex, PdfString::Kind::literal}) {
        const PdfString original = makeString(every, kind);
        const bool hex = kind == PdfString::Kind::hex;
        std::string text(1, hex ? '<' : '(');
        text += original.render(true);
        text += hex ? '>' : ')';
        PdfString parsed(text);
        EXPECT_EQ(parsed.kind(), kind);
        EXPECT_EQ(valueOf(parsed), every);
    }
}

TEST(PdfStringValue, SetBytesAndCopyFrom) {
    PdfString s;
    const std::string small = "ab\0c"s;
    EXPECT_EQ(s.setBytes(small.data(), 4, PdfString::Kind::hex), 4);
    EXPECT_EQ(s.kind(), PdfString::Kind::hex);
    EXPECT_EQ(valueOf(s), small);
    EXPECT_EQ(s.highWaterMark(), 255);

    const std::string big(600, 'z');
    EXPECT_EQ(s.setBytes(big.data(), 600, PdfString::Kind::literal), 600);
    EXPECT_EQ(s.highWaterMark(), 600);
    EXPECT_EQ(valueOf(s), big);

    PdfString copy;
    EXPECT_EQ(copy.copyFrom(s), 600);
    EXPECT_EQ(copy.highWaterMark(), 600);  // takes the other's mark when larger
    EXPECT_EQ(copy.kind(), PdfString::Kind::literal);
    EXPECT_EQ(valueOf(copy), big);

    PdfString shortOne = makeString("xy", PdfString::Kind::hex);
    EXPECT_EQ(copy.copyFrom(shortOne), 2);
    EXPECT_EQ(copy.highWaterMark(), 600);  // never shrinks
    EXPECT_EQ(copy.kind(), PdfString::Kind::hex);
    EXPECT_EQ(valueOf(copy), "xy");
    EXPECT_EQ(copy.copyFrom(copy), 2);
    EXPECT_EQ(valueOf(copy), "xy");
}

TEST(PdfStringOrder, CompareStrings) {
    struct Case {
        std::string a;
        std::string b;
        std::int32_t order;
    };
    const Case cases[] = {
        {"ab", "abc", -1}, {"", "a", -1},     {"z", "\xE9", -1}, {"abc", "abc", 0},
        {"", "", 0},       {"abd", "abc", 1}, {"a\0"s, "a", 1},  {"\x7F", "\x80", -1},
    };
    for (const Case& c : cases) {
        const PdfString a = makeString(c.a, PdfString::Kind::literal);
        const PdfString b = makeString(c.b, PdfString::Kind::hex);  // kinds play no part
        EXPECT_EQ(PdfString::compareStrings(a, b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(PdfString::compareStrings(b, a), -c.order) << c.b << " vs " << c.a;
    }
}

TEST(PdfStringOrder, BeginsWith) {
    const PdfString s = makeString("abc", PdfString::Kind::hex);
    EXPECT_TRUE(s.beginsWith("", 0));
    EXPECT_TRUE(s.beginsWith("ab", 2));
    EXPECT_TRUE(s.beginsWith("abc", 3));
    EXPECT_FALSE(s.beginsWith("abcd", 4));
    EXPECT_FALSE(s.beginsWith("ax", 2));
    EXPECT_TRUE(PdfString().beginsWith("", 0));
    EXPECT_FALSE(PdfString().beginsWith("a", 1));
}

TEST(PdfStringCharacters, HexRoutines) {
    for (int c = 0; c < 256; ++c) {
        const bool hex = std::strchr("0123456789abcdefABCDEF", c) != nullptr && c != 0;
        EXPECT_EQ(lexer::isHexDigit(static_cast<char>(c)), hex) << c;
        if (!hex) {
            EXPECT_EQ(hexValue(c), 0) << c;
        }
    }
    EXPECT_EQ(hexValue('0'), 0);
    EXPECT_EQ(hexValue('9'), 9);
    EXPECT_EQ(hexValue('a'), 10);
    EXPECT_EQ(hexValue('F'), 15);
    for (int v = 0; v < 16; ++v) {
        EXPECT_EQ(hexDigit(v), "0123456789abcdef"[v]);
        EXPECT_EQ(hexValue(hexDigit(v)), v);
    }
}

TEST(PdfStringCharacters, EscapeRoutines) {
    const std::pair<int, char> table[] = {{8, 'b'},  {9, 't'},  {10, 'n'}, {12, 'f'},
                                          {13, 'r'}, {40, '('}, {41, ')'}, {92, '\\'}};
    for (const auto& [byte, letter] : table) {
        EXPECT_EQ(unescapeChar(letter), byte);
        EXPECT_EQ(escapeChar(byte), letter);
    }
    for (int c = '0'; c <= '9'; ++c) EXPECT_EQ(unescapeChar(c), 0);
    for (int c : {int{'q'}, int{'v'}, int{'a'}, int{'\r'}, int{'\n'}, int{' '}, 0}) EXPECT_EQ(unescapeChar(c), -1);
    for (int b : {0, 7, 11, int{'n'}, int{'A'}, 0xE9, 255}) EXPECT_EQ(escapeChar(b), 0);
}

}  // namespace
