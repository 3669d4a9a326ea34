#include "posix_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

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

    // outputFd, errorFd: the write ends of pipes for the standard output
    // and error, or -1 for /dev/null.
    bool prepare(const std::string& workingFolder, int outputFd, int errorFd) {
        return ready && posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str()) == 0 &&
               posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 && leadTo(1, outputFd) &&
               leadTo(2, errorFd) && posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    }
    const posix_spawn_file_actions_t* get() const { return &actions; }

private:
    bool leadTo(int standardFd, int pipeFd) {
        if (pipeFd < 0) return posix_spawn_file_actions_addopen(&actions, standardFd, "/dev/null", O_WRONLY, 0) == 0;
        return posix_spawn_file_actions_adddup2(&actions, pipeFd, standardFd) == 0;
    }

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

// The read end of a pipe and the text its bytes go to.
struct Capture {
    int fd;
    std::string* text;
};

// Appends what came, up to kMaxCapturedOutput in all; false at the end of
// the stream or on a failure.
bool readSome(const Capture& capture) {
    char buffer[65536];
    ssize_t got = ::read(capture.fd, buffer, sizeof buffer);
    while (got < 0 && errno == EINTR) got = ::read(capture.fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    std::string& text = *capture.text;
    const std::size_t room = kMaxCapturedOutput - std::min(text.size(), kMaxCapturedOutput);
    text.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    return true;
}

// Reads every pipe to its end, whichever the program fills first, so that
// it never blocks on one while this side waits on the other.
void readToTheEnd(const std::vector<Capture>& captures) {
    std::vector<pollfd> open;
    for (const Capture& capture : captures) open.push_back({capture.fd, POLLIN, 0});
    while (std::any_of(open.begin(), open.end(), [](const pollfd& p) { return p.fd >= 0; })) {
        if (::poll(open.data(), open.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (std::size_t i = 0; i < open.size(); ++i) {
            if (open[i].fd >= 0 && open[i].revents != 0 && !readSome(captures[i])) open[i].fd = -1;
        }
    }
}

void waitForEnd(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
}

}  // namespace

bool PosixLauncher::runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& workingFolder, std::string* output, std::string* errors) {
    Pipe outputPipe, errorPipe;
    if ((output && !outputPipe.open()) || (errors && !errorPipe.open())) return false;
    SpawnActions actions;
    if (!actions.prepare(workingFolder, output ? outputPipe.writeEnd() : -1, errors ? errorPipe.writeEnd() : -1)) {
        return false;
    }
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), actions.get(), nullptr, argv.data(), environ) != 0) return false;
    // Only the child may hold the write ends, so that its end ends the streams.
    outputPipe.closeWriteEnd();
    errorPipe.closeWriteEnd();
    std::vector<Capture> captures;
    for (auto [pipe, text] : {std::pair{&outputPipe, output}, std::pair{&errorPipe, errors}}) {
        if (!text) continue;
        text->clear();
        captures.push_back({pipe->readEnd(), text});
    }
    readToTheEnd(captures);
    // Should reading have failed, a program that goes on writing must meet a
    // closed pipe, not block while it is waited for.
    outputPipe.closeReadEnd();
    errorPipe.closeReadEnd();
    waitForEnd(child);
    return true;
}

}  // namespace kelvora
