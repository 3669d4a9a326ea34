/*
 * Tests text_scan helpers over raw PDF bytes held in string_views: bounded substring search, key
 * search bounded by "endobj" or "stream", a fixed table of page dictionary keys, measuring
 * dictionaries and values, recognising "n g R" references, atoi-like integer reading, and reading
 * object text from a FILE* until "endobj". Searches and reads are checked against the end of the
 * given view, often by cutting a view one byte short so a match would have to reach past it. The
 * file readers are driven through a temporary file holding chosen bytes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "text_scan.h"

namespace {

using namespace std::string_literals;

// findInBuffer returns the offset of the first match or -1. A match must end inside the view, and
// an empty needle or an empty haystack both give -1.
TEST(FindInBuffer, BoundsAndFirstOccurrence) {
    const std::string text = "abc endobj xyz endobj";
    const std::string_view view(text);
    EXPECT_EQ(findInBuffer("endobj", view), 4);
    EXPECT_EQ(findInBuffer("endobj", view.substr(10)), 5);
    EXPECT_EQ(findInBuffer("endobj", view.substr(0, 10)), 4);  // ends exactly at the length
    EXPECT_EQ(findInBuffer("endobj", view.substr(0, 9)), -1);  // would run one byte beyond
    EXPECT_EQ(findInBuffer("endobj", view.substr(0, 5)), -1);  // shorter than the needle
    EXPECT_EQ(findInBuffer("endobj", ""), -1);
    EXPECT_EQ(findInBuffer("", view), -1);
    EXPECT_EQ(findInBuffer("b\0c"s, "a\0b\0c"s), 2);  // zero bytes are ordinary bytes
    EXPECT_EQ(findInBuffer("Q", "aQ"), 1);
}

// A 16 MiB buffer with "endobj" in its last six bytes checks that the search reaches the very end,
// and that dropping the final byte loses the match.
TEST(FindInBuffer, SearchesLargeStreamData) {
    std::string data(16 * 1024 * 1024, 'e');
    data.replace(data.size() - 6, 6, "endobj");
    EXPECT_EQ(findInBuffer("endobj", data), static_cast<std::int32_t>(data.size() - 6));
    EXPECT_EQ(findInBuffer("endobj", std::string_view(data).substr(0, data.size() - 1)), -1);
}

TEST(FindInDictionary, BoundedByEndobjThenStream) {
    const std::string object =
        "5 0 obj\r\n<</Length 12>>\r\nstream\r\n/Filter data\r\nendstream\r\nendobj\r\n";
    const std::string_view view(object);
    // Cutting the view at this offset removes "endobj", leaving "stream" as the only possible
    // bound.
    const std::size_t endobj = object.find("endobj");
    // With "endobj" in reach the key search runs through the stream data.
    EXPECT_EQ(findInDictionary("/Filter", view), static_cast<std::int32_t>(object.find("/Filter")));
    // Without it, "stream" bounds the search.
    EXPECT_EQ(findInDictionary("/Filter", view.substr(0, endobj)), -1);
    EXPECT_EQ(findInDictionary("/Length", view.substr(0, endobj)), 11);
    // Neither "endobj" nor "stream": nothing is found even though the key is there.
    EXPECT_EQ(findInDictionary("/Length", view.substr(0, 20)), -1);
    // A key also matches the beginning of a longer name.
    EXPECT_EQ(findInDictionary("/Len", view), 11);
    // The key must end at or before "endobj".
    EXPECT_EQ(findInDictionary("endobj", view), -1);
    // The "/X" lies after "endobj", beyond the bound, so it is not found.
    EXPECT_EQ(findInDictionary("/X", "1 0 obj <<>> endobj /X"), -1);
}

// sameText compares whole strings, so a prefix never matches either way round, and two empty
// strings match.
TEST(SameText, LengthAndEveryByteCount) {
    EXPECT_TRUE(sameText("/B", "/B"));
    EXPECT_FALSE(sameText("/B", "/C"));
    EXPECT_FALSE(sameText("/B", "/BB"));
    EXPECT_FALSE(sameText("/BB", "/B"));
    EXPECT_TRUE(sameText("", ""));
}

// pageKeyTable ends at the row whose keyName is nullptr, and each keyId is its row index plus one.
// A key must be found whether it is followed by a blank or by the end of the view. Exactly 27 rows
// are expected, and the end row has keyId 0.
TEST(PageKeyTable, LookupsAgreeForEveryRow) {
    std::int32_t rows = 0;
    for (const PageKeyEntry* row = pageKeyTable; row->keyName != nullptr; ++row, ++rows) {
        EXPECT_EQ(row->keyId, rows + 1);
        const std::string name = row->keyName;
        EXPECT_EQ(pageKeyId(name + " "), row->keyId) << name;
        EXPECT_EQ(pageKeyId(name), row->keyId) << name;  // ends at the end of the view
        EXPECT_STREQ(pageKeyName(row->keyId), row->keyName);
        EXPECT_EQ(pageKeyLength(row->keyId), static_cast<std::int32_t>(name.size()));
    }
    EXPECT_EQ(rows, 27);
    EXPECT_EQ(pageKeyTable[27].keyId, 0);
}

// A key counts only when followed by a space, "/", "[", "<" or the end of the view; newline, tab,
// "(", "]" and ">" all give 0. The name must equal a table entry exactly, so "/BB" and "/Rot" give
// 0.
TEST(PageKeyTable, KeyEndsOnlyAtBlankSlashBracketOrAngle) {
    struct Case {
        std::string text;
        std::int32_t id;
    };
    const Case cases[] = {
        {"/Rotate 90", 12},    {"/MediaBox[0 0 612 792]", 6}, {"/Type/Page", 1},
        {"/Rotate\n90", 0},    {"/Rotate\t90", 0},            {"/Rotate(x)", 0},
        {"/Contents]", 0},     {"/Annots>>", 0},              {"/B<</S 1>>", 15},
        {"/BB 1", 0},          {"/Rot 90", 0},                {"/", 0},
        {"", 0},               {"/Resources 3 0 R", 5},       {"/BCLPrivAnnots[]", 27},
    };
    for (const Case& c : cases) EXPECT_EQ(pageKeyId(c.text), c.id) << c.text;
}

// Ids outside the table give a null name and a length of 0. The lookups also take a table
// argument; with the custom table, pageKeyName returns the first row that has the id, and a name
// missing from the table gives 0.
TEST(PageKeyTable, NamesAndLengthsOfUnknownIds) {
    EXPECT_EQ(pageKeyName(0), nullptr);
    EXPECT_EQ(pageKeyName(28), nullptr);
    EXPECT_EQ(pageKeyName(-1), nullptr);
    EXPECT_EQ(pageKeyLength(15), 2);
    EXPECT_EQ(pageKeyLength(4), 9);
    EXPECT_EQ(pageKeyLength(0), 0);
    EXPECT_EQ(pageKeyLength(28), 0);

    const PageKeyEntry custom[] = {{"/X", 7}, {"/Y", 7}, {nullptr, 0}};
    EXPECT_EQ(pageKeyId("/Y ", custom), 7);
    EXPECT_STREQ(pageKeyName(7, custom), "/X");  // the first row with the id
    EXPECT_EQ(pageKeyId("/Type ", custom), 0);
}

// dictionaryLength returns the index of the second ">" of the ">>" that closes the dictionary, so
// ">>" gives 1 and "0123456789>>" gives 11. Nested "<< >>" pairs are passed over: in "/A <</B 1>>
// /C 2>>" the inner pair ends at 10 and the outer at 17. When no closing pair is found, the result
// is -1.
TEST(DictionaryLength, ClosingPairAndUnclosedText) {
    struct Case {
        std::string text;
        std::int32_t length;
    };
    const Case cases[] = {
        {">>", 1},
        {"0123456789>>", 11},
        {"/A <</B 1>> /C 2>> tail", 17},
        {"/A<<>>>>", 7},
        {"/ID <41>>", 8},   // a hex string's ">" before ">" counts as a pair
        {"/S (<<) >>", -1}, // strings are not treated apart
        {">>>>", 1},
        {"/A 1", -1},
        {"/A << /B 1 >>", -1},
        {"/A 1 >", -1},
        {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(dictionaryLength(c.text), c.length) << c.text;
    // The pair must lie wholly inside the view.
    EXPECT_EQ(dictionaryLength(std::string_view("/A 1>>", 5)), -1);
}

// valueLength counts leading blanks as part of the value. "n g R" is taken as one value only with
// spaces between its parts and a whole second number; otherwise only the first number counts, so
// "12 0 obj" and "12 0.5 R" give 2. Strings, arrays, dictionaries and hex strings run to their
// matching close with nesting. Names stop at "/", "(", ">" or a byte such as 0xE9. A value left
// open ends with the view.
TEST(ValueLength, EachKindOfValue) {
    struct Case {
        std::string text;
        std::int32_t length;
    };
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
    for (const Case& c : cases) EXPECT_EQ(valueLength(c.text), c.length) << c.text;
}

// referenceBefore takes the index of the blank before "R" and returns the length of the two digit
// runs ending there, so "/K 345 10 R" gives "345 10", which is 6. Several spaces between the
// numbers are allowed, and no blank is needed before the first, as "x12 0 R" shows. A letter in
// either number, or a single number, gives 0.
TEST(ReferenceBefore, NumberPairBeforeTheBlank) {
    struct Case {
        std::string text;
        std::int32_t length;
    };
    // The blank of " R" is found as the last blank before the final "R".
    const Case cases[] = {
        {"12 0 R", 4},     {"[1 2 R]", 3},  {"/a 0 R", 0},     {"/P 12  0 R", 5},
        {"x12 0 R", 4},    {"1a 0 R", 0},   {"12 a0 R", 0},    {"12 0a R", 0},
        {"0 R", 0},        {"   0 R", 0},   {"7 0 R", 3},      {"/K 345 10 R", 6},
    };
    for (const Case& c : cases) {
        const std::int32_t blank = static_cast<std::int32_t>(c.text.rfind(" R"));
        EXPECT_EQ(referenceBefore(c.text, blank), c.length) << c.text;
    }
    // A position of -1, or one equal to the text size, is out of range and gives 0.
    EXPECT_EQ(referenceBefore("12 0 R", -1), 0);
    EXPECT_EQ(referenceBefore("12 0 R", 6), 0);
    EXPECT_EQ(referenceBefore("", 0), 0);
}

// readInteger skips the isspace characters, takes one optional sign that must touch the digits,
// and reads decimal digits until the first other byte. Out-of-range values saturate at the int64
// limits.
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
    for (const Case& c : cases) EXPECT_EQ(readInteger(c.text), c.value) << c.text;
    // The view holds only "12", so the third digit beyond it is never read.
    EXPECT_EQ(readInteger(std::string_view("123", 2)), 12);
}

// numberAfterKey reads the integer that starts at position + key length, so "/Count3" with length
// 6 reads 3 without any blank. A negative position, or one at or past the end, gives 0.
TEST(NumberAfterKey, ReadsFromJustPastTheKey) {
    const std::string text = "<</Size 12/Root 1 0 R/Prev 345>>";
    const std::int32_t size = findInBuffer("/Size", text);
    EXPECT_EQ(numberAfterKey(text, size, 5), 12);
    EXPECT_EQ(numberAfterKey(text, findInBuffer("/Prev", text), 5), 345);
    EXPECT_EQ(numberAfterKey("/Length -9", 0, 7), -9);
    EXPECT_EQ(numberAfterKey("/Count3", 0, 6), 3);
    EXPECT_EQ(numberAfterKey("/Size", 0, 5), 0);
    EXPECT_EQ(numberAfterKey("/Size", 0, 6), 0);
    EXPECT_EQ(numberAfterKey("/Size", -1, 1), 0);
    EXPECT_EQ(numberAfterKey("/Size", 9, 1), 0);
}

// An anonymous temporary file holding bytes, open for reading.
class TempFile {
public:
    // std::tmpfile can fail, and the constructor then leaves file_ null, which each test checks
    // before use. The flush and rewind make the written bytes readable from the start.
    explicit TempFile(const std::string& bytes) : file_(std::tmpfile()) {
        if (file_ == nullptr) return;
        std::fwrite(bytes.data(), 1, bytes.size(), file_);
        std::fflush(file_);
        std::rewind(file_);
    }
    ~TempFile() {
        if (file_ != nullptr) std::fclose(file_);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_;
};

// Builds a stream object whose data is bodySize 'x' bytes, so "endobj" occurs only once, after the
// data.
std::string objectOfSize(std::size_t bodySize) {
    return "7 0 obj\r\n<</Length " + std::to_string(bodySize) + ">>stream\r\n" + std::string(bodySize, 'x') +
           "\r\nendstream\r\nendobj\r\n";
}

TEST(ReadObjectText, ReadsThroughEndobj) {
    const std::string prefix = "%PDF-1.4\r\n";
    const std::string object = "1 0 obj\r\n<</Type/Catalog>>\r\nendobj\r\n";
    const std::string file = prefix + object + "2 0 obj\r\nnull\r\nendobj\r\n";
    TempFile temp(file);
    ASSERT_NE(temp.get(), nullptr);
    std::string text = "old content";
    // readObjectText replaces text with bytes read from the offset and returns the index just past
    // "endobj" within text. Only that prefix is compared, since text may hold bytes read beyond
    // it.
    const std::int32_t end = readObjectText(temp.get(), static_cast<std::int64_t>(prefix.size()), text);
    EXPECT_EQ(end, static_cast<std::int32_t>(object.find("endobj") + 6));
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(end)), object.substr(0, object.find("endobj") + 6));
}

TEST(ReadObjectText, GrowsPastTheFirstChunk) {
    // Bodies of 5000, 20000 and 300000 bytes need several reads before "endobj" arrives, and the
    // "junk" prefix makes offset 4 the object's start.
    for (std::size_t body : {5000u, 20000u, 300000u}) {
        const std::string object = objectOfSize(body);
        TempFile temp("junk" + object + "trailer");
        ASSERT_NE(temp.get(), nullptr);
        std::string text;
        const std::int32_t end = readObjectText(temp.get(), 4, text);
        EXPECT_EQ(end, static_cast<std::int32_t>(object.rfind("endobj") + 6)) << body;
        EXPECT_EQ(text.substr(0, object.size()), object) << body;
    }
}

TEST(ReadObjectText, FindsEndobjAcrossChunkBoundaries) {
    // Reads are 4096, 8192, 16384, ... bytes: put "endobj" across each seam.
    for (std::size_t seam : {4096u, 4096u + 8192u}) {
        // start runs from seam-6 to seam, so "endobj" ends at the seam, straddles it by one to
        // five bytes, or begins on it; each time the result must be start+6.
        for (std::size_t start = seam - 6; start <= seam; ++start) {
            const std::string file = std::string(start, 'a') + "endobj" + std::string(100, 'b');
            TempFile temp(file);
            ASSERT_NE(temp.get(), nullptr);
            std::string text;
            EXPECT_EQ(readObjectText(temp.get(), 0, text), static_cast<std::int32_t>(start + 6)) << start;
        }
    }
}

// With only "endob" at the end, the result is -1 and text holds everything from the offset to the
// end of the file. The second call at offset 9 shows that text is replaced, not appended to.
TEST(ReadObjectText, EndOfFileBeforeEndobj) {
    const std::string file = "1 0 obj\r\n<</A 1>>\r\n" + std::string(10000, 'z') + "endob";
    TempFile temp(file);
    ASSERT_NE(temp.get(), nullptr);
    std::string text;
    EXPECT_EQ(readObjectText(temp.get(), 0, text), -1);
    EXPECT_EQ(text, file);
    EXPECT_EQ(readObjectText(temp.get(), 9, text), -1);
    EXPECT_EQ(text, file.substr(9));
}

TEST(ReadObjectText, OffsetOutsideTheFile) {
    const std::string file = "1 0 obj null endobj";
    TempFile temp(file);
    ASSERT_NE(temp.get(), nullptr);
    std::string text = "stale";
    // Offsets past the end or below zero, and a null file, all return -1, and the file cases leave
    // text empty.
    EXPECT_EQ(readObjectText(temp.get(), static_cast<std::int64_t>(file.size()) + 100, text), -1);
    EXPECT_TRUE(text.empty());
    text = "stale";
    EXPECT_EQ(readObjectText(temp.get(), -1, text), -1);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(readObjectText(nullptr, 0, text), -1);
    // An "endobj" that begins before the offset is not seen.
    EXPECT_EQ(readObjectText(temp.get(), 14, text), -1);
    EXPECT_EQ(text, "ndobj");
}

// readWindow reads up to size bytes at the offset into text and returns the count, which is short
// at the end of the file. An offset past the end gives 0 and empty text, and a negative offset, a
// null file or a size of zero give 0.
TEST(ReadWindow, PlainReadOfUpToSizeBytes) {
    const std::string file = "0123456789";
    TempFile temp(file);
    ASSERT_NE(temp.get(), nullptr);
    std::string text = "stale";
    EXPECT_EQ(readWindow(temp.get(), 2, 4, text), 4u);
    EXPECT_EQ(text, "2345");
    EXPECT_EQ(readWindow(temp.get(), 7, 100, text), 3u);
    EXPECT_EQ(text, "789");
    EXPECT_EQ(readWindow(temp.get(), 50, 4, text), 0u);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(readWindow(temp.get(), -5, 4, text), 0u);
    EXPECT_EQ(readWindow(nullptr, 0, 4, text), 0u);
    EXPECT_EQ(readWindow(temp.get(), 0, 0, text), 0u);
}

}  // namespace
