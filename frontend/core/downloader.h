// One blocking download of a URL into a file.
#pragma once

#include <filesystem>
#include <string>

namespace kelvora {

class Downloader {
public:
    virtual ~Downloader() = default;

    // Stores the response body in file. Returns false on any failure, and
    // then no file is left behind.
    virtual bool download(const std::string& url, const std::filesystem::path& file) = 0;
};

}  // namespace kelvora
