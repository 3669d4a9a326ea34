// Starting a program with posix_spawn and waiting for it.
#pragma once

#include "program_launcher.h"

namespace kelvora {

class PosixLauncher : public ProgramLauncher {
public:
    // The program gets this process's environment, no open descriptors but
    // its standard ones, and those lead to /dev/null.
    bool runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& workingFolder) override;
};

}  // namespace kelvora
