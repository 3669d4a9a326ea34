// Starting a program with posix_spawn and waiting for it.
#pragma once

#include "program_launcher.h"

namespace kelvora {

class PosixLauncher : public ProgramLauncher {
public:
    // The program gets this process's environment, no open descriptors but
    // its standard ones: input and error lead to /dev/null, output to a pipe
    // read here or to /dev/null.
    bool runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& workingFolder, std::string* output = nullptr) override;
};

}  // namespace kelvora
