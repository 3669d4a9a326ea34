#include "lexer/pdf_string.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "lexer/pdf_lexer.h"

namespace folvane {

namespace {

struct EscapeLetter {
    int byte;
    char letter;
};

// Bytes that a literal string writes as a backslash and a letter.
constexpr EscapeLetter kEscapes[] = {
    {8, 'b'}, {9, 't'}, {10, 'n'}, {12, 'f'}, {13, 'r'}, {40, '('}, {41, ')'}, {92, '\\'},
};

// The escape letter of each byte, 0 for none: a string that is written
// looks every byte up.
constexpr std::array<char, 256> kEscapeLetterOf = [] {
    std::array<char, 256> letters{};
    for (const EscapeLetter& row : kEscapes) letters[static_cast<std::size_t>(row.byte)] = row.letter;
    return letters;
}();

unsigned char byteAt(std::string_view text, std::size_t pos) { return static_cast<unsigned char>(text[pos]); }

// Decodes the hex digits of inner up to its first ">"; other characters are
// passed over. A last digit without a partner is the high half of a byte.
std::int32_t decodeHex(std::string_view inner, std::uint8_t* out) {
    std::int32_t count = 0;
    bool highHalfPending = false;
    int high = 0;
    for (char c : inner) {
        if (c == '>') break;
        if (!lexer::isHexDigit(c)) continue;
        if (highHalfPending) {
            out[count++] = static_cast<std::uint8_t>(high * 16 + hexValue(c));
            highHalfPending = false;
        } else {
            high = hexValue(c);
            highHalfPending = true;
        }
    }
    if (highHalfPending) out[count++] = static_cast<std::uint8_t>(high * 16);
    return count;
}

// Reads up to three digits at inner[pos] as a base-8 number ("8" and "9"
// count with their face values); pos moves past them.
std::uint8_t readNumericEscape(std::string_view inner, std::size_t& pos) {
    unsigned value = 0;
    for (int digits = 0; digits < 3 && pos < inner.size() && lexer::isDigit(inner[pos]); ++digits, ++pos) {
        value = value * 8 + static_cast<unsigned>(inner[pos] - '0');
    }
    return static_cast<std::uint8_t>(value & 0xFF);
}

// Position past the line end at pos when one stands there (CR, LF or CR LF).
std::size_t pastLineEnd(std::string_view inner, std::size_t pos) {
    if (pos >= inner.size()) return pos;
    if (inner[pos] == '\n') return pos + 1;
    if (inner[pos] != '\r') return pos;
    return pos + 1 < inner.size() && inner[pos + 1] == '\n' ? pos + 2 : pos + 1;
}

// The bytes that decoding a literal string may change or stop at.
constexpr std::array<bool, 256> kDecodedApart = [] {
    std::array<bool, 256> apart{};
    for (const char c : {'(', ')', '\r', '\\'}) apart[static_cast<unsigned char>(c)] = true;
    return apart;
}();

// Decodes the characters between the parentheses of a literal string.
// Escaped characters never close it, so the depth stays above 0 inside.
// A line end in the string reads as one line feed, and a backslash before
// one makes the string go on without it, as the standard reads them.
std::int32_t decodeLiteral(std::string_view inner, std::uint8_t* out) {
    // Most strings hold none of those bytes, or only far in: the bytes before
    // the first go out as they stand.
    std::size_t pos = 0;
    while (pos < inner.size() && !kDecodedApart[byteAt(inner, pos)]) ++pos;
    if (pos > 0) std::memcpy(out, inner.data(), pos);
    auto count = static_cast<std::int32_t>(pos);
    int depth = 1;
    while (pos < inner.size()) {
        const unsigned char c = byteAt(inner, pos++);
        if (c == ')') {
            if (--depth == 0) break;
            out[count++] = c;
        } else if (c == '(') {
            ++depth;
            out[count++] = c;
        } else if (c == '\r') {
            pos = pastLineEnd(inner, pos - 1);
            out[count++] = '\n';
        } else if (c == '\\') {
            if (pos >= inner.size()) break;
            if (const std::size_t past = pastLineEnd(inner, pos); past != pos) {
                pos = past;
                continue;
            }
            const int escaped = unescapeChar(byteAt(inner, pos));
            if (escaped == 0) {
                out[count++] = readNumericEscape(inner, pos);
            } else {
                ++pos;
                if (escaped > 0) out[count++] = static_cast<std::uint8_t>(escaped);
            }
        } else {
            out[count++] = c;
        }
    }
    return count;
}

}  // namespace

PdfString::PdfString() = default;

PdfString::PdfString(std::string_view text) : PdfString() { parseString(text); }

void PdfString::fitBytes() {
    // A hex string decodes to half its characters, and escapes shrink a
    // literal one: more than twice the bytes is given back.
    if (bytes.capacity() > 2 * bytes.size() + 32) bytes.shrink_to_fit();
}

std::int32_t PdfString::parseString(std::string_view text) { return parseString(text, kMaxInnerLength); }

std::int32_t PdfString::parseString(std::string_view text, std::int32_t maxInnerLength) {
    return parseClosed(text, maxInnerLength) ? valueLength : 0;
}

bool PdfString::parseClosed(std::string_view text, std::int32_t maxInnerLength) {
    if (text.empty() || maxInnerLength < 0) return false;
    char open = text[0];
    char close = 0;
    if (open == '(') {
        stringKind = Kind::literal;
        close = ')';
    } else if (open == '<') {
        stringKind = Kind::hex;
        close = '>';
    } else {
        return false;
    }
    const std::size_t closing =
        lexer::closingDelimiterPosition(text, open, close, static_cast<std::size_t>(maxInnerLength));
    if (closing == 0) return false;

    const std::string_view inner = text.substr(1, closing - 1);
    bytes.resize(inner.size());
    valueLength = (stringKind == Kind::hex) ? decodeHex(inner, mutableData()) : decodeLiteral(inner, mutableData());
    bytes.resize(static_cast<std::size_t>(valueLength));
    fitBytes();
    return true;
}

std::int32_t PdfString::setBytes(const void* data, std::int32_t n, Kind newKind) {
    if (n < 0 || data == nullptr) n = 0;
    stringKind = newKind;
    if (n > 0)
        bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(n));
    else
        bytes.clear();
    valueLength = n;
    return n;
}

std::string PdfString::render(bool encoded) const {
    std::string text(static_cast<std::size_t>(renderedRoom(encoded)), '\0');
    text.resize(static_cast<std::size_t>(writeRendered(text.data(), encoded)));
    return text;
}

std::string PdfString::delimitedText() const {
    std::string text;
    appendDelimitedText(text);
    return text;
}

void PdfString::appendDelimitedText(std::string& out) const {
    const bool hex = stringKind == Kind::hex;
    out += hex ? '<' : '(';
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(renderedRoom(true)));
    out.resize(start + static_cast<std::size_t>(writeRendered(out.data() + start, true)));
    out += hex ? '>' : ')';
}

std::int64_t PdfString::renderedRoom(bool encoded) const {
    if (stringKind != Kind::hex && stringKind != Kind::literal) return 1;
    if (stringKind == Kind::hex && !encoded) return std::int64_t{valueLength} + 1;
    return 2 * std::int64_t{valueLength} + 1;
}

std::int32_t PdfString::writeRendered(char* out, bool encoded) const {
    if (stringKind != Kind::hex && stringKind != Kind::literal) return 0;
    if (!encoded) {
        std::memcpy(out, bytes.data(), static_cast<std::size_t>(valueLength));
        return valueLength;
    }
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < valueLength; ++i) {
        const auto c = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]);
        if (stringKind == Kind::hex) {
            out[count++] = hexDigit(c >> 4);
            out[count++] = hexDigit(c & 0x0F);
            continue;
        }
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

bool PdfString::beginsWith(const void* data, std::int32_t n) const {
    if (n < 0 || n > valueLength) return false;
    if (n == 0) return true;
    return data != nullptr && std::memcmp(bytes.data(), data, static_cast<std::size_t>(n)) == 0;
}

std::int32_t PdfString::compareStrings(const PdfString& a, const PdfString& b) {
    // string_view compares its chars as unsigned char, which is the order wanted.
    const int order = a.view().compare(b.view());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int hexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

char hexDigit(int value) { return "0123456789abcdef"[value & 0x0F]; }

int unescapeChar(int c) {
    if (c >= 0 && c <= 255 && lexer::isDigit(static_cast<char>(c))) return 0;
    for (const EscapeLetter& row : kEscapes) {
        if (row.letter == c) return row.byte;
    }
    return -1;
}

char escapeChar(int byte) { return byte >= 0 && byte <= 255 ? kEscapeLetterOf[static_cast<std::size_t>(byte)] : 0; }

bool isUtf16Text(std::string_view bytes) {
    return bytes.size() >= 2 && byteAt(bytes, 0) == 0xFE && byteAt(bytes, 1) == 0xFF;
}

namespace {

void appendUtf8(std::string& text, std::uint32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string utf16TextAsUtf8(std::string_view bytes, std::string_view replacement) {
    std::string text;
    if (!isUtf16Text(bytes)) return text;
    const std::size_t units = (bytes.size() - 2) / 2;
    auto unitAt = [&](std::size_t k) {
        return static_cast<std::uint32_t>(byteAt(bytes, 2 + 2 * k)) << 8 | byteAt(bytes, 3 + 2 * k);
    };
    for (std::size_t k = 0; k < units; ++k) {
        const std::uint32_t unit = unitAt(k);
        if (isHighSurrogate(unit) && k + 1 < units && isLowSurrogate(unitAt(k + 1))) {
            appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(k + 1) - 0xDC00));
            ++k;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            text += replacement;
        } else {
            appendUtf8(text, unit);
        }
    }
    if (bytes.size() % 2 != 0) text += replacement;
    return text;
}

}  // namespace folvane
