// The document-information entries of a PDF file: the seven keys the program
// reads and writes, their values, and one entry given on the command line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/pdf_string.h"

namespace folvane {

inline constexpr std::size_t kInformationKeyCount = 7;

// The seven document-information keys, in the order they are written.
inline constexpr std::array<const char*, kInformationKeyCount> kInformationKeys = {
    "/Title", "/Author", "/Subject", "/Keywords", "/Creator", "/CreationDate", "/ModDate"};

struct InformationPair {
    std::string key;    // one of kInformationKeys ("/Author", ...)
    std::string value;  // the bytes of the value
};

// The values of the seven keys, empty until set.
class DocumentInformation {
public:
    // The index of key among the keys, -1 when it is none of them.
    static std::int32_t indexOf(std::string_view key);

    // Stores the value as a literal string; returns the key's index, or -1.
    std::int32_t set(std::string_view key, const void* data, std::int32_t length);
    // The value's raw bytes; empty for another key.
    std::string text(std::string_view key) const;

    PdfString& value(std::size_t index) { return values[index]; }
    const PdfString& value(std::size_t index) const { return values[index]; }

    // The dictionary's other entries, in its order: each key's name as
    // written and its value as PDF text. One of the seven keys stands here
    // when its value is no string; it is written only while that key has no
    // value.
    std::vector<InformationPair>& otherEntries() { return others; }
    const std::vector<InformationPair>& otherEntries() const { return others; }

private:
    std::array<PdfString, kInformationKeyCount> values;
    std::vector<InformationPair> others;
};

}  // namespace folvane
