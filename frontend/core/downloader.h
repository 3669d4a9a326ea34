// One blocking download of a URL into a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kelvora {

enum class DownloadResult {
    stored,    // the whole response body is in the file
    failed,    // any failure of the transfer, the server or the file
    tooLarge,  // the body is larger than the bound given
    noSpace,   // the file could not be written: no room is left on its file system
};

class Downloader {
public:
    virtual ~Downloader() = default;

    // Stores the response body, at most maxBytes, in file. On any result
    // but stored no file is left behind.
    virtual DownloadResult download(const std::string& url, const std::filesystem::path& file,
                                    std::uint64_t maxBytes) = 0;
};

}  // namespace kelvora
