#include "objects/object_reader.h"

#include <algorithm>
#include <climits>
#include <limits>

#include "lexer/pdf_lexer.h"

namespace folvane {

namespace {

// Positions are int32, so no object is read beyond this many bytes.
constexpr std::size_t kMaxPosition = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// Whether a read may begin at offset: no file position holds the others.
bool readable(std::int64_t offset) { return offset >= 0 && offset <= std::int64_t{LONG_MAX}; }

// Room after a stream's declared data for the line end and "endstream".
constexpr std::size_t kEndstreamRoom = 512;

// A /Length value as a whole number: digits alone (a "+" may stand before
// them); -1 for anything else, a real, a negative number or a name among them.
std::int64_t wholeNumber(std::string_view value) {
    while (!value.empty() && lexer::isWhiteSpace(value.back())) value.remove_suffix(1);
    std::size_t pos = value.starts_with('+') ? 1 : 0;
    const std::size_t firstDigit = pos;
    const std::uint64_t number = lexer::readDigits(value, pos);
    if (pos == firstDigit || pos != value.size() || number > static_cast<std::uint64_t>(INT64_MAX)) return -1;
    return static_cast<std::int64_t>(number);
}

}  // namespace

std::string_view fileWindow(const FileSource& file, std::int64_t offset, std::size_t size) {
    if (!readable(offset)) return {};
    return file.window(offset, size).substr(0, size);
}

bool objectTextView(const FileSource& file, std::int64_t offset, std::string_view& text) {
    text = {};
    if (!readable(offset)) return false;
    bool found = false;
    text = viewThrough(file, offset, "endobj", 0, found).substr(0, kMaxPosition);
    return found;
}

bool readObjectText(const FileSource& file, std::int64_t offset, std::string& text) {
    std::string_view view;
    const bool ended = objectTextView(file, offset, view);
    text.assign(view);
    return ended;
}

std::int64_t declaredStreamLength(std::string_view dictionary, const IndirectLength& indirectLength) {
    const lexer::KeyLookup lookup = lexer::findOwnKey(dictionary, "/Length");
    if (!lookup.found()) return -1;
    const std::string_view value = lookup.value(dictionary);
    if (value.empty() || value.back() != 'R') return wholeNumber(value);
    const std::int64_t number = lexer::readInteger(value);
    if (!indirectLength || number <= 0 || number > INT32_MAX) return -1;
    return indirectLength(static_cast<std::int32_t>(number));
}

namespace {

// Position of the "endstream" keyword when only white space lies between pos
// and it; npos otherwise.
std::size_t endstreamAfter(std::string_view text, std::size_t pos) {
    if (pos > text.size()) return lexer::npos;
    pos = lexer::skipWhiteSpace(text, pos);
    return text.compare(pos, 9, "endstream") == 0 ? pos : lexer::npos;
}

// The end of the data that runs from dataStart to end, without the one line
// end (CR LF, LF or CR) that stands before "endstream".
std::size_t withoutLineEnd(std::string_view text, std::size_t dataStart, std::size_t end) {
    if (end > dataStart && text[end - 1] == '\n') --end;
    if (end > dataStart && text[end - 1] == '\r') --end;
    return end;
}

// The bytes from offset through the white space after the data that ends at
// dataEnd and the keyword room behind it. A window read grows while that
// white space runs to its end, so that it finds the "endstream" that bytes
// held in memory find; every growth doubles, and the file's end stops it.
std::string_view dataAndWhatFollows(const FileSource& file, std::int64_t offset, std::size_t dataEnd) {
    std::size_t size = dataEnd + kEndstreamRoom;
    while (true) {
        const std::string_view data = file.window(offset, size);
        if (data.size() < size || lexer::skipWhiteSpace(data, dataEnd) + 9 <= data.size()) return data;
        size = data.size() * 2;
    }
}

// The dictionary text with its /Length value replaced by length, or the key
// added just inside "<<" when it has none.
std::string withLength(std::string_view dictionary, std::size_t length) {
    const std::string number = std::to_string(length);
    std::string result;
    const lexer::KeyLookup lookup = lexer::findKey(dictionary, "/Length");
    // A plain reading may have found "/Length1" and the like.
    if (lookup.found() && (lookup.keyEnd >= dictionary.size() || !lexer::isRegular(dictionary[lookup.keyEnd]))) {
        result.append(dictionary.substr(0, lookup.keyEnd)).append(" ").append(number);
        return result.append(dictionary.substr(lookup.valueEnd));
    }
    const std::size_t open = lexer::objectValuePosition(dictionary);
    if (open == lexer::npos || dictionary.compare(open, 2, "<<") != 0) return std::string(dictionary);
    result.append(dictionary.substr(0, open + 2)).append(" /Length ").append(number);
    return result.append(dictionary.substr(open + 2));
}

// The /Length that a plain reading of the dictionary finds, when it is a
// direct number; -1 otherwise.
std::int64_t plainDirectLength(std::string_view dictionary) {
    const lexer::KeyLookup lookup = lexer::findKey(dictionary, "/Length");
    if (!lookup.found()) return -1;
    return wholeNumber(lookup.value(dictionary));
}

// The stream of text (through its first "endobj") has no /Length that ends
// its data at "endstream": its data is taken to run to the first
// "endstream", or, when there is none before "endobj", to "endobj", where
// "endstream" is supplied. text is rewritten to declare that length.
void takeMeasuredLength(std::string& text, std::size_t keyword) {
    const std::string_view first(text);
    const std::size_t bodyEnd = first.size() - 6;
    const std::size_t dataStart = std::min(lexer::streamDataStart(first, keyword), bodyEnd);
    const std::size_t endstream = lexer::firstOccurrence(first.substr(0, bodyEnd), "endstream", dataStart);
    const std::size_t dataEnd = withoutLineEnd(first, dataStart, endstream == lexer::npos ? bodyEnd : endstream);
    const std::size_t length = dataEnd - dataStart;
    if (endstream != lexer::npos && plainDirectLength(first.substr(0, keyword)) == static_cast<std::int64_t>(length))
        return;

    std::string rebuilt = withLength(first.substr(0, keyword), length);
    rebuilt += first.substr(keyword, dataEnd - keyword);
    if (endstream != lexer::npos) {
        rebuilt += first.substr(dataEnd);
    } else {
        rebuilt += dataEnd < bodyEnd ? first.substr(dataEnd, bodyEnd - dataEnd) : std::string_view("\r\n");
        rebuilt += "endstream\r\nendobj";
    }
    text = std::move(rebuilt);
}

}  // namespace

bool readWholeObject(const FileSource& file, std::int64_t offset, std::string& text,
                     const IndirectLength& indirectLength) {
    std::string rebuilt;
    std::string_view view;
    const bool ended = wholeObjectView(file, offset, view, indirectLength, rebuilt);
    text.assign(view);
    return ended;
}

namespace {

// The stream keyword of the object whose bytes from its offset on held
// begins with, when the first "stream" bytes (at stream) stand just after a
// dictionary that closes before them: streamKeywordPosition finds them in
// the object's text then, whatever follows, as no "endobj" comes before
// them. npos when the bytes before them do not show that.
std::size_t keywordAfterDictionary(std::string_view held, std::size_t stream) {
    const std::string_view before = held.substr(0, stream);
    const std::size_t value = lexer::objectValuePosition(before);
    if (value == lexer::npos || before.compare(value, 2, "<<") != 0) return lexer::npos;
    const std::size_t end = lexer::valueEnd(before, value);
    if (end == lexer::npos || lexer::skipWhiteSpaceAndComments(held, end) != stream) return lexer::npos;
    return stream;
}

// The whole stream object at offset when its /Length ends the data at
// "endstream": the object runs to the "endobj" after it, so data that holds
// the bytes "endobj" is read whole. first holds the object's bytes at least
// through the keyword's line end.
bool streamObjectByLength(const FileSource& file, std::int64_t offset, std::string_view first, std::size_t keyword,
                          const IndirectLength& indirectLength, std::string_view& text) {
    const std::size_t dataStart = lexer::streamDataStart(first, keyword);
    const std::int64_t length = declaredStreamLength(first.substr(0, keyword), indirectLength);
    const std::int64_t available = std::min<std::int64_t>(file.size() - offset, kMaxPosition);
    if (length < 0 || length > available) return false;
    const std::size_t dataEnd = dataStart + static_cast<std::size_t>(length);
    // Bytes held in memory are all there; a window read gives some room.
    const std::string_view data = dataAndWhatFollows(file, offset, dataEnd);
    const std::size_t endstream = endstreamAfter(data, dataEnd);
    if (endstream == lexer::npos) return false;
    bool ended = false;
    const std::string_view whole = viewThrough(file, offset, "endobj", endstream + 9, ended);
    if (!ended || whole.size() > kMaxPosition) return false;
    text = whole;
    return true;
}

// wholeObjectView from what the first "endobj" or "stream" after offset
// tells, without a search through the stream's data for "endobj": an object
// that ends before any "stream" bytes has no stream, and a stream keyword
// found after its dictionary is the object's. False when neither tells.
bool objectViewByFirstKeyword(const FileSource& file, std::int64_t offset, std::string_view& text,
                              const IndirectLength& indirectLength, bool* streamless) {
    if (!readable(offset)) return false;
    const std::string_view held = file.heldFrom(offset).substr(0, kMaxPosition);
    const std::size_t first = lexer::firstOccurrenceOfEither(held, "endobj", "stream");
    if (first == lexer::npos) return false;
    if (held[first] == 'e') {
        text = held.substr(0, first + 6);
        if (streamless) *streamless = true;
        return true;
    }
    const std::size_t keyword = keywordAfterDictionary(held, first);
    return keyword != lexer::npos && streamObjectByLength(file, offset, held, keyword, indirectLength, text);
}

}  // namespace

bool wholeObjectView(const FileSource& file, std::int64_t offset, std::string_view& text,
                     const IndirectLength& indirectLength, std::string& rebuilt, bool* streamless) {
    if (streamless) *streamless = false;
    if (objectViewByFirstKeyword(file, offset, text, indirectLength, streamless)) return true;
    if (!objectTextView(file, offset, text)) return false;
    const std::string_view first = text;
    // An object without a stream keyword has no stream data to measure.
    const std::size_t keyword = lexer::streamKeywordPosition(first);
    if (keyword == lexer::npos) {
        if (streamless) *streamless = true;
        return true;
    }
    if (streamObjectByLength(file, offset, first, keyword, indirectLength, text)) return true;
    rebuilt.assign(text);
    takeMeasuredLength(rebuilt, keyword);
    text = rebuilt;
    return true;
}

std::int64_t numberObjectValue(const FileSource& file, std::int64_t offset) {
    if (offset <= 0) return -1;
    const std::string_view text = fileWindow(file, offset, 255);
    // The first digit after the "j" of "obj".
    const std::size_t j = text.find('j');
    if (j == std::string_view::npos) return -1;
    std::size_t digit = text.find_first_of("0123456789", j);
    if (digit == std::string_view::npos) return -1;
    // A real or a negative number is no length.
    if (digit > 0 && (text[digit - 1] == '-' || text[digit - 1] == '.')) return -1;
    const std::uint64_t value = lexer::readDigits(text, digit);
    if (digit < text.size() && text[digit] == '.') return -1;
    return static_cast<std::int64_t>(std::min<std::uint64_t>(value, INT64_MAX));
}

namespace {

// Room for a header's two numbers and the white space around them.
constexpr std::size_t kHeaderWindow = 64;

// The object number of the header "n g obj" that begins at pos, -1 when none does.
std::int64_t headerNumberAt(std::string_view text, std::size_t pos) {
    const std::size_t numberStart = pos;
    const std::uint64_t number = lexer::readDigits(text, pos);
    if (pos == numberStart || pos >= text.size() || !lexer::isWhiteSpace(text[pos])) return -1;
    pos = lexer::skipWhiteSpace(text, pos);
    const std::size_t generationStart = pos;
    lexer::readDigits(text, pos);
    if (pos == generationStart || pos >= text.size() || !lexer::isWhiteSpace(text[pos])) return -1;
    pos = lexer::skipWhiteSpace(text, pos);
    if (text.compare(pos, 3, "obj") != 0) return -1;
    if (pos + 3 < text.size() && lexer::isRegular(text[pos + 3])) return -1;
    return number > static_cast<std::uint64_t>(lexer::kMaxObjectNumber) ? -1 : static_cast<std::int64_t>(number);
}

// The start of the header whose "obj" stands at keyword, npos when the text
// before it is no "n g " that begins after a delimiter, white space or the
// file's start. Only the runs between this keyword and the text before it
// are walked, so a scan of every keyword stays linear.
std::size_t headerStartBefore(std::string_view text, std::size_t keyword) {
    std::size_t pos = keyword;
    const auto walkBack = [&](auto inRun) {
        const std::size_t end = pos;
        while (pos > 0 && inRun(text[pos - 1])) --pos;
        return end - pos;
    };
    if (walkBack(lexer::isWhiteSpace) == 0 || walkBack(lexer::isDigit) == 0) return lexer::npos;
    if (walkBack(lexer::isWhiteSpace) == 0 || walkBack(lexer::isDigit) == 0) return lexer::npos;
    if (pos > 0 && lexer::isRegular(text[pos - 1])) return lexer::npos;
    return pos;
}

}  // namespace

namespace {

// The bytes a header at offset is read from, with the byte before it, and
// the position of offset in them; false when offset cuts a longer number
// or lies outside the file.
bool headerWindow(const FileSource& file, std::int64_t offset, std::string_view& text, std::size_t& pos) {
    if (!readable(offset) || offset >= file.size()) return false;
    // The byte before the offset shows whether it cuts a longer number.
    const std::int64_t from = offset > 0 ? offset - 1 : 0;
    text = fileWindow(file, from, kHeaderWindow);
    pos = static_cast<std::size_t>(offset - from);
    return pos == 0 || !lexer::isRegular(text[pos - 1]);
}

// Whether text holds at pos, with one blank between each part, the header
// of object number expected written plainly: "n g obj", n without leading
// zeros.
bool plainHeaderAt(std::string_view text, std::size_t pos, std::int32_t expected) {
    const std::size_t numberStart = pos;
    const std::uint64_t number = lexer::readDigits(text, pos);
    if (pos == numberStart || number != static_cast<std::uint64_t>(expected) ||
        (text[numberStart] == '0' && pos - numberStart > 1))
        return false;
    if (pos + 1 >= text.size() || text[pos] != ' ' || !lexer::isDigit(text[pos + 1])) return false;
    ++pos;
    lexer::readDigits(text, pos);
    if (pos + 4 > text.size() || text[pos] != ' ' || text[pos + 1] != 'o' || text[pos + 2] != 'b' ||
        text[pos + 3] != 'j')
        return false;
    return pos + 4 >= text.size() || !lexer::isRegular(text[pos + 4]);
}

}  // namespace

std::int64_t headerNumberAt(const FileSource& file, std::int64_t offset) {
    std::string_view text;
    std::size_t pos = 0;
    if (!headerWindow(file, offset, text, pos)) return -1;
    return headerNumberAt(text, lexer::skipWhiteSpace(text, pos));
}

std::int64_t headerNumberAt(const FileSource& file, std::int64_t offset, std::int32_t expected) {
    std::string_view text;
    std::size_t pos = 0;
    if (!headerWindow(file, offset, text, pos)) return -1;
    // Most headers are written plainly: their number is compared in place.
    if (expected >= 0 && expected <= lexer::kMaxObjectNumber && plainHeaderAt(text, pos, expected)) return expected;
    return headerNumberAt(text, lexer::skipWhiteSpace(text, pos));
}

std::unordered_map<std::int32_t, std::int64_t> objectHeaderOffsets(const FileSource& file) {
    std::unordered_map<std::int32_t, std::int64_t> offsets;
    const std::string_view text = file.window(0, static_cast<std::size_t>(std::max<std::int64_t>(file.size(), 0)));
    for (std::size_t keyword = lexer::firstOccurrence(text, "obj"); keyword != lexer::npos;
         keyword = lexer::firstOccurrence(text, "obj", keyword + 3)) {
        const std::size_t start = headerStartBefore(text, keyword);
        if (start == lexer::npos) continue;
        const std::int64_t number = headerNumberAt(text, start);
        if (number >= 0) offsets[static_cast<std::int32_t>(number)] = static_cast<std::int64_t>(start);
    }
    return offsets;
}

}  // namespace folvane
