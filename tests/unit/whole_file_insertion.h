// Inserting a whole file as a join run does: the run opens the input and
// hands it to the output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/pdf_input.h"
#include "output/pdf_output.h"

inline folvane::FileInsertion insertWholeFile(folvane::PdfOutput& output, const std::string& path) {
    folvane::PdfInput input(path);
    return output.insertFile(input);
}

// The page objects of the file written at path, as its page tree lists them.
inline std::vector<std::int32_t> writtenPages(const std::string& path) {
    folvane::PdfInput written(path);
    written.readPageTree();
    const auto pages = written.pages();
    return {pages.begin(), pages.end()};
}
