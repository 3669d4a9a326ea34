// Optional content (layers): the groups of a file and the state its default
// configuration gives them, as an input's catalog gives them or as an
// output gathers them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace folvane {

struct OptionalContent {
    // The catalog has /OCProperties.
    bool present = false;
    // Object numbers of the groups (/OCGs) and of those the default
    // configuration (/D) lists as on, off and locked.
    std::vector<std::int32_t> groups;
    std::vector<std::int32_t> on;
    std::vector<std::int32_t> off;
    std::vector<std::int32_t> locked;
    // The elements of /D's /Order and /RBGroups arrays as written (references,
    // nested arrays, labels), without their brackets.
    std::string order;
    std::string radioButtonGroups;
    // /D's /BaseState is /OFF: every group its /ON does not list is off.
    bool baseStateOff = false;
};

}  // namespace folvane
