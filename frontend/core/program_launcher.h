// Starting a program and waiting for its end.
#pragma once

#include <string>
#include <vector>

namespace kelvora {

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;

    // Starts program with the given arguments (no shell: each argument
    // reaches it whole) in workingFolder, its output discarded, and waits
    // for it to end without a time limit. Returns false when it could not be
    // started; its exit value is not looked at.
    virtual bool runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& workingFolder) = 0;
};

}  // namespace kelvora
