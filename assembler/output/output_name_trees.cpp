// The output's name trees: the inputs' entries merged in key order, written
// as balanced trees of ten names per leaf; and the catalog's /Dests, the
// inputs' entries one after the other.
#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "input/pdf_input.h"
#include "output/pdf_output.h"

namespace folvane {

namespace {

constexpr std::size_t kNodesPerLevel = 10;

void renameKey(PdfString& key, const std::map<std::string, std::string>& renamed) {
    if (renamed.empty()) return;
    const auto found = renamed.find(std::string(key.view()));
    if (found == renamed.end()) return;
    key.setBytes(found->second.data(), static_cast<std::int32_t>(found->second.size()), key.kind());
}

bool beforeInKeyOrder(const NameEntry& a, const NameEntry& b) { return PdfString::compareStrings(a.key, b.key) < 0; }

// In key order; equal keys keep their order. A tree's entries mostly come
// in key order already, and are then left as they are.
void sortInKeyOrder(NameList& entries) {
    if (!std::is_sorted(entries.begin(), entries.end(), beforeInKeyOrder))
        std::stable_sort(entries.begin(), entries.end(), beforeInKeyOrder);
}

struct TreeNode {
    std::int32_t number;
    const PdfString* first;
    const PdfString* last;
};

void appendLimits(std::string& text, const PdfString& first, const PdfString& last) {
    text += "]\r\n/Limits [";
    first.appendDelimitedText(text);
    text += ' ';
    last.appendDelimitedText(text);
    text += "]\r\n>>\r\n";
}

// An entry's value: its reference, or the value written in place.
void appendValue(std::string& text, const NameEntry& entry) {
    if (entry.directValue.empty())
        appendReferenceText(text, entry.objectNumber);
    else
        text += entry.directValue;
}

}  // namespace

void PdfOutput::mergeNameTrees(PdfInput& input, ObjectCopier& copier) {
    nameTrees.present = true;
    const std::map<std::string, std::string>& renamed = copier.inputRenames().treeDestinations;
    for (std::size_t category = 0; category < kNameCategoryCount; ++category) {
        if (input.names().trees[category].entries.empty()) continue;
        const bool destinations = category == kDestinationsCategory;
        const bool attachments = category == kAttachmentsCategory;
        // The input's entries become the output's, each given its new key
        // and value in place: no entry is copied.
        NameList copies = input.takeNameEntries(category);
        for (NameEntry& copy : copies) {
            if (destinations) renameKey(copy.key, renamed);
            if (copy.directValue.empty())
                copy.objectNumber = copier.copyObject(copy.objectNumber);
            else {
                copy.objectNumber = 0;
                copy.directValue = copier.copyReferences(copy.directValue);
            }
        }
        if (attachments) takenNames.giveUniqueAttachmentKeys(copies);
        // In key order, whatever the order of the input's tree (and new names
        // may stand elsewhere than the old ones); equal keys keep their order.
        sortInKeyOrder(copies);
        if (destinations) takenNames.takeDestinationsInKeyOrder(copies);
        NameList& into = nameTrees.trees[category].entries;
        if (!into.empty()) namesInKeyOrder = false;
        if (into.empty())
            into = std::move(copies);
        else
            into.insert(into.end(), std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
    }
}

// A stable sort of the inputs' entries in the order they were inserted:
// for equal keys the entry of the file inserted earlier stays first.
void PdfOutput::putNamesInKeyOrder() {
    if (namesInKeyOrder) return;
    for (NameTree& tree : nameTrees.trees) sortInKeyOrder(tree.entries);
    namesInKeyOrder = true;
}

void PdfOutput::mergeCatalogDestinations(const PdfInput& input, ObjectCopier& copier) {
    const std::map<std::string, std::string>& renamed = copier.inputRenames().catalogDestinations;
    for (const CatalogDestination& from : input.names().catalogDestinations) {
        CatalogDestination copy;
        if (const auto found = renamed.find(from.name); found != renamed.end()) {
            copy.name = found->second;
            copy.token = nameToken(copy.name);
        } else {
            copy.name = from.name;
            copy.token = from.token;
        }
        if (from.directValue.empty())
            copy.objectNumber = copier.copyObject(from.objectNumber);
        else
            copy.directValue = copier.copyReferences(from.directValue);
        takenNames.takeDestination(copy.name);
        nameTrees.catalogDestinations.push_back(std::move(copy));
    }
}

// Readers look destination names up in different places: MuPDF looks in
// the catalog's /Dests alone when there is one, qpdf looks a string up in
// the tree and a name in /Dests. An output that holds both lists every
// destination in both (a key that cannot stand as a name, which insertion
// renamed, would stand only in the tree); a name that one form holds already
// keeps its entry there.
void PdfOutput::listDestinationsInBothForms() {
    putNamesInKeyOrder();
    NameList& tree = nameTrees.trees[kDestinationsCategory].entries;
    if (nameTrees.catalogDestinations.empty() || tree.empty()) return;
    std::set<std::string> inTree;
    for (const NameEntry& entry : tree) inTree.emplace(entry.key.view());
    std::set<std::string> inCatalog;
    for (const CatalogDestination& destination : nameTrees.catalogDestinations) inCatalog.insert(destination.name);

    NameList fromCatalog;
    for (const CatalogDestination& destination : nameTrees.catalogDestinations) {
        if (!inTree.insert(destination.name).second) continue;
        NameEntry entry;
        entry.key.setBytes(destination.name.data(), static_cast<std::int32_t>(destination.name.size()),
                           PdfString::Kind::literal);
        entry.objectNumber = destination.objectNumber;
        entry.directValue = destination.directValue;
        fromCatalog.push_back(std::move(entry));
    }
    for (const NameEntry& entry : tree) {
        std::string name(entry.key.view());
        if (!standsAsName(name) || !inCatalog.insert(name).second) continue;
        std::string token = nameToken(name);
        nameTrees.catalogDestinations.push_back(
            CatalogDestination{std::move(name), std::move(token), entry.objectNumber, entry.directValue});
    }
    sortInKeyOrder(fromCatalog);
    // Of equal keys, the tree's own entry stays first.
    NameList merged;
    merged.reserve(tree.size() + fromCatalog.size());
    std::merge(std::make_move_iterator(tree.begin()), std::make_move_iterator(tree.end()),
               std::make_move_iterator(fromCatalog.begin()), std::make_move_iterator(fromCatalog.end()),
               std::back_inserter(merged), beforeInKeyOrder);
    tree = std::move(merged);
}

void PdfOutput::writeCatalogDestinations() {
    catalogDestsObject = file.beginNewObject();
    std::string text = "\r\n<<\r\n";
    for (const CatalogDestination& destination : nameTrees.catalogDestinations) {
        const std::string value =
            destination.directValue.empty() ? referenceText(destination.objectNumber) : destination.directValue;
        text += destination.token + " " + value + "\r\n";
    }
    file.write(text + ">>\r\n");
    file.endObject();
}

void PdfOutput::writeNameTrees() {
    putNamesInKeyOrder();
    bool written = false;
    std::string text;  // one node's text at a time, in one room
    for (NameTree& tree : nameTrees.trees) {
        if (tree.entries.empty()) continue;
        written = true;
        std::vector<TreeNode> level;
        level.reserve(tree.entries.size() / kNodesPerLevel + 1);
        const NameList& list = tree.entries;
        for (auto entry = list.begin(); entry != list.end();) {
            const std::int32_t number = file.beginNewObject();
            text.assign(" \r\n<<\r\n/Names [\r\n");
            const PdfString* first = &entry->key;
            const PdfString* last = first;
            for (std::size_t k = 0; k < kNodesPerLevel && entry != list.end(); ++k, ++entry) {
                entry->key.appendDelimitedText(text);
                text += ' ';
                appendValue(text, *entry);
                text += "\r\n";
                last = &entry->key;
            }
            appendLimits(text, *first, *last);
            file.write(text);
            file.endObject();
            level.push_back(TreeNode{number, first, last});
        }
        while (level.size() > 1) {
            std::vector<TreeNode> above;
            for (std::size_t start = 0; start < level.size(); start += kNodesPerLevel) {
                const std::size_t stop = std::min(level.size(), start + kNodesPerLevel);
                const std::int32_t number = file.beginNewObject();
                text.assign(" \r\n<<\r\n/Kids [\r\n");
                for (std::size_t k = start; k < stop; ++k) {
                    appendReferenceText(text, level[k].number);
                    text += "\r\n";
                }
                appendLimits(text, *level[start].first, *level[stop - 1].last);
                file.write(text);
                file.endObject();
                above.push_back(TreeNode{number, level[start].first, level[stop - 1].last});
            }
            level = std::move(above);
        }
        tree.treeObject = level.front().number;
    }
    if (!written) return;
    nameTrees.object = file.beginNewObject();
    text.assign(" \r\n<<\r\n");
    for (const NameTree& tree : nameTrees.trees) {
        if (tree.entries.empty()) continue;
        text += std::string("/") + tree.category + " " + referenceText(tree.treeObject) + "\r\n";
    }
    file.write(text + ">>\r\n");
    file.endObject();
}

}  // namespace folvane
