/*
 * Maps each of the seven information keys to its slot by a linear scan of kInformationKeys; set
 * and text both go through that index, so a key outside the seven stores nothing and reads as
 * empty.
 */
#include "objects/document_information.h"

namespace folvane {

std::int32_t DocumentInformation::indexOf(std::string_view key) {
    for (std::size_t i = 0; i < kInformationKeyCount; ++i) {
        if (key == kInformationKeys[i]) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t DocumentInformation::set(std::string_view key, const void* data, std::int32_t length) {
    const std::int32_t index = indexOf(key);
    // An unknown key (index -1) leaves every value unchanged; the -1 is still returned.
    if (index >= 0) values[static_cast<std::size_t>(index)].setBytes(data, length, PdfString::Kind::literal);
    return index;
}

std::string DocumentInformation::text(std::string_view key) const {
    const std::int32_t index = indexOf(key);
    return index < 0 ? std::string() : values[static_cast<std::size_t>(index)].render(false);
}

}  // namespace folvane
