// The page tree of one input as read: its nodes, and its pages in document
// order with, where they can serve a page's copy, their dictionaries' walks.
// The walk itself is in input_page_tree.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "lexer/pdf_lexer.h"

namespace folvane {

class PdfInput;

enum class PageNodeKind { other, intermediate, page };

struct PageNode {
    std::int32_t objectNumber = 0;
    PageNodeKind kind = PageNodeKind::other;
    PageNode* parent = nullptr;
    std::int32_t childCount = 0;
    std::vector<std::unique_ptr<PageNode>> children;  // null where a kid was not read
    std::optional<lexer::OwnKeys> dictionary;         // a page's dictionary as walked, kept for its copy
};

class PageTree {
public:
    PageTree() = default;
    ~PageTree() { release(); }
    PageTree(const PageTree&) = delete;
    PageTree& operator=(const PageTree&) = delete;

    // Walks the tree of input (which is open) from its root, once: a later
    // call reads nothing.
    void read(PdfInput& input);

    // The pages the tree holds, as object numbers in document order.
    // (A plain vector: clang 14, which builds the fuzz targets, cannot read
    // libstdc++ 12's range adaptors.)
    std::vector<std::int32_t> pages() const {
        std::vector<std::int32_t> numbers;
        numbers.reserve(pageList.size());
        for (const PageNode* node : pageList) numbers.push_back(node->objectNumber);
        return numbers;
    }
    // Page n (from 1), 0 when there is none.
    std::int32_t pageByIndex(std::int32_t n) const;
    bool isPageObject(std::int32_t objectNumber) const;
    // The walk of page n's dictionary kept when the tree was read; null when
    // none was kept.
    const lexer::OwnKeys* keptDictionary(std::int32_t n) const;
    std::int32_t foundPageCount() const { return static_cast<std::int32_t>(pageList.size()); }
    const PageNode* root() const { return rootNode.get(); }
    // Whether the tree was read and every node it lists could be read.
    bool readWhole() const { return wasRead && unreadNodes == 0; }

    // Frees every node (and the lists of pages) without recursion.
    void release();

private:
    struct Walk;
    void walkFromRoot(PdfInput& input);
    std::unique_ptr<PageNode> readPageNode(std::int32_t number, PageNode* above, Walk& walk);
    std::unique_ptr<PageNode> listPage(std::int32_t number, PageNode* above);
    std::unique_ptr<PageNode> readPage(std::int32_t number, PageNode* above, const lexer::OwnKeys& dictionary,
                                       bool rebuilt, const Walk& walk);
    std::unique_ptr<PageNode> readIntermediateNode(std::int32_t number, PageNode* above,
                                                   const lexer::OwnKeys& dictionary, Walk& walk);
    void keepPageDictionary(PageNode& page, const lexer::OwnKeys& dictionary, bool rebuilt);
    void markPageObject(std::int32_t number);

    std::unique_ptr<PageNode> rootNode;
    std::vector<PageNode*> pageList;  // page nodes in document order
    // By object number: whether pageList holds the object. Sized to the
    // entries the input's table holds in order; the pages among the objects
    // it holds apart (numbers far beyond the others) in pageObjectsBeyond.
    std::vector<bool> pageObjects;
    std::set<std::int32_t> pageObjectsBeyond;
    std::size_t keptPageKeys = 0;  // keys of the page dictionaries kept in the nodes
    bool wasRead = false;
    std::int32_t unreadNodes = 0;
};

}  // namespace folvane
