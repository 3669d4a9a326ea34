// Every fuzz target run on its seed corpus and on every input a fuzz run
// found (a crash, a leak or a hang, kept under regressions/<target>/): each
// must come back, without a sanitizer's report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_targets.h"
#include "test_support.h"

#ifndef FOLVANE_FUZZ_FOLDER
#error "FOLVANE_FUZZ_FOLDER must name tests/fuzz"
#endif

namespace {

namespace fs = std::filesystem;
using fuzz_targets::Target;

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void replay(const Target& target, const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string bytes = testing_support::readFile(file);
        target.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, SeedsAndFoundInputsComeBack) {
    const Target& target = GetParam();
    const fs::path folder(FOLVANE_FUZZ_FOLDER);
    const std::vector<fs::path> seeds = filesIn(folder / "corpus" / target.name);
    EXPECT_FALSE(seeds.empty()) << "every target has seeds";
    replay(target, seeds);
    replay(target, filesIn(folder / "regressions" / target.name));
    // And the empty input.
    target.run(nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(fuzz_targets::kTargets),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
