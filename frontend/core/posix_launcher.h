// Starting a program with posix_spawn and waiting for it.
#pragma once

#include "program_launcher.h"

namespace kelvora {

class PosixLauncher : public ProgramLauncher {
public:
    // The program gets this process's environment, no open descriptors but
    // its standard ones: input leads to /dev/null, output and error each to
    // a pipe read here or to /dev/null.
    bool runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& workingFolder, std::string* output = nullptr,
                    std::string* errors = nullptr) override;
};

}  // namespace kelvora
