/*
 * Holds a PDF string value as decoded bytes plus the syntax kind it came from, and converts
 * between that value and PDF text. parseString finds the matching closing delimiter, sizes the
 * buffer to the inner text and decodes it as hex or literal. Rendering first asks renderedRoom for
 * a worst-case size, then writeRendered fills it. One escape table serves both directions, and
 * length, capacity and bytes must agree: bytes holds capacity entries and the first length are the
 * value.
 */
#include "pdf_string.h"

#include <algorithm>
#include <cstring>

namespace {

// One row of the escape table: a byte value and the letter written after the backslash for it.
struct S_escape {
    int byte;
    char letter;
};

// Bytes that a literal string writes as a backslash and a letter.
constexpr S_escape kEscapes[] = {
    {8, 'b'}, {9, 't'}, {10, 'n'}, {12, 'f'}, {13, 'r'}, {40, '('}, {41, ')'}, {92, '\\'},
};

bool isDigit(int c) { return c >= '0' && c <= '9'; }

unsigned char byteAt(std::string_view text, std::size_t pos) {
    return static_cast<unsigned char>(text[pos]);
}

// Position of the delimiter that closes the string opened at text[0], or 0
// when it does not close within the limit or within text. A backslash makes
// the character after it ordinary.
std::size_t closingPosition(std::string_view text, char open, char close, std::size_t limit) {
    // The caller passes non-empty text, so size() - 1 does not wrap; with limit 10000 the closing
    // delimiter may sit at index 10000 at most.
    const std::size_t last = std::min<std::size_t>(text.size() - 1, limit);
    // The delimiter at text[0] already counts, so "(a(b)c)" closes at its outer ")".
    int depth = 1;
    for (std::size_t i = 1; i <= last; ++i) {
        const char c = text[i];
        if (c == '\\') {
            // Skips the escaped character, so "\)" neither closes nor nests.
            ++i;
        } else if (c == close) {
            if (--depth == 0) return i;
        } else if (c == open) {
            ++depth;
        }
    }
    return 0;
}

// Decodes the hex digits of inner up to its first ">"; other characters are
// passed over. A last digit without a partner is the high half of a byte.
std::int32_t decodeHex(std::string_view inner, std::uint8_t* out) {
    std::int32_t count = 0;
    bool highHalfPending = false;
    int high = 0;
    for (char c : inner) {
        if (c == '>') break;
        if (!isHexDigit(c)) continue;
        if (highHalfPending) {
            // Two digits make one byte, e.g. "4" then "1" give 0x41.
            out[count++] = static_cast<std::uint8_t>(high * 16 + hexValue(c));
            highHalfPending = false;
        } else {
            high = hexValue(c);
            highHalfPending = true;
        }
    }
    // An odd digit such as a lone "A" yields 0xA0; the output never exceeds inner.size() bytes.
    if (highHalfPending) out[count++] = static_cast<std::uint8_t>(high * 16);
    return count;
}

// Reads up to three digits at inner[pos] as a base-8 number ("8" and "9"
// count with their face values); pos moves past them.
std::uint8_t readNumericEscape(std::string_view inner, std::size_t& pos) {
    unsigned value = 0;
    for (int digits = 0; digits < 3 && pos < inner.size() && isDigit(inner[pos]); ++digits, ++pos) {
        // Example: "101" gives 1*64 + 0*8 + 1 = 65; "777" gives 511, masked to 255 below.
        value = value * 8 + static_cast<unsigned>(inner[pos] - '0');
    }
    return static_cast<std::uint8_t>(value & 0xFF);
}

// Decodes the characters between the parentheses of a literal string.
// Escaped characters never close it, so the depth stays above 0 inside.
std::int32_t decodeLiteral(std::string_view inner, std::uint8_t* out) {
    std::int32_t count = 0;
    int depth = 1;
    std::size_t pos = 0;
    while (pos < inner.size()) {
        const unsigned char c = byteAt(inner, pos++);
        // Unescaped parentheses inside the string are part of the value and are kept as written.
        if (c == ')') {
            if (--depth == 0) break;
            out[count++] = c;
        } else if (c == '(') {
            ++depth;
            out[count++] = c;
        } else if (c == '\\') {
            if (pos >= inner.size()) break;
            const int escaped = unescapeChar(byteAt(inner, pos));
            if (escaped == 0) {
                // A digit starts an octal escape; readNumericEscape moves pos past its digits
                // itself.
                out[count++] = readNumericEscape(inner, pos);
            } else {
                ++pos;
                // An unknown letter (-1) is dropped together with its backslash, so "\q" yields
                // nothing.
                if (escaped > 0) out[count++] = static_cast<std::uint8_t>(escaped);
            }
        } else {
            out[count++] = c;
        }
    }
    return count;
}

}  // namespace

pdfString::pdfString() : bytes(kInitialCapacity, 0) {}

pdfString::pdfString(std::string_view text) : pdfString() { parseString(text); }

void pdfString::ensureCapacity(std::int32_t needed) {
    if (needed <= capacity) return;
    // The caller overwrites the value, so the old bytes need not survive.
    bytes.assign(static_cast<std::size_t>(needed), 0);
    capacity = needed;
}

std::int32_t pdfString::parseString(std::string_view text) { return parseString(text, kMaxInnerLength); }

std::int32_t pdfString::parseString(std::string_view text, std::int32_t maxInnerLength) {
    // Empty text or a negative bound parses nothing and leaves every field as it was.
    if (text.empty() || maxInnerLength < 0) return 0;
    char open = text[0];
    char close = 0;
    if (open == '(') {
        kind = kLiteral;
        close = ')';
    } else if (open == '<') {
        kind = kHex;
        close = '>';
    } else {
        return 0;
    }
    const std::size_t closing = closingPosition(text, open, close, static_cast<std::size_t>(maxInnerLength));
    if (closing == 0) return 0;

    // inner excludes both delimiters, e.g. "(ab)" gives closing 3 and inner "ab"; decoding yields
    // at most that many bytes.
    const std::string_view inner = text.substr(1, closing - 1);
    ensureCapacity(static_cast<std::int32_t>(inner.size()));
    length = (kind == kHex) ? decodeHex(inner, bytes.data()) : decodeLiteral(inner, bytes.data());
    return length;
}

std::int32_t pdfString::setBytes(const void* data, std::int32_t n, std::int32_t newKind) {
    // A negative count or null data stores an empty value of kind newKind.
    if (n < 0 || data == nullptr) n = 0;
    kind = newKind;
    ensureCapacity(n);
    if (n > 0) std::memcpy(bytes.data(), data, static_cast<std::size_t>(n));
    length = n;
    return n;
}

std::int32_t pdfString::copyFrom(const pdfString& other) {
    if (&other == this) return length;
    ensureCapacity(other.capacity);
    kind = other.kind;
    length = other.length;
    std::copy_n(other.bytes.begin(), length, bytes.begin());
    return length;
}

std::int32_t pdfString::renderString(char* buffer, std::int32_t size, bool encoded) const {
    if (buffer == nullptr || size < 1) return 0;
    const std::int64_t needed = renderedRoom(encoded);
    // needed counts the terminator: a 3-byte hex value encoded needs 7, so size 6 returns 7 and
    // leaves an empty text.
    if (size < needed) {
        buffer[0] = '\0';
        return static_cast<std::int32_t>(needed);
    }
    const std::int32_t written = writeRendered(buffer, encoded);
    buffer[written] = '\0';
    return written;
}

std::string pdfString::render(bool encoded) const {
    // The room includes the terminator's slot; resize then trims to the characters actually
    // written.
    std::string text(static_cast<std::size_t>(renderedRoom(encoded)), '\0');
    text.resize(static_cast<std::size_t>(writeRendered(text.data(), encoded)));
    return text;
}

std::int64_t pdfString::renderedRoom(bool encoded) const {
    if (kind != kHex && kind != kLiteral) return 1;
    if (kind == kHex && !encoded) return std::int64_t{length} + 1;
    // At most two characters a byte: two hex digits, or a backslash and a letter for an escaped
    // literal byte.
    return 2 * std::int64_t{length} + 1;
}

std::int32_t pdfString::writeRendered(char* out, bool encoded) const {
    if (kind != kHex && kind != kLiteral) return 0;
    if (!encoded) {
        std::memcpy(out, bytes.data(), static_cast<std::size_t>(length));
        return length;
    }
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < length; ++i) {
        const std::uint8_t c = bytes[static_cast<std::size_t>(i)];
        if (kind == kHex) {
            // Lowercase hex, high half first: byte 0xA5 becomes "a5".
            out[count++] = hexDigit(c >> 4);
            out[count++] = hexDigit(c & 0x0F);
            continue;
        }
        // Literal bytes found in the escape table get a backslash, e.g. "(" becomes "\("; other
        // bytes pass unchanged.
        const char letter = escapeChar(c);
        if (letter != 0) {
            out[count++] = '\\';
            out[count++] = letter;
        } else {
            out[count++] = static_cast<char>(c);
        }
    }
    return count;
}

bool pdfString::beginsWith(const void* data, std::int32_t n) const {
    if (n < 0 || n > length) return false;
    if (n == 0) return true;
    return data != nullptr && std::memcmp(bytes.data(), data, static_cast<std::size_t>(n)) == 0;
}

std::int32_t pdfString::compareStrings(const pdfString& a, const pdfString& b) {
    // string_view compares its chars as unsigned char, which is the order wanted.
    const int order = a.view().compare(b.view());
    // Clamps to -1, 0 or 1; a proper prefix orders before the longer string.
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool isHexDigit(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int hexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

char hexDigit(int value) { return "0123456789abcdef"[value & 0x0F]; }

int unescapeChar(int c) {
    // Digits are tested before the table so that decodeLiteral knows to read an octal escape.
    if (isDigit(c)) return 0;
    for (const S_escape& row : kEscapes) {
        if (row.letter == c) return row.byte;
    }
    return -1;
}

char escapeChar(int byte) {
    for (const S_escape& row : kEscapes) {
        if (row.byte == byte) return row.letter;
    }
    return 0;
}
