#include "curl_downloader.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>

namespace kelvora {

namespace {

// Redirects are followed this many times at the most.
constexpr long kMaxRedirects = 5;

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A short count makes libcurl end the transfer with a write error.
std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

bool configure(CURL* curl, const std::string& url, std::FILE* out, long connectSeconds, long stallSeconds) {
    return curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectSeconds) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_WRITEDATA, out) == CURLE_OK;
}

bool fetch(const std::string& url, std::FILE* out, long connectSeconds, long stallSeconds) {
    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl || !configure(curl.get(), url, out, connectSeconds, stallSeconds)) return false;
    if (curl_easy_perform(curl.get()) != CURLE_OK) return false;
    long status = 0;
    if (curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return false;
    return status > 0 && status < 400;
}

}  // namespace

CurlDownloader::CurlDownloader(std::chrono::seconds connectTimeout, std::chrono::seconds stallLimit)
    : connectTimeout_(connectTimeout), stallLimit_(stallLimit) {
    initialiseCurlOnce();
}

bool CurlDownloader::download(const std::string& url, const std::filesystem::path& file) {
    std::unique_ptr<std::FILE, FileClose> out(std::fopen(file.c_str(), "wbe"));
    if (!out) return false;
    bool fetched = fetch(url, out.get(), static_cast<long>(connectTimeout_.count()),
                         static_cast<long>(stallLimit_.count()));
    bool closed = std::fclose(out.release()) == 0;
    if (fetched && closed) return true;
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return false;
}

}  // namespace kelvora
