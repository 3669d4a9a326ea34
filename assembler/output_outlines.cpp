// The output's bookmarks: carried from the inputs, loaded from a text file,
// and written once as the document outline.
#include <algorithm>
#include <map>

#include "pdf_input.h"
#include "pdf_lexer.h"
#include "pdf_output.h"
#include "platform/platform.h"

namespace {

// Titles read from a bookmark file are cut to at most this many bytes.
constexpr std::size_t kMaxTitleLength = 99;
// Loading stops when fewer than this many bytes remain, so a shorter last line is ignored.
constexpr std::size_t kMinimumLine = 10;

// A target's references and destination names as the output has them; a
// page that was not inserted leaves the bookmark without a target.
void copyTarget(const OutlineItem& from, OutlineItem& to, ObjectCopier& copier) {
    // The four kinds of target are tried in this order, and only the first one present is copied.
    if (from.destinationPage != 0) {
        to.destinationPage = copier.numberFor(from.destinationPage);
        if (to.destinationPage != 0 && !from.destinationView.empty())
            to.destinationView = copier.copyReferences(from.destinationView);
    } else if (!from.destinationName.empty()) {
        // An empty result means the input did not rename this destination, so the original name is
        // kept.
        const std::string renamed = renamedDestination(from.destinationName, copier.inputRenames());
        to.destinationName = renamed.empty() ? from.destinationName : renamed;
    } else if (from.action != 0) {
        to.action = copier.copyObject(from.action);
    } else if (!from.actionText.empty()) {
        to.actionText = copier.copyReferences(from.actionText);
    }
}

}  // namespace

// Copies one input's bookmarks under new object numbers. Its top-level items are chained after the
// output's existing top-level items, while deeper items keep their own links, mapped to the new
// numbers.
void PdfOutput::importOutlines(const PdfInput& input, ObjectCopier& copier) {
    const std::vector<OutlineItem>& imported = input.outlineItems();
    if (imported.empty()) return;
    // A single root is shared by every input and by a loaded bookmark file.
    if (outlineRoot == 0) outlineRoot = file.reserveObject();
    // Every item gets its number before any is copied, so links to items later in the list can
    // already be mapped.
    for (const OutlineItem& item : imported) copier.assignNumber(item.objectNumber, file.reserveObject());
    // A link of 0 means no link and stays 0.
    auto mapped = [&](std::int32_t n) { return n == 0 ? 0 : copier.numberFor(n); };
    for (const OutlineItem& from : imported) {
        OutlineItem to;
        to.objectNumber = copier.numberFor(from.objectNumber);
        to.title.copyFrom(from.title);
        // An item is top level when its parent is the input's outline object; its own prev and
        // next links are then replaced.
        if (from.parent == input.outlinesObject()) {
            // A top-level bookmark goes on after the last top-level one so far.
            to.parent = outlineRoot;
            if (outlineFirstItem == 0) {
                outlineFirstItem = outlineLastItem = to.objectNumber;
            } else {
                // Linear search for the current last top-level item, which gains this item as its
                // /Next.
                for (OutlineItem& earlier : outlines) {
                    if (earlier.objectNumber == outlineLastItem) {
                        earlier.next = to.objectNumber;
                        break;
                    }
                }
                to.prev = outlineLastItem;
                outlineLastItem = to.objectNumber;
            }
        } else {
            to.parent = mapped(from.parent);
            to.next = mapped(from.next);
            to.prev = mapped(from.prev);
        }
        to.first = mapped(from.first);
        to.last = mapped(from.last);
        copyTarget(from, to, copier);
        to.count = from.count;
        outlines.push_back(std::move(to));
    }
    outlinesGathered = true;
}

// Loads bookmarks from a text file with one per line: id, parent id, position among siblings,
// output page and title. It returns false for an empty name or a file that cannot be read.
bool PdfOutput::loadOutlines(const std::string& name) {
    if (name.empty()) return false;
    std::string text;
    if (!platform::readWholeFile(name, text)) return false;

    // Index of this file's first bookmark, so that linking only touches the items loaded here.
    const std::size_t first = outlines.size();
    if (outlineRoot == 0) outlineRoot = file.reserveObject();

    using lexer::isControl;
    std::size_t pos = 0;
    while (pos < text.size() && isControl(text[pos])) ++pos;
    // For example, the line "3 1 2 7 Intro" gives id 3, the second child of item 1, on output page
    // 7, titled "Intro".
    while (text.size() - pos >= kMinimumLine) {
        // The four numbers, each ended by a blank, then the title up to the line's end.
        auto readNumber = [&]() {
            const std::int32_t value = lexer::readInt32(std::string_view(text).substr(pos));
            std::size_t blank = text.find(' ', pos);
            // Without a further blank, pos moves to the end of the text, and the rest of the line
            // is read as empty.
            pos = blank == std::string::npos ? text.size() : blank + 1;
            return value;
        };
        OutlineItem item;
        item.id = readNumber();
        item.parentId = readNumber();
        item.position = readNumber();
        const std::int32_t page = readNumber();
        // A page outside 1 to pageCount() leaves the bookmark without a target; page n uses the
        // object of the output's nth page.
        item.destinationPage = (page >= 1 && page <= pageCount()) ? pageObjects[static_cast<std::size_t>(page - 1)] : 0;
        item.objectNumber = file.reserveObject();
        std::size_t titleEnd = pos;
        while (titleEnd < text.size() && !isControl(text[titleEnd])) ++titleEnd;
        // The title runs to the next control character and is cut to kMaxTitleLength.
        const std::size_t titleLength = std::min(titleEnd - pos, kMaxTitleLength);
        item.title.setBytes(text.data() + pos, static_cast<std::int32_t>(titleLength), PdfString::Kind::literal);
        outlines.push_back(std::move(item));
        pos = titleEnd;
        while (pos < text.size() && isControl(text[pos])) ++pos;
    }
    linkLoadedOutlines(first);
    outlinesGathered = true;
    return true;
}

// Parents, siblings and children of the bookmarks of a file, from their
// numbers and positions.
void PdfOutput::linkLoadedOutlines(std::size_t first) {
    std::map<std::int32_t, std::int32_t> highest;  // parent id -> highest position
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> byPlace;  // (parent, position) -> object
    std::map<std::int32_t, std::int32_t> byId;
    for (std::size_t k = first; k < outlines.size(); ++k) {
        const OutlineItem& item = outlines[k];
        std::int32_t& top = highest[item.parentId];
        top = std::max(top, item.position);
        // emplace keeps the first item of any duplicated place or id.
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
    // Replaces any earlier top-level count with this file's highest top-level position.
    outlineTopCount = highestOf(0);
    for (std::size_t k = first; k < outlines.size(); ++k) {
        OutlineItem& b = outlines[k];
        const std::int32_t children = highestOf(b.id);
        // The negative count writes the item closed, with its children hidden.
        b.count = -children;
        if (b.parentId == 0) {
            b.parent = outlineRoot;
            // The first top-level item is recorded only when the output has none yet, for example
            // from an imported input.
            if (b.position == 1 && outlineFirstItem == 0) outlineFirstItem = b.objectNumber;
            else if (b.position != 1 && b.position == outlineTopCount) outlineLastItem = b.objectNumber;
        } else {
            auto it = byId.find(b.parentId);
            b.parent = it == byId.end() ? 0 : it->second;
        }
        // This file's first top-level item follows whatever was last at the top level, linking it
        // from that earlier item's next.
        if (b.position == 1 && b.parentId == 0) {
            b.prev = outlineLastItem;
            for (OutlineItem& other : outlines) {
                if (other.objectNumber == b.prev && b.prev != 0) {
                    other.next = b.objectNumber;
                    break;
                }
            }
            outlineLastItem = b.objectNumber;
        } else if (b.position == 1) {
            b.prev = 0;
        } else {
            b.prev = place(b.parentId, b.position - 1);
        }
        // The highest position under a parent has no next sibling.
        b.next = b.position == highestOf(b.parentId) ? 0 : place(b.parentId, b.position + 1);
        // Children are found at positions 1 and children under this item's id.
        b.first = children == 0 ? 0 : place(b.id, 1);
        b.last = children == 0 ? 0 : place(b.id, children);
    }
}

// Writes the outline root and every bookmark into their reserved objects. It returns false and
// writes nothing when no bookmarks were gathered, the output is closed, or the outline was already
// written.
bool PdfOutput::writeOutlines() {
    if (!outlinesGathered || closed || outlinesDone) return false;
    file.beginObject(outlineRoot);
    // The top-level count is written as an unsigned number.
    file.write("\r\n<<\r\n/Type /Outlines\r\n/Count " + std::to_string(static_cast<unsigned>(outlineTopCount)) +
               "\r\n/First " + referenceText(outlineFirstItem) + "\r\n/Last " + referenceText(outlineLastItem) +
               "\r\n>>\r\n");
    file.endObject();
    for (const OutlineItem& item : outlines) {
        file.beginObject(item.objectNumber);
        std::string text = "\r\n<<\r\n/Title (" + item.title.render(true) + ")\r\n/Parent " +
                           referenceText(item.parent) + "\r\n";
        if (item.count != 0) text += "/Count " + std::to_string(item.count) + "\r\n";
        if (item.prev != 0) text += "/Prev " + referenceText(item.prev) + "\r\n";
        if (item.next != 0) text += "/Next " + referenceText(item.next) + "\r\n";
        if (item.first != 0) text += "/First " + referenceText(item.first) + "\r\n";
        if (item.last != 0) text += "/Last " + referenceText(item.last) + "\r\n";
        if (item.destinationPage != 0) {
            // A page target without a view fits the whole page.
            const std::string& view = item.destinationView.empty() ? std::string("/Fit") : item.destinationView;
            text += "/Dest [" + referenceText(item.destinationPage) + " " + view + "]\r\n";
        }
        if (!item.destinationName.empty()) text += "/Dest " + item.destinationName + "\r\n";
        if (item.action != 0) text += "/A " + referenceText(item.action) + "\r\n";
        if (!item.actionText.empty()) text += "/A " + item.actionText + "\r\n";
        file.write(text + ">>\r\n");
        file.endObject();
    }
    outlinesDone = true;
    return true;
}
