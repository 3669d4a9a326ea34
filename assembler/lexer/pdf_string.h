// A PDF string value: its bytes and the syntax it was written in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folvane {

class PdfString {
public:
    enum class Kind { empty, hex, literal };

    // A string must close within this many characters after its opening delimiter.
    static constexpr std::int32_t kMaxInnerLength = 10000;

    PdfString();
    // Parses the string that opens at text[0]; the scan never looks past text.size().
    explicit PdfString(std::string_view text);

    // Parses a literal "(...)" or hex "<...>" string starting at text[0].
    // Returns the number of bytes decoded; 0 (and the value unchanged) when the
    // text does not start with a delimiter or the string does not close within
    // kMaxInnerLength characters or within text. In the last two cases kind
    // already tells the delimiter seen; length and bytes are kept.
    std::int32_t parseString(std::string_view text);
    // The same with another bound than kMaxInnerLength (strings of decrypted
    // objects may be longer).
    std::int32_t parseString(std::string_view text, std::int32_t maxInnerLength);
    // The same parse, telling whether the string closed (and was taken).
    bool parseClosed(std::string_view text, std::int32_t maxInnerLength);

    std::int32_t setBytes(const void* data, std::int32_t n, Kind newKind);
    // Keeps the bytes, changes the syntax the string is written in.
    void setKind(Kind newKind) { stringKind = newKind; }

    // The value without delimiters: its bytes, or encoded (a literal string
    // escaped, a hex string as lowercase digits).
    std::string render(bool encoded) const;
    // The value between its delimiters: "(...)" or "<...>" for a hex string.
    std::string delimitedText() const;
    // delimitedText appended to out.
    void appendDelimitedText(std::string& out) const;

    bool beginsWith(const void* data, std::int32_t n) const;
    static std::int32_t compareStrings(const PdfString& a, const PdfString& b);

    Kind kind() const { return stringKind; }
    std::int32_t length() const { return valueLength; }
    std::string_view view() const { return bytes; }
    const std::uint8_t* data() const { return reinterpret_cast<const std::uint8_t*>(bytes.data()); }
    // The value's bytes, to be transformed in place (the length stays).
    std::uint8_t* mutableData() { return reinterpret_cast<std::uint8_t*>(bytes.data()); }

private:
    // Drops the spare room a decoding left behind the bytes.
    void fitBytes();
    // Bytes the rendering needs, one more than it may take.
    std::int64_t renderedRoom(bool encoded) const;
    // Writes the rendering (no terminator) to out, which has renderedRoom bytes.
    std::int32_t writeRendered(char* out, bool encoded) const;

    Kind stringKind = Kind::empty;
    std::int32_t valueLength = 0;
    std::string bytes;  // the value, valueLength bytes
};

int hexValue(int c);
char hexDigit(int value);
// Byte value of an escape letter; 0 for a digit (an octal escape follows); -1 otherwise.
int unescapeChar(int c);
// Escape letter of a byte; 0 when the byte has none.
char escapeChar(int byte);

// Whether a text string's bytes are UTF-16BE: they begin with its byte-order mark FE FF.
bool isUtf16Text(std::string_view bytes);
// U+FFFD in UTF-8.
inline constexpr std::string_view kUtf8ReplacementCharacter = "\xEF\xBF\xBD";
// A UTF-16BE text string (its byte-order mark first) as UTF-8 text, the mark
// left out. A surrogate without its partner, and a last odd byte, give
// replacement (U+FFFD unless said otherwise); a U+FFFD of the text stays one.
std::string utf16TextAsUtf8(std::string_view bytes, std::string_view replacement = kUtf8ReplacementCharacter);

}  // namespace folvane
