// The oracle scripts of tests/support/: readers of an output (pikepdf,
// pypdf, MuPDF, qpdf's JSON) that print what they find, run with Debian's
// python3. Each also runs by hand: tests/support/<name> <file> ...
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

#ifndef FOLVANE_FIXTURE_SCRIPTS
#error "FOLVANE_FIXTURE_SCRIPTS must name the folder of make_pdf.py"
#endif

namespace testing_support::fixtures {

inline constexpr const char* kPython = "/usr/bin/python3";

// The path of an oracle script.
inline fs::path oracleScript(const std::string& name) {
    return fs::path(FOLVANE_FIXTURE_SCRIPTS).parent_path() / "support" / name;
}

// Runs the oracle script name on args (the file read first).
inline ProcessResult runOracle(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), oracleScript(name).string());
    return runProgram(kPython, args);
}

// True when kPython imports every module named ("pikepdf", "fitz"); asked
// once per list.
inline bool pythonHasModules(const std::vector<std::string>& modules) {
    static std::map<std::vector<std::string>, bool> known;
    auto found = known.find(modules);
    if (found == known.end())
        found =
            known.emplace(modules, fs::exists(kPython) && runOracle("python_modules.py", modules).exitCode == 0).first;
    return found->second;
}

}  // namespace testing_support::fixtures
