// Any bytes as the script file of a join run, in a folder that holds three
// input files; an odd first byte makes it a split run.

#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "run/command_line.h"
#include "run/run_modes.h"

using namespace folvane;

namespace {

namespace fs = std::filesystem;

const char* const kInputs[] = {"a.pdf", "b.pdf", "c.pdf"};

// The folder of the run with its inputs, made once and removed when the
// process ends.
class RunFolder {
public:
    RunFolder() : folder(fuzz_support::scratchPath("script")) {
        fs::create_directories(folder);
        fuzz_support::writeBytes((folder / kInputs[0]).string(), fuzz_support::sampleInput(3));
        fuzz_support::writeBytes((folder / kInputs[1]).string(), fuzz_support::sampleInput(1));
        fuzz_support::writeBytes((folder / kInputs[2]).string(), "%PDF-1.4\r\nnot a table\r\n");
    }
    ~RunFolder() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    const fs::path& path() const { return folder; }

private:
    fs::path folder;
};

const fs::path& runFolder() {
    static const RunFolder folder;
    return folder.path();
}

// Everything the run wrote, so that each run starts from the same folder.
void removeOutputs() {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(runFolder(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name != kInputs[0] && name != kInputs[1] && name != kInputs[2]) fs::remove_all(entry.path(), ignored);
    }
}

}  // namespace

void fuzz_targets::scriptFile(const std::uint8_t* data, std::size_t size) {
    const fs::path previous = fs::current_path();
    fs::current_path(runFolder());

    // The names stay inside the folder: a script could name any file, and a
    // device read whole never ends.
    std::string script(fuzz_support::asText(data, size));
    for (char& c : script) {
        if (c == '/') c = '_';
    }
    fuzz_support::writeBytes("script.txt", script);

    RunSettings settings;
    settings.messageStream = nullptr;
    settings.scriptFile = "script.txt";
    settings.outputName = "out.pdf";
    if (size > 0 && (data[0] & 1) != 0) {
        settings.runMode = RunMode::split;
        settings.partSize = 1 + data[0] % 3;
    }
    runJoinOrSplit(settings);

    removeOutputs();
    fs::current_path(previous);
}
