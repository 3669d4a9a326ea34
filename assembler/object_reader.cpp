#include "object_reader.h"

#include <algorithm>

#include "pdf_syntax.h"
#include "text_scan.h"

std::int64_t declaredStreamLength(std::string_view dictionary, const IndirectLength& indirectLength) {
    pdfsyntax::KeyLookup lookup = pdfsyntax::findOwnKey(dictionary, "/Length");
    if (lookup.result != pdfsyntax::KeyLookup::kFound) return -1;
    std::string_view value = dictionary.substr(lookup.valuePos, lookup.valueEnd - lookup.valuePos);
    std::int64_t number = readInteger(value);
    if (value.empty() || value.back() != 'R') return number;
    if (!indirectLength || number <= 0 || number > INT32_MAX) return -1;
    return indirectLength(static_cast<std::int32_t>(number));
}

std::int32_t readWholeObject(std::FILE* stream, std::int64_t offset, std::string& text,
                             const IndirectLength& indirectLength) {
    const std::int32_t end = readObjectText(stream, offset, text);
    if (end < 0) return end;
    std::string_view first(text.data(), static_cast<std::size_t>(end));
    const std::int32_t keyword = pdfsyntax::streamKeywordPosition(first);
    if (keyword < 0) return end;
    const std::size_t dataStart = pdfsyntax::streamDataStart(first, static_cast<std::size_t>(keyword));
    const std::int64_t length = declaredStreamLength(first.substr(0, static_cast<std::size_t>(keyword)), indirectLength);
    if (length < 0) return end;
    const std::int64_t dataEnd = static_cast<std::int64_t>(dataStart) + length;
    if (dataEnd <= end - 6) return end;
    if (dataEnd > INT32_MAX - (1 << 20)) return end;

    // The first "endobj" lies inside the data: look for the one after it.
    std::string longer;
    std::size_t want = static_cast<std::size_t>(dataEnd) + 4096;
    while (true) {
        std::size_t got = readWindow(stream, offset, want, longer);
        std::int32_t found = findInBuffer("endobj", std::string_view(longer).substr(std::min<std::size_t>(longer.size(), static_cast<std::size_t>(dataEnd))));
        if (found >= 0) {
            // Only "endstream" may stand between the data and "endobj";
            // anything else means /Length is wrong, and the first "endobj" holds.
            std::string_view between = std::string_view(longer).substr(static_cast<std::size_t>(dataEnd),
                                                                       static_cast<std::size_t>(found));
            std::size_t pos = pdfsyntax::skipWhiteSpace(between, 0);
            if (between.substr(pos, 9) != "endstream" ||
                pdfsyntax::skipWhiteSpace(between, pos + 9) != between.size())
                break;
            text = std::move(longer);
            return static_cast<std::int32_t>(dataEnd) + found + 6;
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
    return readInteger(std::string_view(text).substr(digit));
}
