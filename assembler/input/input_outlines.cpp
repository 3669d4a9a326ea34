// An input's bookmarks, read from its outline root depth first into one list.
#include <algorithm>
#include <set>
#include <string>

#include "input/pdf_input.h"
#include "lexer/pdf_lexer.h"

namespace folvane {

namespace {

using lexer::isDigit;

// The value of key among the own keys of an outline dictionary, running to
// the end of text (a string value is read from its start); empty when the
// dictionary does not hold key. The keys of nested dictionaries (an action's
// /Next, /First, ...) and the bytes of strings (a title) are not the item's
// own and are never taken. Only a dictionary that cannot be read to its end
// (a damaged one) has a key not walked looked up the plain way.
std::string_view ownValue(const lexer::OwnKeys& keys, std::string_view key) {
    const lexer::KeyLookup lookup = keys.find(key);
    if (!lookup.found()) return {};
    return keys.text().substr(lexer::skipWhiteSpaceAndComments(keys.text(), lookup.valuePos));
}

// The integer that is the value of key (of a link "n g R", its object
// number), held within the int32 range; 0 when there is none.
std::int32_t ownNumber(const lexer::OwnKeys& keys, std::string_view key) {
    return lexer::readInt32(ownValue(keys, key));
}

// The dictionary of an object's text: from its value on (from the start when
// the header is damaged), before "endobj".
std::string_view dictionaryOf(std::string_view text) {
    const std::size_t endobj = lexer::firstOccurrence(text, "endobj");
    const std::string_view body = text.substr(0, endobj == lexer::npos ? text.size() : endobj);
    const std::size_t value = lexer::objectValuePosition(body);
    return value == lexer::npos ? body : body.substr(value);
}

// A value made of numbers alone: an integer when wholeNumber, else an array
// of numbers. Such a value holds no reference and is carried as it stands.
bool isNumberValue(std::string_view value, bool wholeNumber) {
    auto numeral = [](char c) { return isDigit(c) || c == '-' || c == '+' || c == '.'; };
    if (wholeNumber) {
        const std::size_t start = value.starts_with('-') || value.starts_with('+') ? 1 : 0;
        return value.size() > start && std::all_of(value.begin() + start, value.end(), isDigit);
    }
    if (!value.starts_with('[') || !value.ends_with(']')) return false;
    return std::all_of(value.begin() + 1, value.end() - 1,
                       [&](char c) { return numeral(c) || lexer::isWhiteSpace(c); });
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
    if (!readObject(bookmarks.root, text)) return;
    const lexer::OwnKeys root(dictionaryOf(text));
    bookmarks.count = ownNumber(root, "/Count");
    readOutlineItems(ownNumber(root, "/First"));
}

// Depth first: a bookmark, the bookmarks below it, then its next sibling.
// The links kept are those of this walk: each bookmark is read once, in the
// first place a link leads to it, under the bookmark (or the root) whose
// /First chain reached it; a /First or /Next that leads back to a bookmark
// already read, or to none, is cut there, and /Parent, /Prev and /Last are
// taken from the walk, not from what the file says.
void PdfInput::readOutlineItems(std::int32_t objectNumber) {
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    struct Step {
        std::int32_t object;
        std::size_t parent;    // index in bookmarks.items, kNone for the root
        std::size_t previous;  // the sibling whose /Next leads here, kNone for a /First
    };
    std::vector<Step> pending{{objectNumber, kNone, kNone}};
    std::set<std::int32_t> visited{bookmarks.root};
    bookmarks.first = bookmarks.last = 0;
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        if (step.object == 0 || !visited.insert(step.object).second) continue;
        OutlineItem item;
        if (!readOutlineItem(step.object, item)) continue;
        const std::int32_t firstChild = item.first;
        const std::int32_t nextSibling = item.next;
        item.first = item.last = item.next = 0;
        item.parent = step.parent == kNone ? bookmarks.root : bookmarks.items[step.parent].objectNumber;
        item.prev = step.previous == kNone ? 0 : bookmarks.items[step.previous].objectNumber;
        if (step.previous != kNone)
            bookmarks.items[step.previous].next = item.objectNumber;
        else if (step.parent != kNone)
            bookmarks.items[step.parent].first = item.objectNumber;
        else
            bookmarks.first = item.objectNumber;
        if (step.parent != kNone)
            bookmarks.items[step.parent].last = item.objectNumber;
        else
            bookmarks.last = item.objectNumber;

        const std::size_t index = bookmarks.items.size();
        bookmarks.items.push_back(std::move(item));
        pending.push_back(Step{nextSibling, step.parent, index});
        pending.push_back(Step{firstChild, index, kNone});
    }
    // A count tells how many bookmarks below one are shown: none without any.
    for (OutlineItem& item : bookmarks.items)
        if (item.first == 0) item.count = 0;
}

bool PdfInput::readOutlineItem(std::int32_t n, OutlineItem& item) {
    // A link to an object the table does not hold leads to no bookmark.
    if (objectOffset(n) == 0) return false;
    std::string text;
    if (!readDecryptedObject(n, text)) return false;
    // The item's own keys only: an action or a title may hold the same names.
    const lexer::OwnKeys keys(dictionaryOf(text));
    if (const std::string_view title = ownValue(keys, "/Title"); !title.empty()) readOutlineTitle(title, item);
    item.parent = ownNumber(keys, "/Parent");
    item.prev = ownNumber(keys, "/Prev");
    item.next = ownNumber(keys, "/Next");
    item.first = ownNumber(keys, "/First");
    item.last = ownNumber(keys, "/Last");
    item.count = ownNumber(keys, "/Count");
    if (const std::string_view dest = ownValue(keys, "/Dest"); !dest.empty()) {
        readOutlineDestination(dest, item);
    } else if (const std::string_view action = ownValue(keys, "/A"); !action.empty()) {
        readOutlineAction(action, item);
    }
    item.colour = readOutlineLook(ownValue(keys, "/C"), false);
    item.style = readOutlineLook(ownValue(keys, "/F"), true);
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

// A bookmark's colour (/C, an array of numbers) or style (/F, an integer),
// written in place or as a reference to an object holding it: its text as
// it stands, or empty when it is neither.
std::string PdfInput::readOutlineLook(std::string_view value, bool wholeNumber) {
    std::string object;
    if (const std::int32_t lookObject = referenceAt(value, 0); lookObject != 0) {
        if (!readDecryptedObject(lookObject, object)) return {};
        const std::size_t pos = lexer::objectValuePosition(object);
        if (pos == lexer::npos) return {};
        value = std::string_view(object).substr(pos);
    }
    const std::size_t end = lexer::valueEnd(value, 0);
    if (end == lexer::npos) return {};
    const std::string_view look = value.substr(0, end);
    return isNumberValue(look, wholeNumber) ? std::string(look) : std::string();
}

}  // namespace folvane
