#include "pdf_syntax.h"

#include <cstring>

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
    std::size_t close = text.find('>', pos + 1);
    return close == npos ? npos : close + 1;
}

std::size_t skipComment(std::string_view text, std::size_t pos) {
    while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n') ++pos;
    return pos;
}

// Dictionaries and arrays, nested to any depth, without recursion.
std::size_t skipComposite(std::string_view text, std::size_t pos) {
    long depth = 0;
    while (pos < text.size()) {
        char c = text[pos];
        char next = pos + 1 < text.size() ? text[pos + 1] : 0;
        if (c == '(') {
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
    if (g == end || g >= text.size() || !isDigit(text[g])) return end;
    std::size_t gEnd = g;
    while (gEnd < text.size() && isDigit(text[gEnd])) ++gEnd;
    std::size_t r = gEnd;
    while (r < text.size() && isWhiteSpace(text[r])) ++r;
    if (r == gEnd || r >= text.size() || text[r] != 'R') return end;
    if (r + 1 < text.size() && isRegular(text[r + 1])) return end;
    return r + 1;
}

}  // namespace

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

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
    if (c == '[' || (c == '<' && next == '<')) return skipComposite(text, pos);
    if (c == '<') return skipHexString(text, pos);
    if (c == '(') return skipLiteralString(text, pos);
    if (c == '/') {
        std::size_t end = pos + 1;
        while (end < text.size() && isRegular(text[end])) ++end;
        return end;
    }
    if (isDigit(c) || c == '+' || c == '-' || c == '.') return skipNumberOrReference(text, pos);
    if (!isRegular(c)) return npos;
    std::size_t end = pos;
    while (end < text.size() && isRegular(text[end])) ++end;
    return end;
}

KeyLookup findOwnKey(std::string_view text, std::string_view key) {
    KeyLookup lookup;
    std::size_t open = text.find("<<");
    if (open == npos) return lookup;
    std::size_t pos = open + 2;
    while (true) {
        pos = skipWhiteSpace(text, pos);
        if (pos >= text.size()) return lookup;
        if (text.compare(pos, 2, ">>") == 0) {
            lookup.result = KeyLookup::kAbsent;
            return lookup;
        }
        if (text[pos] != '/') return lookup;
        std::size_t nameEnd = skipValue(text, pos);
        std::size_t valuePos = skipWhiteSpace(text, nameEnd);
        std::size_t valueEnd = skipValue(text, valuePos);
        if (text.substr(pos, nameEnd - pos) == key) {
            lookup.result = KeyLookup::kFound;
            lookup.keyPos = pos;
            lookup.valuePos = valuePos;
            lookup.valueEnd = valueEnd == npos ? text.size() : valueEnd;
            return lookup;
        }
        if (valueEnd == npos) return lookup;
        pos = valueEnd;
    }
}

std::int32_t streamKeywordPosition(std::string_view objectText) {
    auto plainSearch = [&]() -> std::int32_t {
        std::size_t found = objectText.find("stream");
        return found == npos ? -1 : static_cast<std::int32_t>(found);
    };
    std::size_t header = objectText.find("obj");
    if (header == npos) return plainSearch();
    std::size_t pos = skipWhiteSpace(objectText, header + 3);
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
            if (value < (1LL << 40)) value = value * 10 + (objectText[pos] - '0');
            ++pos;
        }
        return value;
    };
    std::size_t pos = 0;
    number = static_cast<std::int32_t>(readNumber(pos) & 0x7fffffff);
    generation = static_cast<std::int32_t>(readNumber(pos) & 0x7fffffff);
}

}  // namespace pdfsyntax
