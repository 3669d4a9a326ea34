// Starting a program and waiting for its end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kelvora {

// The most of a program's standard output (and of its standard error) that
// is kept; the rest is read and dropped, so that the program never blocks on
// a full pipe.
inline constexpr std::size_t kMaxCapturedOutput = 4 * 1024 * 1024;

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;

    // Starts program with the given arguments (no shell: each argument
    // reaches it whole) in workingFolder and waits for it to end without a
    // time limit. Its standard output goes to output and its standard error
    // to errors (the first kMaxCapturedOutput bytes of each); a stream whose
    // string is null is discarded. Returns false when it could not be
    // started; its exit value is not looked at.
    virtual bool runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& workingFolder, std::string* output = nullptr,
                            std::string* errors = nullptr) = 0;
};

}  // namespace kelvora
