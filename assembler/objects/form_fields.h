// An interactive form: as an input's catalog gives it, or as an output
// gathers it from its inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lexer/pdf_string.h"

namespace folvane {

struct FormFields {
    // The form's object: -1 for a form an input writes in its catalog, 0 for none.
    std::int32_t object = 0;
    // The fields: an input's as /Fields lists them (a 0 among them included),
    // an output's as copied.
    std::vector<std::int32_t> fields;
    PdfString appearance;  // /DA
    // /DR: its object, or the dictionary written in place (0 and empty text
    // when there is none).
    std::int32_t resources = 0;
    std::string resourcesText;
    // /NeedAppearances true: readers build the fields' looks themselves
    // (fields that come without appearance streams need it).
    bool needAppearances = false;
};

}  // namespace folvane
