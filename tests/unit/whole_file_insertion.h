// Inserting a whole file as a join run does: the run opens the input and
// hands it to the output.
#pragma once

#include <string>

#include "input/pdf_input.h"
#include "output/pdf_output.h"

inline FileInsertion insertWholeFile(PdfOutput& output, const std::string& path) {
    PdfInput input(path);
    return output.insertFile(input);
}
