#include "objects/output_xref_table.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "crypto/md5_rc4.h"

namespace folvane {

namespace {

// Puts value in decimal just before end, with zeros in front up to width
// digits, as printf's "%0*" formats it; the position of its first digit.
char* putPadded(char* end, std::uint64_t value, std::size_t width) {
    char* first = end;
    do {
        *--first = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (static_cast<std::size_t>(end - first) < width) *--first = '0';
    return first;
}

// "00" to "99", two bytes each.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t n = 0; n < 100; ++n) {
        pairs[2 * n] = static_cast<char>('0' + n / 10);
        pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
    }
    return pairs;
}();

// Puts the width last decimal digits of value at first, zeros in front; two
// digits at a time, as a table of cross-reference lines writes thousands.
template <std::size_t width>
void putDigits(char* first, std::uint64_t value) {
    std::size_t i = width;
    for (; i >= 2; i -= 2) {
        const std::size_t pair = static_cast<std::size_t>(value % 100);
        value /= 100;
        first[i - 2] = kDigitPairs[2 * pair];
        first[i - 1] = kDigitPairs[2 * pair + 1];
    }
    if (i == 1) first[0] = static_cast<char>('0' + value % 10);
}

// Appends one line of a section, "%010" PRIu64 " %05u %c\r\n", formatted by
// hand and put together before it is appended: one line per object. Numbers
// that fit the widths (all but offsets past 10 GB) make a line of 20 bytes
// whose digits stand at fixed places.
void appendEntryLine(std::string& text, const XrefEntry& entry) {
    const auto offset = static_cast<std::uint64_t>(entry.offset);
    const auto generation = static_cast<unsigned>(entry.generation);
    if (offset < 10'000'000'000u && generation < 100'000u) {
        char fixed[20];
        putDigits<10>(fixed, offset);
        fixed[10] = ' ';
        putDigits<5>(fixed + 11, generation);
        fixed[16] = ' ';
        fixed[17] = entry.type;
        fixed[18] = '\r';
        fixed[19] = '\n';
        text.append(fixed, sizeof fixed);
        return;
    }
    char line[48];  // room for the widest numbers: 20 and 10 digits
    char* end = line + sizeof line;
    *--end = '\n';
    *--end = '\r';
    *--end = entry.type;
    *--end = ' ';
    end = putPadded(end, static_cast<unsigned>(entry.generation), 5);
    *--end = ' ';
    const char* first = putPadded(end, static_cast<std::uint64_t>(entry.offset), 10);
    text.append(first, static_cast<std::size_t>(line + sizeof line - first));
}
}  // namespace

OutputXrefTable::OutputXrefTable() {
    objectCount = 1;
    // The room is reserved, not filled: entries are made as objects are added.
    entries.reserve(static_cast<std::size_t>(kInitialRoom));
    entries.resize(1);
    entries[0].generation = 65535;
    entries[0].type = 'f';
}

std::int32_t OutputXrefTable::addObject(std::int64_t offset, std::int32_t generation, char type) {
    const XrefEntry entry{offset, generation, type};
    const auto index = static_cast<std::size_t>(objectCount);
    // An entry taken back by removeLastObject is still held and is overwritten.
    if (index < entries.size())
        entries[index] = entry;
    else
        entries.push_back(entry);
    if (index < previousOffsets.size()) previousOffsets[index] = 0;
    return objectCount++;
}

void OutputXrefTable::reserveObjects(std::int32_t count) {
    if (count <= 0) return;
    const std::size_t wanted = static_cast<std::size_t>(objectCount) + static_cast<std::size_t>(count);
    if (wanted > entries.capacity()) entries.reserve(std::max(wanted, entries.capacity() + entries.capacity() / 2));
}

std::int32_t OutputXrefTable::removeLastObject() {
    if (objectCount <= 1) return 0;
    return --objectCount;
}

void OutputXrefTable::setOffset(std::int32_t n, std::int64_t offset) {
    XrefEntry* entry = entryOf(n);
    if (entry == nullptr) return;
    keepPreviousOffset(n, entry->offset);
    entry->offset = offset;
}

void OutputXrefTable::keepPreviousOffset(std::int32_t n, std::int64_t replaced) {
    const auto index = static_cast<std::size_t>(n);
    // Without a slot, the offset the entry keeps is 0 already.
    if (index >= previousOffsets.size()) {
        if (replaced == 0) return;
        previousOffsets.resize(std::max(index + 1, static_cast<std::size_t>(objectCount)));
    }
    previousOffsets[index] = replaced;
}

std::int64_t OutputXrefTable::getPreviousOffset(std::int32_t n) const {
    if (entryOf(n) == nullptr) return 0;
    const auto index = static_cast<std::size_t>(n);
    return index < previousOffsets.size() ? previousOffsets[index] : 0;
}

void OutputXrefTable::setType(std::int32_t n, char type) {
    if (XrefEntry* entry = entryOf(n)) entry->type = type;
}

const std::string& OutputXrefTable::setVersion(int major, int minor) {
    versionText = {static_cast<char>('0' + std::clamp(major, 0, 9)), '.',
                   static_cast<char>('0' + std::clamp(minor, 0, 9))};
    return versionText;
}

void OutputXrefTable::makeId() {
    if (fileIds[0].length() > 0) return;
    // The generator is never seeded: only the time makes identifiers differ.
    std::uint32_t words[2] = {static_cast<std::uint32_t>(std::time(nullptr)), static_cast<std::uint32_t>(std::rand())};
    std::uint8_t material[8];
    for (int i = 0; i < 4; ++i) {
        material[i] = static_cast<std::uint8_t>(words[0] >> (8 * i));
        material[4 + i] = static_cast<std::uint8_t>(words[1] >> (8 * i));
    }
    std::uint8_t digest[16];
    md5Digest(material, sizeof material, digest);
    fileIds[0].setBytes(digest, 16, PdfString::Kind::hex);
    fileIds[1].setBytes(digest, 16, PdfString::Kind::hex);
}

void OutputXrefTable::setIds(const PdfString& first, const PdfString& second) {
    // Written in hexadecimal, whatever form the other file gave them.
    fileIds[0].setBytes(first.data(), first.length(), PdfString::Kind::hex);
    fileIds[1].setBytes(second.data(), second.length(), PdfString::Kind::hex);
}

std::string OutputXrefTable::sectionText(std::int64_t startxref) const {
    std::string text;
    text.reserve(static_cast<std::size_t>(objectCount) * 20 + 400);
    writeSection(startxref, [&text](std::string_view piece) { text += piece; });
    return text;
}

void OutputXrefTable::writeSection(std::int64_t startxref, const std::function<void(std::string_view)>& write) const {
    constexpr std::size_t kPiece = std::size_t{1} << 14;
    std::string text;
    text.reserve(kPiece + 400);
    char line[64];
    std::snprintf(line, sizeof line, "xref\r\n0 %u\r\n", static_cast<unsigned>(objectCount));
    text += line;
    for (std::int32_t n = 0; n < objectCount; ++n) {
        const XrefEntry& entry = entries[static_cast<std::size_t>(n)];
        if (n == 0) {
            text += "0000000000 65535 f\r\n";
            continue;
        }
        appendEntryLine(text, entry);
        if (text.size() >= kPiece) {
            write(text);
            text.clear();
        }
    }
    std::snprintf(line, sizeof line, "trailer\r\n<<\r\n/Size %u\r\n", static_cast<unsigned>(objectCount));
    text += line;
    std::snprintf(line, sizeof line, "/Root %u 0 R\r\n/Info %u 0 R\r\n", static_cast<unsigned>(root),
                  static_cast<unsigned>(info));
    text += line;
    if (encrypt != 0) {
        std::snprintf(line, sizeof line, "/Encrypt %u 0 R\r\n", static_cast<unsigned>(encrypt));
        text += line;
        text += "/ID [<" + fileIds[0].render(true) + "><" + fileIds[1].render(true) + ">]\r\n";
    }
    std::snprintf(line, sizeof line, ">>\r\nstartxref\r\n%" PRIu64 "\r\n%%%%EOF",
                  static_cast<std::uint64_t>(startxref < 0 ? 0 : startxref));
    text += line;
    write(text);
}

}  // namespace folvane
