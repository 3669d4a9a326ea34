#include "object_reader.h"

#include <algorithm>
#include <climits>
#include <limits>

#include "pdf_lexer.h"

namespace {

// Positions are int32, so no object is read beyond this many bytes.
constexpr std::size_t kMaxPosition = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

constexpr std::size_t kFirstObjectChunk = 4096;
constexpr std::size_t kLargestObjectChunk = std::size_t{1} << 30;

bool seekTo(std::FILE* stream, std::int64_t offset) {
    if (stream == nullptr || offset < 0 || offset > std::int64_t{LONG_MAX}) return false;
    return std::fseek(stream, static_cast<long>(offset), SEEK_SET) == 0;
}

}  // namespace

std::int32_t readObjectText(std::FILE* stream, std::int64_t offset, std::string& text) {
    text.clear();
    if (!seekTo(stream, offset)) return -1;
    std::size_t chunk = kFirstObjectChunk;
    while (text.size() < kMaxPosition) {
        const std::size_t before = text.size();
        const std::size_t wanted = std::min(chunk, kMaxPosition - before);
        text.resize(before + wanted);
        const std::size_t got = std::fread(text.data() + before, 1, wanted, stream);
        text.resize(before + got);

        // "endobj" may straddle the previous read: look 5 bytes back as well.
        const std::size_t searchFrom = before >= 5 ? before - 5 : 0;
        const std::size_t found = lexer::firstOccurrence(text, "endobj", searchFrom);
        if (found != lexer::npos) return static_cast<std::int32_t>(found + 6);
        if (got < wanted) return -1;  // end of file (or a read error)
        chunk = std::min(chunk * 2, kLargestObjectChunk);
    }
    return -1;
}

std::size_t readWindow(std::FILE* stream, std::int64_t offset, std::size_t size, std::string& text) {
    text.clear();
    if (!seekTo(stream, offset)) return 0;
    text.resize(size);
    const std::size_t got = std::fread(text.data(), 1, size, stream);
    text.resize(got);
    return got;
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

std::int32_t readWholeObject(std::FILE* stream, std::int64_t offset, std::string& text,
                             const IndirectLength& indirectLength) {
    const std::int32_t end = readObjectText(stream, offset, text);
    if (end < 0) return end;
    std::string_view first(text.data(), static_cast<std::size_t>(end));
    const std::size_t keyword = lexer::streamKeywordPosition(first);
    if (keyword == lexer::npos) return end;
    const std::size_t dataStart = lexer::streamDataStart(first, keyword);
    const std::int64_t length = declaredStreamLength(first.substr(0, keyword), indirectLength);
    if (length < 0) return end;
    const std::int64_t dataEnd = static_cast<std::int64_t>(dataStart) + length;
    if (dataEnd <= end - 6) return end;
    if (dataEnd > INT32_MAX - (1 << 20)) return end;

    // The first "endobj" lies inside the data: look for the one after it.
    std::string longer;
    std::size_t want = static_cast<std::size_t>(dataEnd) + 4096;
    while (true) {
        std::size_t got = readWindow(stream, offset, want, longer);
        const std::size_t searchFrom = std::min<std::size_t>(longer.size(), static_cast<std::size_t>(dataEnd));
        const std::size_t foundAt = lexer::firstOccurrence(longer, "endobj", searchFrom);
        if (foundAt != lexer::npos) {
            const std::size_t found = foundAt - searchFrom;
            // Only "endstream" may stand between the data and "endobj";
            // anything else means /Length is wrong, and the first "endobj" holds.
            std::string_view between = std::string_view(longer).substr(static_cast<std::size_t>(dataEnd),
                                                                       static_cast<std::size_t>(found));
            const std::size_t pos = lexer::skipWhiteSpaceAndComments(between, 0);
            if (between.substr(pos, 9) != "endstream" ||
                lexer::skipWhiteSpaceAndComments(between, pos + 9) != between.size())
                break;
            text = std::move(longer);
            return static_cast<std::int32_t>(static_cast<std::size_t>(dataEnd) + found + 6);
        }
        if (got < want || want > static_cast<std::size_t>(INT32_MAX) / 2) break;
        want *= 2;
    }
    // A /Length past the end of the file: keep the first "endobj".
    readObjectText(stream, offset, text);
    return end;
}

std::int64_t numberObjectValue(std::FILE* stream, std::int64_t offset) {
    if (offset <= 0) return -1;
    std::string text;
    readWindow(stream, offset, 255, text);
    // The first digit after the "j" of "obj".
    const std::size_t j = text.find('j');
    if (j == std::string::npos) return -1;
    const std::size_t digit = text.find_first_of("0123456789", j);
    if (digit == std::string::npos) return -1;
    return lexer::readInteger(std::string_view(text).substr(digit));
}
