#include "posix_launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace kelvora {

namespace {

class SpawnActions {
public:
    SpawnActions() { ready = posix_spawn_file_actions_init(&actions) == 0; }
    ~SpawnActions() {
        if (ready) posix_spawn_file_actions_destroy(&actions);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    // outputFd: the write end of a pipe for the standard output, or -1 for
    // /dev/null.
    bool prepare(const std::string& workingFolder, int outputFd) {
        return ready && posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str()) == 0 &&
               posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
               posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
               (outputFd < 0 ? posix_spawn_file_actions_adddup2(&actions, 2, 1) == 0
                             : posix_spawn_file_actions_adddup2(&actions, outputFd, 1) == 0) &&
               posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    }
    const posix_spawn_file_actions_t* get() const { return &actions; }

private:
    posix_spawn_file_actions_t actions{};
    bool ready = false;
};

// Both ends of a pipe, closed when it goes.
class Pipe {
public:
    Pipe() {
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) pipeFds[0] = pipeFds[1] = -1;
    }
    ~Pipe() {
        closeReadEnd();
        closeWriteEnd();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool open() const { return pipeFds[0] >= 0; }
    int readEnd() const { return pipeFds[0]; }
    int writeEnd() const { return pipeFds[1]; }
    void closeReadEnd() { closeEnd(0); }
    void closeWriteEnd() { closeEnd(1); }

private:
    void closeEnd(int end) {
        if (pipeFds[end] >= 0) ::close(pipeFds[end]);
        pipeFds[end] = -1;
    }
    int pipeFds[2] = {-1, -1};
};

// Reads fd to its end, keeping the first kMaxCapturedOutput bytes.
void readUpToBound(int fd, std::string& output) {
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        const std::size_t room = kMaxCapturedOutput - std::min(output.size(), kMaxCapturedOutput);
        output.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    }
}

void waitForEnd(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
}

}  // namespace

bool PosixLauncher::runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& workingFolder, std::string* output) {
    Pipe pipe;
    if (output && !pipe.open()) return false;
    SpawnActions actions;
    if (!actions.prepare(workingFolder, output ? pipe.writeEnd() : -1)) return false;
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), actions.get(), nullptr, argv.data(), environ) != 0) return false;
    // Only the child may hold the write end, so that its end ends the output.
    pipe.closeWriteEnd();
    if (output) {
        output->clear();
        readUpToBound(pipe.readEnd(), *output);
    }
    waitForEnd(child);
    return true;
}

}  // namespace kelvora
