/*
 * Checks that a document key holds only ASCII letters and digits, and builds from the key the
 * zero-padded file name of one page.
 */
#include "document_key.h"

#include <algorithm>

namespace kelvora {

namespace {

// Explicit ranges instead of isalnum, so the locale cannot let other bytes through.
bool isAsciiLetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool onlyLettersAndDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), isAsciiLetterOrDigit);
}

}  // namespace

bool isAcceptedKey(const std::string& officeCode, const std::string& patentNumber) {
    return !patentNumber.empty() && onlyLettersAndDigits(officeCode) && onlyLettersAndDigits(patentNumber);
}

std::string pageFileName(const std::string& key, int page, int pageCount) {
    // Example: pageCount 150 gives width 3, so page 7 becomes "EP1pg007.pdf"; pageCount 9 still
    // pads to two digits, giving "EP1pg07.pdf". A page number wider than the width is not cut.
    const std::size_t width = std::max<std::size_t>(2, std::to_string(pageCount).size());
    std::string number = std::to_string(page);
    if (number.size() < width) number.insert(0, width - number.size(), '0');
    return key + "pg" + number + ".pdf";
}

}  // namespace kelvora
