// An input's bookmarks, read from its outline root depth first into one list.
#include <set>

#include "messages.h"
#include "pdf_input.h"
#include "pdf_lexer.h"

namespace {

using lexer::isDigit;

// The integer just past the first occurrence of key, held within the int32 range.
std::int32_t numberAfter(std::string_view text, std::string_view key) {
    bool found = false;
    return lexer::clampToInt32(lexer::integerAfterKey(text, key, found));
}

// The object number of the reference at pos ("n g R"), or 0.
std::int32_t referenceAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size() || !isDigit(text[pos])) return 0;
    std::size_t end = lexer::valueEnd(text, pos);
    if (end == std::string_view::npos || text[end - 1] != 'R') return 0;
    return lexer::readObjectNumber(text.substr(pos));
}

}  // namespace

void PdfInput::readOutlineRoot() {
    std::string text;
    if (!readObject(outlineRoot, text)) return;
    const std::string_view root(text);
    outlineFirstItem = numberAfter(root, "/First");
    outlineLastItem = numberAfter(root, "/Last");
    outlineRootCount = numberAfter(root, "/Count");
    readOutlineItems(outlineFirstItem);
}

void PdfInput::readOutlineItems(std::int32_t objectNumber) {
    // Depth first: a bookmark, the bookmarks below it, then its next sibling.
    std::vector<std::int32_t> pending{objectNumber};
    std::set<std::int32_t> visited;
    while (!pending.empty()) {
        const std::int32_t n = pending.back();
        pending.pop_back();
        if (n == 0 || !visited.insert(n).second) continue;
        OutlineItem item;
        if (!readOutlineItem(n, item)) continue;
        outlines.push_back(std::move(item));
        const OutlineItem& stored = outlines.back();
        if (stored.next != 0) pending.push_back(stored.next);
        if (stored.first != 0) pending.push_back(stored.first);
    }
}

bool PdfInput::readOutlineItem(std::int32_t n, OutlineItem& item) {
    // A link to an object the table does not hold leads to no bookmark.
    if (xref->getOffset(n) == 0) return false;
    std::string text;
    if (!readDecryptedObject(n, text)) return false;
    const std::size_t endobj = lexer::firstOccurrence(text, "endobj");
    std::string_view body = std::string_view(text).substr(0, endobj == lexer::npos ? text.size() : endobj);

    // Each key is read where its name first occurs.
    if (const std::size_t at = lexer::valueAfterKey(body, "/Title"); at != lexer::npos) {
        std::size_t pos = lexer::skipWhiteSpaceAndComments(body, at);
        if (pos < body.size() && (body[pos] == '(' || body[pos] == '<')) {
            item.title.parseString(body.substr(pos));
            // Titles are written as literal strings, whatever form they came in.
            item.title.setKind(PdfString::Kind::literal);
        }
    }
    item.parent = numberAfter(body, "/Parent");
    item.prev = numberAfter(body, "/Prev");
    item.next = numberAfter(body, "/Next");
    item.first = numberAfter(body, "/First");
    item.last = numberAfter(body, "/Last");
    item.count = numberAfter(body, "/Count");
    if (const std::size_t at = lexer::valueAfterKey(body, "/Dest"); at != lexer::npos) {
        std::size_t pos = lexer::skipWhiteSpaceAndComments(body, at);
        if (pos < body.size() && body[pos] == '[') pos = lexer::skipWhiteSpaceAndComments(body, pos + 1);
        item.destinationPage = referenceAt(body, pos);
        if (item.destinationPage != 0 && body[pos] != '[') item.destinationPage = destinationPage(item.destinationPage);
    } else if (const std::size_t action = lexer::valueAfterKey(body, "/A"); action != lexer::npos) {
        const std::size_t pos = lexer::skipSpaces(body, action);
        if (pos < body.size() && isDigit(body[pos])) {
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
std::int32_t PdfInput::destinationPage(std::int32_t objectNumber) const {
    std::string text;
    if (!readObject(objectNumber, text)) return objectNumber;
    const std::string_view object(text);
    std::size_t pos = lexer::objectValuePosition(object);
    if (pos >= object.size() || object[pos] != '[') return objectNumber;
    return referenceAt(object, lexer::skipWhiteSpaceAndComments(object, pos + 1));
}
