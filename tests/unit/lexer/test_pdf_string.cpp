/*
 * Tests PdfString, which keeps the decoded bytes of a PDF string together with a kind such as
 * literal, hex or empty, and the byte helpers beside it. parseString decodes a literal or hex
 * string that starts at the first byte of a view and returns the decoded length. On failure it
 * returns 0 and keeps the previous value. render writes the bytes back, escaped or hex-encoded on
 * request, and parse and render must round-trip every byte value. Other tests cover copying,
 * ordering, prefix checks, the hex and escape tables, and UTF-16BE to UTF-8 conversion.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lexer/pdf_lexer.h"
#include "lexer/pdf_string.h"

using namespace folvane;

namespace {

using namespace std::string_literals;

// The value may hold NUL bytes, so it is copied with the view's length rather than read as a C
// string.
std::string valueOf(const PdfString& s) { return std::string(s.view()); }

// setBytes copies a pointer and int32 length and sets the kind directly, with no parsing, so tests
// can build any byte value of either kind.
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

// A successful parse returns the decoded byte count, which is also what length() reports
// afterwards.
TEST_P(ParseStringTest, DecodesValueAndKind) {
    const ParseCase& c = GetParam();
    PdfString s;
    EXPECT_EQ(s.parseString(c.text), static_cast<std::int32_t>(c.value.size()));
    EXPECT_EQ(s.kind(), c.kind);
    EXPECT_EQ(s.length(), static_cast<std::int32_t>(c.value.size()));
    EXPECT_EQ(valueOf(s), c.value);
}

// An odd hex digit count pads the last nibble with 0, so "<414>" gives 0x41 0x40. An octal escape
// takes at most three digits, so "\0053" gives 0x05 and then '3'. "\777" keeps only the low eight
// bits of 0777, giving 0xFF. An unknown escape such as "\q" drops the backslash and the letter
// both.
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
        ParseCase{"(a\\qb)", PdfString::Kind::literal, "ab"},
        // A line end reads as one line feed; after a backslash, as nothing.
        ParseCase{"(a\\\r\nb)", PdfString::Kind::literal, "ab"}, ParseCase{"(a\\\rb)", PdfString::Kind::literal, "ab"},
        ParseCase{"(a\\\nb)", PdfString::Kind::literal, "ab"}, ParseCase{"(a\rb)", PdfString::Kind::literal, "a\nb"},
        ParseCase{"(a\r\rb)", PdfString::Kind::literal, "a\n\nb"},
        ParseCase{"(a\n\r\nb\n)", PdfString::Kind::literal, "a\n\nb\n"},
        ParseCase{"(\\b\\t\\n\\f\\r\\(\\)\\\\)", PdfString::Kind::literal, "\b\t\n\f\r()\\"},
        ParseCase{"(a\0b\r\n\xE9)"s, PdfString::Kind::literal, "a\0b\n\xE9"s}));

// Each text is parsed into a PdfString that already holds "kept" from its constructor. Every
// failure returns 0 and leaves that value. The kind is compared only for texts that begin with
// neither '(' nor '<'.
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

// A view that ends before ')' fails even though the buffer itself holds the close, and a fresh
// PdfString keeps length 0.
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

// kMaxInnerLength - 1 bytes between the delimiters still parse, while kMaxInnerLength bytes fail
// and leave length 0.
TEST(PdfStringParse, CloseMustStandWithinTenThousandCharacters) {
    const std::string fits = std::string("(").append(PdfString::kMaxInnerLength - 1, 'x').append(")");
    const std::string tooFar = std::string("(").append(PdfString::kMaxInnerLength, 'x').append(")");
    PdfString s;
    EXPECT_EQ(s.parseString(fits), PdfString::kMaxInnerLength - 1);
    PdfString t;
    EXPECT_EQ(t.parseString(tooFar), 0);
    EXPECT_EQ(t.length(), 0);
}

// Values of 255, then 300, then 1 byte show that a longer value after a shorter one, and a shorter
// one after a longer, each replace the whole value with no bytes left over.
TEST(PdfStringParse, EachParseReplacesTheValueWhole) {
    PdfString s;
    s.parseString(std::string("(").append(255, 'a').append(")"));
    EXPECT_EQ(valueOf(s), std::string(255, 'a'));
    s.parseString(std::string("(").append(300, 'b').append(")"));
    EXPECT_EQ(valueOf(s), std::string(300, 'b'));
    s.parseString("(c)");
    EXPECT_EQ(valueOf(s), "c");
    // Escapes count as written: 400 characters decode to 200 bytes.
    std::string escaped;
    for (int i = 0; i < 200; ++i) escaped += "\\n";
    s.parseString("(" + escaped + ")");
    EXPECT_EQ(s.length(), 200);
    EXPECT_EQ(valueOf(s), std::string(200, '\n'));
}

struct RenderCase {
    std::string value;
    PdfString::Kind kind;
    bool encoded;
    std::string text;
};

class RenderStringTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderStringTest, WritesTheText) {
    const RenderCase& c = GetParam();
    const PdfString s = makeString(c.value, c.kind);
    EXPECT_EQ(s.render(c.encoded), c.text);
}

// With encoded true, literal strings escape parentheses, backslash and the five control characters
// that have letter escapes, and pass other bytes such as NUL, 0x07 and high bytes raw. Hex strings
// become two lowercase digits per byte. Neither form gets its delimiters. With encoded false, the
// bytes come back unchanged.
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
                                           RenderCase{"", PdfString::Kind::hex, true, ""},
                                           RenderCase{"0123456789", PdfString::Kind::literal, false, "0123456789"},
                                           RenderCase{"0123456789", PdfString::Kind::literal, true, "0123456789"}));

// A default-constructed PdfString has kind empty and renders as nothing either way.
TEST(PdfStringRender, EmptyKindRendersNothing) {
    const PdfString empty;
    EXPECT_EQ(empty.kind(), PdfString::Kind::empty);
    EXPECT_EQ(empty.render(true), "");
    EXPECT_EQ(empty.render(false), "");
}

// 3000 bytes cycling through every byte value render in full, and the hex form is checked against
// a digit table built here.
TEST(PdfStringRender, RenderHasNoSizeLimit) {
    std::string value;
    for (int i = 0; i < 3000; ++i) value += static_cast<char>(i % 256);
    std::string hexDigits;
    for (unsigned char c : value) hexDigits += std::string{"0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15]};
    for (PdfString::Kind kind : {PdfString::Kind::hex, PdfString::Kind::literal}) {
        const PdfString s = makeString(value, kind);
        EXPECT_EQ(s.render(false), value);
        if (kind == PdfString::Kind::hex) {
            EXPECT_EQ(s.render(true), hexDigits);
        }
    }
}

// render leaves off the delimiters, so they are added around its output before parsing. Every byte
// value must come back identical with the same kind.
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

// setBytes returns the number of bytes stored, with NUL bytes kept as ordinary data.
TEST(PdfStringValue, SetBytesAndCopies) {
    PdfString s;
    const std::string small = "ab\0c"s;
    EXPECT_EQ(s.setBytes(small.data(), 4, PdfString::Kind::hex), 4);
    EXPECT_EQ(s.kind(), PdfString::Kind::hex);
    EXPECT_EQ(valueOf(s), small);

    const std::string big(600, 'z');
    EXPECT_EQ(s.setBytes(big.data(), 600, PdfString::Kind::literal), 600);
    EXPECT_EQ(valueOf(s), big);

    PdfString copy;
    // Copy assignment carries the length, kind and bytes. Assigning the 2-byte value over the
    // 600-byte one must leave exactly "xy".
    copy = s;
    EXPECT_EQ(copy.length(), 600);
    EXPECT_EQ(copy.kind(), PdfString::Kind::literal);
    EXPECT_EQ(valueOf(copy), big);

    PdfString shortOne = makeString("xy", PdfString::Kind::hex);
    copy = shortOne;
    EXPECT_EQ(copy.length(), 2);
    EXPECT_EQ(copy.kind(), PdfString::Kind::hex);
    EXPECT_EQ(valueOf(copy), "xy");
    // Self-assignment through a reference must leave the value intact.
    const PdfString& same = copy;
    copy = same;
    EXPECT_EQ(valueOf(copy), "xy");
}

// compareStrings orders by unsigned byte value, with a proper prefix first, and gives -1, 0 or 1.
// Swapping the arguments negates the result. "\x7F" before "\x80", and "z" before "\xE9", show
// that bytes compare unsigned. "a\0" after "a" shows that an embedded NUL counts as a byte.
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

// beginsWith takes a pointer and a length. A prefix longer than the value is false, and the empty
// prefix matches even an empty value.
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

// Non-hex bytes give hexValue 0. The c != 0 test stops strchr matching the terminator. hexDigit
// writes lowercase digits, and hexValue reads them back to the same value.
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

// unescapeChar maps each escape letter to its byte, and escapeChar maps the byte back. Digits give
// 0, and other bytes, line ends included, give -1. escapeChar gives 0 for any byte with no letter
// escape.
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

// UTF-16BE text strings as UTF-8: pairs of surrogates joined, a surrogate
// without its partner and a last odd byte replaced by U+FFFD.
TEST(PdfStringText, Utf16TextAsUtf8) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"MarkOnly", "\xFE\xFF"s, ""},
        {"Ascii", "\xFE\xFF\x00H\x00i"s, "Hi"},
        {"ControlAndNul", "\xFE\xFF\x00\x0A\x00\x00"s, "\n\0"s},
        {"TwoAndThreeBytes", "\xFE\xFF\x00\xE9\x20\xAC"s, "\xC3\xA9\xE2\x82\xAC"},
        {"SurrogatePair", "\xFE\xFF\xD8\x3D\xDE\x00"s, "\xF0\x9F\x98\x80"},
        {"HighSurrogateAlone",
         "\xFE\xFF\xD8\x3D\x00"
         "A"s,
         "\xEF\xBF\xBD"
         "A"},
        {"LowSurrogateFirst", "\xFE\xFF\xDE\x00\xD8\x3D"s, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"OddLastByte",
         "\xFE\xFF\x00"
         "A\x00"s,
         "A\xEF\xBF\xBD"},
    };
    // Each case also checks the mark test. Texts without the leading FE FF mark, including the
    // byte-swapped FF FE, are not UTF-16 text and convert to an empty string.
    for (const Case& c : cases) {
        EXPECT_TRUE(isUtf16Text(c.bytes)) << c.name;
        EXPECT_EQ(utf16TextAsUtf8(c.bytes), c.utf8) << c.name;
    }
    for (const std::string& other : {""s, "\xFE"s, "\xFF\xFE\x00H"s, "Hi"s}) {
        EXPECT_FALSE(isUtf16Text(other));
        EXPECT_EQ(utf16TextAsUtf8(other), "");
    }
}

}  // namespace
