/*
 * Helpers the tests share: a temporary folder that lives as long as its object, whole-file reads
 * and writes, sorted folder listings, and running an outside program to capture its standard
 * output. qpdfPageCount, qpdfCheckPasses, pdfText and textsInOrder all go through runTool, so each
 * needs qpdf or pdftotext on the PATH.
 */
#include "scratch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>

// posix_spawnp takes the environment as an argument; passing environ gives the child this
// process's environment.
extern char** environ;

namespace kelvora_test {

ScratchFolder::ScratchFolder() {
    // mkdtemp replaces the six X's in place and creates the folder, so after the call pattern
    // holds the final path.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
    folderPath = pattern;
}

ScratchFolder::~ScratchFolder() {
    // Errors are ignored because a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(folderPath, ignored);
}

std::filesystem::path ScratchFolder::folder(const std::string& name) const {
    std::filesystem::path made = folderPath / name;
    std::filesystem::create_directories(made);
    return made;
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is checked after the write, so a failed open and a failed write both throw.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A missing file gives an empty string, not an error.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // Sorting makes the result comparable to a fixed list, since directory order is unspecified.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string runTool(const std::vector<std::string>& command, int* exitCode) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes into the pipe, and its copy of the read end is closed. Its
    // standard error goes to /dev/null, so tool messages do not mix into the captured output.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (started == 0) {
        // The child is waited for only when the spawn succeeded, and the wait is retried on EINTR.
        // A failed spawn or a child ended by a signal gives -1.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    }
    if (exitCode) *exitCode = (started == 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return output;
}

int qpdfPageCount(const std::filesystem::path& pdf) {
    int exitCode = -1;
    const std::string output = runTool({"qpdf", "--show-npages", pdf.string()}, &exitCode);
    if (exitCode != 0 || output.empty()) return -1;
    // stoi reads the leading number and stops at the line end that follows it.
    return std::stoi(output);
}

bool qpdfCheckPasses(const std::filesystem::path& pdf) {
    int exitCode = -1;
    runTool({"qpdf", "--check", pdf.string()}, &exitCode);
    return exitCode == 0;
}

std::string pdfText(const std::filesystem::path& pdf) { return runTool({"pdftotext", pdf.string(), "-"}); }

bool textsInOrder(const std::filesystem::path& pdf, const std::vector<std::string>& texts) {
    const std::string all = pdfText(pdf);
    std::size_t from = 0;
    for (const std::string& text : texts) {
        const std::size_t at = all.find(text, from);
        if (at == std::string::npos) return false;
        // Searching from just past the previous match makes order matter and keeps matches from
        // overlapping.
        from = at + text.size();
    }
    return true;
}

}  // namespace kelvora_test
