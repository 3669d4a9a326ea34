// Downloads and Folvane's runs take as long as the service and the files
// make them. The window's thread goes on handling the window's events while
// they run, user input aside, so that the window repaints and answers the
// window manager (its pings) all the while; input waits until the request
// is over, as before.
#pragma once

#include <functional>

#include "downloader.h"
#include "program_launcher.h"

namespace kelvora {

// Runs work on a thread of its own; returns when it has ended, and throws
// what it threw. Meanwhile this thread handles every event but user input.
void runWhileWindowAnswers(const std::function<void()>& work);

// Each call of the one given, made through runWhileWindowAnswers.
class AnsweringDownloader : public Downloader {
public:
    explicit AnsweringDownloader(Downloader& blocking) : inner(blocking) {}
    DownloadResult download(const std::string& url, const std::filesystem::path& file, std::uint64_t maxBytes) override;

private:
    Downloader& inner;
};

class AnsweringLauncher : public ProgramLauncher {
public:
    explicit AnsweringLauncher(ProgramLauncher& blocking) : inner(blocking) {}
    bool runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& workingFolder, std::string* output = nullptr,
                    std::string* errors = nullptr) override;

private:
    ProgramLauncher& inner;
};

}  // namespace kelvora
