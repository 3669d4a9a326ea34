// The page tree of an input: walked once, depth first, into a list of its
// page objects in document order.
#include <set>

#include "common/messages.h"
#include "input/page_tree.h"
#include "input/pdf_input.h"
#include "lexer/pdf_lexer.h"

namespace folvane {

namespace {

// Where the value of key begins in the node's dictionary.
bool keyValue(const lexer::OwnKeys& node, std::string_view key, std::size_t& valuePos) {
    const lexer::KeyLookup lookup = node.find(key);
    valuePos = lookup.valuePos;
    return lookup.found();
}

// An intermediate node, a page, or anything else, by the node's /Type.
PageNodeKind nodeKind(const lexer::OwnKeys& node) {
    const std::string_view text = node.text();
    std::size_t valuePos = 0;
    if (!keyValue(node, "/Type", valuePos)) return PageNodeKind::other;
    std::size_t slash = text.find('/', valuePos);
    if (slash == std::string_view::npos) return PageNodeKind::other;
    std::string_view name = text.substr(slash);
    if (name.substr(0, 6) == "/Pages") return PageNodeKind::intermediate;
    if (name.substr(0, 5) == "/Page") return PageNodeKind::page;
    return PageNodeKind::other;
}

// The keys of page dictionaries kept from the tree's reading for the pages'
// copy: enough for the pages of large documents, bounded for any file.
constexpr std::size_t kMaxKeptPageKeys = std::size_t{1} << 17;

struct PendingNode {
    PageNode* node;
    std::vector<std::int32_t> kids;
    std::size_t next = 0;
};

}  // namespace

void PageTree::read(PdfInput& input) {
    if (wasRead) return;
    wasRead = true;
    walkFromRoot(input);
}

std::int32_t PageTree::pageByIndex(std::int32_t n) const {
    // Pages past a /Count that is too small are still reachable.
    if (n < 1 || static_cast<std::size_t>(n) > pageList.size()) return 0;
    return pageList[static_cast<std::size_t>(n - 1)]->objectNumber;
}

bool PageTree::isPageObject(std::int32_t objectNumber) const {
    if (objectNumber < 0) return false;
    if (static_cast<std::size_t>(objectNumber) < pageObjects.size())
        return pageObjects[static_cast<std::size_t>(objectNumber)];
    return pageObjectsBeyond.contains(objectNumber);
}

void PageTree::markPageObject(std::int32_t number) {
    if (static_cast<std::size_t>(number) >= pageObjects.size()) {
        pageObjectsBeyond.insert(number);
        return;
    }
    pageObjects[static_cast<std::size_t>(number)] = true;
}

const lexer::OwnKeys* PageTree::keptDictionary(std::int32_t n) const {
    if (n < 1 || static_cast<std::size_t>(n) > pageList.size()) return nullptr;
    const std::optional<lexer::OwnKeys>& kept = pageList[static_cast<std::size_t>(n - 1)]->dictionary;
    return kept ? &*kept : nullptr;
}

void PageTree::release() {
    pageList.clear();
    pageObjects.clear();
    pageObjectsBeyond.clear();
    keptPageKeys = 0;
    // Leaf by leaf, up through the parents: the nodes' own destructors would
    // recurse once per level, and a list of pending nodes would take memory,
    // which may be what ran out when an input is released.
    PageNode* node = rootNode.get();
    while (node != nullptr) {
        while (!node->children.empty() && !node->children.back()) node->children.pop_back();
        if (!node->children.empty()) {
            node = node->children.back().get();
            continue;
        }
        PageNode* parent = node->parent;
        if (parent != nullptr)
            parent->children.pop_back();  // node, whose children are gone
        else
            rootNode.reset();
        node = parent;
    }
}

// The input walked; the intermediate nodes whose kids are still to be read,
// innermost last, and every intermediate node read so far.
struct PageTree::Walk {
    PdfInput& input;
    std::vector<PendingNode> stack;
    std::set<std::int32_t> walked;
};

// Reads the root node and, for an intermediate node, all the nodes below it,
// depth first, without recursion. A kid that is the node itself, one of its
// ancestors, or an intermediate node already walked is left out, so the walk
// ends on every file.
void PageTree::walkFromRoot(PdfInput& input) {
    Walk walk{input, {}, {}};
    pageObjects.assign(input.table().storedEntryCount(), false);
    rootNode = readPageNode(input.pagesObject(), nullptr, walk);
    while (!walk.stack.empty()) {
        PendingNode& pending = walk.stack.back();
        if (pending.next >= pending.kids.size()) {
            walk.stack.pop_back();
            continue;
        }
        const std::size_t index = pending.next++;
        const std::int32_t kid = pending.kids[index];
        if (kid == 0) {
            pending.next = pending.kids.size();  // a kid numbered 0 ends the list
            continue;
        }
        PageNode* owner = pending.node;
        // The node itself and its ancestors are among the walked nodes.
        if (walk.walked.count(kid) != 0) continue;
        owner->children[index] = readPageNode(kid, owner, walk);
        // Nothing read for the node is viewed any more.
        input.source.releaseWindows();
    }
}

// The node of object number below above: a page, or an intermediate node
// whose kids join the walk; none when the object is not read or is neither.
std::unique_ptr<PageNode> PageTree::readPageNode(std::int32_t number, PageNode* above, Walk& walk) {
    // A page listed again is the same page: its object is not read again.
    if (isPageObject(number)) return listPage(number, above);
    if (walk.input.objectOffset(number) == 0) {
        diagnostic(kDiagnosticKidWithoutOffset);
        ++unreadNodes;
        return nullptr;
    }
    std::string scratch;
    std::string_view text;
    if (!walk.input.viewObject(number, scratch, text)) {
        ++unreadNodes;
        return nullptr;
    }
    const std::string_view body = text.substr(0, text.size() - 6);  // before "endobj"
    const lexer::OwnKeys dictionary(body);
    switch (nodeKind(dictionary)) {
        case PageNodeKind::page: return readPage(number, above, dictionary, !scratch.empty(), walk);
        case PageNodeKind::intermediate: return readIntermediateNode(number, above, dictionary, walk);
        case PageNodeKind::other: break;
    }
    return nullptr;
}

// A page node put at the end of the page list.
std::unique_ptr<PageNode> PageTree::listPage(std::int32_t number, PageNode* above) {
    auto node = std::make_unique<PageNode>();
    node->objectNumber = number;
    node->parent = above;
    node->kind = PageNodeKind::page;
    pageList.push_back(node.get());
    return node;
}

// A page read for the first time: listed, and its dictionary kept when it
// can serve the page's copy.
std::unique_ptr<PageNode> PageTree::readPage(std::int32_t number, PageNode* above, const lexer::OwnKeys& dictionary,
                                             bool rebuilt, const Walk& walk) {
    std::unique_ptr<PageNode> page = listPage(number, above);
    markPageObject(number);
    // A walk of bytes read in windows would outlive them.
    if (!walk.input.readInWindows) keepPageDictionary(*page, dictionary, rebuilt);
    return page;
}

// An intermediate node, its kids left for the walk to read; none without
// /Count or /Kids.
std::unique_ptr<PageNode> PageTree::readIntermediateNode(std::int32_t number, PageNode* above,
                                                         const lexer::OwnKeys& dictionary, Walk& walk) {
    std::size_t countPos = 0, kidsPos = 0;
    if (!keyValue(dictionary, "/Count", countPos) || !keyValue(dictionary, "/Kids", kidsPos)) {
        ++unreadNodes;
        return nullptr;
    }
    auto node = std::make_unique<PageNode>();
    node->objectNumber = number;
    node->parent = above;
    node->kind = PageNodeKind::intermediate;
    std::vector<std::int32_t> kidNumbers = walk.input.arrayReferencesAt(dictionary.text(), kidsPos);
    node->childCount = static_cast<std::int32_t>(kidNumbers.size());
    node->children.resize(kidNumbers.size());
    walk.walked.insert(number);
    walk.stack.push_back(PendingNode{node.get(), std::move(kidNumbers)});
    return node;
}

// A walk is kept when it serves the page's copy: of the file's own bytes (a
// rebuilt text dies with the reading), and of the text up to the object's
// first "endobj", which the copy reads (a stream's "endobj" is the one after
// its data). A page listed twice keeps its walk at its first listing only,
// so that the kept walks never outgrow the file.
void PageTree::keepPageDictionary(PageNode& page, const lexer::OwnKeys& dictionary, bool rebuilt) {
    if (rebuilt || keptPageKeys + dictionary.keys().size() > kMaxKeptPageKeys) return;
    if (lexer::firstOccurrence(dictionary.text(), "endobj") != lexer::npos) return;
    keptPageKeys += dictionary.keys().size();
    page.dictionary.emplace(dictionary);  // a copy holds no spare room
}

void PdfInput::readPageTree() {
    if (isOpen()) pageNodes.read(*this);
}

const lexer::OwnKeys* PdfInput::pageDictionary(std::int32_t n) const {
    return decryptsObjects() ? nullptr : pageNodes.keptDictionary(n);
}

}  // namespace folvane
