/*
 * Scans PDF object text by position within a string_view, skipping whole values so that brackets,
 * "<<" or "stream" inside strings and comments are not taken for structure. skipValue dispatches
 * on the first character to the string, composite and number-or-reference skippers. forEachOwnKey
 * walks one dictionary level with it, and the lookups build on that walk. Positions returned index
 * the same view, with npos for a value that does not end inside it.
 */
#include "pdf_syntax.h"

#include <cstring>

#include "text_scan.h"
#include "xref_table.h"

namespace pdfsyntax {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isRegular(char c) { return !isWhiteSpace(c) && !isDelimiter(c); }

std::size_t skipLiteralString(std::string_view text, std::size_t pos) {
    int depth = 0;
    for (std::size_t i = pos; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            // Skips the escaped character, so "\(" and "\)" leave the depth alone.
            ++i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return i + 1;
        }
    }
    return npos;
}

std::size_t skipHexString(std::string_view text, std::size_t pos) {
    // No nesting: the first ">" after the "<" ends the string.
    std::size_t close = text.find('>', pos + 1);
    return close == npos ? npos : close + 1;
}

std::size_t skipComment(std::string_view text, std::size_t pos) {
    while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n') ++pos;
    return pos;
}

// Dictionaries and arrays, nested to any depth, without recursion.
std::size_t skipComposite(std::string_view text, std::size_t pos) {
    // "<<" and "[" share one counter, and the closer that brings it to 0 or below ends the value,
    // e.g. "<< /A [1 2] >>" returns just past ">>".
    long depth = 0;
    while (pos < text.size()) {
        char c = text[pos];
        char next = pos + 1 < text.size() ? text[pos + 1] : 0;
        if (c == '(') {
            // Strings and comments are skipped whole, so brackets inside them never change the
            // depth.
            pos = skipLiteralString(text, pos);
            if (pos == npos) return npos;
        } else if (c == '%') {
            pos = skipComment(text, pos);
        } else if (c == '<' && next == '<') {
            ++depth;
            pos += 2;
        } else if (c == '<') {
            pos = skipHexString(text, pos);
            if (pos == npos) return npos;
        } else if (c == '>' && next == '>') {
            pos += 2;
            if (--depth <= 0) return pos;
        } else if (c == '[') {
            ++depth;
            ++pos;
        } else if (c == ']') {
            ++pos;
            if (--depth <= 0) return pos;
        } else {
            ++pos;
        }
    }
    return npos;
}

std::size_t skipNumberOrReference(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && (isDigit(text[end]) || text[end] == '.' || text[end] == '+' || text[end] == '-')) ++end;
    // "n g R": an integer, white space, an integer, white space, "R".
    std::size_t g = end;
    while (g < text.size() && isWhiteSpace(text[g])) ++g;
    // A reference needs white space on both sides of the generation: "12 0 R" returns past "R",
    // while "12 0 obj" or "12R" returns past "12".
    if (g == end || g >= text.size() || !isDigit(text[g])) return end;
    std::size_t gEnd = g;
    while (gEnd < text.size() && isDigit(text[gEnd])) ++gEnd;
    std::size_t r = gEnd;
    while (r < text.size() && isWhiteSpace(text[r])) ++r;
    if (r == gEnd || r >= text.size() || text[r] != 'R') return end;
    // A regular character right after "R", as in "3 0 Rx", leaves just the number.
    if (r + 1 < text.size() && isRegular(text[r + 1])) return end;
    return r + 1;
}

}  // namespace

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// NUL is excluded first because strchr would otherwise match the terminator of its set.
bool isDelimiter(char c) { return c != 0 && std::strchr("()<>[]{}/%", c) != nullptr; }

std::size_t skipWhiteSpace(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        if (isWhiteSpace(text[pos])) {
            ++pos;
        } else if (text[pos] == '%') {
            pos = skipComment(text, pos);
        } else {
            break;
        }
    }
    return pos;
}

std::size_t skipValue(std::string_view text, std::size_t pos) {
    pos = skipWhiteSpace(text, pos);
    if (pos >= text.size()) return npos;
    char c = text[pos];
    char next = pos + 1 < text.size() ? text[pos + 1] : 0;
    // "<<" is tested before a lone "<" so that a dictionary is not taken for a hex string.
    if (c == '[' || (c == '<' && next == '<')) return skipComposite(text, pos);
    if (c == '<') return skipHexString(text, pos);
    if (c == '(') return skipLiteralString(text, pos);
    if (c == '/') {
        std::size_t end = pos + 1;
        while (end < text.size() && isRegular(text[end])) ++end;
        return end;
    }
    if (isDigit(c) || c == '+' || c == '-' || c == '.') return skipNumberOrReference(text, pos);
    // A delimiter that begins no value, such as ")" or "{", makes the value unreadable; anything
    // else is a keyword read to its end.
    if (!isRegular(c)) return npos;
    std::size_t end = pos;
    while (end < text.size() && isRegular(text[end])) ++end;
    return end;
}

OwnKeysEnd forEachOwnKey(std::string_view text, const OwnKeyVisitor& visit) {
    // The first "<<" anywhere is taken, so text before the dictionary, such as an object header,
    // is passed over.
    std::size_t open = text.find("<<");
    if (open == npos) return OwnKeysEnd::kUnreadable;
    std::size_t pos = open + 2;
    while (true) {
        pos = skipWhiteSpace(text, pos);
        if (pos >= text.size()) return OwnKeysEnd::kUnreadable;
        if (text.compare(pos, 2, ">>") == 0) return OwnKeysEnd::kClosed;
        if (text[pos] != '/') return OwnKeysEnd::kUnreadable;
        const std::size_t nameEnd = skipValue(text, pos);
        const std::size_t valuePos = skipWhiteSpace(text, nameEnd);
        const std::size_t valueEnd = skipValue(text, valuePos);
        // The visitor runs before the npos check, so it still sees a key whose value is cut off.
        if (!visit(pos, text.substr(pos, nameEnd - pos), valuePos, valueEnd)) return OwnKeysEnd::kStopped;
        if (valueEnd == npos) return OwnKeysEnd::kUnreadable;
        pos = valueEnd;
    }
}

KeyLookup findOwnKey(std::string_view text, std::string_view key) {
    KeyLookup lookup;
    const OwnKeysEnd end = forEachOwnKey(
        text, [&](std::size_t keyPos, std::string_view name, std::size_t valuePos, std::size_t valueEnd) {
            if (name != key) return true;
            lookup.keyPos = keyPos;
            lookup.valuePos = valuePos;
            lookup.valueEnd = valueEnd == npos ? text.size() : valueEnd;
            return false;
        });
    // kStopped arises only from a match here; an unreadable dictionary leaves the default
    // kUnreadable.
    if (end == OwnKeysEnd::kStopped) lookup.result = KeyLookup::kFound;
    else if (end == OwnKeysEnd::kClosed) lookup.result = KeyLookup::kAbsent;
    return lookup;
}

KeyLookup findKey(std::string_view text, std::string_view key) {
    KeyLookup lookup = findOwnKey(text, key);
    if (lookup.result != KeyLookup::kUnreadable) return lookup;
    lookup.result = KeyLookup::kAbsent;
    const std::int32_t pos = findInBuffer(key, text);
    if (pos < 0) return lookup;
    lookup.result = KeyLookup::kFound;
    lookup.keyPos = static_cast<std::size_t>(pos);
    // The value is measured from just past the key's name, e.g. "/Length" found at 10 gives
    // valuePos 17.
    lookup.valuePos = lookup.keyPos + key.size();
    lookup.valueEnd = lookup.valuePos + static_cast<std::size_t>(valueLength(text.substr(lookup.valuePos)));
    return lookup;
}

std::vector<std::int32_t> arrayReferences(std::string_view text, std::size_t pos) {
    std::vector<std::int32_t> numbers;
    while (pos < text.size()) {
        while (pos < text.size() && !isDigit(text[pos]) && text[pos] != ']') ++pos;
        if (pos >= text.size() || text[pos] == ']') break;
        // Example: "[1 0 R 2 0 R]" yields 1 then 2; the generation numbers are passed over by the
        // scan to "R".
        numbers.push_back(objectNumberFrom(readInteger(text.substr(pos))));
        while (pos < text.size() && text[pos] != 'R' && text[pos] != ']') ++pos;
        if (pos < text.size() && text[pos] == 'R') ++pos;
    }
    return numbers;
}

std::size_t objectValuePosition(std::string_view objectText) {
    const std::size_t header = objectText.find("obj");
    return header == npos ? npos : skipWhiteSpace(objectText, header + 3);
}

std::size_t streamDataStart(std::string_view objectText, std::size_t keyword) {
    // keyword + 6 steps past "stream"; the line feed after an optional carriage return is counted
    // without a check, so "stream\r\n" at k gives k + 8 and "stream\n" gives k + 7.
    std::size_t start = keyword + 6;
    if (start < objectText.size() && objectText[start] == '\r') ++start;
    return start + 1;
}

std::int32_t streamKeywordPosition(std::string_view objectText) {
    auto plainSearch = [&]() -> std::int32_t {
        std::size_t found = objectText.find("stream");
        return found == npos ? -1 : static_cast<std::int32_t>(found);
    };
    // Without "obj", or when the dictionary does not end, the plain search is the fallback.
    std::size_t pos = objectValuePosition(objectText);
    if (pos == npos) return plainSearch();
    if (objectText.compare(pos, 2, "<<") != 0) return -1;
    std::size_t end = skipValue(objectText, pos);
    if (end == npos) return plainSearch();
    pos = skipWhiteSpace(objectText, end);
    if (objectText.compare(pos, 6, "stream") != 0) return -1;
    return static_cast<std::int32_t>(pos);
}

void objectHeaderNumbers(std::string_view objectText, std::int32_t& number, std::int32_t& generation) {
    auto readNumber = [&](std::size_t& pos) {
        std::int64_t value = 0;
        while (pos < objectText.size() && isWhiteSpace(objectText[pos])) ++pos;
        while (pos < objectText.size() && isDigit(objectText[pos])) {
            // Digits beyond 2^40 are passed over but no longer added, so the value cannot
            // overflow; the mask below keeps it within 31 bits.
            if (value < (1LL << 40)) value = value * 10 + (objectText[pos] - '0');
            ++pos;
        }
        return value;
    };
    std::size_t pos = 0;
    // Example: "12 0 obj" gives 12 and 0; text starting with a non-digit gives 0 for both, since
    // pos never moves.
    number = static_cast<std::int32_t>(readNumber(pos) & 0x7fffffff);
    generation = static_cast<std::int32_t>(readNumber(pos) & 0x7fffffff);
}

}  // namespace pdfsyntax
