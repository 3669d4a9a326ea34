// The patent-document service: where it is, the two requests it answers and
// how the page count is read from its navigation page.
#pragma once

#include <optional>
#include <string>

namespace kelvora {

// Where the requests go unless the environment variable below names another
// base URL (scheme, host and optional port, e.g. http://127.0.0.1:8080).
inline constexpr char kDefaultServiceUrl[] = "http://worldwide.espacenet.com";
inline constexpr char kServiceUrlVariable[] = "KELVORA_SERVICE_URL";

// The largest page count a request accepts.
inline constexpr int kMaxPageCount = 5000;

// The base URL in use, without a trailing slash.
std::string serviceBaseUrl();

std::string navigationUrl(const std::string& baseUrl, const std::string& key);
std::string pageUrl(const std::string& baseUrl, const std::string& key, int page);

// The text between the markers parseInt(" and ",10) of a navigation page,
// its lines joined without their line ends; empty when the markers do not
// enclose any.
std::string pageCountText(const std::string& navigationPage);

// The page count when the text is a whole decimal number from 1 to
// kMaxPageCount; nothing otherwise.
std::optional<int> readPageCount(const std::string& countText);

// The progress bar's step per page: 100 / count rounded up.
int progressStep(int pageCount);

}  // namespace kelvora
