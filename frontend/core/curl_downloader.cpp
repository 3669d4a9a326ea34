/*
 * Downloads one URL into one file with libcurl and sorts the outcome into stored, failed, tooLarge
 * or noSpace. download opens the file, and fetch configures one easy handle to write the body
 * through writeToFile into a BodySink. The sink is shared state: the callback fills in its
 * counters and flags, and fetch and download read them back after the transfer. Any result but
 * stored removes the file before returning.
 */
#include "curl_downloader.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>

#include "file_io.h"

namespace kelvora {

namespace {

// Redirects are followed this many times at the most.
constexpr long kMaxRedirects = 5;

// curl_global_init must run before any easy handle is made; call_once runs it once even when
// several downloaders are built at the same time.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Deleters that let unique_ptr release the easy handle and the output file on every return path.
struct CurlCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Where the body goes, and how much of it may come.
struct BodySink {
    // Owned by download, which closes it; the sink only borrows it.
    std::FILE* file = nullptr;
    std::uint64_t maxBytes = 0;
    // Bytes accepted so far; never more than maxBytes, because the callback refuses any chunk that
    // would pass the bound.
    std::uint64_t received = 0;
    // Set by the callback, so that fetch can tell an oversized body from the write error libcurl
    // reports for it.
    bool tooLarge = false;
    int writeError = 0;  // errno of a write that failed
};

// A short count makes libcurl end the transfer with a write error. The
// bound is checked here too: a server need not announce the body's size.
std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* userData) {
    auto* sink = static_cast<BodySink*>(userData);
    const std::size_t bytes = size * count;
    // Subtracting received (at most maxBytes) cannot wrap. Example: maxBytes 100, received 90, a
    // 20-byte chunk is over the 10 left, so 0 is returned.
    if (bytes > sink->maxBytes - sink->received) {
        sink->tooLarge = true;
        return 0;
    }
    sink->received += bytes;
    const std::size_t written = std::fwrite(data, 1, bytes, sink->file);
    // errno is read at once, before later calls can change it; download uses it to tell a full
    // disk apart.
    if (written < bytes) sink->writeError = errno;
    return written;
}

bool configure(CURL* curl, const std::string& url, BodySink& sink, const DownloadBounds& bounds) {
    // curl_off_t is signed, so a bound above INT64_MAX is clamped; UINT64_MAX becomes INT64_MAX.
    const auto maxFileSize = static_cast<curl_off_t>(std::min<std::uint64_t>(sink.maxBytes, INT64_MAX));
    // The && chain stops at the first option libcurl rejects. Only http and https are allowed, for
    // the first URL and for every redirect. NOSIGNAL keeps libcurl from using signals for its
    // timeouts.
    return curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(bounds.connectTimeout.count())) ==
               CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, bounds.speedFloor) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(bounds.speedWindow.count())) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, maxFileSize) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
}

DownloadResult fetch(const std::string& url, BodySink& sink, const DownloadBounds& bounds) {
    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl || !configure(curl.get(), url, sink, bounds)) return DownloadResult::failed;
    const CURLcode code = curl_easy_perform(curl.get());
    // Checked before CURLE_OK: a body refused by the callback ends as a write error, and
    // sink.tooLarge tells it apart from other failures.
    if (code == CURLE_FILESIZE_EXCEEDED || sink.tooLarge) return DownloadResult::tooLarge;
    if (code != CURLE_OK) return DownloadResult::failed;
    long status = 0;
    if (curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return DownloadResult::failed;
    // Any status from 1 to 399 counts as stored.
    return status > 0 && status < 400 ? DownloadResult::stored : DownloadResult::failed;
}

}  // namespace

CurlDownloader::CurlDownloader(DownloadBounds transferBounds) : bounds(transferBounds) { initialiseCurlOnce(); }

DownloadResult CurlDownloader::download(const std::string& url, const std::filesystem::path& file,
                                        std::uint64_t maxBytes) {
    // The "e" in the mode asks for the descriptor to be closed on exec.
    std::unique_ptr<std::FILE, FileClose> out(std::fopen(file.c_str(), "wbe"));
    if (!out) return isLackOfSpace(errno) ? DownloadResult::noSpace : DownloadResult::failed;
    BodySink sink{out.get(), maxBytes};
    DownloadResult result = fetch(url, sink, bounds);
    // Buffered bytes reach the disk only here: a full disk shows at the close.
    const bool closed = std::fclose(out.release()) == 0;
    const int closeError = closed ? 0 : errno;
    // Only a stored body whose close also succeeded keeps its file.
    if (result == DownloadResult::stored && closed) return result;
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    // A short fwrite or a failed close with ENOSPC or EDQUOT outranks the transfer's result.
    if (isLackOfSpace(sink.writeError) || isLackOfSpace(closeError)) return DownloadResult::noSpace;
    // A stored body whose close failed for another reason becomes failed; every other result is
    // passed on as it is.
    return result == DownloadResult::stored ? DownloadResult::failed : result;
}

}  // namespace kelvora
