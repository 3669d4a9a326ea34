/*
 * Builds the service's two request URLs from a base URL and a key, and reads the page count out of
 * the navigation page. pageCountText cuts out the text, readPageCount checks it, and progressStep
 * spreads the progress bar over the pages.
 */
#include "patent_service.h"

#include <cstdlib>

namespace kelvora {

namespace {

constexpr char kOpeningMarker[] = "parseInt(\"";  // ten characters
constexpr char kClosingMarker[] = "\",10)";       // five characters

std::string joinedLines(const std::string& text) {
    std::string joined;
    joined.reserve(text.size());
    for (char c : text) {
        // Dropping the line ends lets the markers match even when the page breaks a line inside
        // them.
        if (c != '\r' && c != '\n') joined += c;
    }
    return joined;
}

std::string query(const std::string& key) { return "?DB=EPODOC&IDX=" + key + "&F=0&QPN=" + key; }

}  // namespace

std::string serviceBaseUrl() {
    const char* configured = std::getenv(kServiceUrlVariable);
    std::string url = (configured && *configured) ? configured : kDefaultServiceUrl;
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::string navigationUrl(const std::string& baseUrl, const std::string& key) {
    return baseUrl + "/pdfdocnav" + query(key);
}

std::string pageUrl(const std::string& baseUrl, const std::string& key, int page) {
    return baseUrl + "/simplepdfdoc" + query(key) + "&PGN=" + std::to_string(page);
}

// Positions count from 1 and are 0 for a missing marker, so that a missing
// opening marker reads from position 10 on, as the page always has been read.
std::string pageCountText(const std::string& navigationPage) {
    const std::string text = joinedLines(navigationPage);
    const std::size_t opening = text.find(kOpeningMarker);
    // The closing marker is searched from the start of the text, not after the opening one. For
    // example, x parseInt("12",10) gives a=3, b=15, length 2 and start 13, which yields "12".
    const std::size_t closing = text.find(kClosingMarker);
    const long long a = opening == std::string::npos ? 0 : static_cast<long long>(opening) + 1;
    const long long b = closing == std::string::npos ? 0 : static_cast<long long>(closing) + 1;
    const long long length = b - a - 10;
    const long long start = a + 10;  // 1-based
    if (length <= 0 || start > static_cast<long long>(text.size())) return std::string();
    return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length));
}

std::optional<int> readPageCount(const std::string& countText) {
    // Allowing at most nine digits keeps count * 10 + digit within int before the range test.
    // Leading zeros pass, so "007" gives 7.
    if (countText.empty() || countText.size() > 9) return std::nullopt;
    int count = 0;
    for (char c : countText) {
        if (c < '0' || c > '9') return std::nullopt;
        count = count * 10 + (c - '0');
    }
    if (count < 1 || count > kMaxPageCount) return std::nullopt;
    return count;
}

// pageCount must be at least 1. For example, 3 pages give 34 per page and 102 in all, which the
// caller caps at 100.
int progressStep(int pageCount) { return (100 + pageCount - 1) / pageCount; }

}  // namespace kelvora
