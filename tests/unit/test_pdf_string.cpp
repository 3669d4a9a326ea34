/*
 * Checks the pdfString value type from outside: parseString decoding literal "(...)" and hex
 * "<...>" text into bytes and a kind, renderString and render writing those bytes back in escaped
 * or raw form, and setBytes, copyFrom, ordering and the free character helpers. Parse tests read
 * results through view(), length, kind and capacity, so they also fix how the byte buffer grows.
 * Render tests compare the buffer form with render(). Encoded output is parsed back through the
 * text constructor, which ties parsing and rendering together.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pdf_string.h"

namespace {

using namespace std::string_literals;

// Copies the decoded bytes into a std::string so that embedded zero bytes take part in the
// comparison, which a C-string comparison would cut short.
std::string valueOf(const pdfString& s) { return std::string(s.view()); }

// Builds a value straight from bytes through setBytes, without parsing, so render and order tests
// start from known bytes and a known kind.
pdfString makeString(const std::string& value, std::int32_t kind) {
    pdfString s;
    s.setBytes(value.data(), static_cast<std::int32_t>(value.size()), kind);
    return s;
}

// One parse expectation: the input text, the kind it should yield and the decoded bytes;
// parseString is expected to return the decoded byte count.
struct ParseCase {
    std::string text;
    std::int32_t kind;
    std::string value;
};

class ParseStringTest : public ::testing::TestWithParam<ParseCase> {};

// The return value, length and view must all agree with value.size(), so a case holding zero bytes
// checks all three.
TEST_P(ParseStringTest, DecodesValueAndKind) {
    const ParseCase& c = GetParam();
    pdfString s;
    EXPECT_EQ(s.parseString(c.text), static_cast<std::int32_t>(c.value.size()));
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.length, static_cast<std::int32_t>(c.value.size()));
    EXPECT_EQ(valueOf(s), c.value);
}

// A lone trailing hex digit acts as if followed by 0, so "<414>" gives 0x41 then 0x40. Octal
// escapes take at most three digits and keep the low eight bits: "\777" is 511 and becomes 0xFF,
// and "\0053" stops after "005", leaving "3" as text. The digits 8 and 9 are taken in the same
// base-8 sum: "\18" is 1*8+8 = 0x10. An unknown escape such as "\q" yields nothing, and a
// backslash before CR LF leaves only the LF.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseStringTest,
    ::testing::Values(
        ParseCase{"()", pdfString::kLiteral, ""},
        ParseCase{"<>", pdfString::kHex, ""},
        ParseCase{"<48656C6C6F>", pdfString::kHex, "Hello"},
        ParseCase{"<48 65 6c 6C 6f>", pdfString::kHex, "Hello"},
        ParseCase{"<414>", pdfString::kHex, "\x41\x40"},
        ParseCase{"<41 >", pdfString::kHex, "\x41"},
        ParseCase{"<4g1\r\n>", pdfString::kHex, "\x41"},  // non-digits passed over anywhere
        // The inner "<" moves the bound further, but decoding ends at the first ">".
        ParseCase{"<41<42>43>", pdfString::kHex, "\x41\x42"},
        ParseCase{"<41\\>42>", pdfString::kHex, "\x41"},
        ParseCase{"(a(b)c)", pdfString::kLiteral, "a(b)c"},
        ParseCase{"(a(b) tail) more", pdfString::kLiteral, "a(b) tail"},
        ParseCase{"(a\\(b)", pdfString::kLiteral, "a(b"},
        ParseCase{"(\\101)", pdfString::kLiteral, "A"},
        ParseCase{"(\\0053)", pdfString::kLiteral, "\x05"
                                                    "3"},
        ParseCase{"(\\777)", pdfString::kLiteral, "\xFF"},
        ParseCase{"(\\9)", pdfString::kLiteral, "\x09"},
        ParseCase{"(\\18)", pdfString::kLiteral, "\x10"},
        ParseCase{"(\\1)", pdfString::kLiteral, "\x01"},
        ParseCase{"(a\\qb)", pdfString::kLiteral, "ab"},
        ParseCase{"(a\\\r\nb)", pdfString::kLiteral, "a\nb"},
        ParseCase{"(\\b\\t\\n\\f\\r\\(\\)\\\\)", pdfString::kLiteral, "\b\t\n\f\r()\\"},
        ParseCase{"(a\0b\r\n\xE9)"s, pdfString::kLiteral, "a\0b\r\n\xE9"s}));

// Every failing input must return 0 and leave the earlier "kept" bytes visible. "<41\\>" fails
// while "<41\\>42>" succeeds, so a ">" after a backslash is not taken as the end when the bound is
// sought.
TEST(PdfStringParse, FailureLeavesLengthAndBytes) {
    const std::vector<std::string> failing = {
        "",          " (a)",     "x(a)", "(abc", "(a\\)",  // escaped close does not close
        "(a(b)",     "<41",      "<41\\>",
    };
    for (const std::string& text : failing) {
        pdfString s("(kept)");
        const std::int32_t kindBefore = s.kind;
        EXPECT_EQ(s.parseString(text), 0) << text;
        EXPECT_EQ(valueOf(s), "kept") << text;
        // Kind is only required to be unchanged when the text cannot start a string at all; after
        // a failed "(" or "<" parse the tests leave the kind open.
        if (text.empty() || (text[0] != '(' && text[0] != '<')) {
            EXPECT_EQ(s.kind, kindBefore) << text;
        }
    }
}

// A four-byte view leaves the closing ")" just outside it, so the parse must fail and keep length
// 0; the five-byte view then includes it and yields 3 bytes.
TEST(PdfStringParse, StaysInsideTheGivenView) {
    const std::string buffer = "(abc)";
    pdfString s;
    EXPECT_EQ(s.parseString(std::string_view(buffer).substr(0, 4)), 0);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.parseString(std::string_view(buffer).substr(0, 5)), 3);
    // A backslash as the last byte of the view must not step past it.
    pdfString t;
    // This view ends on the backslash, so the escape has no following byte inside the view and the
    // parse must return 0.
    EXPECT_EQ(t.parseString(std::string_view("(ab\\)", 4)), 0);
}

// kMaxInnerLength bounds the characters between the brackets. With one fewer inner character the
// parse succeeds and capacity becomes exactly that count; at kMaxInnerLength it fails and capacity
// stays at kInitialCapacity, so nothing is allocated for rejected text.
TEST(PdfStringParse, CloseMustStandWithinTenThousandCharacters) {
    const std::string fits = "(" + std::string(pdfString::kMaxInnerLength - 1, 'x') + ")";
    const std::string tooFar = "(" + std::string(pdfString::kMaxInnerLength, 'x') + ")";
    pdfString s;
    EXPECT_EQ(s.parseString(fits), pdfString::kMaxInnerLength - 1);
    EXPECT_EQ(s.capacity, pdfString::kMaxInnerLength - 1);
    pdfString t;
    EXPECT_EQ(t.parseString(tooFar), 0);
    EXPECT_EQ(t.length, 0);
    EXPECT_EQ(t.capacity, pdfString::kInitialCapacity);
}

// Capacity starts at 255 with bytes sized to match. It grows to exactly the inner length only when
// that exceeds it (300 here), and a later shorter string keeps the larger buffer.
TEST(PdfStringParse, CapacityGrowsToTheInnerLengthOnly) {
    pdfString s;
    EXPECT_EQ(s.capacity, 255);
    EXPECT_EQ(s.bytes.size(), 255u);
    s.parseString(std::string("(").append(255, 'a').append(")"));
    EXPECT_EQ(s.capacity, 255);
    s.parseString(std::string("(").append(300, 'b').append(")"));
    EXPECT_EQ(s.capacity, 300);
    EXPECT_EQ(s.bytes.size(), 300u);
    s.parseString("(c)");
    EXPECT_EQ(s.capacity, 300);
    EXPECT_EQ(valueOf(s), "c");
    // Inner length counts escapes as written: 400 characters decode to 200 bytes.
    std::string escaped;
    for (int i = 0; i < 200; ++i) escaped += "\\n";
    s.parseString("(" + escaped + ")");
    EXPECT_EQ(s.length, 200);
    EXPECT_EQ(s.capacity, 400);
}

// One render expectation: bytes and kind to render, whether to encode, and the exact text
// expected, without brackets.
struct RenderCase {
    std::string value;
    std::int32_t kind;
    bool encoded;
    std::string text;
};

class RenderStringTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderStringTest, WritesTextAndTerminator) {
    const RenderCase& c = GetParam();
    const pdfString s = makeString(c.value, c.kind);
    // 2*size+1 is the room a literal string needs in either form, as the size test below shows.
    // Filling with '#' makes a missing terminator or a stray write visible.
    std::vector<char> buffer(2 * c.value.size() + 1, '#');
    const std::int32_t written =
        s.renderString(buffer.data(), static_cast<std::int32_t>(buffer.size()), c.encoded);
    ASSERT_EQ(written, static_cast<std::int32_t>(c.text.size()));
    EXPECT_EQ(std::string(buffer.data(), c.text.size()), c.text);
    EXPECT_EQ(buffer[c.text.size()], '\0');
    // render must produce the same text as the buffer form, so both paths are held to one
    // expectation.
    EXPECT_EQ(s.render(c.encoded), c.text);
}

// Encoded literal output escapes parentheses, backslash and the five control characters, but
// passes other bytes such as 0, 0x07 and 0xE9 through raw. Encoded hex output is two lowercase
// digits per byte, without angle brackets. Unencoded output of either kind is the raw bytes, and
// an empty value gives empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderStringTest,
    ::testing::Values(RenderCase{"a(b)c", pdfString::kLiteral, true, "a\\(b\\)c"},
                      RenderCase{"a(b)c", pdfString::kLiteral, false, "a(b)c"},
                      RenderCase{"\\", pdfString::kLiteral, true, "\\\\"},
                      RenderCase{"\b\t\n\f\r", pdfString::kLiteral, true, "\\b\\t\\n\\f\\r"},
                      RenderCase{"\0\x07\xE9"s, pdfString::kLiteral, true, "\0\x07\xE9"s},
                      RenderCase{"\x00\xAB"s, pdfString::kHex, true, "00ab"},
                      RenderCase{"\x00\xAB"s, pdfString::kHex, false, "\x00\xAB"s},
                      RenderCase{"(", pdfString::kHex, true, "28"},
                      RenderCase{"", pdfString::kLiteral, true, ""},
                      RenderCase{"", pdfString::kHex, true, ""}));

// A buffer that is too small gets an empty string, and the return value is the size needed
// including the terminator. Encoded hex "\x00\xAB" needs 4 digits + 1 = 5, so size 5 returns 4 and
// size 4 returns 5, writing only buffer[0]. Raw, it needs 2 + 1 = 3.
TEST(PdfStringRender, TooSmallBufferGetsEmptyTextAndNeededSize) {
    const pdfString hex = makeString("\x00\xAB"s, pdfString::kHex);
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
    const pdfString literal = makeString("0123456789", pdfString::kLiteral);
    std::vector<char> twenty(20, '#');
    for (bool encoded : {false, true}) {
        twenty[0] = '#';
        // Ten bytes need 2*10+1 = 21 even when not encoded, so a 20-byte buffer returns 21 in both
        // forms, while 21 bytes succeed and return 10.
        EXPECT_EQ(literal.renderString(twenty.data(), 20, encoded), 21);
        EXPECT_EQ(twenty[0], '\0');
    }
    std::vector<char> room(21, '#');
    EXPECT_EQ(literal.renderString(room.data(), 21, false), 10);
}

// A null buffer or a size of zero or less returns 0 and writes nothing, so buffer[0] keeps its
// '#'. A default value has kind kEmpty and renders as an empty, terminated string.
TEST(PdfStringRender, NoBufferOrEmptyKind) {
    const pdfString literal = makeString("abc", pdfString::kLiteral);
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(literal.renderString(nullptr, 10, true), 0);
    EXPECT_EQ(literal.renderString(buffer, 0, true), 0);
    EXPECT_EQ(literal.renderString(buffer, -3, true), 0);
    EXPECT_EQ(buffer[0], '#');

    const pdfString empty;
    EXPECT_EQ(empty.kind, pdfString::kEmpty);
    EXPECT_EQ(empty.renderString(buffer, 1, true), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(empty.render(true), "");
}

TEST(PdfStringRender, RenderHasNoSizeLimitAndMatchesBufferRendering) {
    std::string value;
    // 3000 bytes cycle through every byte value, well past the 255 initial capacity, for both
    // kinds and both forms.
    for (int i = 0; i < 3000; ++i) value += static_cast<char>(i % 256);
    for (std::int32_t kind : {pdfString::kHex, pdfString::kLiteral}) {
        const pdfString s = makeString(value, kind);
        for (bool encoded : {false, true}) {
            std::vector<char> buffer(2 * value.size() + 1);
            const std::int32_t written =
                s.renderString(buffer.data(), static_cast<std::int32_t>(buffer.size()), encoded);
            EXPECT_EQ(s.render(encoded), std::string(buffer.data(), static_cast<std::size_t>(written)));
        }
    }
}

// All 256 byte values are rendered encoded, wrapped in the brackets of their kind and parsed by
// the text constructor; the kind and every byte must come back.
TEST(PdfStringRender, EncodedFormsParseBackToTheSameBytes) {
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    every += "((()";  // unbalanced parentheses survive through their escapes
    for (std::int32_t kind : {pdfString::kHex, pdfString::kLiteral}) {
        const pdfString original = makeString(every, kind);
        const bool hex = kind == pdfString::kHex;
        std::string text(1, hex ? '<' : '(');
        text += original.render(true);
        text += hex ? '>' : ')';
        pdfString parsed(text);
        EXPECT_EQ(parsed.kind, kind);
        EXPECT_EQ(valueOf(parsed), every);
    }
}

// Lengths are passed explicitly, so the zero byte in "ab\0c" is kept. Four bytes leave capacity at
// 255, and 600 bytes grow it to 600. copyFrom returns the copied length and takes the other's
// kind, and copying a value onto itself leaves it intact.
TEST(PdfStringValue, SetBytesAndCopyFrom) {
    pdfString s;
    const std::string small = "ab\0c"s;
    EXPECT_EQ(s.setBytes(small.data(), 4, pdfString::kHex), 4);
    EXPECT_EQ(s.kind, pdfString::kHex);
    EXPECT_EQ(valueOf(s), small);
    EXPECT_EQ(s.capacity, 255);

    const std::string big(600, 'z');
    EXPECT_EQ(s.setBytes(big.data(), 600, pdfString::kLiteral), 600);
    EXPECT_EQ(s.capacity, 600);
    EXPECT_EQ(valueOf(s), big);

    pdfString copy;
    EXPECT_EQ(copy.copyFrom(s), 600);
    EXPECT_EQ(copy.capacity, 600);  // takes the other's capacity when larger
    EXPECT_EQ(copy.kind, pdfString::kLiteral);
    EXPECT_EQ(valueOf(copy), big);

    pdfString shortOne = makeString("xy", pdfString::kHex);
    EXPECT_EQ(copy.copyFrom(shortOne), 2);
    EXPECT_EQ(copy.capacity, 600);  // never shrinks
    EXPECT_EQ(copy.kind, pdfString::kHex);
    EXPECT_EQ(valueOf(copy), "xy");
    EXPECT_EQ(copy.copyFrom(copy), 2);
    EXPECT_EQ(valueOf(copy), "xy");
}

// compareStrings returns -1, 0 or 1, comparing bytes as unsigned, so "z" sorts before 0xE9 and
// 0x7F before 0x80. A proper prefix sorts first, so "a\0" follows "a". Swapping the arguments must
// negate the result.
TEST(PdfStringOrder, CompareStrings) {
    struct Case {
        std::string a;
        std::string b;
        std::int32_t order;
    };
    const Case cases[] = {
        {"ab", "abc", -1}, {"", "a", -1}, {"z", "\xE9", -1}, {"abc", "abc", 0}, {"", "", 0},
        {"abd", "abc", 1}, {"a\0"s, "a", 1}, {"\x7F", "\x80", -1},
    };
    for (const Case& c : cases) {
        const pdfString a = makeString(c.a, pdfString::kLiteral);
        const pdfString b = makeString(c.b, pdfString::kHex);  // kinds play no part
        EXPECT_EQ(pdfString::compareStrings(a, b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(pdfString::compareStrings(b, a), -c.order) << c.b << " vs " << c.a;
    }
}

// beginsWith takes a pointer and a count. An empty prefix matches any value, including a default
// one, and a prefix longer than the value never matches.
TEST(PdfStringOrder, BeginsWith) {
    const pdfString s = makeString("abc", pdfString::kHex);
    EXPECT_TRUE(s.beginsWith("", 0));
    EXPECT_TRUE(s.beginsWith("ab", 2));
    EXPECT_TRUE(s.beginsWith("abc", 3));
    EXPECT_FALSE(s.beginsWith("abcd", 4));
    EXPECT_FALSE(s.beginsWith("ax", 2));
    EXPECT_TRUE(pdfString().beginsWith("", 0));
    EXPECT_FALSE(pdfString().beginsWith("a", 1));
}

TEST(PdfStringCharacters, HexRoutines) {
    for (int c = 0; c < 256; ++c) {
        // The c != 0 check is needed because strchr also finds the terminating zero of the set.
        const bool hex = std::strchr("0123456789abcdefABCDEF", c) != nullptr && c != 0;
        EXPECT_EQ(isHexDigit(c), hex) << c;
        if (!hex) {
            EXPECT_EQ(hexValue(c), 0) << c;
        }
    }
    EXPECT_EQ(hexValue('0'), 0);
    EXPECT_EQ(hexValue('9'), 9);
    EXPECT_EQ(hexValue('a'), 10);
    EXPECT_EQ(hexValue('F'), 15);
    // hexDigit writes lowercase, and hexValue inverts it for all 16 values.
    for (int v = 0; v < 16; ++v) {
        EXPECT_EQ(hexDigit(v), "0123456789abcdef"[v]);
        EXPECT_EQ(hexValue(hexDigit(v)), v);
    }
}

// escapeChar maps each of the eight escapable bytes to its letter and gives 0 for any other byte.
// unescapeChar maps the letters back, gives 0 for every digit, and gives -1 for other letters, CR,
// LF, space and zero.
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
