// The name trees of a file as flat lists, one per category, and the older
// dictionary of named destinations a catalog may hold.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lexer/pdf_string.h"

namespace folvane {

struct NameEntry {
    PdfString key;
    std::int32_t objectNumber = 0;
    std::int32_t generation = 0;
    // A value written in place (a destination array, say) instead of a
    // reference; in the output's lists its references are renumbered.
    std::string directValue;
};

// In one vector: a tree of many names takes one allocation for its entries,
// not one a name.
using NameList = std::vector<NameEntry>;

inline constexpr std::size_t kNameCategoryCount = 8;

// The name-tree categories, in the order they are read and written.
inline constexpr std::array<const char*, kNameCategoryCount> kNameCategories = {
    "Dests", "AP", "JavaScript", "Pages", "Templates", "IDS", "URLS", "EmbeddedFiles"};
// The category of named destinations.
inline constexpr std::size_t kDestinationsCategory = 0;
// The category of attached files: their keys are what readers list them by.
inline constexpr std::size_t kAttachmentsCategory = 7;

struct NameTree {
    const char* category = nullptr;
    NameList entries;
    std::int32_t treeObject = 0;  // the tree's root: as read, or as written
};

using NameTrees = std::array<NameTree, kNameCategoryCount>;

// One entry of the catalog's /Dests dictionary: a destination named by a
// name object.
struct CatalogDestination {
    std::string name;   // the name's bytes ("#" escapes read)
    std::string token;  // the name as written, with its "/"
    std::int32_t objectNumber = 0;
    // A value written in place instead of a reference, as NameEntry's.
    std::string directValue;
};

using CatalogDestinations = std::vector<CatalogDestination>;

// One empty tree per category, in order.
inline NameTrees emptyNameTrees() {
    NameTrees trees;
    for (std::size_t i = 0; i < kNameCategoryCount; ++i) trees[i].category = kNameCategories[i];
    return trees;
}

}  // namespace folvane
