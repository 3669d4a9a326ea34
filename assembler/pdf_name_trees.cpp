// Name trees: read from each input into flat lists, merged into the output's
// lists in key order, written as balanced trees of ten names per leaf.
#include <set>

#include "pdf_file.h"
#include "pdf_lexer.h"

namespace {

// Ten names per leaf and ten kids per upper node: 250 names make 25 leaves, then 3 nodes, then one
// root.
constexpr std::size_t kNodesPerLevel = 10;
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

// Object numbers already read; a node reached a second time is skipped, which stops loops between
// nodes.
struct C_pdfFile::NameTreeWalk {
    std::set<std::int32_t> visited;
};

// Always returns 0; entries are appended to currentNameList.
std::int32_t C_pdfFile::readNameTree(std::int32_t objectNumber) {
    NameTreeWalk walk;
    readNameNode(objectNumber, walk, 0);
    return 0;
}

// Stops past depth 256, on an object already visited, or when no list is selected. Kids are read
// before this node's own names, so a list fills in depth-first order. /Kids is read before
// decryption, and decryption is applied only to text whose names are read next.
void C_pdfFile::readNameNode(std::int32_t objectNumber, NameTreeWalk& walk, int depth) {
    if (depth > kMaxTreeDepth || !walk.visited.insert(objectNumber).second || !currentNameList) return;
    std::string text;
    std::int32_t end = readObject(objectNumber, text);
    if (end < 0) return;
    text.resize(static_cast<std::size_t>(end));

    // The node's keys are read where their names first occur.
    if (const std::size_t kids = lexer::valueAfterKey(text, "/Kids"); kids != lexer::npos) {
        // Depth first, kids in array order.
        for (std::int32_t kid : lexer::arrayReferences(text, kids)) readNameNode(kid, walk, depth + 1);
    }
    if (lexer::firstOccurrence(text, "/Names") == lexer::npos) return;
    if (decryptsObjects()) encrypt->cryptObjectText(text, false);
    std::string_view view(text);
    // Searched again because the decrypted text is searched from here on.
    const std::size_t namesKey = lexer::firstOccurrence(view, "/Names");
    if (namesKey == lexer::npos) return;
    std::size_t pos = view.find('[', namesKey);
    if (pos == std::string_view::npos) return;
    ++pos;
    // Reads key and value pairs until ']'. A value starting with a digit and ending in 'R' is a
    // reference: "12 0 R" gives object 12, generation 0. Any other value, such as "[3 0 R /Fit]",
    // is kept verbatim as text.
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
        currentNameList->push_back(std::move(entry));
    }
}

// Reads the key at pos (a string, or a reference to a string object) and
// returns the position just past it, or npos when it does not end.
std::size_t C_pdfFile::readNameKey(std::string_view view, std::size_t pos, PdfString& key) {
    const std::size_t end = lexer::valueEnd(view, pos);
    if (end == std::string_view::npos) return end;
    if (view[pos] == '(' || view[pos] == '<') {
        key.parseString(view.substr(pos, end - pos));
        return end;
    }
    if (!isDigit(view[pos]) || view[end - 1] != 'R') return std::string_view::npos;
    std::string keyObject;
    if (readInputObject(lexer::readObjectNumber(view.substr(pos)), keyObject) >= 0) {
        // The string the object holds, literal or hexadecimal.
        std::size_t open = lexer::objectValuePosition(keyObject);
        if (open < keyObject.size() && (keyObject[open] == '(' || keyObject[open] == '<'))
            key.parseString(std::string_view(keyObject).substr(open));
    }
    return end;
}

// Referenced values are copied with copyObject, and values written in place are renumbered by
// copyReferences. Into an empty list, entries are appended in input order. Otherwise the cursor
// only moves forward, so sorted lists merge in one pass: [a, c] merged with [b, c] gives a, b, the
// earlier c, then the new c.
std::int32_t C_pdfFile::mergeNameTrees(C_pdfFile& input) {
    hasNames = true;
    for (std::int32_t category = 0; category < kNameCategoryCount; ++category) {
        NameList& from = input.nameLists[static_cast<std::size_t>(category)];
        NameList& into = nameLists[static_cast<std::size_t>(category)];
        if (from.empty()) continue;
        const bool wasEmpty = into.empty();
        auto cursor = into.begin();
        for (const NameEntry& entry : from) {
            NameEntry copy;
            copy.key.copyFrom(entry.key);
            if (entry.directValue.empty()) copy.objectNumber = copyObject(input, entry.objectNumber);
            else copyReferences(input, entry.directValue, copy.directValue);
            copy.generation = entry.generation;
            if (wasEmpty) {
                into.push_back(std::move(copy));
                continue;
            }
            // Equal keys: the entry of the file inserted earlier stays first.
            while (cursor != into.end() && PdfString::compareStrings(cursor->key, copy.key) <= 0) ++cursor;
            into.insert(cursor, std::move(copy));
        }
    }
    return 0;
}

// For each category with entries, writes leaves, then levels of up to ten kids until one node
// remains, which becomes treeObject. Each /Limits holds the first and last key of its range, taken
// from the list's order. Then writes the /Names dictionary and sets namesObject, so writeCatalog,
// called afterwards, refers to it. Always returns 0.
std::int32_t C_pdfFile::writeNameTrees() {
    if (nameTable.empty()) return 0;
    bool written = false;
    for (NameTree& row : nameTable) {
        if (!row.category || !*row.category || row.list->empty()) continue;
        written = true;
        struct Node {
            std::int32_t number;
            const PdfString* first;
            const PdfString* last;
        };
        std::vector<Node> level;
        const NameList& list = *row.list;
        for (auto entry = list.begin(); entry != list.end();) {
            const std::int32_t number = xref->addObject(position(), 0, 'n') - 1;
            std::string text = std::to_string(number) + " 0 obj \r\n<<\r\n/Names [\r\n";
            const PdfString* first = &entry->key;
            const PdfString* last = first;
            for (std::size_t k = 0; k < kNodesPerLevel && entry != list.end(); ++k, ++entry) {
                // References are written with generation 0, whatever generation the entry holds.
                const std::string value = entry->directValue.empty()
                                              ? std::to_string(entry->objectNumber) + " 0 R"
                                              : entry->directValue;
                text += entry->key.delimitedText() + " " + value + "\r\n";
                last = &entry->key;
            }
            text += "]\r\n/Limits [" + first->delimitedText() + " " + last->delimitedText() + "]\r\n>>\r\nendobj\r\n";
            writeText(text);
            level.push_back(Node{number, first, last});
        }
        // With 25 leaves, one pass makes 3 nodes (10, 10 and 5 kids), and the next pass makes the
        // root.
        while (level.size() > 1) {
            std::vector<Node> above;
            for (std::size_t start = 0; start < level.size(); start += kNodesPerLevel) {
                const std::size_t stop = std::min(level.size(), start + kNodesPerLevel);
                const std::int32_t number = xref->addObject(position(), 0, 'n') - 1;
                std::string text = std::to_string(number) + " 0 obj \r\n<<\r\n/Kids [\r\n";
                for (std::size_t k = start; k < stop; ++k) text += std::to_string(level[k].number) + " 0 R\r\n";
                text += "]\r\n/Limits [" + level[start].first->delimitedText() + " " + level[stop - 1].last->delimitedText() +
                        "]\r\n>>\r\nendobj\r\n";
                writeText(text);
                above.push_back(Node{number, level[start].first, level[stop - 1].last});
            }
            level = std::move(above);
        }
        row.treeObject = level.front().number;
    }
    if (!written) return 0;
    namesObject = xref->addObject(position(), 0, 'n') - 1;
    std::string text = std::to_string(namesObject) + " 0 obj \r\n<<\r\n";
    for (const NameTree& row : nameTable) {
        if (!row.category || !*row.category || row.list->empty()) continue;
        text += std::string("/") + row.category + " " + std::to_string(row.treeObject) + " 0 R\r\n";
    }
    text += ">>\r\nendobj\r\n";
    writeText(text);
    return 0;
}
