// The document-information entries of a PDF file: the seven keys the program
// reads and writes, and one entry given on the command line.
#pragma once

#include <array>
#include <cstddef>
#include <string>

inline constexpr std::size_t kInformationKeyCount = 7;

// The seven document-information keys, in the order they are written.
inline constexpr std::array<const char*, kInformationKeyCount> kInformationKeys = {
    "/Title", "/Author", "/Subject", "/Keywords", "/Creator", "/CreationDate", "/ModDate"};

struct InformationPair {
    std::string key;    // one of kInformationKeys ("/Author", ...)
    std::string value;  // the bytes of the value
};
