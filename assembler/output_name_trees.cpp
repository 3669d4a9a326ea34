// The output's name trees: the inputs' entries merged in key order, written
// as balanced trees of ten names per leaf.
#include <algorithm>

#include "pdf_input.h"
#include "pdf_output.h"

namespace {

// Fan-out of every node: a leaf holds up to ten names and a higher node up to ten kids. For
// example, 105 entries give 11 leaves, then 2 nodes of 10 and 1 kids, then one root.
constexpr std::size_t kNodesPerLevel = 10;

// One written node, with its object number and pointers to its lowest and highest keys for the
// /Limits of the node above. The pointers point into tree.entries, so that list must not change
// while the tree is written.
struct TreeNode {
    std::int32_t number;
    const PdfString* first;
    const PdfString* last;
};

// Closes the open /Names or /Kids array, then adds the /Limits pair and the end of the dictionary.
std::string limitsText(const PdfString& first, const PdfString& last) {
    return "]\r\n/Limits [" + first.delimitedText() + " " + last.delimitedText() + "]\r\n>>\r\n";
}

}  // namespace

// Merges every category of one input into the output's sorted lists, copying the objects the
// entries refer to.
void PdfOutput::mergeNameTrees(const PdfInput& input, ObjectCopier& copier) {
    namesGathered = true;
    for (std::size_t category = 0; category < kNameCategoryCount; ++category) {
        const NameList& from = input.nameTree(category).entries;
        NameList& into = names[category].entries;
        if (from.empty()) continue;
        // When the output has nothing yet in this category, the input's entries are appended in
        // their own order without comparing keys.
        const bool wasEmpty = into.empty();
        // The cursor only moves forward through the whole input, so the merge stays sorted only
        // when the input's entries are themselves in key order.
        auto cursor = into.begin();
        for (const NameEntry& entry : from) {
            NameEntry copy;
            copy.key.copyFrom(entry.key);
            // An entry either names an object, which is copied under a new number, or holds direct
            // value text whose references are renumbered.
            if (entry.directValue.empty()) copy.objectNumber = copier.copyObject(entry.objectNumber);
            else copy.directValue = copier.copyReferences(entry.directValue);
            copy.generation = entry.generation;
            if (wasEmpty) {
                into.push_back(std::move(copy));
                continue;
            }
            // Equal keys: the entry of the file inserted earlier stays first.
            while (cursor != into.end() && PdfString::compareStrings(cursor->key, copy.key) <= 0) ++cursor;
            // The copy goes just before the first output key greater than it; the next, larger key
            // resumes the scan from there.
            into.insert(cursor, std::move(copy));
        }
    }
}

// Writes each non-empty category as a tree. The leaves are written first, then each higher level
// of /Kids, until one node is left. That node's number becomes the category's root, and a /Names
// dictionary then lists every root.
void PdfOutput::writeNameTrees() {
    // Set once any category has entries; with none, no /Names dictionary is written and
    // namesDictionary is left as it was.
    bool written = false;
    for (NameTree& tree : names) {
        if (tree.entries.empty()) continue;
        written = true;
        std::vector<TreeNode> level;
        const NameList& list = tree.entries;
        // Each pass writes one leaf; entry advances inside the inner loop, by up to ten entries.
        for (auto entry = list.begin(); entry != list.end();) {
            const std::int32_t number = file.beginNewObject();
            std::string text = " \r\n<<\r\n/Names [\r\n";
            const PdfString* first = &entry->key;
            const PdfString* last = first;
            for (std::size_t k = 0; k < kNodesPerLevel && entry != list.end(); ++k, ++entry) {
                const std::string value =
                    entry->directValue.empty() ? referenceText(entry->objectNumber) : entry->directValue;
                text += entry->key.delimitedText() + " " + value + "\r\n";
                last = &entry->key;
            }
            file.write(text + limitsText(*first, *last));
            file.endObject();
            level.push_back(TreeNode{number, first, last});
        }
        // One entry or up to ten leaves already make a single node, which becomes the root without
        // a /Kids level.
        while (level.size() > 1) {
            std::vector<TreeNode> above;
            for (std::size_t start = 0; start < level.size(); start += kNodesPerLevel) {
                const std::size_t stop = std::min(level.size(), start + kNodesPerLevel);
                const std::int32_t number = file.beginNewObject();
                std::string text = " \r\n<<\r\n/Kids [\r\n";
                for (std::size_t k = start; k < stop; ++k) text += referenceText(level[k].number) + "\r\n";
                file.write(text + limitsText(*level[start].first, *level[stop - 1].last));
                file.endObject();
                above.push_back(TreeNode{number, level[start].first, level[stop - 1].last});
            }
            level = std::move(above);
        }
        // level has at least one node here, because a non-empty list yields at least one leaf.
        tree.treeObject = level.front().number;
    }
    if (!written) return;
    namesDictionary = file.beginNewObject();
    std::string text = " \r\n<<\r\n";
    for (const NameTree& tree : names) {
        if (tree.entries.empty()) continue;
        // Each category appears under its own name, with a reference to its root node.
        text += std::string("/") + tree.category + " " + referenceText(tree.treeObject) + "\r\n";
    }
    file.write(text + ">>\r\n");
    file.endObject();
}
