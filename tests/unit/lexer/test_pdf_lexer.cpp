/*
 * Checks the lexer's byte-scanning helpers against fixed cases and against standard-library
 * searches. The helpers cover needle searches, page-key lookups, dictionary and value ends,
 * reference blanks, saturating integer readers and character classes. Every helper takes a
 * std::string_view and answers with an offset into it, or lexer::npos when nothing is found. Many
 * cases cut the view short to show that no byte past its end is read. The plain readers count
 * delimiter bytes only, while the lexical readers honour strings, escapes and comments, and
 * several cases pin down where the two readings part.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "lexer/pdf_lexer.h"
#include "objects/page_keys.h"

using namespace folvane;

namespace {

using namespace std::string_literals;
using lexer::npos;

// Offsets are relative to the view passed in: searching view.substr(10) finds the second endobj at
// 5, which is 15 in the full text. A start position equal to a match still finds it, and 22 (past
// the 21-byte text) gives npos. An empty needle gives npos here, where std::string_view::find
// would give the start position.
TEST(FirstOccurrence, BoundsAndFirstOccurrence) {
    const std::string text = "abc endobj xyz endobj";
    const std::string_view view(text);
    EXPECT_EQ(lexer::firstOccurrence(view, "endobj"), 4u);
    EXPECT_EQ(lexer::firstOccurrence(view.substr(10), "endobj"), 5u);
    EXPECT_EQ(lexer::firstOccurrence(view, "endobj", 5), 15u);  // from a position on
    EXPECT_EQ(lexer::firstOccurrence(view, "endobj", 4), 4u);
    EXPECT_EQ(lexer::firstOccurrence(view, "endobj", 22), npos);
    EXPECT_EQ(lexer::firstOccurrence(view.substr(0, 10), "endobj"), 4u);   // ends exactly at the length
    EXPECT_EQ(lexer::firstOccurrence(view.substr(0, 9), "endobj"), npos);  // would run one byte beyond
    EXPECT_EQ(lexer::firstOccurrence(view.substr(0, 5), "endobj"), npos);  // shorter than the needle
    EXPECT_EQ(lexer::firstOccurrence("", "endobj"), npos);
    EXPECT_EQ(lexer::firstOccurrence(view, ""), npos);
    EXPECT_EQ(lexer::firstOccurrence("a\0b\0c"s, "b\0c"s), 2u);  // zero bytes are ordinary bytes
    // A one-byte needle that is the last byte of the text.
    EXPECT_EQ(lexer::firstOccurrence("aQ", "Q"), 1u);
}

// A 16 MiB buffer of 'e' bytes is one long near miss for the needle's leading 'e', and the only
// match fills its last six bytes. The search must therefore run the whole length, and dropping the
// final byte turns the match into npos.
TEST(FirstOccurrence, SearchesLargeStreamData) {
    std::string data(16 * 1024 * 1024, 'e');
    data.replace(data.size() - 6, 6, "endobj");
    EXPECT_EQ(lexer::firstOccurrence(data, "endobj"), data.size() - 6);
    EXPECT_EQ(lexer::firstOccurrence(std::string_view(data).substr(0, data.size() - 1), "endobj"), npos);
}

// Every needle length, every place of the match (at the start, inside a
// block of sixteen, across blocks, at the very end) and near misses, against
// the standard library's search.
TEST(FirstOccurrence, AgreesWithAPlainSearchEverywhere) {
    // A fixed seed makes every run build the same needles and texts, so a failure repeats with the
    // same inputs.
    std::uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // The needle lengths sit on and either side of 16 and 64, so that matches fall on every kind
    // of block edge the search has.
    for (const std::size_t length : {1u, 2u, 3u, 6u, 9u, 15u, 16u, 17u, 31u, 64u, 65u}) {
        std::string needle;
        for (std::size_t k = 0; k < length; ++k) needle += static_cast<char>('a' + next() % 3);
        for (int round = 0; round < 60; ++round) {
            // Few letters, so that partial matches are everywhere.
            std::string text(next() % 200, 'x');
            for (char& c : text) c = static_cast<char>('a' + next() % 3);
            // Even rounds plant the needle at a random place, so a match is certain. Odd rounds
            // rely on chance among three letters, so they also reach the npos answer.
            if (round % 2 == 0 && !text.empty()) text.replace(next() % text.size(), 0, needle);
            // The start lies inside the text, or is 0 for an empty text. std::string_view::find
            // gives the expected offset, including npos.
            const std::size_t from = text.empty() ? 0 : next() % text.size();
            const std::size_t expected = std::string_view(text).find(needle, from);
            ASSERT_EQ(lexer::firstOccurrence(text, needle, from), expected)
                << "needle " << needle << " in " << text << " from " << from;
        }
    }
    // Nothing beyond the view is read: a match that would end past it is none.
    const std::string bytes = std::string(40, 'z') + "endobj";
    // With 40 'z' bytes before endobj, every cut below 46 bytes leaves the match partly or wholly
    // outside the view. Only the full 46-byte view finds it, at 40.
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        const std::size_t expected = cut == bytes.size() ? 40 : npos;
        EXPECT_EQ(lexer::firstOccurrence(std::string_view(bytes).substr(0, cut), "endobj"), expected) << cut;
    }
}

// The first of two needles, wherever each stands and however the text
// ends, against two searches of the standard library.
TEST(FirstOccurrenceOfEither, AgreesWithTwoPlainSearches) {
    std::uint32_t seed = 777;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // The needles in each pair share letters and can overlap: "ab" and "ba" chain into each other,
    // and "abcab" and "bcabc" each hold most of the other. The earliest match of either must
    // therefore win, not the first needle tried.
    const std::pair<std::string, std::string> needles[] = {{"endobj", "stream"}, {"ab", "ba"}, {"abcab", "bcabc"}};
    for (const auto& [one, other] : needles) {
        for (int round = 0; round < 200; ++round) {
            // Letters of both needles, so that near misses are everywhere.
            std::string text(next() % 90, 'x');
            const std::string letters = one + other;
            for (char& c : text) c = letters[next() % letters.size()];
            // Two rounds in three plant one needle, alternating which one. The expected value is
            // the smaller of two finds, which is npos only when both miss, since npos is the
            // largest size_t.
            if (round % 3 != 0 && !text.empty()) text.replace(next() % text.size(), 0, round % 2 ? one : other);
            const std::size_t expected = std::min(text.find(one), text.find(other));
            ASSERT_EQ(lexer::firstOccurrenceOfEither(text, one, other), expected)
                << one << " or " << other << " in " << text;
        }
    }
    const std::string bytes = std::string(40, 'z') + "stream";
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        const std::size_t expected = cut == bytes.size() ? 40 : npos;
        EXPECT_EQ(lexer::firstOccurrenceOfEither(std::string_view(bytes).substr(0, cut), "endobj", "stream"), expected)
            << cut;
    }
    // Needles it cannot tell apart, or of other lengths, find nothing.
    EXPECT_EQ(lexer::firstOccurrenceOfEither("xstreamx", "stream", "strean"), npos);
    // "endobj!" is one byte longer than "stream", and that alone makes the answer npos although
    // "stream" stands in the text.
    EXPECT_EQ(lexer::firstOccurrenceOfEither("xstreamx", "stream", "endobj!"), npos);
}

// The object has CR LF line ends and stream data that contains "/Filter". firstOccurrence knows
// nothing of stream data, so it finds that key inside the data.
TEST(FirstOccurrence, KeysOfAnObjectAreFoundAsPlainBytes) {
    const std::string object = "5 0 obj\r\n<</Length 12>>\r\nstream\r\n/Filter data\r\nendstream\r\nendobj\r\n";
    const std::string_view view(object);
    const std::size_t endobj = object.find("endobj");
    // A plain search runs through the stream data.
    EXPECT_EQ(lexer::firstOccurrence(view, "/Filter"), object.find("/Filter"));
    // "5 0 obj\r\n<<" is 11 bytes, so "/Length" starts at 11. A 14-byte view holds only "/Len" (11
    // to 14), so the seven-byte key cannot match there.
    EXPECT_EQ(lexer::firstOccurrence(view.substr(0, endobj), "/Length"), 11u);
    // A key also matches the beginning of a longer name.
    EXPECT_EQ(lexer::firstOccurrence(view, "/Len"), 11u);
    // A key cut by the end of the view is not there.
    EXPECT_EQ(lexer::firstOccurrence(view.substr(0, 14), "/Length"), npos);
}

// pageKeyNamed matches a whole name only: a different letter, a prefix, a longer name, a trailing
// blank and the empty view all give PageKey::none.
TEST(PageKeyTable, ExactNamesCompareLengthAndEveryByte) {
    EXPECT_EQ(pageKeyNamed("/B"), PageKey::beads);
    EXPECT_EQ(pageKeyNamed("/C"), PageKey::none);
    EXPECT_EQ(pageKeyNamed("/BB"), PageKey::none);
    EXPECT_EQ(pageKeyNamed("/Rotat"), PageKey::none);
    EXPECT_EQ(pageKeyNamed("/Rotate "), PageKey::none);
    EXPECT_EQ(pageKeyNamed(""), PageKey::none);
}

// Walks pageKeyTable up to its row with a null keyName. Each row's key must equal its index plus
// one, so the enum values run in table order. The forward lookups and the reverse name and length
// accessors must all agree with the row.
TEST(PageKeyTable, LookupsAgreeForEveryRow) {
    std::int32_t rows = 0;
    for (const PageKeyEntry* row = pageKeyTable; row->keyName != nullptr; ++row, ++rows) {
        EXPECT_EQ(static_cast<std::int32_t>(row->key), rows + 1);
        const std::string name = row->keyName;
        // pageKeyAt accepts a name followed by a blank, or one that ends exactly at the end of the
        // view.
        EXPECT_EQ(pageKeyAt(name + " "), row->key) << name;
        EXPECT_EQ(pageKeyAt(name), row->key) << name;  // ends at the end of the view
        EXPECT_EQ(pageKeyNamed(name), row->key) << name;
        EXPECT_STREQ(pageKeyName(row->key), row->keyName);
        EXPECT_EQ(pageKeyLength(row->key), static_cast<std::int32_t>(name.size()));
    }
    // There are 28 named rows, then a terminator whose key is PageKey::none.
    EXPECT_EQ(rows, 28);
    EXPECT_EQ(pageKeyTable[28].key, PageKey::none);
}

// pageKeyAt reads a name at offset 0 and accepts it only if the next byte is a space, '/', '[' or
// '<', or if the view ends. A newline, tab, '(', ']' or '>' after a name gives none, and so does a
// text that is only part of a name, such as "/Rot" or a bare "/".
TEST(PageKeyTable, KeyEndsOnlyAtBlankSlashBracketOrAngle) {
    struct Case {
        std::string text;
        PageKey key;
    };
    const Case cases[] = {
        {"/Rotate 90", PageKey::rotate},
        {"/MediaBox[0 0 612 792]", PageKey::mediaBox},
        {"/Type/Page", PageKey::type},
        {"/Rotate\n90", PageKey::none},
        {"/Rotate\t90", PageKey::none},
        {"/Rotate(x)", PageKey::none},
        {"/Contents]", PageKey::none},
        {"/Annots>>", PageKey::none},
        {"/B<</S 1>>", PageKey::beads},
        {"/BB 1", PageKey::none},
        {"/Rot 90", PageKey::none},
        {"/", PageKey::none},
        {"", PageKey::none},
        {"/Resources 3 0 R", PageKey::resources},
        {"/BCLPrivAnnots[]", PageKey::bclPrivateAnnotations},
    };
    for (const Case& c : cases) EXPECT_EQ(pageKeyAt(c.text), c.key) << c.text;
}

// Keys outside the table, including none and casts of -1 and 29, have no name and length 0. A
// known key's length is its name's byte count: "/B" is 2 and "/Contents" is 9.
TEST(PageKeyTable, NamesAndLengthsOfUnknownKeys) {
    EXPECT_EQ(pageKeyName(PageKey::none), nullptr);
    EXPECT_EQ(pageKeyName(static_cast<PageKey>(29)), nullptr);
    EXPECT_EQ(pageKeyName(static_cast<PageKey>(-1)), nullptr);
    EXPECT_EQ(pageKeyLength(PageKey::beads), 2);
    EXPECT_EQ(pageKeyLength(PageKey::contents), 9);
    EXPECT_EQ(pageKeyLength(PageKey::none), 0);
    EXPECT_EQ(pageKeyLength(static_cast<PageKey>(29)), 0);

    // The lookups take an optional table that ends with a null name. Here two names share one key:
    // pageKeyAt finds either name, pageKeyName returns the first row's name, and a name from the
    // default table is unknown.
    const PageKeyEntry custom[] = {{"/X", PageKey::cropBox}, {"/Y", PageKey::cropBox}, {nullptr, PageKey::none}};
    EXPECT_EQ(pageKeyAt("/Y ", custom), PageKey::cropBox);
    EXPECT_STREQ(pageKeyName(PageKey::cropBox, custom), "/X");  // the first row with the key
    EXPECT_EQ(pageKeyAt("/Type ", custom), PageKey::none);
}

// plainDictionaryEnd returns the offset just past the ">>" that closes the dictionary the text is
// already inside, counting "<<" and ">>" pairs only. In "/A <</B 1>> /C 2>> tail", the inner pair
// takes the depth to one and back. The ">>" at 16 then closes the dictionary, giving 18. "/A << /B
// 1 >>" only returns to depth zero, so it gives npos.
TEST(PlainDictionaryEnd, ClosingPairAndUnclosedText) {
    struct Case {
        std::string text;
        std::size_t end;
    };
    const Case cases[] = {
        {">>", 2},
        {"0123456789>>", 12},
        {"/A <</B 1>> /C 2>> tail", 18},
        {"/A<<>>>>", 8},
        {"/ID <41>>", 9},      // a hex string's ">" before ">" counts as a pair
        {"/S (<<) >>", npos},  // strings are not treated apart
        {">>>>", 2},
        {"/A 1", npos},
        {"/A << /B 1 >>", npos},
        {"/A 1 >", npos},
        {"", npos},
    };
    // A 5-byte view of "/A 1>>" holds a single '>', so it finds no close.
    for (const Case& c : cases) EXPECT_EQ(lexer::plainDictionaryEnd(c.text), c.end) << c.text;
    // The pair must lie wholly inside the view.
    EXPECT_EQ(lexer::plainDictionaryEnd(std::string_view("/A 1>>", 5)), npos);
}

// plainValueLength counts leading blanks and control or high bytes into the length, then reads one
// value chosen by its first byte. A reference must be separated by spaces only: "12  0   R" is 9,
// but a newline, a non-integer generation or a word other than R leaves just "12". Brackets and
// angles nest by count while parentheses inside them are ignored, so "[1 [2] (]) 3]" closes at the
// ']' inside the string, giving 9.
TEST(PlainValueLength, EachKindOfValue) {
    struct Case {
        std::string text;
        std::size_t length;
    };
    // A name stops at a following '/' or blank or high byte, but runs on through '(' and '>'. So
    // "/Name(x) " gives 8 and "/A>>" gives 4.
    const Case cases[] = {
        {"  12 0 R", 8},
        {"12 0 R /Next", 6},
        {"12  0   R", 9},
        {"12 0 obj", 2},
        {"12\n0 R", 2},
        {"12 0\nR", 2},
        {"12 0.5 R", 2},
        {"-1.5 0 R", 8},
        {"1.5]", 3},
        {"-12.5 ", 5},
        {"+", 1},
        {"(a(b)c) x", 7},
        {"(a\\)b) x", 4},  // escapes are not honoured
        {"/Name/Other", 5},
        {"/Name(x) ", 8},
        {"/A>>", 4},
        {"/Name\xE9", 5},
        {"<</A <</B 1>> >> x", 16},
        {"<414243> ", 8},
        {"<4<1>2> x", 7},
        {"[1 [2] (]) 3] x", 9},
        {"true >>", 5},
        {"null\r\n", 4},
        {".5 ", 3},
        {">>", 0},
        {"\x80\x81 5 ", 4},
        // Unclosed values end with the view.
        {"(abc", 4},
        {"[1 2", 4},
        {"<< /A 1", 7},
        {"<41", 3},
        {"<", 1},
        {"   ", 3},
        {"", 0},
        {"12 0 ", 2},
        {"false", 5},
    };
    for (const Case& c : cases) EXPECT_EQ(lexer::plainValueLength(c.text), c.length) << c.text;
}

// referenceStartDistance(text, blank) tells how far before the " R" blank the number pair begins,
// or gives 0 when two digit runs separated by blanks do not stand there. In "/P 12  0 R" the blank
// is at 8 and the pair starts at 3, giving 5. A byte before the first number is allowed ("x12 0 R"
// gives 4), but letters inside either number give 0.
TEST(ReferenceStartDistance, NumberPairBeforeTheBlank) {
    struct Case {
        std::string text;
        std::size_t length;
    };
    // The blank of " R" is found as the last blank before the final "R".
    const Case cases[] = {
        {"12 0 R", 4},  {"[1 2 R]", 3}, {"/a 0 R", 0}, {"/P 12  0 R", 5}, {"x12 0 R", 4}, {"1a 0 R", 0},
        {"12 a0 R", 0}, {"12 0a R", 0}, {"0 R", 0},    {"   0 R", 0},     {"7 0 R", 3},   {"/K 345 10 R", 6},
    };
    for (const Case& c : cases) {
        const std::size_t blank = c.text.rfind(" R");
        EXPECT_EQ(lexer::referenceStartDistance(c.text, blank), c.length) << c.text;
    }
    // A blank at npos, at the text size, or in an empty text gives 0.
    EXPECT_EQ(lexer::referenceStartDistance("12 0 R", npos), 0u);
    EXPECT_EQ(lexer::referenceStartDistance("12 0 R", 6), 0u);
    EXPECT_EQ(lexer::referenceStartDistance("", 0), 0u);
}

// The " R" blanks of a text, walked once: those inside strings and comments
// are left out, a dictionary's "<<" is looked into, a string that never
// closes ends the walk, and nothing outside from and bound counts.
TEST(ReferenceBlanks, OnlyThoseOutsideStringsAndComments) {
    // Each blank counts only if the 'R' after it is also before bound. So bound 10 drops the pair
    // at 9 and 10 in "1 0 R 2 0 R", and bound 4 drops the only one in "1 0 R". In the last case,
    // the blank at 92 before the 'R' inside the twenty-space string is left out, leaving 40 and
    // 95.
    struct Case {
        std::string text;
        std::size_t from;
        std::size_t bound;
        std::vector<std::size_t> blanks;
    };
    const Case cases[] = {
        {"1 0 R", 0, npos, {3}},
        {"[1 0 R 2 0 R]", 0, npos, {4, 10}},
        {" R R", 0, npos, {0, 2}},
        {"<</A 1 0 R/B (x R) /C 2 0 R>>", 0, npos, {8, 25}},
        {"(a R) 1 0 R", 0, npos, {9}},
        {"(a (b R) R) R", 0, npos, {11}},
        {"(a \\) R) 3 0 R", 0, npos, {12}},
        {"<41 R> 1 0 R", 0, npos, {10}},
        {"% c R\n 1 0 R", 0, npos, {10}},
        {"% c R", 0, npos, {}},
        {"1 0 R (open R", 0, npos, {3}},
        {"1 0 R <41 R", 0, npos, {3}},
        {"<< /K [ 1 0 R % c R", 0, npos, {11}},
        {"(x) R", 0, npos, {3}},
        {"(x)R", 0, npos, {}},
        {"1 0 R 2 0 R", 4, npos, {9}},
        {"1 0 R 2 0 R", 3, npos, {3, 9}},
        {"1 0 R 2 0 R", 0, 10, {3}},
        {"1 0 R", 0, 4, {}},
        {"1 0 R", 5, npos, {}},
        {"", 0, npos, {}},
        {"RR  R", 0, npos, {3}},
        {std::string(40, 'x') + " R" + std::string(30, 'y') + "(" + std::string(20, ' ') + "R)" + " R",
         0,
         npos,
         {40, 95}},
    };
    // The vector starts with stale values: the overload that fills a caller's vector must end up
    // holding exactly the expected blanks. referenceBlanksAndClosing must give the same blanks as
    // well.
    std::vector<std::size_t> reused{7, 8, 9};
    std::string closing;
    for (const Case& c : cases) {
        EXPECT_EQ(lexer::referenceBlanks(c.text, c.from, c.bound), c.blanks) << c.text;
        lexer::referenceBlanks(c.text, c.from, c.bound, reused);
        EXPECT_EQ(reused, c.blanks) << c.text;
        // The walk that finds what closes the same bytes finds the same blanks.
        lexer::referenceBlanksAndClosing(c.text, c.from, c.bound, reused, closing);
        EXPECT_EQ(reused, c.blanks) << c.text;
        // closingText receives just the slice from from to bound, with bound clamped to the text
        // size. A case whose from lies past that end skips the comparison.
        const std::size_t end = std::min(c.bound, c.text.size());
        if (c.from <= end) {
            EXPECT_EQ(closing, lexer::closingText(std::string_view(c.text).substr(c.from, end - c.from))) << c.text;
        }
    }
}

// readInteger skips leading C white space (the isNumberSpace set, which includes \v). It takes one
// sign only if a digit follows at once, stops at the first non-digit, and gives 0 when no digit is
// read. Values outside int64 clamp to its maximum or minimum instead of wrapping.
TEST(ReadInteger, ReadsLikeAtoiWithinTheView) {
    struct Case {
        std::string text;
        std::int64_t value;
    };
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const Case cases[] = {
        {"42", 42},
        {"  -17x", -17},
        {"+8 0 R", 8},
        {" \t\n\v\f\r5", 5},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"- 5", 0},
        {"0x10", 0},
        {"007", 7},
        {"9223372036854775807", kMax},
        {"9223372036854775808", kMax},
        {"-9223372036854775808", kMin},
        {"-99999999999999999999999", kMin},
        {"12345678901234567890123", kMax},
    };
    for (const Case& c : cases) EXPECT_EQ(lexer::readInteger(c.text), c.value) << c.text;
    // Only the two bytes inside the view are read, so "123" cut to two bytes gives 12.
    EXPECT_EQ(lexer::readInteger(std::string_view("123", 2)), 12);
}

// The object number a text begins with is the integer it begins with,
// kept only within the object numbers, whether its digits stand plainly or not.
TEST(ReadInteger, ObjectNumbersAreIntegersWithinTheirRange) {
    const std::string texts[] = {
        "42 0 R",
        "7",
        "007 0 R",
        "  12 0 R",
        "+8 0 R",
        "-3 0 R",
        "x",
        "",
        "8388607",
        "8388608 0 R",
        "999999999999999999",
        "9999999999999999999",
        "123456789012345678901234 0 R",
        "5]",
        "12/Name",
    };
    // readObjectNumber must equal objectNumberFrom applied to readInteger for each text. That
    // covers signs, leading zeros, values near and past the object-number limit, int64 saturation,
    // and digits followed by a delimiter.
    for (const std::string& text : texts) {
        EXPECT_EQ(lexer::readObjectNumber(text), lexer::objectNumberFrom(lexer::readInteger(text))) << text;
    }
    EXPECT_EQ(lexer::readObjectNumber(std::string_view("123", 2)), 12);
}

// readInt32 clamps to the int32 bounds. readDigits reads an unsigned digit run at pos and moves
// pos past it. Without a digit it gives 0 and leaves pos alone. A 23-digit run is consumed whole,
// moving pos to 23, while its value clamps to the uint64 maximum.
TEST(ReadInteger, Int32AndDigitRuns) {
    EXPECT_EQ(lexer::readInt32("  -17x"), -17);
    EXPECT_EQ(lexer::readInt32("99999999999"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(lexer::readInt32("-99999999999"), std::numeric_limits<std::int32_t>::min());
    std::size_t pos = 1;
    EXPECT_EQ(lexer::readDigits("x0123y", pos), 123u);
    EXPECT_EQ(pos, 5u);
    EXPECT_EQ(lexer::readDigits("x0123y", pos), 0u);  // no digit: nothing read
    EXPECT_EQ(pos, 5u);
    pos = 0;
    EXPECT_EQ(lexer::readDigits("99999999999999999999999", pos), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(pos, 23u);
    // The last digits of the largest value: exact up to it, saturated past it.
    const std::pair<std::string, std::uint64_t> nearTheTop[] = {
        {"1844674407370955161", 1844674407370955161u},
        {"18446744073709551609", 18446744073709551609u},
        {"18446744073709551614", 18446744073709551614u},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {"18446744073709551616", std::numeric_limits<std::uint64_t>::max()},
        {"18446744073709551620", std::numeric_limits<std::uint64_t>::max()},
    };
    // The first entry is the uint64 maximum without its last digit, where one more digit decides
    // overflow. The others vary only that last digit around the maximum's final 5: 5 and below are
    // exact, and 6 or a carry past it clamp.
    for (const auto& [digits, value] : nearTheTop) {
        pos = 0;
        EXPECT_EQ(lexer::readDigits(digits, pos), value) << digits;
    }
    // objectNumberFrom keeps values in 0..kMaxObjectNumber and maps anything outside, negative or
    // too large, to 0.
    EXPECT_EQ(lexer::objectNumberFrom(-1), 0);
    EXPECT_EQ(lexer::objectNumberFrom(lexer::kMaxObjectNumber), lexer::kMaxObjectNumber);
    EXPECT_EQ(lexer::objectNumberFrom(lexer::kMaxObjectNumber + std::int64_t{1}), 0);
}

// valueAfterKey returns the offset just past the first occurrence of the key's bytes, without
// checking what follows. So "/Count3" gives 6, and a key at the very end gives the text size. In
// the sample, "<</Size" is 7 bytes, giving 7, and "/Root" spans 10 to 15. A missing key gives
// npos.
TEST(ValueAfterKey, ReadsFromJustPastTheKey) {
    const std::string text = "<</Size 12/Root 1 0 R/Prev 345>>";
    // Just past the key, where a plain reading takes its value to begin.
    EXPECT_EQ(lexer::valueAfterKey(text, "/Size"), 7u);
    EXPECT_EQ(lexer::readInteger(std::string_view(text).substr(lexer::valueAfterKey(text, "/Prev"))), 345);
    EXPECT_EQ(lexer::readInteger(std::string_view("/Length -9").substr(lexer::valueAfterKey("/Length -9", "/Length"))),
              -9);
    EXPECT_EQ(lexer::valueAfterKey("/Count3", "/Count"), 6u);
    EXPECT_EQ(lexer::valueAfterKey("/Size", "/Size"), 5u);
    EXPECT_EQ(lexer::valueAfterKey(text, "/Root"), 15u);
    EXPECT_EQ(lexer::valueAfterKey(text, "/Info"), npos);
}

}  // namespace

namespace {

// valueEnd(text, 0) skips white space and comments, then returns the offset past one complete
// value, or npos when there is none or it never closes. Unlike plainValueLength, it allows any
// white space inside a reference and honours escapes. Strings inside containers also hide their
// delimiters, so "[1 [2] (]) 3] x" ends at 13 here, where plainValueLength gives 9.
TEST(LexicalValues, ValueEndOfEachKind) {
    struct Case {
        std::string text;
        std::size_t end;
    };
    const Case cases[] = {
        {"  12 0 R /Next", 8},
        {"12 0 R/Next", 6},
        {"12\n0\rR ", 6},  // white space of any kind between the parts
        {"12 0 Rx", 2},    // "R" must end there
        {"1.5 2", 3},
        {"/Name/Other", 5},
        {"/Name(x)", 5},
        {"(a\\)b) x", 6},  // escapes honoured
        {"(a(b)c) x", 7},
        {"<414243> x", 8},
        {"<< /A (>>) /B [1 2] >> x", 22},  // strings inside are told apart
        {"[1 [2] (]) 3] x", 13},
        {"% comment\n true x", 15},
        {"null", 4},
        {"", npos},
        {"   ", npos},
        {"(unclosed", npos},
        {"<< /A 1", npos},
        {")", npos},
    };
    for (const Case& c : cases) EXPECT_EQ(lexer::valueEnd(c.text, 0), c.end) << c.text;
}

// closingDelimiterPosition returns the index of the close matching the open at 0. It counts nested
// opens and passes over the byte after a backslash. It gives 0 when there is no match or the match
// lies past limit: for "(abcdef)", limit 6 rejects the ')' at 7 and limit 7 accepts it. stringEnd
// returns the offset past a string opened at pos, and npos if the string never closes.
TEST(LexicalValues, StringEnds) {
    EXPECT_EQ(lexer::closingDelimiterPosition("(a(b)c)", '(', ')', npos), 6u);
    EXPECT_EQ(lexer::closingDelimiterPosition("(a\\)b)", '(', ')', npos), 5u);
    EXPECT_EQ(lexer::closingDelimiterPosition("<41<42>43>", '<', '>', npos), 9u);  // the delimiter nests
    EXPECT_EQ(lexer::closingDelimiterPosition("(abcdef)", '(', ')', 6), 0u);       // beyond the limit
    EXPECT_EQ(lexer::closingDelimiterPosition("(abcdef)", '(', ')', 7), 7u);
    EXPECT_EQ(lexer::closingDelimiterPosition("(ab\\", '(', ')', npos), 0u);
    EXPECT_EQ(lexer::closingDelimiterPosition("", '(', ')', npos), 0u);
    EXPECT_EQ(lexer::stringEnd("x (a(b)c) y", 2), 9u);
    EXPECT_EQ(lexer::stringEnd("x <41<42>43> y", 2), 9u);  // among values, the first ">" ends a hex string
    EXPECT_EQ(lexer::stringEnd("x (open", 2), npos);
    EXPECT_EQ(lexer::stringEnd("x <41", 2), npos);
}

// findOwnKey looks only at the dictionary's own level. The /Type inside the /Group dictionary and
// the /Count inside the string are passed over, so /Type reads "/Page" and /Count reads "7".
// keyEnd is keyPos plus the key's length, and value(text) cuts the value out of the text.
TEST(LexicalValues, OwnKeysAndThePlainFallback) {
    const std::string nested = "<</Group <</Type /Group>> /Type /Page /Note (/Count 3) /Count 7>>";
    lexer::KeyLookup type = lexer::findOwnKey(nested, "/Type");
    ASSERT_TRUE(type.found());
    EXPECT_EQ(type.value(nested), "/Page");
    EXPECT_EQ(type.keyEnd, type.keyPos + 5);
    EXPECT_EQ(lexer::findOwnKey(nested, "/Count").value(nested), "7");
    EXPECT_EQ(lexer::findOwnKey(nested, "/Missing").result, lexer::KeyLookup::Result::absent);

    // A dictionary the lexical reading cannot follow: the plain first occurrence.
    const std::string broken = "<</Note (unclosed /Count 3 /Kids [4 0 R]>>";
    // The unclosed string stops the lexical walk, so findOwnKey reports unreadable, and findKey
    // falls back to the plain first occurrence. valuePos then equals keyEnd, with the blank still
    // in front of 3, which readInteger skips.
    EXPECT_EQ(lexer::findOwnKey(broken, "/Count").result, lexer::KeyLookup::Result::unreadable);
    const lexer::KeyLookup count = lexer::findKey(broken, "/Count");
    ASSERT_TRUE(count.found());
    EXPECT_EQ(count.valuePos, count.keyEnd);
    EXPECT_EQ(lexer::readInteger(count.value(broken)), 3);
    EXPECT_EQ(lexer::findKey(broken, "/Absent").result, lexer::KeyLookup::Result::absent);

    // The callback receives each own key name in order, plus three offsets this test ignores. It
    // returns true for every key here, and a dictionary read through its closing ">>" reports
    // OwnKeysEnd::closed.
    std::vector<std::string> names;
    EXPECT_EQ(lexer::forEachOwnKey(nested,
                                   [&](std::size_t, std::string_view name, std::size_t, std::size_t) {
                                       names.emplace_back(name);
                                       return true;
                                   }),
              lexer::OwnKeysEnd::closed);
    EXPECT_EQ(names, (std::vector<std::string>{"/Group", "/Type", "/Note", "/Count"}));
}

// What closes a value that a damaged object leaves open, and nothing for
// one that closes.
TEST(LexicalValues, ClosingTextOfWhatIsLeftOpen) {
    // closingText gives the bytes that close whatever is still open at the end of the text,
    // innermost first. A trailing backslash gets one more backslash, so the added ')' is not
    // escaped. An open comment needs a line end before anything else can close. When oneValue is
    // set, the text plus its closing must read as one complete value.
    struct Case {
        std::string text;
        std::string closing;
        bool oneValue;  // text and closing read as one value
    };
    const std::vector<Case> cases = {
        {"<< /A (x) /B [1 2] /C <41> >>", "", true},
        {"<< /A (a (nested) \\) string) >>", "", true},
        {"(a \\) in a string)", "", true},
        {"<< /X (unclosed >>", ") >>", true},
        {"<< /X (two (open >>", ")) >>", true},
        {"<< /X (ends in a backslash \\", "\\) >>", true},
        {"<< /X [ 1 (x", ") ] >>", true},
        {"<< /X <4142", "> >>", true},
        {"<< /A << /B 1 >> /C [ [ 2 ]", " ] >>", true},
        {"(", ")", true},
        {"[ << /A 1 >> ] >> ]", "", false},
        {"<< /A 1 >> % a comment at the end", "\r\n", false},
        {"<< /A 1 % a comment in a dictionary", "\r\n >>", false},
    };
    std::vector<std::size_t> blanks;
    // The output string starts with stale text, so each case shows that the call replaces its
    // contents.
    std::string closing = "left from before";
    for (const Case& c : cases) {
        EXPECT_EQ(lexer::closingText(c.text), c.closing) << c.text;
        // The walk that finds the reference blanks too gives the same.
        lexer::referenceBlanksAndClosing(c.text, 0, c.text.size(), blanks, closing);
        EXPECT_EQ(closing, c.closing) << c.text;
        const std::string closed = c.text + c.closing;
        if (c.oneValue) {
            EXPECT_EQ(lexer::valueEnd(closed, 0), closed.size()) << closed;
        }
    }
}

// objectValuePosition skips the header and the comment to reach "<<". streamKeywordPosition passes
// over the "(stream)" string inside the dictionary and finds the keyword after ">>".
// streamDataStart then steps past its CR LF to "abc". When the dictionary cannot be read, the
// answer falls back to the first "stream" bytes.
TEST(LexicalValues, ObjectTextLayout) {
    const std::string object = "7 0 obj % note\r\n<< /Length 3 /S (stream) >>\r\nstream\r\nabc\r\nendstream\r\nendobj";
    EXPECT_EQ(lexer::objectValuePosition(object), object.find("<<"));
    const std::size_t keyword = lexer::streamKeywordPosition(object);
    EXPECT_EQ(keyword, object.find("stream\r\nabc"));
    EXPECT_EQ(object.substr(lexer::streamDataStart(object, keyword), 3), "abc");
    EXPECT_EQ(lexer::streamKeywordPosition("7 0 obj [1 2] endobj"), npos);
    EXPECT_EQ(lexer::streamKeywordPosition("7 0 obj << /A (x >> stream"),
              std::string("7 0 obj << /A (x >> stream").find("stream"))
        << "an unreadable dictionary: the first \"stream\" bytes";
    // objectHeaderNumbers skips the leading blank and writes the object and generation numbers
    // into its two out parameters.
    std::int32_t number = 0, generation = 0;
    lexer::objectHeaderNumbers(" 12 3 obj", number, generation);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(generation, 3);
    // Reading starts at 1, just inside '[', and stops at ']', so the "7 0 R" after the array is
    // not included. An object number too large for the range becomes 0.
    EXPECT_EQ(lexer::arrayReferences("[3 0 R 5 0 R 99999999999 0 R] 7 0 R", 1), (std::vector<std::int32_t>{3, 5, 0}));
}

// Checks each of the 256 byte values. White space is NUL, tab, LF, FF, CR and space, but not \v.
// The delimiters are the ten bytes ()<>[]{}/%, where the c != 0 test stops strchr matching the
// terminator. Regular is everything else. isNumberSpace is space plus 9..13, which takes in \v but
// not NUL.
TEST(Characters, OneTableForEveryClass) {
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        EXPECT_EQ(lexer::isDigit(ch), c >= '0' && c <= '9') << c;
        EXPECT_EQ(lexer::isWhiteSpace(ch), c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32) << c;
        EXPECT_EQ(lexer::isDelimiter(ch), c != 0 && std::strchr("()<>[]{}/%", c) != nullptr) << c;
        EXPECT_EQ(lexer::isRegular(ch), !lexer::isWhiteSpace(ch) && !lexer::isDelimiter(ch)) << c;
        EXPECT_EQ(lexer::isNumberSpace(ch), c == ' ' || (c >= 9 && c <= 13)) << c;
    }
    // skipWhiteSpace stops at '%' (offset 2), while skipWhiteSpaceAndComments passes the comment
    // and its line end to reach 'x' at 7. skipSpaces passes spaces only, so it stops at the tab.
    EXPECT_EQ(lexer::skipWhiteSpace(" \t% c\n x", 0), 2u);
    EXPECT_EQ(lexer::skipWhiteSpaceAndComments(" \t% c\n x", 0), 7u);
    EXPECT_EQ(lexer::skipSpaces("  \tx", 0), 2u);
    // skipControlAndSpaces passes tab and 0x01 but stops at the high byte 0x80 (offset 3).
    // skipBeforePlainValue also passes 0x80 and stops at '/' (offset 4).
    EXPECT_EQ(lexer::skipControlAndSpaces(" \t\x01\x80", 0), 3u);
    EXPECT_EQ(lexer::skipBeforePlainValue(" \t\x01\x80/", 0), 4u);
}

}  // namespace
