// Copying a file without overwriting its target.
#pragma once

#include <filesystem>
#include <string>

namespace kelvora {

enum class CopyResult { copied, sourceMissing, targetExists, targetNotWritable };

struct CopyOutcome {
    CopyResult result = CopyResult::copied;
    std::string reason;  // for targetNotWritable: the system's reason
};

// Copies source to target; an existing target is never touched. A copy that
// fails part way is removed.
CopyOutcome copyWithoutOverwrite(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace kelvora
