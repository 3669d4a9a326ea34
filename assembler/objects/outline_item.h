// One bookmark (an outline item) as an input holds it or an output gathers it.
#pragma once

#include <cstdint>
#include <string>

#include "lexer/pdf_string.h"

namespace folvane {

struct OutlineItem {
    // Of a bookmark loaded from a text file: its number, its parent's number
    // and its position among its parent's children.
    std::int32_t id = 0;
    std::int32_t parentId = 0;
    std::int32_t position = 0;
    std::int32_t objectNumber = 0;
    PdfString title;
    std::int32_t count = 0;
    // Object numbers of the linked items.
    std::int32_t parent = 0;
    std::int32_t prev = 0;
    std::int32_t next = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
    // The target: an explicit destination (the page's object and the view
    // that follows it; no view stands for "/Fit"), a named destination (the
    // string or name as written), or an action (its object, or its dictionary
    // written in place).
    std::int32_t destinationPage = 0;
    std::string destinationView;
    std::string destinationName;
    std::int32_t action = 0;
    std::string actionText;
    // Its colour (/C) and style (/F: bold, italic) as the input writes them;
    // empty for none.
    std::string colour;
    std::string style;
};

}  // namespace folvane
