#include "objects/read_xref_table.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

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

// The number that the width digits at the start of text spell, as
// lexer::readInteger reads it there, when they are all digits and no digit
// follows them; -1 otherwise, for the general reading. An entry line's
// offset and generation are read this way, without a call per byte.
std::int64_t fixedWidthNumber(std::string_view text, std::size_t width) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.size() <= width || digit(text[width])) return -1;
    std::int64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        if (!digit(text[i])) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The number at the start of an entry line's field, width digits when it is
// written as the format gives it.
std::int64_t entryField(std::string_view field, std::size_t width) {
    const std::int64_t fixed = fixedWidthNumber(field, width);
    return fixed >= 0 ? fixed : lexer::readInteger(field);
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

}  // namespace

ReadXrefTable ReadXrefTable::readFrom(const FileSource& file) {
    ReadXrefTable table;
    table.readFile(file);
    if (table.objectCount <= 0) {
        if (table.readFailure == Failure::none) table.readFailure = Failure::noTable;
        table.objectCount = 0;
        table.clearEntries();
    }
    return table;
}

void ReadXrefTable::readFile(const FileSource& file) {
    char header[8] = {};
    const std::string_view headerBytes = file.window(0, sizeof header);
    const std::size_t got = std::min(headerBytes.size(), sizeof header);
    std::copy_n(headerBytes.begin(), got, header);  // an empty view may have no bytes at all to point at
    if (got < 4 || std::memcmp(header, "%PDF", 4) != 0) return;
    versionText = {header[5], '.', header[7]};

    const std::int64_t fileSize = file.size();
    const std::int64_t tailStart = fileSize < kTailSize ? 0 : fileSize - kTailSize;
    const std::string_view tailView = fileWindow(file, tailStart, kTailSize);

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

bool ReadXrefTable::readSection(const FileSource& file, std::int64_t sectionOffset, SectionTrailer& trailer) {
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

void ReadXrefTable::readSubsections(std::string_view section, std::size_t& pos) {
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
                    entry.offset = line[17] == 'f' ? 0 : entryField(line, 10);
                    entry.generation =
                        static_cast<std::int32_t>(std::clamp<std::int64_t>(entryField(line.substr(11), 5), 0, 65535));
                    entry.type = line[17];
                }
            }
            pos = lexer::skipWhiteSpace(section, pos + 18);
        }
        pos = lexer::skipWhiteSpace(section, pos);
    }
}

void ReadXrefTable::takeTrailerKeys(std::string_view dictionary, SectionTrailer& trailer) {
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

XrefEntry& ReadXrefTable::listedEntry(std::int32_t n, std::int64_t listed) {
    ++linesListed;
    const auto index = static_cast<std::size_t>(n);
    if (n >= objectCount || index >= entries.size()) growTo(std::int64_t{n} + 1, listed);
    return index < entries.size() ? entries[index] : sparseEntries[n];
}

void ReadXrefTable::clearEntries() {
    entries.clear();
    sparseEntries.clear();
    linesListed = 0;
}

void ReadXrefTable::reserveListed(std::int64_t listed, std::size_t linesLeft) {
    const std::size_t reachable = std::min<std::size_t>(denseBoundFor(linesListed + linesLeft), kMaxObjectNumber + 1);
    const std::size_t room =
        std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int64_t>(listed, 0)), reachable);
    // At least twice the room held before: subsections that each reach a
    // little further do not move the entries again and again.
    if (room > entries.capacity()) entries.reserve(std::max(room, std::min(2 * entries.capacity(), reachable)));
}

void ReadXrefTable::growTo(std::int64_t needed, std::int64_t listed) {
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
bool ReadXrefTable::offsetChecked(std::int32_t n) const {
    const XrefEntry* entry = entryOf(n);
    return entry == nullptr || entry->offsetChecked;
}

void ReadXrefTable::setCheckedOffset(std::int32_t n, std::int64_t offset) {
    // The entry may stand in the dense slots or the sparse map.
    XrefEntry* entry = entryOf(n);
    if (entry == nullptr) return;
    entry->offset = offset;
    entry->offsetChecked = true;
}

}  // namespace folvane
