// An input's bookmarks, read from its outline root depth first into one list.
#include <set>
#include <string>

#include "pdf_input.h"
#include "pdf_lexer.h"

namespace {

using lexer::isDigit;

// The integer just past the first occurrence of key, held within the int32 range.
std::int32_t numberAfter(std::string_view text, std::string_view key) {
    bool found = false;
    return lexer::clampToInt32(lexer::integerAfterKey(text, key, found));
}

using lexer::isStringStart;
using lexer::referenceAt;

// [page view...]: the page's object and the view as written ("/Fit" left
// out, and so is a view that is missing or does not close).
void readExplicitDestination(std::string_view array, OutlineItem& item) {
    const std::size_t pagePos = lexer::skipWhiteSpaceAndComments(array, 1);
    item.destinationPage = referenceAt(array, pagePos);
    if (item.destinationPage == 0) return;
    const std::size_t viewPos = lexer::skipWhiteSpaceAndComments(array, lexer::valueEnd(array, pagePos));
    const std::size_t close = lexer::valueEnd(array, 0);
    if (close == lexer::npos || viewPos >= close - 1) return;
    std::size_t viewEnd = close - 1;
    while (viewEnd > viewPos && lexer::isWhiteSpace(array[viewEnd - 1])) --viewEnd;
    const std::string_view view = array.substr(viewPos, viewEnd - viewPos);
    if (view != "/Fit") item.destinationView.assign(view);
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
    if (objectOffset(n) == 0) return false;
    std::string text;
    if (!readDecryptedObject(n, text)) return false;
    const std::size_t endobj = lexer::firstOccurrence(text, "endobj");
    std::string_view body = std::string_view(text).substr(0, endobj == lexer::npos ? text.size() : endobj);
    auto valueOf = [&](std::size_t afterKey) { return body.substr(lexer::skipWhiteSpaceAndComments(body, afterKey)); };

    // Each key is read where its name first occurs.
    if (const std::size_t at = lexer::valueAfterKey(body, "/Title"); at != lexer::npos)
        readOutlineTitle(valueOf(at), item);
    item.parent = numberAfter(body, "/Parent");
    item.prev = numberAfter(body, "/Prev");
    item.next = numberAfter(body, "/Next");
    item.first = numberAfter(body, "/First");
    item.last = numberAfter(body, "/Last");
    item.count = numberAfter(body, "/Count");
    if (const std::size_t at = lexer::valueAfterKey(body, "/Dest"); at != lexer::npos) {
        readOutlineDestination(valueOf(at), item);
    } else if (const std::size_t action = lexer::valueAfterKey(body, "/A"); action != lexer::npos) {
        readOutlineAction(valueOf(action), item);
    }
    item.objectNumber = n;
    return true;
}

// A title written as a string, or as a reference to a string object; its
// bytes are kept and written as a literal string, whatever form they came in.
void PdfInput::readOutlineTitle(std::string_view value, OutlineItem& item) {
    std::string object;
    if (const std::int32_t titleObject = referenceAt(value, 0); titleObject != 0) {
        if (!readDecryptedObject(titleObject, object)) return;
        const std::size_t pos = lexer::objectValuePosition(object);
        if (pos == lexer::npos) return;
        value = std::string_view(object).substr(pos);
    }
    if (!isStringStart(value)) return;
    item.title.parseString(value);
    item.title.setKind(PdfString::Kind::literal);
}

// An explicit destination in place, a named one (a string or a name), or a
// reference to an object holding either; a reference to any other object is
// taken as the page itself.
void PdfInput::readOutlineDestination(std::string_view value, OutlineItem& item) {
    std::string object;
    if (const std::int32_t destinationObject = referenceAt(value, 0); destinationObject != 0) {
        if (!readDecryptedObject(destinationObject, object)) {
            item.destinationPage = destinationObject;
            return;
        }
        const std::size_t pos = lexer::objectValuePosition(object);
        value = std::string_view(object).substr(pos == lexer::npos ? object.size() : pos);
        if (!value.starts_with('[') && !isStringStart(value)) {
            item.destinationPage = destinationObject;
            return;
        }
    }
    if (value.starts_with('[')) {
        readExplicitDestination(value, item);
    } else if (isStringStart(value) || value.starts_with('/')) {
        const std::size_t end = lexer::valueEnd(value, 0);
        if (end != lexer::npos) item.destinationName.assign(value.substr(0, end));
    }
}

// An action: a reference to its object, or its dictionary written in place.
void PdfInput::readOutlineAction(std::string_view value, OutlineItem& item) {
    if (!value.empty() && isDigit(value[0])) {
        item.action = lexer::readObjectNumber(value);
    } else if (value.starts_with("<<")) {
        const std::size_t end = lexer::valueEnd(value, 0);
        if (end != lexer::npos) item.actionText.assign(value.substr(0, end));
    }
}
