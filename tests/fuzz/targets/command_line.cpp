// Any bytes as a command line, its arguments separated by NUL bytes: scanned
// into the run's settings, and the chosen mode's requirement tested. A
// folder option may change the current folder; it is changed back.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "run/command_line.h"
#include "run/run_modes.h"

using namespace folvane;

namespace {

constexpr std::size_t kMostArguments = 64;

}  // namespace

void fuzz_targets::commandLine(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words = {"folvane"};
    std::string word;
    for (const char c : fuzz_support::asText(data, size)) {
        if (c != '\0') {
            word += c;
            continue;
        }
        words.push_back(word);
        word.clear();
        if (words.size() > kMostArguments) break;
    }
    if (!word.empty()) words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);

    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::current_path(ignored);
    RunSettings settings;
    settings.messageStream = nullptr;
    if (scanArgumentsAndChangeFolder(static_cast<int>(words.size()), argv.data(), settings) == ScanOutcome::proceed)
        modeRequirementMet(settings);
    if (settings.namePattern) translateWildcards(*settings.namePattern);
    std::filesystem::current_path(folder, ignored);
}
