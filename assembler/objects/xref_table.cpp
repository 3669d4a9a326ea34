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
constexpr std::size_t kTrailerRead = 1024;

using lexer::isDigit;
using lexer::isWhiteSpace;

std::string_view viewFrom(std::string_view text, std::size_t pos) {
    return pos <= text.size() ? text.substr(pos) : std::string_view();
}

// Parses the first string of an /ID value (an array of two strings) into id.
void readFileId(std::string_view value, PdfString& id) {
    const std::size_t open = value.find_first_of("<(");
    if (open == std::string_view::npos) return;
    id.parseString(value.substr(open));
}

// The trailer dictionary after the keyword "trailer" at offset: a view that
// begins at its "<<", read in growing windows until its own keys are walked
// to its ">>" or the file ends. nullopt when no dictionary follows the keyword.
std::optional<std::string_view> trailerDictionary(const FileSource& file, std::int64_t offset) {
    constexpr std::size_t kKeyword = 7;  // "trailer"
    for (std::size_t size = kTrailerRead;; size *= 2) {
        const std::string_view view = file.window(offset, size);
        const bool wholeRest = view.size() < size;
        const std::size_t open = lexer::skipWhiteSpaceAndComments(view, std::min(kKeyword, view.size()));
        if (view.compare(open, 2, "<<") != 0) {
            if (wholeRest || open + 2 < view.size()) return std::nullopt;
            continue;
        }
        const std::string_view dictionary = view.substr(open);
        const auto walked = lexer::forEachOwnKey(
            dictionary, [](std::size_t, std::string_view, std::size_t, std::size_t) { return true; });
        if (walked == lexer::OwnKeysEnd::closed || wholeRest) return dictionary;
        size = view.size();
    }
}

// The fewest bytes an entry line of a section takes: its 18 characters and
// one byte of white space.
constexpr std::size_t kShortestEntryLine = 19;

// How far the entries held in order may reach after lines lines are listed:
// twice as far and some, so that the table's memory follows the file's size.
std::size_t denseBoundFor(std::size_t lines) {
    constexpr std::size_t kDenseSlack = 1024;
    return 2 * lines + kDenseSlack;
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

    // Sections newest first, along the /Prev chain; a section already read
    // ends it. Each trailer is read by its own keys: the newest one's values
    // win, and an older one supplies only what the newer ones lack.
    std::set<std::int64_t> visited;
    bool first = true;
    while (visited.insert(sectionOffset).second) {
        SectionTrailer trailer;
        const bool readable = readSection(file, sectionOffset, trailer);
        // What a section read is taken into the table: its bytes may go.
        file.releaseWindows();
        // A file that lists objects in a cross-reference stream anywhere in
        // its chain is refused whole: read through its tables alone, it
        // would lack the objects the stream lists.
        Failure refused = Failure::none;
        if (trailer.namesStream)
            refused = Failure::hybridCrossReference;
        else if (!readable && isCrossReferenceStream(file, sectionOffset))
            refused = Failure::crossReferenceStream;
        if (refused != Failure::none || (!readable && first)) {
            objectCount = 0;
            clearEntries();
            readFailure = refused;
            return;
        }
        if (!readable) return;
        first = false;
        if (trailer.prevOffset < 0) break;
        sectionOffset = trailer.prevOffset;
    }
}

bool XrefTable::readSection(const FileSource& file, std::int64_t sectionOffset, SectionTrailer& trailer) {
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

    // The trailer dictionary after the section's own keyword "trailer", also
    // when a damaged entry line stopped the subsections before it.
    if (!hasTrailer) return true;
    const std::size_t keyword = view.size() - 7;
    const std::optional<std::string_view> dictionary =
        trailerDictionary(file, sectionOffset + static_cast<std::int64_t>(keyword));
    if (dictionary) takeTrailerKeys(*dictionary, trailer);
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
        reserveListed(firstNumber + count, (len - pos) / kShortestEntryLine);

        // Entry lines: 10-digit offset, generation at byte 11, type at byte 17.
        for (std::int64_t k = 0; k < count; ++k) {
            if (pos + 18 > len || !isDigit(section[pos])) break;
            std::string_view line = section.substr(pos, 18);
            std::int64_t objectNumber = firstNumber + k;
            if (objectNumber >= 0 && objectNumber <= kMaxObjectNumber) {
                XrefEntry& entry = listedEntry(static_cast<std::int32_t>(objectNumber), firstNumber + count);
                // The newest section that lists an object decides: a free
                // entry frees it for good, whatever older sections say. An
                // entry in use without an offset is damaged and gives way.
                if (entry.offset == 0 && entry.type != 'f') {
                    entry.offset = line[17] == 'f' ? 0 : lexer::readInteger(line);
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

void XrefTable::takeTrailerKeys(std::string_view dictionary, SectionTrailer& trailer) {
    // The dictionary's own keys: never the bytes of a string, a comment or a
    // nested dictionary. A key given twice counts once, where it is first
    // given.
    bool prevTaken = false;
    lexer::forEachKeyPassingDamage(dictionary, [&](std::string_view name, std::string_view value) {
        const std::int64_t number = lexer::readInteger(value);
        if (name == "/Size" && !sizeTaken) {
            sizeTaken = true;
            // Entries are allocated as the sections list them: entries that
            // no section lists read as offset 0 whatever /Size says.
            objectCount = std::max(
                objectCount, static_cast<std::int32_t>(std::clamp<std::int64_t>(number, 0, kMaxObjectNumber + 1)));
        } else if (name == "/Root" && root == 0) {
            root = lexer::objectNumberFrom(number);
        } else if (name == "/Info" && info == 0) {
            info = lexer::objectNumberFrom(number);
        } else if (name == "/Encrypt" && encrypt == 0) {
            encrypt = lexer::objectNumberFrom(number);
        } else if (name == "/ID" && fileIds[0].length() == 0) {
            readFileId(value, fileIds[0]);
        } else if (name == "/Prev" && !prevTaken) {
            prevTaken = true;
            if (number >= 0) trailer.prevOffset = number;
        } else if (name == "/XRefStm") {
            trailer.namesStream = true;
        }
    });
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

void XrefTable::reserveListed(std::int64_t listed, std::size_t linesLeft) {
    const std::size_t reachable = std::min<std::size_t>(denseBoundFor(linesListed + linesLeft), kMaxObjectNumber + 1);
    const std::size_t room =
        std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int64_t>(listed, 0)), reachable);
    // At least twice the room held before: subsections that each reach a
    // little further do not move the entries again and again.
    if (room > entries.capacity()) entries.reserve(std::max(room, std::min(2 * entries.capacity(), reachable)));
}

void XrefTable::growTo(std::int64_t needed, std::int64_t listed) {
    // The ordered entries reach as far as the lines listed so far allow, so
    // that the table's memory follows the file's size, not its numbers.
    const std::size_t denseBound = std::min<std::size_t>(denseBoundFor(linesListed), kMaxObjectNumber + 1);
    if (needed > static_cast<std::int64_t>(entries.size()) && static_cast<std::size_t>(needed) <= denseBound) {
        std::size_t grown = std::max<std::size_t>(entries.size() * 2, 64);
        // Entries that fit the room reserved grow no further than it: past
        // it, every entry would be moved.
        if (static_cast<std::size_t>(needed) <= entries.capacity()) grown = std::min(grown, entries.capacity());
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

void XrefTable::reserveObjects(std::int32_t count) {
    if (!writable || count <= 0) return;
    const std::size_t wanted = static_cast<std::size_t>(objectCount) + static_cast<std::size_t>(count);
    if (wanted > entries.capacity()) entries.reserve(std::max(wanted, entries.capacity() + entries.capacity() / 2));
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
    std::string text;
    if (!writable) return text;
    text.reserve(static_cast<std::size_t>(objectCount) * 20 + 400);
    writeSection(startxref, [&text](std::string_view piece) { text += piece; });
    return text;
}

void XrefTable::writeSection(std::int64_t startxref, const std::function<void(std::string_view)>& write) const {
    if (!writable) return;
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
