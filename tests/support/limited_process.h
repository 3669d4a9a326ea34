// Running a program under a limit on the size of the files it writes or on
// its memory, or killing it after a while: a full disk, memory running out
// and an interrupted run, as a user meets them, without root.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// The program's name and its arguments as execv takes them.
class ArgumentVector {
public:
    ArgumentVector(const std::string& program, const std::vector<std::string>& args) : words{program} {
        words.insert(words.end(), args.begin(), args.end());
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
    }
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;
    char* const* pointers() { return argv.data(); }

private:
    std::vector<std::string> words;
    std::vector<char*> argv;
};

struct LimitedRun {
    int exitCode = -1;  // the exit status when the program exited
    int killedBy = 0;   // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

struct Limits {
    // Largest size of any file the program writes (RLIMIT_FSIZE). The
    // program meets it as under a user's shell: SIGXFSZ at its default
    // disposition, which ends a program that does not ignore it itself.
    std::optional<std::uint64_t> fileSize;
    // SIGKILL after this long, when it still runs.
    std::optional<std::chrono::milliseconds> killAfter;
    // Largest address space of the program (RLIMIT_AS): allocations beyond
    // it fail, as when the memory runs out.
    std::optional<std::uint64_t> addressSpace;
};

// Runs program with args in folder under limits; standard output and
// standard error go through pipes, which no file-size limit touches.
inline LimitedRun runLimited(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& folder, const Limits& limits) {
    LimitedRun result;
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0) return result;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    ArgumentVector argv(program, args);

    const pid_t child = fork();
    if (child == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(errPipe[0]);
        close(outPipe[1]);
        close(errPipe[1]);
        if (chdir(folder.c_str()) != 0) _exit(126);
        signal(SIGXFSZ, SIG_DFL);
        if (limits.fileSize) {
            const rlimit limit{static_cast<rlim_t>(*limits.fileSize), static_cast<rlim_t>(*limits.fileSize)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        if (limits.addressSpace) {
            const rlimit limit{static_cast<rlim_t>(*limits.addressSpace), static_cast<rlim_t>(*limits.addressSpace)};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        }
        execv(program.c_str(), argv.pointers());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    if (child < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    const auto started = std::chrono::steady_clock::now();
    bool killed = false;
    pollfd streams[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        int wait = -1;
        if (limits.killAfter && !killed) {
            const auto left = *limits.killAfter - std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::steady_clock::now() - started);
            if (left.count() <= 0) {
                kill(child, SIGKILL);
                killed = true;
            } else {
                wait = static_cast<int>(left.count());
            }
        }
        if (poll(streams, 2, wait) < 0) break;
        for (int k = 0; k < 2; ++k) {
            if (streams[k].fd < 0 || streams[k].revents == 0) continue;
            char chunk[65536];
            const ssize_t got = read(streams[k].fd, chunk, sizeof chunk);
            if (got > 0) {
                texts[k]->append(chunk, static_cast<std::size_t>(got));
            } else {
                close(streams[k].fd);
                streams[k].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& stream : streams)
        if (stream.fd >= 0) close(stream.fd);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.killedBy = WTERMSIG(status);
    return result;
}

}  // namespace testing_support
