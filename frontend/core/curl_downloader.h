// Downloads with libcurl: one blocking HTTP GET of one URL into one file.
#pragma once

#include <chrono>
#include <cstdint>

#include "downloader.h"

namespace kelvora {

// A download fails when no connection is made within connectTimeout, or
// when its average speed over any speedWindow stays below speedFloor bytes
// a second (a server that trickles holds the window no longer than that).
struct DownloadBounds {
    std::chrono::seconds connectTimeout{30};
    std::chrono::seconds speedWindow{60};
    long speedFloor = 1024;
};

class CurlDownloader : public Downloader {
public:
    explicit CurlDownloader(DownloadBounds transferBounds = {});

    // A transport failure, an HTTP status of 400 or more or a file that
    // cannot be written in whole is a failure; a file that finds no room
    // for the body is told apart.
    DownloadResult download(const std::string& url, const std::filesystem::path& file, std::uint64_t maxBytes) override;

private:
    DownloadBounds bounds;
};

}  // namespace kelvora
