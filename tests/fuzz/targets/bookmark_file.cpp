// Any bytes as a bookmark text file, loaded into an output of four pages,
// with and without bookmarks carried from an input. The outline gathered
// must be a tree under its root before it is written: every link names a
// bookmark of the outline, each bookmark is reached once, its parent is the
// node it hangs below, and a root is there only with bookmarks below it.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "output/pdf_output.h"

using namespace folvane;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// Walks the children of parent from first to last along their /Next links.
void checkChildren(const std::map<std::int32_t, const OutlineItem*>& items, std::int32_t parent, std::int32_t first,
                   std::int32_t last, std::set<std::int32_t>& reached) {
    std::vector<std::pair<std::int32_t, std::pair<std::int32_t, std::int32_t>>> pending = {{parent, {first, last}}};
    while (!pending.empty()) {
        const auto [above, ends] = pending.back();
        pending.pop_back();
        require((ends.first == 0) == (ends.second == 0));
        std::int32_t previous = 0;
        for (std::int32_t at = ends.first; at != 0;) {
            const auto found = items.find(at);
            require(found != items.end());
            require(reached.insert(at).second);
            const OutlineItem& item = *found->second;
            require(item.parent == above);
            require(item.prev == previous);
            if (item.first != 0) pending.push_back({at, {item.first, item.last}});
            if (item.next == 0) require(at == ends.second);
            previous = at;
            at = item.next;
        }
    }
}

void checkTree(const PdfOutput& output) {
    const std::vector<OutlineItem>& outline = output.outline().items;
    if (outline.empty()) {
        require(output.outline().root == 0);
        return;
    }
    require(output.outline().root != 0 && output.outline().first != 0 && output.outline().last != 0);
    std::map<std::int32_t, const OutlineItem*> items;
    for (const OutlineItem& item : outline) require(items.emplace(item.objectNumber, &item).second);
    std::set<std::int32_t> reached;
    checkChildren(items, output.outline().root, output.outline().first, output.outline().last, reached);
    require(reached.size() == outline.size());
}

}  // namespace

void fuzz_targets::bookmarkFile(const std::uint8_t* data, std::size_t size) {
    static const fuzz_support::ScratchFile pages(fuzz_support::scratchPath("four.pdf"));
    static const bool written = fuzz_support::writeBytes(pages.path(), fuzz_support::sampleInput(4));
    require(written);
    const fuzz_support::ScratchFile marks(fuzz_support::scratchPath("marks.txt"));
    const fuzz_support::ScratchFile outputFile(fuzz_support::scratchPath("marks-out.pdf"));
    if (!fuzz_support::writeBytes(marks.path(), fuzz_support::asText(data, size))) return;

    for (const bool carried : {false, true}) {
        PdfOutput output(outputFile.path());
        output.setCarryOutlines(carried);
        PdfInput input(pages.path());
        output.insertFile(input);
        require(output.loadOutlines(marks.path()));
        checkTree(output);
        // Bookmarks are written exactly when there are some.
        require(output.writeOutlines() == !output.outline().items.empty());
        output.close();
    }
}
