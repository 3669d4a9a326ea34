// Helpers shared by the tests: scratch folders, files, and running programs.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "folvane-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const char* made = mkdtemp(buffer.data());
        path_ = made ? fs::path(made) : fs::path();
    }
    ~ScratchFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        fs::remove_all(path_, ignored);
        // Folders deeper than the system's path limit: rm works level by level.
        if (fs::exists(path_, ignored)) std::system(("rm -rf '" + path_.string() + "' >/dev/null 2>&1").c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

inline void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Makes the folders under root one level at a time (each call names one
// level relative to the one before), so that the whole path may pass the
// system's path limit, and writes bytes into the file name at the deepest.
inline bool makeDeepFile(const fs::path& root, const std::vector<std::string>& folders, const std::string& name,
                         const std::string& bytes) {
    int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (const std::string& level : folders) {
        if (folder < 0) return false;
        mkdirat(folder, level.c_str(), 0755);
        const int next = openat(folder, level.c_str(), O_RDONLY | O_DIRECTORY);
        close(folder);
        folder = next;
    }
    if (folder < 0) return false;
    const int file = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    close(folder);
    if (file < 0) return false;
    const bool written = write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return close(file) == 0 && written;
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Quotes one word for /bin/sh.
inline std::string shellQuote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

struct ProcessResult {
    int exitCode = -1;  // the exit status (0 to 255), or -1 when it did not exit normally
    std::string out;    // standard output
    std::string err;    // standard error
};

// Runs a shell command line in folder, capturing both output streams.
inline ProcessResult runCommand(const std::string& commandLine, const fs::path& folder = fs::path()) {
    ProcessResult result;
    static int counter = 0;
    fs::path errPath =
        fs::temp_directory_path() / ("folvane-test-err-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::string full;
    if (!folder.empty()) full = "cd " + shellQuote(folder.string()) + " && ";
    full += commandLine + " 2>" + shellQuote(errPath.string());
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 65536> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.out.append(chunk.data(), got);
    int status = pclose(pipe);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.err = readFile(errPath);
    std::error_code ignored;
    fs::remove(errPath, ignored);
    return result;
}

// Runs a program with arguments (each quoted), in folder.
inline ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                                const fs::path& folder = fs::path()) {
    std::string line = shellQuote(program);
    for (const auto& arg : args) {
        line += ' ';
        line += shellQuote(arg);
    }
    return runCommand(line, folder);
}

inline bool toolAvailable(const std::string& tool) {
    return std::system(("command -v " + shellQuote(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// Whether a missing oracle tool fails a test rather than skipping it: under
// CI (CI=true) the set-up installs every tool, and a half-failed install must
// not pass as a green run. On a developer's machine the test is skipped.
inline bool missingToolFails() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

}  // namespace testing_support
