// The oracle scripts of tests/support/: readers of an output (pikepdf,
// pypdf, MuPDF) that print what they find, run with Debian's python3.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "test_support.h"

namespace testing_support::fixtures {

// The path of an oracle script; each also runs by hand,
// tests/support/<name> <file> ...
inline fs::path oracleScript(const std::string& name) {
    return fs::path(FOLVANE_FIXTURE_SCRIPTS).parent_path() / "support" / name;
}

// Runs the oracle script name on args (the file read first).
inline ProcessResult runOracle(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), oracleScript(name).string());
    return runProgram(kPython, args);
}

}  // namespace testing_support::fixtures
