// Bookmarks: read from inputs, carried into the output, loaded from a text
// file, and written as the output's document outline.
#include <algorithm>
#include <map>
#include <set>

#include "messages.h"
#include "pdf_file.h"
#include "pdf_lexer.h"

namespace {

// Added to the outline capacity whenever growOutlines is asked for zero or fewer slots. For
// example, the first call on an empty table gives 100 slots.
constexpr std::int32_t kDefaultGrowth = 100;
// Titles loaded from a text file are cut to this many bytes.
constexpr std::size_t kMaxTitleLength = 99;
// loadOutlines stops reading once fewer than this many bytes remain, so a trailing fragment
// shorter than this is ignored.
constexpr std::size_t kMinimumLine = 10;

using lexer::isDigit;

// The integer just past the first occurrence of key, held within the int32 range.
std::int32_t numberAfter(std::string_view text, std::string_view key) {
    bool found = false;
    return lexer::clampToInt32(lexer::integerAfterKey(text, key, found));
}

// The object number of the reference at pos ("n g R"), or 0.
std::int32_t referenceAt(std::string_view text, std::size_t pos) {
    // Returns 0 unless a digit starts the value. For example, "12 0 R" gives 12, while "/Fit"
    // gives 0.
    if (pos >= text.size() || !isDigit(text[pos])) return 0;
    std::size_t end = lexer::valueEnd(text, pos);
    // The value must end in 'R', so a plain number such as "12" is not taken as a reference.
    if (end == std::string_view::npos || text[end - 1] != 'R') return 0;
    return lexer::readObjectNumber(text.substr(pos));
}

std::string numberText(std::int32_t value) { return std::to_string(value); }

}  // namespace

// Grows the table by slots and resizes the vector, which keeps the items already stored. Returns
// the new capacity.
std::int32_t C_pdfFile::growOutlines(std::int32_t slots) {
    if (slots <= 0) slots = kDefaultGrowth;
    outlineCapacity += slots;
    outlineItems.resize(static_cast<std::size_t>(outlineCapacity));
    return outlineCapacity;
}

void C_pdfFile::readOutlineRoot() {
    // Each call adds another kDefaultGrowth slots, even when the table is not empty.
    growOutlines(0);
    std::string text;
    std::int32_t end = readObject(outlinesObject, text);
    if (end < 0) return;
    // Only the text up to the end that readObject returns is searched, so keys of later objects
    // are not picked up.
    std::string_view root = std::string_view(text).substr(0, static_cast<std::size_t>(end));
    outlineFirst = numberAfter(root, "/First");
    outlineLast = numberAfter(root, "/Last");
    outlineCount = numberAfter(root, "/Count");
    // The walk starts at the root's first bookmark, and its result becomes the item count.
    outlineItemCount = readOutlineItem(outlineFirst);
}

std::int32_t C_pdfFile::readOutlineItem(std::int32_t objectNumber) {
    // Only an opened input file has bookmarks to read. Otherwise the result is 0, not the current
    // count.
    if (!opened || mode != kInput) return 0;
    // Depth first: a bookmark, the bookmarks below it, then its next sibling.
    std::vector<std::int32_t> pending{objectNumber};
    std::set<std::int32_t> visited;
    while (!pending.empty()) {
        const std::int32_t n = pending.back();
        pending.pop_back();
        // A zero link means no bookmark. The visited set stops the walk when a damaged file links
        // a bookmark back to one already read.
        if (n == 0 || !visited.insert(n).second) continue;
        OutlineItem item;
        if (!readOneOutlineItem(n, item)) continue;
        // When the table is full it grows by twice the count, or by 1 when empty. For example, 100
        // items in 100 slots grow to 300.
        if (outlineItemCount >= outlineCapacity) growOutlines(std::max(2 * outlineItemCount, 1));
        outlineItems[static_cast<std::size_t>(outlineItemCount++)] = std::move(item);
        // The reference is taken only after the item is moved in, since the move leaves item
        // empty.
        const OutlineItem& stored = outlineItems[static_cast<std::size_t>(outlineItemCount - 1)];
        if (stored.next != 0) pending.push_back(stored.next);
        // The child is pushed last so it is popped first. Children are therefore stored before the
        // next sibling, in depth-first order.
        if (stored.first != 0) pending.push_back(stored.first);
    }
    return outlineItemCount;
}

bool C_pdfFile::readOneOutlineItem(std::int32_t n, OutlineItem& item) {
    // A link to an object the table does not hold leads to no bookmark.
    if (xref->getOffset(n) == 0) return false;
    std::string text;
    if (readInputObject(n, text) < 0) return false;
    const std::size_t endobj = lexer::firstOccurrence(text, "endobj");
    // The body is cut at "endobj" so that keys of whatever follows are not read.
    std::string_view body = std::string_view(text).substr(0, endobj == lexer::npos ? text.size() : endobj);

    // Each key is read where its name first occurs.
    if (const std::size_t at = lexer::valueAfterKey(body, "/Title"); at != lexer::npos) {
        std::size_t pos = lexer::skipWhiteSpaceAndComments(body, at);
        // Only a string value starting with '(' or '<' is taken as a title. Otherwise the title
        // stays empty.
        if (pos < body.size() && (body[pos] == '(' || body[pos] == '<')) {
            item.title.parseString(body.substr(pos));
            // Titles are written as literal strings, whatever form they came in.
            item.title.setKind(PdfString::Kind::literal);
        }
    }
    // Each link is the integer after its key, which for "7 0 R" is the object number 7.
    item.parent = numberAfter(body, "/Parent");
    item.prev = numberAfter(body, "/Prev");
    item.next = numberAfter(body, "/Next");
    item.first = numberAfter(body, "/First");
    item.last = numberAfter(body, "/Last");
    item.count = numberAfter(body, "/Count");
    if (const std::size_t at = lexer::valueAfterKey(body, "/Dest"); at != lexer::npos) {
        std::size_t pos = lexer::skipWhiteSpaceAndComments(body, at);
        // For an inline array such as "[12 0 R /Fit]", the '[' and the blanks after it are
        // skipped, so the page reference 12 is read.
        if (pos < body.size() && body[pos] == '[') pos = lexer::skipWhiteSpaceAndComments(body, pos + 1);
        item.destinationPage = referenceAt(body, pos);
        // destinationPage reads the referenced object. An array object yields the page it names
        // first, and any other object, such as a page, keeps its own number.
        if (item.destinationPage != 0 && body[pos] != '[') item.destinationPage = destinationPage(item.destinationPage);
    } else if (const std::size_t action = lexer::valueAfterKey(body, "/A"); action != lexer::npos) {
        const std::size_t pos = lexer::skipSpaces(body, action);
        if (pos < body.size() && isDigit(body[pos])) {
            // Only an action given as an indirect reference is kept, by its object number. An
            // inline action raises a notice and is dropped.
            item.action = lexer::readObjectNumber(body.substr(pos));
        } else {
            notice(kNoticeActionDestination);
        }
    }
    item.objectNumber = n;
    return true;
}

// A /Dest that refers to an array object shows the page that the array
// names first; any other object is taken as the page itself.
std::int32_t C_pdfFile::destinationPage(std::int32_t objectNumber) {
    std::string text;
    const std::int32_t end = readObject(objectNumber, text);
    // An object that cannot be read is taken as the page itself.
    if (end < 0) return objectNumber;
    std::string_view object = std::string_view(text).substr(0, static_cast<std::size_t>(end));
    std::size_t pos = lexer::objectValuePosition(object);
    if (pos >= object.size() || object[pos] != '[') return objectNumber;
    // For example, "[7 0 R /XYZ 0 792 0]" gives 7. Anything other than a reference as the first
    // element gives 0.
    return referenceAt(object, lexer::skipWhiteSpaceAndComments(object, pos + 1));
}

// Appends the input's bookmarks after the c already held, renumbered into this file's object
// numbers.
bool C_pdfFile::importOutlines(C_pdfFile& input) {
    const std::int32_t c = outlineItemCount;
    const std::int32_t m = input.outlineItemCount;
    if (m == 0) return true;
    // Grows by c + m + 1 slots, which is always enough for the m new items.
    if (c + m > outlineCapacity) growOutlines(c + m + 1);
    // The root's number is reserved on first use. As elsewhere here, addObject(...) - 1 is used as
    // the new object's number.
    if (outlinesObject == 0) outlinesObject = xref->addObject(0, 0, 'n') - 1;
    // Every imported bookmark is numbered before any is linked, so links to later items, such as
    // next or first, can already be mapped.
    for (std::int32_t k = 0; k < m; ++k) {
        const std::int32_t number = xref->addObject(0, 0, 'n') - 1;
        input.xref->setNewNumber(input.outlineItems[static_cast<std::size_t>(k)].objectNumber, number);
    }
    // mapped keeps 0 as "no link" and otherwise uses the input's renumbering.
    auto mapped = [&](std::int32_t n) { return n == 0 ? 0 : input.xref->getNewNumber(n); };
    for (std::int32_t k = 0; k < m; ++k) {
        const OutlineItem& from = input.outlineItems[static_cast<std::size_t>(k)];
        OutlineItem& to = outlineItems[static_cast<std::size_t>(c + k)];
        to = OutlineItem{};
        to.objectNumber = input.xref->getNewNumber(from.objectNumber);
        to.title.copyFrom(from.title);
        // A top-level bookmark of the input is chained after the output's current last top-level
        // bookmark. Its own prev and next are not copied. For example, with top-level A then B,
        // the imported C gets prev B, B gets next C, and C becomes outlineLast.
        if (from.parent == input.outlinesObject) {
            to.parent = outlinesObject;
            if (outlineFirst == 0) {
                outlineFirst = outlineLast = to.objectNumber;
            } else {
                // Only the items already filled, up to c + k, are searched for the current last
                // one.
                for (std::int32_t j = 0; j < c + k; ++j) {
                    if (outlineItems[static_cast<std::size_t>(j)].objectNumber == outlineLast) {
                        outlineItems[static_cast<std::size_t>(j)].next = to.objectNumber;
                        break;
                    }
                }
                to.prev = outlineLast;
                outlineLast = to.objectNumber;
            }
        } else {
            to.parent = mapped(from.parent);
            to.next = mapped(from.next);
            to.prev = mapped(from.prev);
        }
        to.first = mapped(from.first);
        to.last = mapped(from.last);
        // The page must already have an output number from the input's renumbering. Otherwise this
        // is 0 and no /Dest is written.
        if (from.destinationPage != 0) to.destinationPage = mapped(from.destinationPage);
        else if (from.action != 0) to.action = copyObject(input, from.action);
        to.count = from.count;
    }
    outlineItemCount = c + m;
    outlinesLoaded = true;
    return true;
}

bool C_pdfFile::loadOutlines(const std::string& name) {
    // Only an output file loads bookmarks from text.
    if (mode != kOutput || name.empty()) return false;
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) return false;
    std::string text;
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    std::fclose(file);

    if (outlineCapacity == 0) growOutlines(0);
    // Only the items from this index on are linked by linkLoadedOutlines.
    const std::int32_t first = outlineItemCount;
    if (outlinesObject == 0) outlinesObject = xref->addObject(0, 0, 'n') - 1;

    using lexer::isControl;
    std::size_t pos = 0;
    while (pos < text.size() && isControl(text[pos])) ++pos;
    // Each line holds id, parent id, position and page as blank-separated integers, then the title
    // up to a control character. For example, "2 1 1 5 Intro" is item 2 under item 1, first among
    // its siblings, pointing to page 5.
    while (text.size() - pos >= kMinimumLine) {
        auto readNumber = [&]() {
            const std::int32_t value = lexer::readInt32(std::string_view(text).substr(pos));
            std::size_t blank = text.find(' ', pos);
            // Moves past the next blank. With no blank left, pos goes to the end of the text.
            pos = blank == std::string::npos ? text.size() : blank + 1;
            return value;
        };
        // Grows by kDefaultGrowth when one slot or less remains.
        if (outlineItemCount + 1 >= outlineCapacity) growOutlines(0);
        OutlineItem& item = outlineItems[static_cast<std::size_t>(outlineItemCount++)];
        item = OutlineItem{};
        item.id = readNumber();
        item.parentId = readNumber();
        item.position = readNumber();
        const std::int32_t page = readNumber();
        // Pages are counted from 1, so page 3 is kids[2]. A page outside 1..pageCount gives no
        // destination.
        item.destinationPage = (page >= 1 && page <= pageCount) ? kids[static_cast<std::size_t>(page - 1)] : 0;
        item.objectNumber = xref->addObject(0, 0, 'n') - 1;
        std::size_t titleEnd = pos;
        while (titleEnd < text.size() && !isControl(text[titleEnd])) ++titleEnd;
        // The title ends at the first control character, such as a line break, and is cut to 99
        // bytes.
        const std::size_t titleLength = std::min(titleEnd - pos, kMaxTitleLength);
        item.title.setBytes(text.data() + pos, static_cast<std::int32_t>(titleLength), PdfString::Kind::literal);
        pos = titleEnd;
        while (pos < text.size() && isControl(text[pos])) ++pos;
    }
    linkLoadedOutlines(first);
    outlinesLoaded = true;
    return true;
}

// Parents, siblings and children of the bookmarks of a file, from their
// numbers and positions.
void C_pdfFile::linkLoadedOutlines(std::int32_t first) {
    // Uses each parent's highest position as its number of children, so positions are expected to
    // run from 1 without gaps.
    std::map<std::int32_t, std::int32_t> highest;  // parent id -> highest position
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> byPlace;  // (parent, position) -> object
    std::map<std::int32_t, std::int32_t> byId;
    for (std::int32_t k = first; k < outlineItemCount; ++k) {
        const OutlineItem& item = outlineItems[static_cast<std::size_t>(k)];
        std::int32_t& top = highest[item.parentId];
        top = std::max(top, item.position);
        // emplace keeps the first item for a duplicate (parent, position) or id.
        byPlace.emplace(std::make_pair(item.parentId, item.position), item.objectNumber);
        byId.emplace(item.id, item.objectNumber);
    }
    auto highestOf = [&](std::int32_t id) {
        auto it = highest.find(id);
        return it == highest.end() ? 0 : it->second;
    };
    auto place = [&](std::int32_t parent, std::int32_t position) {
        auto it = byPlace.find({parent, position});
        return it == byPlace.end() ? 0 : it->second;
    };
    // For example, top-level positions 1, 2 and 3 give a root count of 3.
    outlineCount = highestOf(0);
    for (std::int32_t k = first; k < outlineItemCount; ++k) {
        OutlineItem& b = outlineItems[static_cast<std::size_t>(k)];
        const std::int32_t children = highestOf(b.id);
        // A negative count writes the bookmark closed, with its children hidden.
        b.count = -children;
        if (b.parentId == 0) {
            b.parent = outlinesObject;
            if (b.position == 1 && outlineFirst == 0) outlineFirst = b.objectNumber;
            else if (b.position != 1 && b.position == outlineCount) outlineLast = b.objectNumber;
        } else {
            auto it = byId.find(b.parentId);
            // A parent id not found among the loaded items leaves parent 0.
            b.parent = it == byId.end() ? 0 : it->second;
        }
        // Each top-level first bookmark is chained after the current outlineLast. The bookmarks of
        // a later loaded file therefore follow the earlier ones.
        if (b.position == 1 && b.parentId == 0) {
            b.prev = outlineLast;
            // The whole vector is searched, including items from imports and earlier loads.
            for (OutlineItem& other : outlineItems) {
                if (other.objectNumber == b.prev && b.prev != 0) {
                    other.next = b.objectNumber;
                    break;
                }
            }
            outlineLast = b.objectNumber;
        } else if (b.position == 1) {
            b.prev = 0;
        } else {
            b.prev = place(b.parentId, b.position - 1);
        }
        // For example, the item at position 2 of 3 gets place(parent, 1) as prev and place(parent,
        // 3) as next. The last position gets no next.
        b.next = b.position == highestOf(b.parentId) ? 0 : place(b.parentId, b.position + 1);
        b.first = children == 0 ? 0 : place(b.id, 1);
        // The first child is at position 1 and the last at the position equal to the number of
        // children.
        b.last = children == 0 ? 0 : place(b.id, children);
    }
}

bool C_pdfFile::writeOutlines() {
    // The outline is written at most once, only to an open output that has loaded or imported
    // bookmarks.
    if (mode != kOutput || !outlinesLoaded || closed || outlinesWritten) return false;
    // The offset is recorded before writing, so the cross-reference table points at the start of
    // "obj".
    xref->setOffset(outlinesObject, position());
    writeText(numberText(outlinesObject) + " 0 obj\r\n<<\r\n/Type /Outlines\r\n/Count " +
              std::to_string(static_cast<unsigned>(outlineCount)) + "\r\n/First " + numberText(outlineFirst) +
              " 0 R\r\n/Last " + numberText(outlineLast) + " 0 R\r\n>>\r\nendobj\r\n");
    for (std::int32_t k = 0; k < outlineItemCount; ++k) {
        const OutlineItem& item = outlineItems[static_cast<std::size_t>(k)];
        xref->setOffset(item.objectNumber, position());
        std::string text = numberText(item.objectNumber) + " 0 obj\r\n<<\r\n/Title (" + item.title.render(true) +
                           ")\r\n/Parent " + numberText(item.parent) + " 0 R\r\n";
        // Zero counts and zero links are left out of the dictionary.
        if (item.count != 0) text += "/Count " + std::to_string(item.count) + "\r\n";
        if (item.prev != 0) text += "/Prev " + numberText(item.prev) + " 0 R\r\n";
        if (item.next != 0) text += "/Next " + numberText(item.next) + " 0 R\r\n";
        if (item.first != 0) text += "/First " + numberText(item.first) + " 0 R\r\n";
        if (item.last != 0) text += "/Last " + numberText(item.last) + " 0 R\r\n";
        // Each destination is written as its page, fitted to the window.
        if (item.destinationPage != 0) text += "/Dest [" + numberText(item.destinationPage) + " 0 R /Fit]\r\n";
        if (item.action != 0) text += "/A " + numberText(item.action) + " 0 R\r\n";
        text += ">>\r\nendobj\r\n";
        writeText(text);
    }
    outlinesWritten = true;
    return true;
}
