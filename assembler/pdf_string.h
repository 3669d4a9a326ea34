// A PDF string value: its bytes and the syntax it was written in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class pdfString {
public:
    enum Kind : std::int32_t { kEmpty = 0, kHex = 1, kLiteral = 2 };

    // Room of a new string; strings up to this many bytes never reallocate.
    static constexpr std::int32_t kInitialCapacity = 255;
    // A string must close within this many characters after its opening delimiter.
    static constexpr std::int32_t kMaxInnerLength = 10000;

    pdfString();
    // Parses the string that opens at text[0]; the scan never looks past text.size().
    explicit pdfString(std::string_view text);

    // Parses a literal "(...)" or hex "<...>" string starting at text[0].
    // Returns the number of bytes decoded; 0 (and the value unchanged) when the
    // text does not start with a delimiter or the string does not close within
    // kMaxInnerLength characters or within text. In the last two cases kind
    // already tells the delimiter seen; length and bytes are kept.
    std::int32_t parseString(std::string_view text);
    // The same with another bound than kMaxInnerLength (strings of decrypted
    // objects may be longer).
    std::int32_t parseString(std::string_view text, std::int32_t maxInnerLength);

    std::int32_t setBytes(const void* data, std::int32_t n, std::int32_t newKind);
    std::int32_t copyFrom(const pdfString& other);

    // Writes the value (without delimiters) and a terminating zero into buffer.
    // Returns the characters written, or the size needed when size is too small
    // (buffer then holds an empty text); 0 for a null buffer or size below 1.
    std::int32_t renderString(char* buffer, std::int32_t size, bool encoded) const;
    // The same rendering as a string (no terminator, no size limit).
    std::string render(bool encoded) const;

    bool beginsWith(const void* data, std::int32_t n) const;
    static std::int32_t compareStrings(const pdfString& a, const pdfString& b);

    std::string_view view() const {
        return {reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(length)};
    }
    const std::uint8_t* data() const { return bytes.data(); }

    std::int32_t kind = kEmpty;
    std::int32_t length = 0;
    std::int32_t capacity = kInitialCapacity;
    std::vector<std::uint8_t> bytes;  // capacity bytes, the first length hold the value

private:
    void ensureCapacity(std::int32_t needed);
    // Bytes the rendering needs, its terminator included.
    std::int64_t renderedRoom(bool encoded) const;
    // Writes the rendering (no terminator) to out, which has renderedRoom bytes.
    std::int32_t writeRendered(char* out, bool encoded) const;
};

bool isHexDigit(int c);
int hexValue(int c);
char hexDigit(int value);
// Byte value of an escape letter; 0 for a digit (an octal escape follows); -1 otherwise.
int unescapeChar(int c);
// Escape letter of a byte; 0 when the byte has none.
char escapeChar(int byte);
