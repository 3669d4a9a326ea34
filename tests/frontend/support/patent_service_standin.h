// A stand-in for the patent-document service on the loopback address, on a
// free port: the navigation page with the page count, one PDF per page, and
// switches for the ways the real service can let a request down.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace kelvora_test {

struct StandInPatent {
    std::vector<std::string> pages{};        // page n is pages[n - 1]
    std::optional<std::string> countText{};  // given in place of the number of pages
    int failingPage = 0;                     // answered with status 500
    int nonPdfPage = 0;                      // answered with an HTML page
    int stallingPage = 0;                    // half sent, then nothing more
    int tricklingPage = 0;                   // sent a few bytes at a time, slowly
    std::size_t trickleBytes = 8;            // sent at a time, a quarter of a second apart
    int unsizedPage = 0;                     // sent without a Content-Length
    int heldPage = 0;                        // sent whole after heldFor
    std::chrono::milliseconds heldFor{0};
    std::function<void()> whileHeld{};  // called on the service's thread as the hold begins
    std::size_t navigationPadding = 0;  // blanks added to the navigation page
};

class PatentServiceStandIn {
public:
    explicit PatentServiceStandIn(StandInPatent served);
    ~PatentServiceStandIn();
    PatentServiceStandIn(const PatentServiceStandIn&) = delete;
    PatentServiceStandIn& operator=(const PatentServiceStandIn&) = delete;

    // http://127.0.0.1:<port>
    const std::string& baseUrl() const { return serverUrl; }

    // The path and query of every request received, in order.
    std::vector<std::string> requests() const;

    // A base URL on the loopback address where nothing listens.
    static std::string unreachableUrl();

private:
    bool recordRequest(const httplib::Request& request, httplib::Response& response);
    void answerNavigation(const httplib::Request& request, httplib::Response& response);
    void answerPage(const httplib::Request& request, httplib::Response& response);
    void stallUntilStopped();
    // False when the stand-in stopped during the wait.
    bool waitUnlessStopped(std::chrono::milliseconds wait);

    StandInPatent patent;
    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    std::string serverUrl;
    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool stopped = false;
    std::vector<std::string> receivedRequests;
};

}  // namespace kelvora_test
