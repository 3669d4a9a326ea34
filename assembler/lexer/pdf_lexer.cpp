#include "lexer/pdf_lexer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace folvane::lexer {

namespace {

// Positions are int32 wherever they are stored, so no plain scan looks
// beyond this many bytes.
constexpr std::size_t kMaxPosition = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

unsigned char byteAt(std::string_view text, std::size_t pos) { return static_cast<unsigned char>(text[pos]); }

bool pairAt(std::string_view text, std::size_t pos, char c) {
    return pos + 1 < text.size() && text[pos] == c && text[pos + 1] == c;
}

// ---- Lexical values -----------------------------------------------------------

std::size_t skipComment(std::string_view text, std::size_t pos) {
    while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n') ++pos;
    return pos;
}

// A few bytes that a scan stops at, as a table and as a list.
template <std::size_t N>
struct MarkSet {
    std::array<bool, 256> table{};
    std::array<char, N> bytes{};
    constexpr explicit MarkSet(const std::array<char, N>& marks) : bytes(marks) {
        for (const char c : marks) table[static_cast<unsigned char>(c)] = true;
    }
};

// The first byte from pos on that marks holds, or the text's size; sixteen
// bytes at a time where the platform allows.
template <std::size_t N>
std::size_t nextMark(std::string_view text, std::size_t pos, const MarkSet<N>& marks) {
#if defined(__SSE2__)
    __m128i wanted[N];
    for (std::size_t k = 0; k < N; ++k) wanted[k] = _mm_set1_epi8(marks.bytes[k]);
    for (; pos + 16 <= text.size(); pos += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
        __m128i found = _mm_cmpeq_epi8(bytes, wanted[0]);
        for (std::size_t k = 1; k < N; ++k) found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, wanted[k]));
        const int mask = _mm_movemask_epi8(found);
        if (mask != 0) return pos + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (pos < text.size() && !marks.table[byteAt(text, pos)]) ++pos;
    return pos;
}

// The bytes that matter to where a dictionary or an array ends.
constexpr MarkSet<6> kCompositeMarks(std::array<char, 6>{'(', '%', '<', '>', '[', ']'});

// The first byte from pos on that matters to where a composite ends, or
// the text's size.
std::size_t nextCompositeMark(std::string_view text, std::size_t pos) { return nextMark(text, pos, kCompositeMarks); }

// Dictionaries and arrays, nested to any depth, without recursion.
std::size_t compositeEnd(std::string_view text, std::size_t pos) {
    long depth = 0;
    while (pos < text.size()) {
        // Names, numbers, keywords and white space pass by.
        pos = nextCompositeMark(text, pos);
        if (pos >= text.size()) break;
        char c = text[pos];
        char next = pos + 1 < text.size() ? text[pos + 1] : 0;
        if (c == '(') {
            pos = literalStringEnd(text, pos);
            if (pos == npos) return npos;
        } else if (c == '%') {
            pos = skipComment(text, pos);
        } else if (c == '<' && next == '<') {
            ++depth;
            pos += 2;
        } else if (c == '<') {
            pos = hexStringEnd(text, pos);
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

std::size_t numberOrReferenceEnd(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && (isDigit(text[end]) || text[end] == '.' || text[end] == '+' || text[end] == '-')) ++end;
    // "n g R": an integer, white space, an integer, white space, "R".
    std::size_t g = skipWhiteSpace(text, end);
    if (g == end || g >= text.size() || !isDigit(text[g])) return end;
    std::size_t gEnd = g;
    while (gEnd < text.size() && isDigit(text[gEnd])) ++gEnd;
    std::size_t r = skipWhiteSpace(text, gEnd);
    if (r == gEnd || r >= text.size() || text[r] != 'R') return end;
    if (r + 1 < text.size() && isRegular(text[r + 1])) return end;
    return r + 1;
}

// ---- Plain values ---------------------------------------------------------------

bool isSkippedBeforePlainValue(unsigned char c) { return c <= 0x20 || c >= 0x80; }

bool endsPlainName(unsigned char c) { return isSkippedBeforePlainValue(c) || c == '/' || c == '[' || c == '<'; }

// Position just past the close that brings the nesting begun at text[from - 1]
// back to 0; text.size() when it never does. Escapes are not honoured.
std::size_t plainMatchingClose(std::string_view text, std::size_t from, char open, char close) {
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

// A number (sign, digits and "."), alone or as the object number of "n g R"
// written with blanks.
std::size_t plainNumberOrReferenceEnd(std::string_view text, std::size_t start) {
    std::size_t numberEnd = start + 1;
    while (numberEnd < text.size() && (isDigit(text[numberEnd]) || text[numberEnd] == '.')) ++numberEnd;

    std::size_t pos = numberEnd;
    auto skipRun = [&](auto accepts) {
        const std::size_t runStart = pos;
        while (pos < text.size() && accepts(text[pos])) ++pos;
        return pos > runStart;
    };
    auto isBlank = [](char c) { return c == ' '; };
    if (skipRun(isBlank) && skipRun(isDigit) && skipRun(isBlank) && pos < text.size() && text[pos] == 'R') {
        return pos + 1;
    }
    return numberEnd;
}

// A keyword or anything else: ends before a control byte, a byte above 127 or ">>".
std::size_t plainOtherValueEnd(std::string_view text, std::size_t start) {
    std::size_t pos = start;
    while (pos < text.size()) {
        const unsigned char c = byteAt(text, pos);
        if (c < 0x20 || c >= 0x80 || pairAt(text, pos, '>')) break;
        ++pos;
    }
    return pos;
}

// The first occurrence of a needle of 2 to kShortNeedle bytes in text. Sixteen
// positions at a time are tested on the needle's first and last byte at
// once; only those that match both are compared whole. Each compare is
// bounded by the needle's length, so the scan stays linear on any data.
constexpr std::size_t kShortNeedle = 64;

const char* findShortNeedle(std::string_view text, std::string_view needle) {
    const std::size_t m = needle.size();
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    // The positions from i on (sixteen of them) whose first and last bytes
    // match the needle's, as bits.
    auto candidates = [&](std::size_t i) {
        const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i lasts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + m - 1));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(firsts, first), _mm_cmpeq_epi8(lasts, last))));
    };
    // The first candidate that matches whole, or null.
    auto match = [&](std::size_t i, unsigned mask) -> const char* {
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            // A needle of two bytes matches on its first and last alone.
            if (m == 2 || std::memcmp(text.data() + at + 1, needle.data() + 1, m - 2) == 0) return text.data() + at;
        }
        return nullptr;
    };
    std::size_t i = 0;
    for (; i + m - 1 + 16 <= text.size(); i += 16) {
        if (const char* found = match(i, candidates(i))) return found;
    }
    if (i + m > text.size()) return nullptr;
    if (text.size() >= m - 1 + 16) {
        // The last positions: sixteen that end the text, those before i
        // (tested already) left out.
        const std::size_t end = text.size() - (m - 1) - 16;
        return match(end, candidates(end) & ~((1u << (i - end)) - 1));
    }
    // A text shorter than sixteen positions, one by one.
    for (; i + m <= text.size(); ++i) {
        if (text[i] == needle.front() && text[i + m - 1] == needle.back() &&
            (m == 2 || std::memcmp(text.data() + i + 1, needle.data() + 1, m - 2) == 0))
            return text.data() + i;
    }
    return nullptr;
#else
    return static_cast<const char*>(memmem(text.data(), text.size(), needle.data(), m));
#endif
}

// findShortNeedle for two needles of one length at once: a position is a
// candidate when its first and last bytes match those of either needle.
const char* findEitherShortNeedle(std::string_view text, std::string_view one, std::string_view other) {
    const std::size_t m = one.size();
    auto matchesAt = [&](std::size_t at) {
        const std::string_view needle = text[at] == one.front() ? one : other;
        return text[at] == needle.front() && text[at + m - 1] == needle.back() &&
               std::memcmp(text.data() + at + 1, needle.data() + 1, m - 2) == 0;
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i firstOne = _mm_set1_epi8(one.front());
    const __m128i lastOne = _mm_set1_epi8(one.back());
    const __m128i firstOther = _mm_set1_epi8(other.front());
    const __m128i lastOther = _mm_set1_epi8(other.back());
    auto candidates = [&](std::size_t at) {
        const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const __m128i lasts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at + m - 1));
        const __m128i ones = _mm_and_si128(_mm_cmpeq_epi8(firsts, firstOne), _mm_cmpeq_epi8(lasts, lastOne));
        const __m128i others = _mm_and_si128(_mm_cmpeq_epi8(firsts, firstOther), _mm_cmpeq_epi8(lasts, lastOther));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(ones, others)));
    };
    auto match = [&](std::size_t at, unsigned mask) -> const char* {
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctz(mask));
            if (matchesAt(candidate)) return text.data() + candidate;
        }
        return nullptr;
    };
    for (; i + m - 1 + 16 <= text.size(); i += 16) {
        if (const char* found = match(i, candidates(i))) return found;
    }
#endif
    // The last positions (or a short text), one by one.
    for (; i + m <= text.size(); ++i) {
        if (matchesAt(i)) return text.data() + i;
    }
    return nullptr;
}

std::size_t plainDictionaryValueEnd(std::string_view text, std::size_t contentStart) {
    const std::size_t end = plainDictionaryEnd(text.substr(contentStart));
    return end == npos ? text.size() : contentStart + end;
}

}  // namespace

std::int32_t objectNumberFrom(std::int64_t value) {
    return value < 0 || value > kMaxObjectNumber ? 0 : static_cast<std::int32_t>(value);
}

// ---- White space ----------------------------------------------------------------

std::size_t skipWhiteSpace(std::string_view text, std::size_t pos) {
    while (pos < text.size() && isWhiteSpace(text[pos])) ++pos;
    return pos;
}

std::size_t skipWhiteSpaceAndComments(std::string_view text, std::size_t pos) {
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

std::size_t skipSpaces(std::string_view text, std::size_t pos) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    return pos;
}

std::size_t skipControlAndSpaces(std::string_view text, std::size_t pos) {
    while (pos < text.size() && byteAt(text, pos) <= 0x20) ++pos;
    return pos;
}

// ---- Numbers ----------------------------------------------------------------------

std::int64_t readInteger(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && isNumberSpace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = (text[pos++] == '-');
    const std::uint64_t magnitude = readDigits(text, pos);
    constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative)
        return magnitude > kLargest ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(magnitude);
    if (magnitude > kLargest) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

std::int32_t readInt32(std::string_view text) { return clampToInt32(readInteger(text)); }

std::int32_t clampToInt32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

std::int32_t readObjectNumber(std::string_view text) {
    // Most stand plainly at the text's start, digits that need none of
    // readInteger's care for white space and signs.
    if (text.empty() || !isDigit(text[0])) return objectNumberFrom(readInteger(text));
    std::size_t pos = 0;
    const std::uint64_t digits = readDigits(text, pos);
    return digits > static_cast<std::uint64_t>(kMaxObjectNumber) ? 0 : static_cast<std::int32_t>(digits);
}

// ---- Strings ----------------------------------------------------------------------

std::size_t closingDelimiterPosition(std::string_view text, char open, char close, std::size_t limit) {
    if (text.empty()) return 0;
    const std::size_t last = std::min<std::size_t>(text.size() - 1, limit);
    int depth = 1;
    for (std::size_t i = 1; i <= last; ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i;
        } else if (c == close) {
            if (--depth == 0) return i;
        } else if (c == open) {
            ++depth;
        }
    }
    return 0;
}

std::size_t literalStringEnd(std::string_view text, std::size_t pos) {
    const std::size_t closing = closingDelimiterPosition(text.substr(pos), '(', ')', npos);
    return closing == 0 ? npos : pos + closing + 1;
}

std::size_t hexStringEnd(std::string_view text, std::size_t pos) {
    const std::size_t close = text.find('>', pos + 1);
    return close == npos ? npos : close + 1;
}

std::size_t stringEnd(std::string_view text, std::size_t pos) {
    return text[pos] == '<' ? hexStringEnd(text, pos) : literalStringEnd(text, pos);
}

bool isStringStart(std::string_view text) {
    return text.starts_with('(') || (text.starts_with('<') && !text.starts_with("<<"));
}

// ---- Values -------------------------------------------------------------------------

std::size_t valueEnd(std::string_view text, std::size_t pos) {
    pos = skipWhiteSpaceAndComments(text, pos);
    if (pos >= text.size()) return npos;
    char c = text[pos];
    char next = pos + 1 < text.size() ? text[pos + 1] : 0;
    if (c == '[' || (c == '<' && next == '<')) return compositeEnd(text, pos);
    if (c == '<') return hexStringEnd(text, pos);
    if (c == '(') return literalStringEnd(text, pos);
    if (c == '/') {
        std::size_t end = pos + 1;
        while (end < text.size() && isRegular(text[end])) ++end;
        return end;
    }
    if (isDigit(c) || c == '+' || c == '-' || c == '.') return numberOrReferenceEnd(text, pos);
    if (!isRegular(c)) return npos;
    std::size_t end = pos;
    while (end < text.size() && isRegular(text[end])) ++end;
    return end;
}

namespace {

// The bytes that close the literal string that begins at text[0] and runs
// to the end of text.
std::string openStringCloser(std::string_view text) {
    long depth = 0;
    bool escaped = false;
    for (const char c : text) {
        if (escaped)
            escaped = false;
        else if (c == '\\')
            escaped = true;
        else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
    }
    return std::string(escaped ? "\\" : "") + std::string(static_cast<std::size_t>(std::max(depth, 1L)), ')');
}

}  // namespace

std::int32_t referenceAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size() || !isDigit(text[pos])) return 0;
    const std::size_t end = valueEnd(text, pos);
    if (end == npos || text[end - 1] != 'R') return 0;
    return readObjectNumber(text.substr(pos));
}

std::string nameBytes(std::string_view token) {
    const auto hexValue = [](char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string bytes;
    std::size_t pos = !token.empty() && token[0] == '/' ? 1 : 0;
    while (pos < token.size()) {
        if (token[pos] == '#' && pos + 2 < token.size() && isHexDigit(token[pos + 1]) && isHexDigit(token[pos + 2])) {
            bytes += static_cast<char>(hexValue(token[pos + 1]) * 16 + hexValue(token[pos + 2]));
            pos += 3;
        } else {
            bytes += token[pos++];
        }
    }
    return bytes;
}

namespace {

// The walk of forEachOwnKey with any callable visitor, called directly.
template <typename Visitor>
OwnKeysEnd walkOwnKeys(std::string_view text, Visitor&& visit) {
    std::size_t open = text.find("<<");
    if (open == npos) return OwnKeysEnd::unreadable;
    std::size_t pos = open + 2;
    while (true) {
        pos = skipWhiteSpaceAndComments(text, pos);
        if (pos >= text.size()) return OwnKeysEnd::unreadable;
        if (text.compare(pos, 2, ">>") == 0) return OwnKeysEnd::closed;
        if (text[pos] != '/') return OwnKeysEnd::unreadable;
        const std::size_t nameEnd = valueEnd(text, pos);
        const std::size_t valuePos = skipWhiteSpaceAndComments(text, nameEnd);
        const std::size_t end = valueEnd(text, valuePos);
        if (!visit(pos, text.substr(pos, nameEnd - pos), valuePos, end)) return OwnKeysEnd::stopped;
        if (end == npos) return OwnKeysEnd::unreadable;
        pos = end;
    }
}

}  // namespace

OwnKeysEnd forEachOwnKey(std::string_view text, const OwnKeyVisitor& visit) { return walkOwnKeys(text, visit); }

KeyLookup findOwnKey(std::string_view text, std::string_view key) {
    KeyLookup lookup;
    auto visit = [&](std::size_t keyPos, std::string_view name, std::size_t valuePos, std::size_t valueStop) {
        if (name != key) return true;
        lookup.keyPos = keyPos;
        lookup.keyEnd = keyPos + key.size();
        lookup.valuePos = valuePos;
        lookup.valueEnd = valueStop == npos ? text.size() : valueStop;
        return false;
    };
    const OwnKeysEnd end = walkOwnKeys(text, visit);
    if (end == OwnKeysEnd::stopped)
        lookup.result = KeyLookup::Result::found;
    else if (end == OwnKeysEnd::closed)
        lookup.result = KeyLookup::Result::absent;
    return lookup;
}

namespace {

// findKey's answer when the dictionary cannot be read: the first occurrence
// of key anywhere in text.
KeyLookup plainKeyLookup(std::string_view text, std::string_view key) {
    KeyLookup lookup;
    lookup.result = KeyLookup::Result::absent;
    const std::size_t pos = firstOccurrence(text, key);
    if (pos == npos) return lookup;
    lookup.result = KeyLookup::Result::found;
    lookup.keyPos = pos;
    lookup.keyEnd = pos + key.size();
    lookup.valuePos = lookup.keyEnd;
    lookup.valueEnd = lookup.valuePos + plainValueLength(text.substr(lookup.valuePos));
    return lookup;
}

}  // namespace

KeyLookup findKey(std::string_view text, std::string_view key) {
    const KeyLookup lookup = findOwnKey(text, key);
    return lookup.result != KeyLookup::Result::unreadable ? lookup : plainKeyLookup(text, key);
}

OwnKeys::OwnKeys(std::string_view text) : dictionaryText(text) {
    visited.reserve(16);  // room for the keys of most dictionaries at once
    walkEnd = walkOwnKeys(
        text, [this](std::size_t keyPos, std::string_view name, std::size_t valuePos, std::size_t valueEnd) {
            visited.push_back(Key{keyPos, name, valuePos, valueEnd});
            return true;
        });
}

KeyLookup OwnKeys::find(std::string_view key) const {
    for (const Key& own : visited) {
        if (own.name != key) continue;
        KeyLookup lookup;
        lookup.result = KeyLookup::Result::found;
        lookup.keyPos = own.keyPos;
        lookup.keyEnd = own.keyPos + key.size();
        lookup.valuePos = own.valuePos;
        lookup.valueEnd = own.valueEnd == npos ? dictionaryText.size() : own.valueEnd;
        return lookup;
    }
    if (walkEnd == OwnKeysEnd::closed) {
        KeyLookup absent;
        absent.result = KeyLookup::Result::absent;
        return absent;
    }
    return plainKeyLookup(dictionaryText, key);
}

void forEachKeyPassingDamage(std::string_view text,
                             const std::function<void(std::string_view name, std::string_view value)>& visit) {
    if (!text.starts_with("<<")) return;
    std::size_t pos = 2;
    while (true) {
        pos = skipWhiteSpaceAndComments(text, pos);
        if (pos >= text.size() || text.compare(pos, 2, ">>") == 0) return;
        const std::size_t end = valueEnd(text, pos);
        if (text[pos] != '/') {
            if (end == npos || end <= pos) {
                ++pos;
                continue;
            }
            const std::string_view token = text.substr(pos, end - pos);
            if (token == "startxref" || token == "trailer" || token == "xref" || token == "obj" || token == "endobj")
                return;
            pos = end;
            continue;
        }
        if (end == npos) return;
        const std::size_t valuePos = skipWhiteSpaceAndComments(text, end);
        const std::size_t valueStop = valueEnd(text, valuePos);
        if (valueStop == npos) return;
        visit(text.substr(pos, end - pos), text.substr(valuePos, valueStop - valuePos));
        pos = valueStop;
    }
}

std::vector<std::int32_t> arrayReferences(std::string_view text, std::size_t pos) {
    std::vector<std::int32_t> numbers;
    while (pos < text.size()) {
        while (pos < text.size() && !isDigit(text[pos]) && text[pos] != ']') ++pos;
        if (pos >= text.size() || text[pos] == ']') break;
        numbers.push_back(readObjectNumber(text.substr(pos)));
        while (pos < text.size() && text[pos] != 'R' && text[pos] != ']') ++pos;
        if (pos < text.size() && text[pos] == 'R') ++pos;
    }
    return numbers;
}

// ---- Object text ----------------------------------------------------------------------

std::size_t objectValuePosition(std::string_view objectText) {
    const std::size_t header = objectText.find("obj");
    return header == npos ? npos : skipWhiteSpaceAndComments(objectText, header + 3);
}

std::size_t streamDataStart(std::string_view objectText, std::size_t keyword) {
    std::size_t start = keyword + 6;
    if (start < objectText.size() && objectText[start] == '\r') ++start;
    return start + 1;
}

std::size_t streamKeywordPosition(std::string_view objectText) {
    auto plainSearch = [&]() { return objectText.find("stream"); };
    // Every position given is one of the bytes "stream": a text without
    // them (most objects) has no dictionary to walk.
    if (objectText.size() <= kMaxPosition && firstOccurrence(objectText, "stream") == npos) return npos;
    std::size_t pos = objectValuePosition(objectText);
    if (pos == npos) return plainSearch();
    if (objectText.compare(pos, 2, "<<") != 0) return npos;
    std::size_t end = valueEnd(objectText, pos);
    if (end == npos) return plainSearch();
    pos = skipWhiteSpaceAndComments(objectText, end);
    if (objectText.compare(pos, 6, "stream") != 0) return npos;
    return pos;
}

void objectHeaderNumbers(std::string_view objectText, std::int32_t& number, std::int32_t& generation) {
    auto readNumber = [&](std::size_t& pos) {
        std::int64_t value = 0;
        pos = skipWhiteSpace(objectText, pos);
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

// ---- Plain scans ------------------------------------------------------------------------

std::size_t firstOccurrence(std::string_view text, std::string_view needle, std::size_t from) {
    if (from > text.size()) return npos;
    const std::string_view searched = text.substr(from).substr(0, kMaxPosition);
    if (needle.empty() || searched.size() < needle.size()) return npos;
    // Both searches stay linear on repetitive data (long runs of one byte in
    // stream data), where a first-byte scan followed by compares does not.
    const void* found = needle.size() >= 2 && needle.size() <= kShortNeedle
                            ? findShortNeedle(searched, needle)
                            : memmem(searched.data(), searched.size(), needle.data(), needle.size());
    if (found == nullptr) return npos;
    return from + static_cast<std::size_t>(static_cast<const char*>(found) - searched.data());
}

std::size_t firstOccurrenceOfEither(std::string_view text, std::string_view one, std::string_view other) {
    const std::string_view searched = text.substr(0, kMaxPosition);
    if (one.size() < 2 || one.size() > kShortNeedle || other.size() != one.size() || one.front() == other.front() ||
        searched.size() < one.size())
        return npos;
    const char* found = findEitherShortNeedle(searched, one, other);
    return found == nullptr ? npos : static_cast<std::size_t>(found - searched.data());
}

std::size_t valueAfterKey(std::string_view text, std::string_view key) {
    const std::size_t pos = firstOccurrence(text, key);
    return pos == npos ? npos : pos + key.size();
}

std::size_t plainDictionaryEnd(std::string_view content) {
    content = content.substr(0, kMaxPosition);
    int depth = 1;
    std::size_t pos = 0;
    while (pos < content.size()) {
        if (pairAt(content, pos, '<')) {
            ++depth;
            pos += 2;
        } else if (pairAt(content, pos, '>')) {
            pos += 2;
            if (--depth == 0) return pos;
        } else {
            ++pos;
        }
    }
    return npos;
}

std::size_t skipBeforePlainValue(std::string_view text, std::size_t pos) {
    while (pos < text.size() && isSkippedBeforePlainValue(byteAt(text, pos))) ++pos;
    return pos;
}

std::size_t plainValueLength(std::string_view text) {
    text = text.substr(0, kMaxPosition);
    const std::size_t start = skipBeforePlainValue(text, 0);
    if (start == text.size()) return start;

    const char first = text[start];
    std::size_t end = 0;
    if (first == '(') {
        end = plainMatchingClose(text, start + 1, '(', ')');
    } else if (first == '+' || first == '-' || isDigit(first)) {
        end = plainNumberOrReferenceEnd(text, start);
    } else if (first == '/') {
        end = start + 1;
        while (end < text.size() && !endsPlainName(byteAt(text, end))) ++end;
    } else if (pairAt(text, start, '<')) {
        end = plainDictionaryValueEnd(text, start + 2);
    } else if (first == '<') {
        end = plainMatchingClose(text, start + 1, '<', '>');
    } else if (first == '[') {
        end = plainMatchingClose(text, start + 1, '[', ']');
    } else {
        end = plainOtherValueEnd(text, start);
    }
    return std::min(end, text.size());
}

namespace {

// What a walk of a text's strings, comments and containers gathers.
struct OpenWalk {
    std::vector<std::size_t>* blanks = nullptr;  // the " R" blanks, when asked for
    std::string* closing = nullptr;              // what closes what the text leaves open, when asked for
};

// The bytes that open or close a string, a comment or a container, and the
// "R" of a reference; the openers and "R" alone when only the blanks are asked for.
constexpr MarkSet<7> kOpenCloseAndR(std::array<char, 7>{'(', '%', '<', '>', '[', ']', 'R'});
constexpr MarkSet<6> kOpenClose(std::array<char, 6>{'(', '%', '<', '>', '[', ']'});
constexpr MarkSet<4> kOpenersAndR(std::array<char, 4>{'(', '<', '%', 'R'});

// One walk forward over text from `from`: an "R" with a blank before it that
// a string or a comment does not hold gives a reference blank; strings and
// comments are passed over whole, a dictionary's "<<" is looked into; open
// dictionaries and arrays are counted, innermost last. A string that never
// closes, or a comment that runs to the end, ends the walk.
template <std::size_t N>
void walkOpenings(std::string_view text, std::size_t from, const MarkSet<N>& marks, OpenWalk walk) {
    std::string open;          // '[' for an array, '<' for a dictionary; short nesting takes no allocation
    std::string ended;         // what closes the comment or string the text ends in
    std::size_t start = from;  // where the bytes now walked begin: a blank before it is not theirs
    std::size_t pos = from;
    while (ended.empty()) {
        pos = nextMark(text, pos, marks);
        if (pos >= text.size()) break;
        const char c = text[pos];
        if (c == 'R') {
            if (walk.blanks && pos > start && text[pos - 1] == ' ') walk.blanks->push_back(pos - 1);
            ++pos;
        } else if (c == '%') {
            pos = start = skipComment(text, pos);
            if (pos >= text.size()) ended = {'\r', '\n'};
        } else if (c == '(') {
            const std::size_t end = literalStringEnd(text, pos);
            if (end == npos) ended = openStringCloser(text.substr(pos));
            pos = start = end;
        } else if (pairAt(text, pos, '<')) {
            open.push_back('<');
            pos = start = pos + 2;
        } else if (c == '<') {
            const std::size_t end = hexStringEnd(text, pos);
            if (end == npos) ended.push_back('>');
            pos = start = end;
        } else if (pairAt(text, pos, '>')) {
            if (!open.empty() && open.back() == '<') open.pop_back();
            pos += 2;
        } else {
            if (c == '[')
                open.push_back('[');
            else if (c == ']' && !open.empty() && open.back() == '[')
                open.pop_back();
            ++pos;
        }
    }
    if (!walk.closing) return;
    *walk.closing = std::move(ended);
    for (auto it = open.rbegin(); it != open.rend(); ++it) *walk.closing += *it == '[' ? " ]" : " >>";
}

}  // namespace

std::string closingText(std::string_view text) {
    std::string closing;
    walkOpenings(text, 0, kOpenClose, OpenWalk{nullptr, &closing});
    return closing;
}

std::vector<std::size_t> referenceBlanks(std::string_view text, std::size_t from, std::size_t bound) {
    std::vector<std::size_t> blanks;
    referenceBlanks(text, from, bound, blanks);
    return blanks;
}

void referenceBlanks(std::string_view text, std::size_t from, std::size_t bound, std::vector<std::size_t>& blanks) {
    blanks.clear();
    text = text.substr(0, std::min(bound, text.size()));
    if (from < text.size()) walkOpenings(text, from, kOpenersAndR, OpenWalk{&blanks, nullptr});
}

void referenceBlanksAndClosing(std::string_view text, std::size_t from, std::size_t bound,
                               std::vector<std::size_t>& blanks, std::string& closing) {
    blanks.clear();
    closing.clear();
    text = text.substr(0, std::min(bound, text.size()));
    if (from < text.size()) walkOpenings(text, from, kOpenCloseAndR, OpenWalk{&blanks, &closing});
}

std::size_t referenceStartDistance(std::string_view text, std::size_t blankPos) {
    if (blankPos == npos || blankPos >= text.size()) return 0;
    auto at = [&](std::int64_t pos) { return text[static_cast<std::size_t>(pos)]; };
    auto isBlank = [](char c) { return c == ' '; };
    // Signed positions: the backward scans may step to -1, before the view.
    std::int64_t pos = static_cast<std::int64_t>(blankPos);

    while (pos >= 0 && isBlank(at(pos))) --pos;
    if (pos < 0 || !isDigit(at(pos))) return 0;  // generation's last digit
    while (pos >= 0 && !isBlank(at(pos))) --pos;
    if (pos < 0 || !isDigit(at(pos + 1))) return 0;  // generation's first digit
    while (pos >= 0 && isBlank(at(pos))) --pos;
    if (pos < 0 || !isDigit(at(pos))) return 0;  // object number's last digit
    while (pos >= 0 && isDigit(at(pos))) --pos;
    return static_cast<std::size_t>(static_cast<std::int64_t>(blankPos) - (pos + 1));
}

}  // namespace folvane::lexer
