// The document key (office code and patent number) and the files named
// after it.
#pragma once

#include <string>

namespace kelvora {

// The key goes into URLs, file names, a deletion mask and Folvane's regular
// expression, so only ASCII letters and digits are accepted, and the number
// may not be empty.
bool isAcceptedKey(const std::string& officeCode, const std::string& patentNumber);

// The file of one page: key, "pg", the page number padded with zeros to the
// width of the count (at least two digits), ".pdf". Names sort in page order.
std::string pageFileName(const std::string& key, int page, int pageCount);

}  // namespace kelvora
