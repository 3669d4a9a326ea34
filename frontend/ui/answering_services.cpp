#include "answering_services.h"

#include <QEventLoop>
#include <QMetaObject>
#include <exception>
#include <thread>

namespace kelvora {

void runWhileWindowAnswers(const std::function<void()>& work) {
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued: it ends the loop once the loop runs, however soon the work ends.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop also ends when the application quits; the work is waited for all the same.
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

DownloadResult AnsweringDownloader::download(const std::string& url, const std::filesystem::path& file,
                                             std::uint64_t maxBytes) {
    DownloadResult result = DownloadResult::failed;
    runWhileWindowAnswers([&] { result = inner.download(url, file, maxBytes); });
    return result;
}

bool AnsweringLauncher::runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::string& workingFolder, std::string* output, std::string* errors) {
    bool started = false;
    runWhileWindowAnswers([&] { started = inner.runAndWait(program, arguments, workingFolder, output, errors); });
    return started;
}

}  // namespace kelvora
