#include "object_reader.h"

#include <algorithm>
#include <climits>
#include <limits>

#include "pdf_lexer.h"

namespace {

// Positions are int32, so no object is read beyond this many bytes.
constexpr std::size_t kMaxPosition = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// Where a read at offset begins; npos for an offset no file position can hold.
std::size_t readStart(std::string_view file, std::int64_t offset) {
    if (offset < 0 || offset > std::int64_t{LONG_MAX}) return std::string_view::npos;
    return static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(offset), file.size()));
}

}  // namespace

std::string_view fileWindow(std::string_view file, std::int64_t offset, std::size_t size) {
    const std::size_t start = readStart(file, offset);
    if (start == std::string_view::npos) return {};
    return file.substr(start, size);
}

bool objectTextView(std::string_view file, std::int64_t offset, std::string_view& text) {
    text = {};
    const std::size_t start = readStart(file, offset);
    if (start == std::string_view::npos) return false;
    const std::string_view rest = file.substr(start, kMaxPosition);
    const std::size_t found = lexer::firstOccurrence(rest, "endobj");
    text = found == lexer::npos ? rest : rest.substr(0, found + 6);
    return found != lexer::npos;
}

bool readObjectText(std::string_view file, std::int64_t offset, std::string& text) {
    std::string_view view;
    const bool ended = objectTextView(file, offset, view);
    text.assign(view);
    return ended;
}

std::int64_t declaredStreamLength(std::string_view dictionary, const IndirectLength& indirectLength) {
    const lexer::KeyLookup lookup = lexer::findOwnKey(dictionary, "/Length");
    if (!lookup.found()) return -1;
    const std::string_view value = lookup.value(dictionary);
    const std::int64_t number = lexer::readInteger(value);
    if (value.empty() || value.back() != 'R') return number;
    if (!indirectLength || number <= 0 || number > INT32_MAX) return -1;
    return indirectLength(static_cast<std::int32_t>(number));
}

bool readWholeObject(std::string_view file, std::int64_t offset, std::string& text,
                     const IndirectLength& indirectLength) {
    std::string_view view;
    const bool ended = wholeObjectView(file, offset, view, indirectLength);
    text.assign(view);
    return ended;
}

bool wholeObjectView(std::string_view file, std::int64_t offset, std::string_view& text,
                     const IndirectLength& indirectLength) {
    if (!objectTextView(file, offset, text)) return false;
    const std::string_view first = text;
    // An object whose text holds no "stream" has no stream data to measure.
    if (lexer::firstOccurrence(first, "stream") == lexer::npos) return true;
    const std::int64_t end = static_cast<std::int64_t>(first.size());
    const std::size_t keyword = lexer::streamKeywordPosition(first);
    if (keyword == lexer::npos) return true;
    const std::size_t dataStart = lexer::streamDataStart(first, keyword);
    const std::int64_t length = declaredStreamLength(first.substr(0, keyword), indirectLength);
    if (length < 0) return true;
    const std::int64_t dataEnd = static_cast<std::int64_t>(dataStart) + length;
    if (dataEnd <= end - 6) return true;
    if (dataEnd > INT32_MAX - (1 << 20)) return true;

    // The first "endobj" lies inside the data: look for the one after it, in
    // windows that double from 4096 bytes past the data until the file ends.
    std::size_t want = static_cast<std::size_t>(dataEnd) + 4096;
    while (true) {
        const std::string_view longer = fileWindow(file, offset, want);
        const std::size_t searchFrom = std::min<std::size_t>(longer.size(), static_cast<std::size_t>(dataEnd));
        const std::size_t found = lexer::firstOccurrence(longer, "endobj", searchFrom);
        if (found != lexer::npos) {
            // Only "endstream" may stand between the data and "endobj";
            // anything else means /Length is wrong, and the first "endobj" holds.
            const std::string_view between = longer.substr(searchFrom, found - searchFrom);
            const std::size_t pos = lexer::skipWhiteSpaceAndComments(between, 0);
            if (between.substr(pos, 9) != "endstream" ||
                lexer::skipWhiteSpaceAndComments(between, pos + 9) != between.size())
                break;
            text = longer.substr(0, found + 6);
            return true;
        }
        if (longer.size() < want || want > static_cast<std::size_t>(INT32_MAX) / 2) break;
        want *= 2;
    }
    // A /Length past the end of the file: keep the first "endobj".
    return true;
}

std::int64_t numberObjectValue(std::string_view file, std::int64_t offset) {
    if (offset <= 0) return -1;
    const std::string_view text = fileWindow(file, offset, 255);
    // The first digit after the "j" of "obj".
    const std::size_t j = text.find('j');
    if (j == std::string_view::npos) return -1;
    const std::size_t digit = text.find_first_of("0123456789", j);
    if (digit == std::string_view::npos) return -1;
    return lexer::readInteger(text.substr(digit));
}
