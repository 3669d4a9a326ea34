// Bookmarks: the outline dictionary's links and its items depth first, as an
// input holds them or an output gathers them.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/outline_item.h"

namespace folvane {

struct Outline {
    std::int32_t root = 0;  // the outline dictionary's object
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t count = 0;  // the dictionary's /Count: the items open at the top
    std::vector<OutlineItem> items;
};

}  // namespace folvane
