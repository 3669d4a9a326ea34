// The output's bookmarks: carried from the inputs, loaded from a text file,
// and written once as the document outline.
#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/messages.h"
#include "input/pdf_input.h"
#include "lexer/pdf_lexer.h"
#include "output/pdf_output.h"
#include "platform/platform.h"

namespace folvane {

namespace {

constexpr std::size_t kMaxTitleLength = 99;
constexpr std::size_t kMinimumLine = 10;

// One line of a bookmark text file: "id parent position page title".
struct BookmarkLine {
    std::int32_t id = 0;
    std::int32_t parentId = 0;
    std::int32_t position = 0;
    std::int32_t page = 0;
    std::string title;
    unsigned lineNumber = 0;  // from 1, as an editor counts lines
};

// Counts the line ends (LF, CR LF or a lone CR) of text as positions advance.
class LineCounter {
public:
    explicit LineCounter(std::string_view source) : text(source) {}
    unsigned lineAt(std::size_t pos) {
        for (; counted < pos && counted < text.size(); ++counted) {
            const char c = text[counted];
            if (c == '\n' || (c == '\r' && (counted + 1 >= text.size() || text[counted + 1] != '\n'))) ++line;
        }
        return line;
    }

private:
    std::string_view text;
    std::size_t counted = 0;
    unsigned line = 1;
};

std::vector<BookmarkLine> readBookmarkLines(std::string_view text) {
    using lexer::isControl;
    std::vector<BookmarkLine> lines;
    LineCounter counter(text);
    std::size_t pos = 0;
    while (pos < text.size() && isControl(text[pos])) ++pos;
    while (text.size() - pos >= kMinimumLine) {
        // The four numbers, each ended by a blank, then the title up to the line's end.
        auto readNumber = [&]() {
            const std::int32_t value = lexer::readInt32(text.substr(pos));
            const std::size_t blank = text.find(' ', pos);
            pos = blank == std::string_view::npos ? text.size() : blank + 1;
            return value;
        };
        BookmarkLine line;
        line.lineNumber = counter.lineAt(pos);
        line.id = readNumber();
        line.parentId = readNumber();
        line.position = readNumber();
        line.page = readNumber();
        std::size_t titleEnd = pos;
        while (titleEnd < text.size() && !isControl(text[titleEnd])) ++titleEnd;
        line.title.assign(text.substr(pos, std::min(titleEnd - pos, kMaxTitleLength)));
        lines.push_back(std::move(line));
        pos = titleEnd;
        while (pos < text.size() && isControl(text[pos])) ++pos;
    }
    return lines;
}

// Why a line has no place in the tree.
enum class LeftOut { no, idNotPositive, idRepeated, parentMissing, parentCycle, parentLeftOut };

// Marks the lines left out for their own id: one not above 0, or one an
// earlier line has. lineOfId gets the line of each id kept.
std::vector<LeftOut> checkIds(const std::vector<BookmarkLine>& lines, std::map<std::int32_t, std::size_t>& lineOfId) {
    std::vector<LeftOut> why(lines.size(), LeftOut::no);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].id <= 0)
            why[k] = LeftOut::idNotPositive;
        else if (!lineOfId.emplace(lines[k].id, k).second)
            why[k] = LeftOut::idRepeated;
    }
    return why;
}

// Marks the lines whose chain of parents does not reach the top level: it
// names an id no line has, comes back to itself, or passes a line left out.
// Each chain is walked once: a line already decided ends a walk.
void leaveOutBrokenChains(const std::vector<BookmarkLine>& lines, const std::map<std::int32_t, std::size_t>& lineOfId,
                          std::vector<LeftOut>& why) {
    enum class State { open, walking, placed, leftOut };
    std::vector<State> state(lines.size(), State::open);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (why[k] != LeftOut::no) state[k] = State::leftOut;
    }
    for (std::size_t start = 0; start < lines.size(); ++start) {
        std::vector<std::size_t> path;  // the lines walked, from start up its parents
        std::size_t at = start;
        State outcome = State::open;
        LeftOut reason = LeftOut::parentLeftOut;  // of the lines below the one that fails
        std::size_t failing = 0;                  // index in path from which lines fail for reason itself
        while (outcome == State::open && state[at] == State::open) {
            state[at] = State::walking;
            path.push_back(at);
            const std::int32_t parent = lines[at].parentId;
            const auto found = lineOfId.find(parent);
            if (parent == 0) {
                outcome = State::placed;
            } else if (found == lineOfId.end()) {
                outcome = State::leftOut;
                reason = LeftOut::parentMissing;
                failing = path.size() - 1;
            } else {
                at = found->second;
            }
        }
        if (outcome == State::open && state[at] == State::walking) {
            outcome = State::leftOut;
            reason = LeftOut::parentCycle;
            failing = static_cast<std::size_t>(std::find(path.begin(), path.end(), at) - path.begin());
        } else if (outcome == State::open) {
            outcome = state[at];  // the chain joins one decided before
        }
        for (std::size_t i = 0; i < path.size(); ++i) {
            state[path[i]] = outcome;
            if (outcome == State::leftOut) why[path[i]] = i >= failing ? reason : LeftOut::parentLeftOut;
        }
    }
}

// Names each line left out in a notice; the others are the tree's.
std::vector<bool> noticeLeftOutLines(const std::vector<BookmarkLine>& lines,
                                     const std::map<std::int32_t, std::size_t>& lineOfId,
                                     const std::vector<LeftOut>& why, const std::string& fileName) {
    std::vector<bool> inTree(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const BookmarkLine& line = lines[k];
        const char* file = fileName.c_str();
        switch (why[k]) {
            case LeftOut::no: inTree[k] = true; break;
            case LeftOut::idNotPositive: notice(kNoticeBookmarkIdNotPositive, file, line.lineNumber, line.id); break;
            case LeftOut::idRepeated:
                notice(kNoticeBookmarkIdRepeated, file, line.lineNumber, line.id,
                       lines[lineOfId.at(line.id)].lineNumber);
                break;
            case LeftOut::parentMissing:
                notice(kNoticeBookmarkParentMissing, file, line.lineNumber, line.parentId, line.id);
                break;
            case LeftOut::parentCycle: notice(kNoticeBookmarkParentCycle, file, line.lineNumber, line.id); break;
            case LeftOut::parentLeftOut:
                notice(kNoticeBookmarkParentLeftOut, file, line.lineNumber, line.parentId, line.id);
                break;
        }
    }
    return inTree;
}

// Which lines make a place in the tree: a line needs an id above 0 that no
// earlier line has, and a chain of parents, each the id of such a line, that
// reaches the top level (parent 0) without coming back to itself. Each line
// left out is named in a notice.
std::vector<bool> linesInTheTree(const std::vector<BookmarkLine>& lines, const std::string& fileName) {
    std::map<std::int32_t, std::size_t> lineOfId;
    std::vector<LeftOut> why = checkIds(lines, lineOfId);
    leaveOutBrokenChains(lines, lineOfId, why);
    return noticeLeftOutLines(lines, lineOfId, why, fileName);
}

// A target's references and destination names as the output has them; a
// page that was not inserted leaves the bookmark without a target.
void copyTarget(const OutlineItem& from, OutlineItem& to, ObjectCopier& copier) {
    if (from.destinationPage != 0) {
        to.destinationPage = copier.numberFor(from.destinationPage);
        if (to.destinationPage != 0 && !from.destinationView.empty())
            to.destinationView = copier.copyReferences(from.destinationView);
    } else if (!from.destinationName.empty()) {
        const std::string renamed = renamedDestination(from.destinationName, copier.inputRenames());
        to.destinationName = renamed.empty() ? from.destinationName : renamed;
    } else if (from.action != 0) {
        to.action = copier.copyObject(from.action);
    } else if (!from.actionText.empty()) {
        to.actionText = copier.copyReferences(from.actionText);
    }
}

}  // namespace

void PdfOutput::importOutlines(const PdfInput& input, ObjectCopier& copier) {
    const std::vector<OutlineItem>& imported = input.outline().items;
    if (imported.empty()) return;
    if (bookmarks.root == 0) bookmarks.root = file.reserveObject();
    for (const OutlineItem& item : imported) copier.assignNumber(item.objectNumber, file.reserveObject());
    auto mapped = [&](std::int32_t n) { return n == 0 ? 0 : copier.numberFor(n); };
    for (const OutlineItem& from : imported) {
        OutlineItem to;
        to.objectNumber = copier.numberFor(from.objectNumber);
        to.title = from.title;
        if (from.parent == input.outline().root) {
            // A top-level bookmark goes on after the last top-level one so far.
            to.parent = bookmarks.root;
            if (bookmarks.first == 0) {
                bookmarks.first = to.objectNumber;
            } else {
                bookmarks.items[outlineLastIndex].next = to.objectNumber;
                to.prev = bookmarks.last;
            }
            bookmarks.last = to.objectNumber;
            outlineLastIndex = bookmarks.items.size();
        } else {
            to.parent = mapped(from.parent);
            to.next = mapped(from.next);
            to.prev = mapped(from.prev);
        }
        to.first = mapped(from.first);
        to.last = mapped(from.last);
        copyTarget(from, to, copier);
        to.count = from.count;
        to.colour = from.colour;
        to.style = from.style;
        bookmarks.items.push_back(std::move(to));
    }
    lifecycle.gatherOutlines();
}

bool PdfOutput::loadOutlines(const std::string& name) {
    if (name.empty()) return false;
    std::string text;
    std::int64_t size = 0;
    if (const platform::TextFileRead read = platform::readTextLines(name, text, size);
        read != platform::TextFileRead::read) {
        if (read == platform::TextFileRead::tooLarge) reportTextFileTooLarge(name, size);
        return false;
    }

    const std::vector<BookmarkLine> lines = readBookmarkLines(text);
    const std::vector<bool> inTree = linesInTheTree(lines, name);
    const std::size_t first = bookmarks.items.size();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (!inTree[k]) continue;
        if (bookmarks.root == 0) bookmarks.root = file.reserveObject();
        const BookmarkLine& line = lines[k];
        OutlineItem item;
        item.id = line.id;
        item.parentId = line.parentId;
        item.position = line.position;
        const std::int32_t page = line.page;
        item.destinationPage = (page >= 1 && page <= pageCount()) ? pageObjects[static_cast<std::size_t>(page - 1)] : 0;
        item.objectNumber = file.reserveObject();
        item.title.setBytes(line.title.data(), static_cast<std::int32_t>(line.title.size()), PdfString::Kind::literal);
        bookmarks.items.push_back(std::move(item));
    }
    if (bookmarks.items.size() == first) {
        // No outline rather than a root without bookmarks.
        notice(kNoticeNoBookmarkTree, name.c_str());
        return true;
    }
    linkLoadedOutlines(first);
    lifecycle.gatherOutlines();
    return true;
}

// Parents, siblings and children of the bookmarks of a file, from their
// numbers and positions: the children of one parent follow each other in the
// order of their positions (lines of one position in file order), and the
// top-level ones go on after the last top-level bookmark so far.
void PdfOutput::linkLoadedOutlines(std::size_t first) {
    std::map<std::int32_t, std::vector<std::size_t>> children;  // parent id -> items, in order
    std::map<std::int32_t, std::int32_t> numberOfId;
    for (std::size_t k = first; k < bookmarks.items.size(); ++k) {
        children[bookmarks.items[k].parentId].push_back(k);
        numberOfId[bookmarks.items[k].id] = bookmarks.items[k].objectNumber;
    }
    for (auto& [parent, items] : children) {
        std::stable_sort(items.begin(), items.end(), [&](std::size_t a, std::size_t b) {
            return bookmarks.items[a].position < bookmarks.items[b].position;
        });
        for (std::size_t i = 0; i < items.size(); ++i) {
            OutlineItem& item = bookmarks.items[items[i]];
            item.parent = parent == 0 ? bookmarks.root : numberOfId[parent];
            item.prev = i > 0 ? bookmarks.items[items[i - 1]].objectNumber : 0;
            item.next = i + 1 < items.size() ? bookmarks.items[items[i + 1]].objectNumber : 0;
        }
    }
    for (std::size_t k = first; k < bookmarks.items.size(); ++k) {
        OutlineItem& item = bookmarks.items[k];
        const auto kids = children.find(item.id);
        if (kids == children.end()) continue;
        // Every bookmark that has children is written closed.
        item.count = -static_cast<std::int32_t>(kids->second.size());
        item.first = bookmarks.items[kids->second.front()].objectNumber;
        item.last = bookmarks.items[kids->second.back()].objectNumber;
    }

    const std::vector<std::size_t>& top = children[0];
    OutlineItem& firstTop = bookmarks.items[top.front()];
    firstTop.prev = bookmarks.last;
    if (bookmarks.last != 0) bookmarks.items[outlineLastIndex].next = firstTop.objectNumber;
    if (bookmarks.first == 0) bookmarks.first = firstTop.objectNumber;
    bookmarks.last = bookmarks.items[top.back()].objectNumber;
    outlineLastIndex = top.back();
    bookmarks.count = static_cast<std::int32_t>(top.size());
}

bool PdfOutput::writeOutlines() {
    if (!lifecycle.mayWriteOutlines()) return false;
    file.beginObject(bookmarks.root);
    file.write("\r\n<<\r\n/Type /Outlines\r\n/Count " + std::to_string(static_cast<unsigned>(bookmarks.count)) +
               "\r\n/First " + referenceText(bookmarks.first) + "\r\n/Last " + referenceText(bookmarks.last) +
               "\r\n>>\r\n");
    file.endObject();
    for (const OutlineItem& item : bookmarks.items) {
        file.beginObject(item.objectNumber);
        std::string text =
            "\r\n<<\r\n/Title (" + item.title.render(true) + ")\r\n/Parent " + referenceText(item.parent) + "\r\n";
        if (item.count != 0) text += "/Count " + std::to_string(item.count) + "\r\n";
        if (item.prev != 0) text += "/Prev " + referenceText(item.prev) + "\r\n";
        if (item.next != 0) text += "/Next " + referenceText(item.next) + "\r\n";
        if (item.first != 0) text += "/First " + referenceText(item.first) + "\r\n";
        if (item.last != 0) text += "/Last " + referenceText(item.last) + "\r\n";
        if (item.destinationPage != 0) {
            const std::string& view = item.destinationView.empty() ? std::string("/Fit") : item.destinationView;
            text += "/Dest [" + referenceText(item.destinationPage) + " " + view + "]\r\n";
        }
        if (!item.destinationName.empty()) text += "/Dest " + item.destinationName + "\r\n";
        if (item.action != 0) text += "/A " + referenceText(item.action) + "\r\n";
        if (!item.actionText.empty()) text += "/A " + item.actionText + "\r\n";
        if (!item.colour.empty()) text += "/C " + item.colour + "\r\n";
        if (!item.style.empty()) text += "/F " + item.style + "\r\n";
        file.write(text + ">>\r\n");
        file.endObject();
    }
    lifecycle.outlinesWritten();
    return true;
}

}  // namespace folvane
