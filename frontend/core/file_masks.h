// Deleting files by a wildcard mask, and copying without overwriting.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvora {

// '*' stands for any run of characters, '?' for one; ASCII letters match
// without regard to case.
bool matchesMask(std::string_view name, std::string_view mask);

// Deletes every file (not folder) of folder whose name matches mask, read-only
// and hidden ones included. Failures are not reported.
void deleteFilesByMask(const std::filesystem::path& folder, const std::string& mask);

enum class CopyResult { copied, sourceMissing, targetExists, targetNotWritable };

struct CopyOutcome {
    CopyResult result = CopyResult::copied;
    std::string reason;  // for targetNotWritable: the system's reason
};

// Copies source to target; an existing target is never touched. A copy that
// fails part way is removed.
CopyOutcome copyWithoutOverwrite(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace kelvora
