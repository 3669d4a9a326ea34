// The name trees of a file, one per category, with the catalog's /Dests:
// as an input's catalog gives them, or as an output gathers them.
#pragma once

#include <cstdint>

#include "objects/name_tree.h"

namespace folvane {

struct NameTreeSet {
    // The names dictionary's object: -1 for one an input's catalog writes in
    // place, 0 for none (or, in an output, none written yet).
    std::int32_t object = 0;
    // Whether there is a names dictionary: one read from an input, or names
    // gathered into an output.
    bool present = false;
    NameTrees trees = emptyNameTrees();
    // The catalog's /Dests dictionary of named destinations, in file order.
    CatalogDestinations catalogDestinations;
};

}  // namespace folvane
