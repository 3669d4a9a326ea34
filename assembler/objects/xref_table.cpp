#include "objects/xref_table.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>

#include "crypto/md5_rc4.h"
#include "lexer/pdf_lexer.h"
#include "objects/object_reader.h"

namespace folvane {

namespace {

constexpr std::int64_t kTailSize = 1050;
constexpr std::size_t kTailKeyRegion = 1040;
constexpr std::size_t kTrailerRead = 1024;

using lexer::isDigit;
using lexer::isWhiteSpace;

std::string_view viewFrom(std::string_view text, std::size_t pos) {
    return pos <= text.size() ? text.substr(pos) : std::string_view();
}

// The trailer's keys are read the plain way: the first occurrence of the key,
// its value one separator byte after it.
bool numberAt(std::string_view text, std::string_view key, std::int64_t& value) {
    bool found = false;
    const std::int64_t number = lexer::integerAfterKeyAndSeparator(text, key, found);
    if (found) value = number;
    return found;
}

// Parses the first string of an /ID array found in text into id.
void readFileId(std::string_view text, PdfString& id) {
    const std::size_t value = lexer::valueAfterKey(text, "/ID");
    if (value == lexer::npos) return;
    std::string_view rest = viewFrom(text, value);
    std::size_t open = rest.find_first_of("<(");
    if (open == std::string_view::npos) return;
    id.parseString(rest.substr(open));
}

// The trailer dictionary after the keyword "trailer" at offset, read in
// growing windows until it closes or the file ends: its content as far as
// the first ">" of the ">>" that closes it. nullopt when no "<<" follows.
std::optional<std::string_view> trailerDictionary(const FileSource& file, std::int64_t offset) {
    for (std::size_t size = kTrailerRead;; size *= 2) {
        const std::string_view view = file.window(offset, size);
        const std::size_t open = view.find("<<");
        const std::string_view content = open == std::string_view::npos ? std::string_view() : view.substr(open + 2);
        const std::size_t end = lexer::plainDictionaryEnd(content);
        if (open != std::string_view::npos && end != lexer::npos) return content.substr(0, end - 1);
        if (view.size() < size) {
            if (open == std::string_view::npos) return std::nullopt;
            return content;
        }
        size = view.size();
    }
}

constexpr std::size_t kFirstSectionRead = 4096;
// Room an estimate of a section's size leaves for its header lines and its
// keyword "trailer".
constexpr std::size_t kSectionRoom = 512;

// The bytes a section's first subsection header says its lines take: count
// lines of 20 bytes after "xref" and "first count" at the start of view.
std::size_t estimatedSectionSize(std::string_view view) {
    std::size_t pos = lexer::skipWhiteSpace(view, 0);
    if (view.substr(pos, 4) != "xref") return 0;
    pos = lexer::skipWhiteSpace(view, pos + 4);
    lexer::readDigits(view, pos);
    pos = lexer::skipWhiteSpace(view, pos);
    const std::uint64_t count = std::min<std::uint64_t>(lexer::readDigits(view, pos), XrefTable::kMaxObjectNumber + 1);
    return static_cast<std::size_t>(count) * 20 + kSectionRoom;
}

// The bytes at offset as far as the first marker (included), found tells
// whether it was met; without it the view runs to the end of the file. Each
// byte is read once: a section larger than the first window is read on at
// the end of what was read, into joined, first as far as its subsection
// header says it reaches, then in pieces that double.
std::string_view sectionThrough(const FileSource& file, std::int64_t offset, std::string_view marker,
                                std::string& joined, bool& found) {
    found = false;
    const std::string_view first = file.window(offset, kFirstSectionRead);
    if (std::size_t at = lexer::firstOccurrence(first, marker); at != lexer::npos) {
        found = true;
        return first.substr(0, at + marker.size());
    }
    // Bytes held whole come whole in the first window.
    if (offset + static_cast<std::int64_t>(first.size()) >= file.size()) return first;
    joined.assign(first);
    std::size_t piece = std::max(estimatedSectionSize(first), joined.size() * 2) - joined.size();
    while (true) {
        const std::string_view more = file.window(offset + static_cast<std::int64_t>(joined.size()), piece);
        // A marker may begin in the last bytes before the new ones.
        const std::size_t from = joined.size() >= marker.size() ? joined.size() - marker.size() + 1 : 0;
        joined.append(more.substr(0, piece));
        if (std::size_t at = lexer::firstOccurrence(joined, marker, from); at != lexer::npos) {
            found = true;
            return std::string_view(joined).substr(0, at + marker.size());
        }
        if (more.size() < piece || more.empty()) return joined;
        piece *= 2;
    }
}

// Whether the object at offset is a cross-reference stream, which a file of
// PDF 1.5 or later may give in place of a table.
bool isCrossReferenceStream(const FileSource& file, std::int64_t offset) {
    if (headerNumberAt(file, offset) < 0) return false;
    std::string_view text;
    objectTextView(file, offset, text);
    const std::size_t stream = lexer::firstOccurrence(text, "stream");
    return lexer::firstOccurrence(text.substr(0, stream == lexer::npos ? text.size() : stream), "/XRef") != lexer::npos;
}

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

// Appends one line of a section, "%010" PRIu64 " %05u %c\r\n", formatted by
// hand and put together before it is appended: one line per object.
void appendEntryLine(std::string& text, const XrefEntry& entry) {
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

XrefTable XrefTable::readFrom(const FileSource& file) {
    XrefTable table(ReadTable{});
    table.readFile(file);
    if (table.objectCount <= 0) {
        if (table.readFailure == Failure::none) table.readFailure = Failure::noTable;
        table.objectCount = 0;
        table.clearEntries();
    }
    return table;
}

XrefTable::XrefTable() : objectCount(1), writable(true) {
    // The room is reserved, not filled: entries are made as objects are added.
    entries.reserve(static_cast<std::size_t>(kInitialRoom));
    entries.resize(1);
    entries[0].generation = 65535;
    entries[0].type = 'f';
}

void XrefTable::readFile(const FileSource& file) {
    char header[8] = {};
    const std::string_view headerBytes = file.window(0, sizeof header);
    const std::size_t got = std::min(headerBytes.size(), sizeof header);
    std::copy_n(headerBytes.begin(), got, header);  // an empty view may have no bytes at all to point at
    if (got < 4 || std::memcmp(header, "%PDF", 4) != 0) return;
    versionText = {header[5], '.', header[7]};

    const std::int64_t fileSize = file.size();
    const std::int64_t tailStart = fileSize < kTailSize ? 0 : fileSize - kTailSize;
    const std::string_view tailView = fileWindow(file, tailStart, kTailSize);
    tailBytes = static_cast<std::int64_t>(tailView.size());

    // The last "startxref" of the tail.
    std::size_t startxref = lexer::npos;
    for (std::size_t from = 0; from < tailView.size();) {
        const std::size_t found = lexer::firstOccurrence(tailView, "startxref", from);
        if (found == lexer::npos) break;
        startxref = found;
        from = startxref + 10;
    }
    if (startxref == lexer::npos) return;
    std::int64_t sectionOffset = lexer::readInteger(viewFrom(tailView, startxref + 10));

    // A tail shorter than kTailSize is the whole file and is searched whole.
    std::string_view keyRegion =
        tailBytes < kTailSize ? tailView : tailView.substr(0, std::min(kTailKeyRegion, tailView.size()));
    if (lexer::firstOccurrence(keyRegion, "trailer") != lexer::npos) takeTailKeys(keyRegion);

    // Sections newest first, along the /Prev chain; a section already read ends it.
    std::set<std::int64_t> visited;
    bool first = true;
    while (visited.insert(sectionOffset).second) {
        std::int64_t prevOffset = -1;
        bool readable = readSection(file, sectionOffset, prevOffset);
        // What a section read is taken into the table: its bytes may go.
        file.releaseWindows();
        if (!readable) {
            if (first) {
                objectCount = 0;
                clearEntries();
                if (isCrossReferenceStream(file, sectionOffset)) readFailure = Failure::crossReferenceStream;
            }
            return;
        }
        first = false;
        if (prevOffset < 0) break;
        sectionOffset = prevOffset;
    }
}

void XrefTable::takeTailKeys(std::string_view tail) {
    std::int64_t value = 0;
    if (numberAt(tail, "/Size", value)) {
        value = std::clamp<std::int64_t>(value, 0, kMaxObjectNumber + 1);
        objectCount = static_cast<std::int32_t>(value);
    }
    if (numberAt(tail, "/Root", value)) root = lexer::objectNumberFrom(value);
    if (numberAt(tail, "/Info", value)) info = lexer::objectNumberFrom(value);
    if (numberAt(tail, "/Encrypt", value)) encrypt = lexer::objectNumberFrom(value);
    readFileId(tail, fileIds[0]);
    // Entries are allocated as the sections list them: entries that no
    // section lists read as offset 0 whatever /Size says.
    clearEntries();
}

bool XrefTable::readSection(const FileSource& file, std::int64_t sectionOffset, std::int64_t& prevOffset) {
    // The section as far as its own "trailer", which no entry line holds, so
    // that a section is read (and searched) no further than it reaches.
    // A section whose keyword is damaged ends at the "startxref" after it.
    bool hasTrailer = false;
    std::string joined;
    std::string_view view = sectionThrough(file, sectionOffset, "trailer", joined, hasTrailer);
    if (!hasTrailer) {
        const std::string_view all = view;
        const std::size_t at = lexer::firstOccurrence(all, "startxref");
        view = at == lexer::npos ? all : all.substr(0, at + 9);
    }

    // Only classic tables are read: the section must open with "xref".
    std::size_t pos = 0;
    pos = lexer::skipWhiteSpace(view, pos);
    if (view.substr(pos, 4) != "xref") return false;
    pos += 4;

    readSubsections(view, pos);

    // The trailer dictionary that follows the subsections.
    if (pos >= view.size() || view[pos] != 't') return true;
    const std::optional<std::string_view> dictionary =
        trailerDictionary(file, sectionOffset + static_cast<std::int64_t>(pos));
    if (!dictionary) return true;
    const std::string_view trailer = *dictionary;
    takeTrailerKeys(trailer);

    std::int64_t prev = 0;
    if (numberAt(trailer, "/Prev", prev) && prev >= 0) prevOffset = prev;
    return true;
}

void XrefTable::readSubsections(std::string_view section, std::size_t& pos) {
    const std::size_t len = section.size();
    while (pos < len && !isDigit(section[pos]) && section[pos] != 't') ++pos;
    while (pos < len && isDigit(section[pos])) {
        // Clamped so that first + count cannot overflow; numbers past the
        // largest object number are ignored below anyway.
        std::int64_t firstNumber =
            std::min<std::int64_t>(lexer::readInteger(section.substr(pos)), kMaxObjectNumber + 1);
        std::size_t blank = section.find(' ', pos);
        if (blank == std::string_view::npos) {
            pos = len;
            return;
        }
        pos = blank;
        while (pos < len && !isDigit(section[pos])) ++pos;
        if (pos >= len) return;
        std::int64_t count = std::min<std::int64_t>(lexer::readInteger(section.substr(pos)), kMaxObjectNumber + 1);
        while (pos < len && isDigit(section[pos])) ++pos;
        pos = lexer::skipWhiteSpace(section, pos);

        // Entry lines: 10-digit offset, generation at byte 11, type at byte 17.
        for (std::int64_t k = 0; k < count; ++k) {
            if (pos + 18 > len || !isDigit(section[pos])) break;
            std::string_view line = section.substr(pos, 18);
            std::int64_t objectNumber = firstNumber + k;
            if (objectNumber >= 0 && objectNumber <= kMaxObjectNumber) {
                XrefEntry& entry = listedEntry(static_cast<std::int32_t>(objectNumber), firstNumber + count);
                if (entry.offset == 0) {
                    entry.offset = lexer::readInteger(line);
                    entry.generation = static_cast<std::int32_t>(
                        std::clamp<std::int64_t>(lexer::readInteger(line.substr(11)), 0, 65535));
                    entry.type = line[17];
                }
            }
            pos = lexer::skipWhiteSpace(section, pos + 18);
        }
        pos = lexer::skipWhiteSpace(section, pos);
    }
}

void XrefTable::takeTrailerKeys(std::string_view trailer) {
    std::int64_t value = 0;
    if (root == 0 && numberAt(trailer, "/Root", value)) root = lexer::objectNumberFrom(value);
    if (info == 0 && numberAt(trailer, "/Info", value)) info = lexer::objectNumberFrom(value);
    if (encrypt == 0 && numberAt(trailer, "/Encrypt", value)) encrypt = lexer::objectNumberFrom(value);
    if (fileIds[0].length() == 0) readFileId(trailer, fileIds[0]);
}

XrefEntry& XrefTable::listedEntry(std::int32_t n, std::int64_t listed) {
    ++linesListed;
    const auto index = static_cast<std::size_t>(n);
    if (n >= objectCount || index >= entries.size()) growTo(std::int64_t{n} + 1, listed);
    return index < entries.size() ? entries[index] : sparseEntries[n];
}

void XrefTable::clearEntries() {
    entries.clear();
    sparseEntries.clear();
    linesListed = 0;
}

void XrefTable::growTo(std::int64_t needed, std::int64_t listed) {
    // The ordered entries reach as far as the lines listed so far allow, so
    // that the table's memory follows the file's size, not its numbers.
    constexpr std::size_t kDenseSlack = 1024;
    const std::size_t denseBound = std::min<std::size_t>(2 * linesListed + kDenseSlack, kMaxObjectNumber + 1);
    if (needed > static_cast<std::int64_t>(entries.size()) && static_cast<std::size_t>(needed) <= denseBound) {
        std::size_t grown = std::max<std::size_t>(entries.size() * 2, 64);
        entries.resize(std::clamp<std::size_t>(grown, static_cast<std::size_t>(needed), denseBound));
        // Entries held apart that the ordered ones now reach move into them.
        const auto reached = sparseEntries.lower_bound(static_cast<std::int32_t>(entries.size()));
        for (auto it = sparseEntries.begin(); it != reached; ++it)
            entries[static_cast<std::size_t>(it->first)] = it->second;
        sparseEntries.erase(sparseEntries.begin(), reached);
    }
    listed = std::min<std::int64_t>(listed, kMaxObjectNumber + 1);
    if (listed > objectCount) objectCount = static_cast<std::int32_t>(listed);
}

std::int32_t XrefTable::addObject(std::int64_t offset, std::int32_t generation, char type) {
    if (!writable) return 0;
    const XrefEntry entry{offset, 0, generation, type};
    // An entry taken back by removeLastObject is still held and is overwritten.
    if (static_cast<std::size_t>(objectCount) < entries.size())
        entries[static_cast<std::size_t>(objectCount)] = entry;
    else
        entries.push_back(entry);
    return objectCount++;
}

std::int32_t XrefTable::removeLastObject() {
    if (!writable || objectCount <= 1) return 0;
    return --objectCount;
}

void XrefTable::setRootObject(std::int32_t n) {
    if (writable) root = n;
}

void XrefTable::setInfoObject(std::int32_t n) {
    if (writable) info = n;
}

void XrefTable::setEncryptObject(std::int32_t n) {
    if (writable) encrypt = n;
}

void XrefTable::setOffset(std::int32_t n, std::int64_t offset) {
    if (!writable || n < 0 || n >= objectCount) return;
    XrefEntry& entry = entries[static_cast<std::size_t>(n)];
    entry.previousOffset = entry.offset;
    entry.offset = offset;
}

void XrefTable::setType(std::int32_t n, char type) {
    if (!writable || n < 0 || n >= objectCount) return;
    entries[static_cast<std::size_t>(n)].type = type;
}

const XrefEntry* XrefTable::entryOf(std::int32_t n) const {
    if (n < 0 || n >= objectCount) return nullptr;
    if (static_cast<std::size_t>(n) < entries.size()) return &entries[static_cast<std::size_t>(n)];
    const auto held = sparseEntries.find(n);
    return held == sparseEntries.end() ? nullptr : &held->second;
}

bool XrefTable::offsetChecked(std::int32_t n) const {
    const XrefEntry* entry = entryOf(n);
    return entry == nullptr || entry->offsetChecked;
}

void XrefTable::setCheckedOffset(std::int32_t n, std::int64_t offset) {
    if (writable) return;
    // A read table's entry may stand in the dense slots or the sparse map.
    XrefEntry* entry = const_cast<XrefEntry*>(entryOf(n));
    if (entry == nullptr) return;
    entry->offset = offset;
    entry->offsetChecked = true;
}

char XrefTable::getType(std::int32_t n) const {
    const XrefEntry* entry = entryOf(n);
    return entry ? entry->type : 0;
}

std::int64_t XrefTable::getOffset(std::int32_t n) const {
    const XrefEntry* entry = entryOf(n);
    return entry ? entry->offset : 0;
}

std::int64_t XrefTable::getPreviousOffset(std::int32_t n) const {
    const XrefEntry* entry = entryOf(n);
    return entry ? entry->previousOffset : 0;
}

std::int32_t XrefTable::getGeneration(std::int32_t n) const {
    const XrefEntry* entry = entryOf(n);
    return entry ? entry->generation : 0;
}

const std::string& XrefTable::setVersion(int major, int minor) {
    versionText = {static_cast<char>('0' + std::clamp(major, 0, 9)), '.',
                   static_cast<char>('0' + std::clamp(minor, 0, 9))};
    return versionText;
}

void XrefTable::makeId() {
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

void XrefTable::setIds(const PdfString& first, const PdfString& second) {
    // Written in hexadecimal, whatever form the other file gave them.
    fileIds[0].setBytes(first.data(), first.length(), PdfString::Kind::hex);
    fileIds[1].setBytes(second.data(), second.length(), PdfString::Kind::hex);
}

std::string XrefTable::sectionText(std::int64_t startxref) const {
    if (!writable) return {};
    std::string text;
    text.reserve(static_cast<std::size_t>(objectCount) * 20 + 400);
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
    return text;
}

}  // namespace folvane
