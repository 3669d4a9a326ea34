// Checked reading and writing of whole files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace kelvora {

// The bytes of file; nothing when it cannot be opened or read, or is not a
// regular file. Never blocks on a FIFO or a device.
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

// Writes size bytes to the open descriptor, going on after short writes.
bool writeAll(int fd, const char* data, std::size_t size);

// The text of the current errno.
std::string systemErrorText();

// Replaces file with bytes: written beside it under a scratch name, then
// renamed over it, so that a failure leaves the old file whole. Creates the
// missing folders. On failure returns false and sets reason.
bool replaceFile(const std::filesystem::path& file, const std::string& bytes, std::string& reason);

}  // namespace kelvora
