// An input's name trees, each read into a flat list of its entries in file
// order: kids depth first, then the node's own names.
#include <algorithm>
#include <set>

#include "input/pdf_input.h"
#include "lexer/pdf_lexer.h"

namespace folvane {

namespace {

// Name trees are shallow; a deeper one is damaged or made to loop.
constexpr int kMaxTreeDepth = 256;

using lexer::isDigit;

std::size_t skipToDigit(std::string_view text, std::size_t pos) {
    while (pos < text.size() && !isDigit(text[pos])) ++pos;
    return pos;
}

std::size_t skipDigits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    return pos;
}

}  // namespace

struct PdfInput::NameTreeWalk {
    NameList& into;
    std::set<std::int32_t> visited;
};

void PdfInput::readNameTree(std::int32_t objectNumber, NameList& into) {
    NameTreeWalk walk{into, {}};
    readNameNode(objectNumber, walk, 0);
}

void PdfInput::readNameTreeInPlace(std::string_view node, NameList& into) {
    NameTreeWalk walk{into, {}};
    std::string text(node);
    readNameNodeText(text, true, walk, 0);
}

void PdfInput::readNameNode(std::int32_t objectNumber, NameTreeWalk& walk, int depth) {
    if (depth > kMaxTreeDepth || !walk.visited.insert(objectNumber).second) return;
    std::string text;
    if (!readObject(objectNumber, text)) return;
    readNameNodeText(text, false, walk, depth);
}

// text is a node's object, or a node written in place in another object
// (whose strings were decrypted with it).
void PdfInput::readNameNodeText(std::string& text, bool decrypted, NameTreeWalk& walk, int depth) {
    // The node's keys are read where their names first occur.
    if (const std::size_t kids = lexer::valueAfterKey(text, "/Kids"); kids != lexer::npos) {
        // Depth first, kids in array order; the array in place or an object of its own.
        for (std::int32_t kid : arrayReferencesAt(text, kids)) readNameNode(kid, walk, depth + 1);
    }
    if (lexer::firstOccurrence(text, "/Names") == lexer::npos) return;
    if (!decrypted && decryptsObjects()) encrypt->cryptObjectText(text, streamLengths());
    std::string_view view(text);
    const std::size_t namesKey = lexer::firstOccurrence(view, "/Names");
    if (namesKey == lexer::npos) return;
    std::size_t pos = view.find('[', namesKey);
    if (pos == std::string_view::npos) return;
    ++pos;
    while (true) {
        pos = lexer::skipWhiteSpaceAndComments(view, pos);
        if (pos >= view.size() || view[pos] == ']') return;
        NameEntry entry;
        pos = readNameKey(view, pos, entry.key);
        if (pos == std::string_view::npos) return;
        // The value: a reference "n g R", or a value written in place.
        const std::size_t valuePos = lexer::skipWhiteSpaceAndComments(view, pos);
        const std::size_t valueEnd = lexer::valueEnd(view, valuePos);
        if (valueEnd == std::string_view::npos) return;
        std::string_view value = view.substr(valuePos, valueEnd - valuePos);
        if (isDigit(value.front()) && value.back() == 'R') {
            entry.objectNumber = lexer::readObjectNumber(value);
            std::size_t generation = skipToDigit(value, skipDigits(value, 0));
            entry.generation =
                static_cast<std::int32_t>(lexer::readInteger(value.substr(std::min(generation, value.size()))));
        } else {
            entry.directValue.assign(value);
        }
        pos = valueEnd;
        walk.into.push_back(std::move(entry));
    }
}

// Reads the key at pos (a string, or a reference to a string object) and
// returns the position just past it, or npos when it does not end.
std::size_t PdfInput::readNameKey(std::string_view view, std::size_t pos, PdfString& key) {
    const std::size_t end = lexer::valueEnd(view, pos);
    if (end == std::string_view::npos) return end;
    if (view[pos] == '(' || view[pos] == '<') {
        key.parseString(view.substr(pos, end - pos));
        return end;
    }
    if (!isDigit(view[pos]) || view[end - 1] != 'R') return std::string_view::npos;
    std::string keyObject;
    if (readDecryptedObject(lexer::readObjectNumber(view.substr(pos)), keyObject)) {
        // The string the object holds, literal or hexadecimal.
        std::size_t open = lexer::objectValuePosition(keyObject);
        if (open < keyObject.size() && (keyObject[open] == '(' || keyObject[open] == '<'))
            key.parseString(std::string_view(keyObject).substr(open));
    }
    return end;
}

}  // namespace folvane
