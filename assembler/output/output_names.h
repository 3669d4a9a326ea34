// The names taken in the output so far, which a later input's names may not
// repeat: destination names, root field names and the keys of attached
// files; and the new names that an input's clashing names take.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "copy/input_renames.h"
#include "lexer/pdf_string.h"
#include "objects/name_tree_set.h"

namespace folvane {

// A root field of an input and its name (/T), empty when it has none.
struct FieldTitle {
    std::int32_t field;
    PdfString title;
};

class OutputNames {
public:
    // The new names of an input's destinations (its Dests tree and catalog
    // /Dests, the names inputNames holds) and root fields that clash with
    // names taken, or cannot stand in both forms of destination; before
    // anything of the input is copied, as the copies are written with them.
    InputRenames plannedRenames(const NameTreeSet& inputNames, const std::vector<FieldTitle>& fieldTitles);

    // A destination name now in the output, of the Dests tree or the
    // catalog's /Dests alike: a reader may look a name up in either.
    void takeDestination(std::string_view name) { namesNotSearched.add(name); }
    // The keys of entries sorted in key order.
    void takeDestinationsInKeyOrder(const NameList& entries) {
        for (const NameEntry& entry : entries) namesNotSearched.add(entry.key.view());
    }
    // A root field's name now in the output.
    void takeRootFieldName(std::string_view name) { rootFieldNames.emplace(name); }
    // Gives each of an input's attachment keys that an earlier file or entry
    // took a suffix that none of the input's own keys holds, and takes them all.
    void giveUniqueAttachmentKeys(NameList& copies);

private:
    // Names in the order they were taken, in one string: most runs search
    // their destination names never (one input) or once (two), and a set of
    // them is made only when a search needs it.
    struct NameSequence {
        std::string bytes;
        std::vector<std::size_t> ends;
        void add(std::string_view name) {
            bytes += name;
            ends.push_back(bytes.size());
        }
    };
    // The destination names taken, the ones not yet searched put in first.
    const std::set<std::string, std::less<>>& searchedDestinations();

    // Each set beside, per name of it that was renamed, the suffix number
    // where the next search begins: one refused once stays refused.
    NameSequence namesNotSearched;
    std::set<std::string, std::less<>> destinationNames;
    std::unordered_map<std::string, int> nextDestinationSuffix;
    std::set<std::string, std::less<>> rootFieldNames;
    std::unordered_map<std::string, int> nextRootFieldSuffix;
    std::set<std::string, std::less<>> attachmentKeys;
    std::unordered_map<std::string, int> nextAttachmentSuffix;
};

}  // namespace folvane
