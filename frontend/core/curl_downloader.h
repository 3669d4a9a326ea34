// Downloads with libcurl: one blocking HTTP GET of one URL into one file.
#pragma once

#include <chrono>

#include "downloader.h"

namespace kelvora {

class CurlDownloader : public Downloader {
public:
    // A download fails when no connection is made within connectTimeout, or
    // when no byte arrives for stallLimit.
    explicit CurlDownloader(std::chrono::seconds connectTimeout = std::chrono::seconds(30),
                            std::chrono::seconds stallLimit = std::chrono::seconds(60));

    // A transport failure or an HTTP status of 400 or more is a failure.
    bool download(const std::string& url, const std::filesystem::path& file) override;

private:
    std::chrono::seconds connectTimeout_;
    std::chrono::seconds stallLimit_;
};

}  // namespace kelvora
