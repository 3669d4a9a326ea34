/*
 * Finds what the assembler needs in the raw bytes of PDF objects with forward and backward byte
 * scans, never building a syntax tree. valueLength looks at a value's first byte and hands off to
 * one of several helpers, each returning the position just past that kind of value; dictionaries
 * are closed by dictionaryLength's count of "<<" and ">>" pairs. findInBuffer underlies the key
 * searches and readObjectText's repeated reads until "endobj" appears. Views are cut to the int32
 * maximum first, so the positions returned as int32 cannot overflow.
 */
#include "text_scan.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

// Ids run 1 to 27 in row order; the null row ends every walk in pageKeyId and pageKeyName, so it
// must stay last.
const PageKeyEntry pageKeyTable[28] = {
    {"/Type", 1},          {"/Parent", 2},      {"/LastModified", 3},    {"/Contents", 4},
    {"/Resources", 5},     {"/MediaBox", 6},    {"/CropBox", 7},         {"/BleedBox", 8},
    {"/TrimBox", 9},       {"/ArtBox", 10},     {"/BoxColorInfo", 11},   {"/Rotate", 12},
    {"/Group", 13},        {"/Thumb", 14},      {"/B", 15},              {"/Dur", 16},
    {"/Trans", 17},        {"/Annots", 18},     {"/AA", 19},             {"/Metadata", 20},
    {"/PieceInfo", 21},    {"/ID", 22},         {"/PZ", 23},             {"/SeparationInfo", 24},
    {"/ColorSpace", 25},   {"/StructParents", 26}, {"/BCLPrivAnnots", 27}, {nullptr, 0},
};

namespace {

// Positions are int32, so no view is looked at beyond this many bytes.
constexpr std::size_t kMaxPosition = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// readObjectText's first read; each read that finds no "endobj" doubles the next one, so an object
// ending near byte 20000 is found after reads of 4096, 8192 and 16384 bytes.
constexpr std::size_t kFirstObjectChunk = 4096;
// Caps the doubling so that one read never asks for more than 2^30 bytes.
constexpr std::size_t kLargestObjectChunk = std::size_t{1} << 30;

unsigned char byteAt(std::string_view text, std::size_t pos) {
    return static_cast<unsigned char>(text[pos]);
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Only the space byte counts here: the "n g R" pattern of a reference is matched with spaces, not
// tabs or line ends.
bool isBlank(unsigned char c) { return c == ' '; }

// The bytes that the C library's isspace accepts in the C locale: space and the codes 9 to 13 (tab
// through carriage return).
bool isAtoiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Bytes a value may be preceded by: control characters, blanks and bytes above 127.
bool isSkippedBeforeValue(unsigned char c) { return c <= 0x20 || c >= 0x80; }

bool endsName(unsigned char c) { return isSkippedBeforeValue(c) || c == '/' || c == '[' || c == '<'; }

// Unlike endsName, a key ends only at a space, "/", "[" or "<", not at line ends or other control
// bytes.
bool endsKey(unsigned char c) { return c == ' ' || c == '/' || c == '[' || c == '<'; }

bool pairAt(std::string_view text, std::size_t pos, char c) {
    // Both bytes must lie inside the view, so a lone byte at its end never matches.
    return pos + 1 < text.size() && text[pos] == c && text[pos + 1] == c;
}

std::int32_t asPosition(std::size_t pos) { return static_cast<std::int32_t>(pos); }

// Position just past the close that brings the nesting begun at text[from - 1]
// back to 0; text.size() when it never does.
std::size_t pastMatchingClose(std::string_view text, std::size_t from, char open, char close) {
    // The opening byte at from - 1 is already counted; for "(a(b)c)" with from 1 the depth goes 2
    // then back to 1 and 0, returning 7.
    int depth = 1;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == open) {
            ++depth;
        } else if (text[i] == close && --depth == 0) {
            return i + 1;
        }
    }
    return text.size();
}

// A number (sign, digits and "."), alone or as the object number of "n g R".
std::size_t pastNumberOrReference(std::string_view text, std::size_t start) {
    // The sign or digit at start is taken unchecked. For "12 0 R" from 0, numberEnd is 2, the
    // blank, digit and blank runs bring pos to 5, and the 'R' gives 6; for "12 0 obj" the runs
    // fail at 'o' and 2 is returned.
    std::size_t numberEnd = start + 1;
    while (numberEnd < text.size() && (isDigit(byteAt(text, numberEnd)) || text[numberEnd] == '.')) ++numberEnd;

    std::size_t pos = numberEnd;
    // Each run must be non-empty; the && chain stops at the first empty one, and only numberEnd is
    // returned then, so where pos stopped does not matter.
    auto skipRun = [&](auto accepts) {
        const std::size_t runStart = pos;
        while (pos < text.size() && accepts(byteAt(text, pos))) ++pos;
        return pos > runStart;
    };
    if (skipRun(isBlank) && skipRun(isDigit) && skipRun(isBlank) && pos < text.size() && text[pos] == 'R') {
        return pos + 1;
    }
    return numberEnd;
}

// A keyword or anything else: ends before a control byte, a byte above 127 or ">>".
std::size_t pastOtherValue(std::string_view text, std::size_t start) {
    std::size_t pos = start;
    while (pos < text.size()) {
        const unsigned char c = byteAt(text, pos);
        if (c < 0x20 || c >= 0x80 || pairAt(text, pos, '>')) break;
        ++pos;
    }
    return pos;
}

std::size_t pastDictionary(std::string_view text, std::size_t contentStart) {
    // dictionaryLength counts from the content, so its result is the offset of the last '>'; for
    // "<<a>>" the content starts at 2, lastByte is 2 and the value ends at 5. An unclosed
    // dictionary runs to the end of the view.
    const std::int32_t lastByte = dictionaryLength(text.substr(contentStart));
    return lastByte < 0 ? text.size() : contentStart + static_cast<std::size_t>(lastByte) + 1;
}

bool seekTo(std::FILE* stream, std::int64_t offset) {
    // fseek takes a long, so offsets above LONG_MAX are refused instead of being cast.
    if (stream == nullptr || offset < 0 || offset > std::int64_t{LONG_MAX}) return false;
    return std::fseek(stream, static_cast<long>(offset), SEEK_SET) == 0;
}

}  // namespace

std::int32_t findInBuffer(std::string_view needle, std::string_view buffer) {
    buffer = buffer.substr(0, kMaxPosition);
    if (needle.empty() || buffer.size() < needle.size()) return -1;
    // memmem stays linear on repetitive data (long runs of one byte in stream
    // data), where a first-byte scan followed by compares does not.
    const void* found = memmem(buffer.data(), buffer.size(), needle.data(), needle.size());
    if (found == nullptr) return -1;
    return asPosition(static_cast<std::size_t>(static_cast<const char*>(found) - buffer.data()));
}

std::int32_t findInDictionary(std::string_view key, std::string_view objectText) {
    // Only the part before the first "endobj" or "stream" is searched, so a key inside stream data
    // or a later object is not found.
    std::int32_t end = findInBuffer("endobj", objectText);
    if (end < 0) end = findInBuffer("stream", objectText);
    if (end < 0) return -1;
    return findInBuffer(key, objectText.substr(0, static_cast<std::size_t>(end)));
}

bool sameText(std::string_view a, std::string_view b) { return a == b; }

std::int32_t pageKeyId(std::string_view text, const PageKeyEntry* table) {
    if (text.empty() || table == nullptr) return 0;
    std::size_t keyLength = 1;
    while (keyLength < text.size() && !endsKey(byteAt(text, keyLength))) ++keyLength;
    const std::string_view key = text.substr(0, keyLength);
    for (const PageKeyEntry* row = table; row->keyName != nullptr; ++row) {
        if (sameText(row->keyName, key)) return row->keyId;
    }
    return 0;
}

const char* pageKeyName(std::int32_t id, const PageKeyEntry* table) {
    if (table == nullptr) return nullptr;
    for (const PageKeyEntry* row = table; row->keyName != nullptr; ++row) {
        if (row->keyId == id) return row->keyName;
    }
    return nullptr;
}

std::int32_t pageKeyLength(std::int32_t id, const PageKeyEntry* table) {
    const char* name = pageKeyName(id, table);
    return name == nullptr ? 0 : asPosition(std::string_view(name).size());
}

std::int32_t dictionaryLength(std::string_view text) {
    text = text.substr(0, kMaxPosition);
    // Depth starts at 1 for the "<<" just before text. Pairs are consumed whole, so ">>>" closes
    // once and the third '>' is passed singly. For "a>>" pos reaches 3 and 2 is returned.
    int depth = 1;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (pairAt(text, pos, '<')) {
            ++depth;
            pos += 2;
        } else if (pairAt(text, pos, '>')) {
            pos += 2;
            if (--depth == 0) return asPosition(pos - 1);
        } else {
            ++pos;
        }
    }
    return -1;
}

std::int32_t valueLength(std::string_view text) {
    text = text.substr(0, kMaxPosition);
    std::size_t start = 0;
    while (start < text.size() && isSkippedBeforeValue(byteAt(text, start))) ++start;
    if (start == text.size()) return asPosition(start);

    const unsigned char first = byteAt(text, start);
    std::size_t end = 0;
    if (first == '(') {
        end = pastMatchingClose(text, start + 1, '(', ')');
    } else if (first == '+' || first == '-' || isDigit(first)) {
        end = pastNumberOrReference(text, start);
    } else if (first == '/') {
        end = start + 1;
        while (end < text.size() && !endsName(byteAt(text, end))) ++end;
    } else if (pairAt(text, start, '<')) {
        // Tested before the single '<' so a dictionary is not taken for a hex string.
        end = pastDictionary(text, start + 2);
    } else if (first == '<') {
        end = pastMatchingClose(text, start + 1, '<', '>');
    } else if (first == '[') {
        end = pastMatchingClose(text, start + 1, '[', ']');
    } else {
        end = pastOtherValue(text, start);
    }
    return asPosition(end);
}

std::int32_t referenceBefore(std::string_view text, std::int32_t blankPos) {
    // For "12 0 R" with blankPos 4 the scans pass "0", the blank and "12", stop at -1 and return
    // 4, the distance back to "1".
    if (blankPos < 0 || static_cast<std::size_t>(blankPos) >= text.size()) return 0;
    // Signed positions: the backward scans may step to -1, before the view.
    std::int64_t pos = blankPos;
    auto at = [&](std::int64_t p) { return byteAt(text, static_cast<std::size_t>(p)); };

    while (pos >= 0 && isBlank(at(pos))) --pos;
    if (pos < 0 || !isDigit(at(pos))) return 0;  // generation's last digit
    while (pos >= 0 && !isBlank(at(pos))) --pos;
    // After walking back over non-blanks, pos sits on a blank or at -1, so the generation's first
    // digit is at pos + 1.
    if (pos < 0 || !isDigit(at(pos + 1))) return 0;  // generation's first digit
    while (pos >= 0 && isBlank(at(pos))) --pos;
    if (pos < 0 || !isDigit(at(pos))) return 0;  // object number's last digit
    while (pos >= 0 && isDigit(at(pos))) --pos;
    return static_cast<std::int32_t>(blankPos - (pos + 1));
}

std::int32_t readObjectText(std::FILE* stream, std::int64_t offset, std::string& text) {
    text.clear();
    if (!seekTo(stream, offset)) return -1;
    std::size_t chunk = kFirstObjectChunk;
    // Growth stops at kMaxPosition so the returned int32 position cannot overflow; text keeps
    // every byte read so far.
    while (text.size() < kMaxPosition) {
        const std::size_t before = text.size();
        const std::size_t wanted = std::min(chunk, kMaxPosition - before);
        text.resize(before + wanted);
        const std::size_t got = std::fread(text.data() + before, 1, wanted, stream);
        text.resize(before + got);

        // "endobj" may straddle the previous read: look 5 bytes back as well.
        const std::size_t searchFrom = before >= 5 ? before - 5 : 0;
        const std::int32_t found = findInBuffer("endobj", std::string_view(text).substr(searchFrom));
        // The match is relative to searchFrom; adding it and the 6 bytes of "endobj" gives the
        // position in the whole text.
        if (found >= 0) return asPosition(searchFrom + static_cast<std::size_t>(found) + 6);
        // A short read means end of file or a read error; either way no more bytes will come.
        if (got < wanted) return -1;  // end of file (or a read error)
        chunk = std::min(chunk * 2, kLargestObjectChunk);
    }
    return -1;
}

std::size_t readWindow(std::FILE* stream, std::int64_t offset, std::size_t size, std::string& text) {
    text.clear();
    if (!seekTo(stream, offset)) return 0;
    // Sized before reading and trimmed after, so text holds exactly the bytes fread returned.
    text.resize(size);
    const std::size_t got = std::fread(text.data(), 1, size, stream);
    text.resize(got);
    return got;
}

std::int64_t readInteger(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && isAtoiSpace(byteAt(text, pos))) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = (text[pos++] == '-');

    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // Accumulate towards the sign's side so that the int64 minimum is reachable.
    std::int64_t value = 0;
    for (; pos < text.size() && isDigit(byteAt(text, pos)); ++pos) {
        const int digit = text[pos] - '0';
        if (negative) {
            // Checked before multiplying: for "-9223372036854775808" the last step has value
            // -922337203685477580, which equals (kMin + 8) / 10, so the minimum is reached
            // exactly; the same digits without "-" stop at kMax.
            if (value < (kMin + digit) / 10) return kMin;
            value = value * 10 - digit;
        } else {
            if (value > (kMax - digit) / 10) return kMax;
            value = value * 10 + digit;
        }
    }
    return value;
}

std::int64_t numberAfterKey(std::string_view text, std::int32_t keyPos, std::size_t keyLength) {
    // Bounds are checked before subtracting, so text.size() - from cannot wrap; a key not found
    // (keyPos -1) reads as 0.
    if (keyPos < 0 || static_cast<std::size_t>(keyPos) > text.size()) return 0;
    const std::size_t from = static_cast<std::size_t>(keyPos);
    if (keyLength > text.size() - from) return 0;
    return readInteger(text.substr(from + keyLength));
}
