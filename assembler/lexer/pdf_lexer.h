// The lexer: every scan of PDF text the assembler makes, in one place.
//
// The assembler builds no syntax tree: it finds what it needs in an object's
// bytes with the scans below. Two kinds live here:
//  - lexical scans, which follow PDF's rules for white space, comments,
//    strings, names, numbers, references, dictionaries and arrays;
//  - plain scans (named "plain..." or "firstOccurrence"), which read bytes as
//    they come, without telling a string or a nested dictionary apart. Where
//    the program's results rest on such a reading (the first "/Pages" of a
//    catalog, the first "endobj" after an offset, ...), the plain scan is
//    used on purpose.
// Every scan takes the bytes it may look at as a string_view and never reads
// outside it. Positions are byte offsets; npos stands for "none".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace folvane::lexer {

inline constexpr std::size_t npos = std::string_view::npos;

// The largest object number a PDF may use.
inline constexpr std::int32_t kMaxObjectNumber = 8388607;

// An object number read from a file: 0 (no object) when it is negative or
// above kMaxObjectNumber.
std::int32_t objectNumberFrom(std::int64_t value);

// ---- Characters -----------------------------------------------------------

// The classes of each byte, in one table; the tests below are inline, as
// every scan makes them once a byte.
namespace character_class {
inline constexpr std::uint8_t kDigit = 1;
inline constexpr std::uint8_t kHexDigit = 2;
inline constexpr std::uint8_t kWhiteSpace = 4;
inline constexpr std::uint8_t kDelimiter = 8;
inline constexpr std::uint8_t kNumberSpace = 16;

constexpr std::array<std::uint8_t, 256> makeTable() {
    std::array<std::uint8_t, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[c] |= kDigit | kHexDigit;
    for (int c = 'a'; c <= 'f'; ++c) table[c] |= kHexDigit;
    for (int c = 'A'; c <= 'F'; ++c) table[c] |= kHexDigit;
    for (unsigned char c : {'\0', '\t', '\n', '\f', '\r', ' '}) table[c] |= kWhiteSpace;
    for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'}) table[c] |= kDelimiter;
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[c] |= kNumberSpace;
    return table;
}

inline constexpr std::array<std::uint8_t, 256> kTable = makeTable();

inline bool has(char c, std::uint8_t classes) { return (kTable[static_cast<unsigned char>(c)] & classes) != 0; }
}  // namespace character_class

inline bool isDigit(char c) { return character_class::has(c, character_class::kDigit); }
inline bool isHexDigit(char c) { return character_class::has(c, character_class::kHexDigit); }
// PDF white space: NUL, tab, line feed, form feed, carriage return, space.
inline bool isWhiteSpace(char c) { return character_class::has(c, character_class::kWhiteSpace); }
// ( ) < > [ ] { } / %
inline bool isDelimiter(char c) { return character_class::has(c, character_class::kDelimiter); }
inline bool isRegular(char c) {
    return !character_class::has(c, character_class::kWhiteSpace | character_class::kDelimiter);
}
// What a decimal number may be preceded by, as the C library's atoi reads it:
// space, tab, line feed, vertical tab, form feed, carriage return.
inline bool isNumberSpace(char c) { return character_class::has(c, character_class::kNumberSpace); }
// Bytes below 32.
inline bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

// ---- White space ----------------------------------------------------------

// Position past PDF white space from pos.
std::size_t skipWhiteSpace(std::string_view text, std::size_t pos);
// Position past PDF white space and comments from pos.
std::size_t skipWhiteSpaceAndComments(std::string_view text, std::size_t pos);
// Position past the blanks (the space character alone) from pos.
std::size_t skipSpaces(std::string_view text, std::size_t pos);
// Position past the bytes up to and including the space character (control
// bytes and blanks) from pos.
std::size_t skipControlAndSpaces(std::string_view text, std::size_t pos);

// ---- Numbers --------------------------------------------------------------

// The decimal integer at text (leading number space skipped, optional sign),
// read as the C library's atoi reads it; 0 when there is no digit. Stays
// within text and saturates instead of overflowing.
std::int64_t readInteger(std::string_view text);
// readInteger held within the int32 range.
std::int32_t readInt32(std::string_view text);
std::int32_t clampToInt32(std::int64_t value);
// The object number readInteger reads at text (see objectNumberFrom).
std::int32_t readObjectNumber(std::string_view text);
// The run of digits at pos as an unsigned number that saturates at its
// largest value; pos moves past the run. Inline: headers, references and
// table lines read one or two runs each.
inline std::uint64_t readDigits(std::string_view text, std::size_t& pos) {
    constexpr std::uint64_t kMax = ~std::uint64_t{0};
    // Up to this value any digit may follow without overflow: the division
    // is left to the last digits of very long numbers.
    constexpr std::uint64_t kRoomForAnyDigit = (kMax - 9) / 10;
    std::uint64_t value = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
        const unsigned digit = static_cast<unsigned>(text[pos] - '0');
        if (value <= kRoomForAnyDigit)
            value = value * 10 + digit;
        else
            value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

// ---- Strings ----------------------------------------------------------------

// Position of the delimiter that closes the string opened at text[0] ("(" with
// ")", "<" with ">"), or 0 when it does not close within limit characters or
// within text. The opening delimiter nests; a backslash makes the character
// after it ordinary. This is the one scanner of a string's end: a string
// value is read (PdfString) as far as it, and a literal string's extent
// among other values is taken from it.
std::size_t closingDelimiterPosition(std::string_view text, char open, char close, std::size_t limit);
// Just past the literal string that opens at pos ("("), or npos.
std::size_t literalStringEnd(std::string_view text, std::size_t pos);
// Just past the hexadecimal string that opens at pos ("<"), among other
// values: its first ">", since hex digits and white space hold none. A
// string whose bytes do nest ("<41<42>") is then refused by its reader.
std::size_t hexStringEnd(std::string_view text, std::size_t pos);
// Just past the string, literal or hexadecimal, that opens at pos.
std::size_t stringEnd(std::string_view text, std::size_t pos);
// Whether a literal or hexadecimal string (not a dictionary) opens at text[0].
bool isStringStart(std::string_view text);

// ---- Values -------------------------------------------------------------------

// The bytes a name stands for: the name token (with its "/") with each "#"
// and two hexadecimal digits read as the byte they give.
std::string nameBytes(std::string_view token);

// Position just past the PDF value that starts at pos (after white space and
// comments): a dictionary, array, string, name, number, indirect reference or
// keyword. npos when the value does not end within text.
std::size_t valueEnd(std::string_view text, std::size_t pos);

struct KeyLookup {
    enum class Result { found, absent, unreadable } result = Result::unreadable;
    std::size_t keyPos = 0;    // position of the key's "/"
    std::size_t keyEnd = 0;    // just past the key
    std::size_t valuePos = 0;  // first byte of the value
    std::size_t valueEnd = 0;  // just past the value
    bool found() const { return result == Result::found; }
    std::string_view value(std::string_view text) const { return text.substr(valuePos, valueEnd - valuePos); }
};

// The object number of the reference "n g R" that is the value at pos, or 0
// when that value is no reference.
std::int32_t referenceAt(std::string_view text, std::size_t pos);

// Looks key (with its "/") up among the keys of the first dictionary of text.
KeyLookup findOwnKey(std::string_view text, std::string_view key);

// The same, but when the dictionary cannot be read the first occurrence of
// key anywhere in text is taken, its value measured by plainValueLength. The
// result is found or absent.
KeyLookup findKey(std::string_view text, std::string_view key);

// Visits the own keys of the first dictionary of text in order: the key's
// position, its name, and where its value begins and ends (valueEnd is npos
// when the value does not end within text). A visitor that returns false
// stops the walk.
using OwnKeyVisitor =
    std::function<bool(std::size_t keyPos, std::string_view name, std::size_t valuePos, std::size_t valueEnd)>;
enum class OwnKeysEnd { closed, stopped, unreadable };
OwnKeysEnd forEachOwnKey(std::string_view text, const OwnKeyVisitor& visit);
// Visits the own keys of the dictionary that opens text ("<<"), with their
// values, up to its ">>". A damaged byte among them ("/Info 6 0 Rt") costs
// only the token it spoils: a token that is no key where a key is due is
// passed over, as far as a keyword that no dictionary holds ("obj",
// "endobj", "xref", "trailer", "startxref").
void forEachKeyPassingDamage(std::string_view text,
                             const std::function<void(std::string_view name, std::string_view value)>& visit);
// The own keys of the first dictionary of a text, walked once, so that many
// keys are looked up without reading the dictionary again. find gives what
// findKey gives for the same text and key.
class OwnKeys {
public:
    struct Key {
        std::size_t keyPos;
        std::string_view name;
        std::size_t valuePos;
        std::size_t valueEnd;  // npos when the value does not end within the text
    };

    explicit OwnKeys(std::string_view text);

    std::string_view text() const { return dictionaryText; }
    KeyLookup find(std::string_view key) const;
    // The keys in order, as forEachOwnKey visits them, and how the walk ended.
    const std::vector<Key>& keys() const { return visited; }
    OwnKeysEnd end() const { return walkEnd; }

private:
    std::string_view dictionaryText;
    std::vector<Key> visited;
    OwnKeysEnd walkEnd = OwnKeysEnd::unreadable;
};

// Object numbers of the references "n g R" of an array, read from pos (just
// inside its "[") to its "]"; a number that is no object number gives 0.
std::vector<std::int32_t> arrayReferences(std::string_view text, std::size_t pos);

// The text that closes what text leaves open at its end, so that a reader
// of the text followed by it finds it ended there: a line end for a comment,
// the parentheses of a literal string (a backslash first when one is
// pending), the ">" of a hexadecimal string, then " ]" and " >>" for each
// array and dictionary, innermost first. Empty for text that leaves nothing
// open.
std::string closingText(std::string_view text);

// ---- Object text ------------------------------------------------------------

// Position of the value of an object's text, just after "n g obj" and the
// white space and comments behind it; npos when the text holds no "obj".
std::size_t objectValuePosition(std::string_view objectText);

// First byte of the stream data after the "stream" keyword at keyword: past
// the keyword, a carriage return when there is one, and the line feed.
std::size_t streamDataStart(std::string_view objectText, std::size_t keyword);

// Position of the "stream" keyword that follows the dictionary of an object's
// text, npos when the object has no stream. When the dictionary cannot be
// read the first "stream" bytes of the text are taken, as a plain search would.
std::size_t streamKeywordPosition(std::string_view objectText);

// The first two integers of an object's text: "n g obj". Digits past 2^40 no
// longer add to a number; the security handler uses their low 31 bits.
void objectHeaderNumbers(std::string_view objectText, std::int32_t& number, std::int32_t& generation);

// ---- Plain scans --------------------------------------------------------------

// Position of the first occurrence of needle in text at or after from, or
// npos (also for an empty needle).
std::size_t firstOccurrence(std::string_view text, std::string_view needle, std::size_t from = 0);

// Position of the first occurrence of either needle in text, or npos; the
// two have one length, from 2 to 64 bytes, and differ in their first byte,
// which tells which one stands there.
std::size_t firstOccurrenceOfEither(std::string_view text, std::string_view one, std::string_view other);

// Just past the first occurrence of key in text, where a plain reading takes
// its value to begin; npos when text does not hold key.
std::size_t valueAfterKey(std::string_view text, std::string_view key);

// content begins just after the "<<" that opens a dictionary. Returns the
// position just past the matching ">>", or npos when the text ends before the
// dictionary closes. Only "<<" and ">>" pairs are counted: a string holding
// them is not told apart.
std::size_t plainDictionaryEnd(std::string_view content);

// Position just past the value that begins at text (control bytes, blanks and
// bytes above 127 before it passed over), read the plain way: parentheses
// nest without escapes, a number takes a following "g R" along only across
// blanks, a name or keyword runs to the next delimiter-like byte. Never more
// than text.size().
std::size_t plainValueLength(std::string_view text);
// Position past the control bytes, blanks and bytes above 127 from pos.
std::size_t skipBeforePlainValue(std::string_view text, std::size_t pos);

// Positions of the blanks of the " R" of text, from `from` up to bound, that
// stand outside its literal and hexadecimal strings and its comments: the
// only places where a reference "n g R" may end. A string that never closes
// takes in the rest of the text.
std::vector<std::size_t> referenceBlanks(std::string_view text, std::size_t from, std::size_t bound);
// The same into blanks (emptied first), so that a caller that scans many
// texts reuses one vector's room.
void referenceBlanks(std::string_view text, std::size_t from, std::size_t bound, std::vector<std::size_t>& blanks);

// referenceBlanks(text, from, bound) and closingText of the same bytes
// (text.substr(from, bound - from)) in one walk.
void referenceBlanksAndClosing(std::string_view text, std::size_t from, std::size_t bound,
                               std::vector<std::size_t>& blanks, std::string& closing);

// blankPos is the position of the blank of an " R" in text. Returns the
// distance back to the first digit of the object number, or 0 when no
// reference "n g R" (numbers and generations separated by blanks) ends there.
std::size_t referenceStartDistance(std::string_view text, std::size_t blankPos);

}  // namespace folvane::lexer
