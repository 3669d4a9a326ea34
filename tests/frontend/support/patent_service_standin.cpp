#include "patent_service_standin.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>
#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace kelvora_test {

namespace {

// The longest a stalled answer waits for the stand-in to stop.
constexpr std::chrono::seconds kLongestStall(120);
// A trickling page: its bytes, then this pause.
constexpr std::chrono::milliseconds kTricklePause(250);
// How long the constructor waits for the listening loop to report that it runs.
constexpr std::chrono::seconds kLongestStartup(10);

// countText is placed between parseInt(" and ",10), the markers that the pageCountText tests read
// between. Lines end in CR LF.
std::string navigationPage(const std::string& countText) {
    return "<html>\r\n<head><title>Patent document</title>\r\n"
           "<script type=\"text/javascript\">\r\n"
           "var pageCount = parseInt(\"" +
           countText +
           "\",10);\r\n"
           "</script>\r\n</head>\r\n<body>Pages of the document</body>\r\n</html>\r\n";
}

// Both query values name the document, and they must agree.
bool isDocumentQuery(const httplib::Request& request) {
    return request.get_param_value("DB") == "EPODOC" && request.get_param_value("F") == "0" &&
           request.has_param("IDX") && request.get_param_value("IDX") == request.get_param_value("QPN");
}

// Only 1 to 6 plain digits are read, so stoi cannot throw or overflow here. Anything else gives 0,
// which answerPage rejects with 404 as lying below page 1.
int requestedPage(const httplib::Request& request) {
    const std::string text = request.get_param_value("PGN");
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoi(text);
}

}  // namespace

PatentServiceStandIn::PatentServiceStandIn(StandInPatent served)
    : patent(std::move(served)), server(std::make_unique<httplib::Server>()) {
    server->Get("/pdfdocnav", [this](const httplib::Request& request, httplib::Response& response) {
        if (recordRequest(request, response)) answerNavigation(request, response);
    });
    server->Get("/simplepdfdoc", [this](const httplib::Request& request, httplib::Response& response) {
        if (recordRequest(request, response)) answerPage(request, response);
    });
    // Binding before listening fixes the port, so serverUrl is known by the time the constructor
    // returns.
    const int port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("the stand-in service found no free port");
    serverUrl = "http://127.0.0.1:" + std::to_string(port);
    listener = std::thread([this] { server->listen_after_bind(); });
    // A stop before the loop runs would go unnoticed and the loop never end.
    const auto giveUp = std::chrono::steady_clock::now() + kLongestStartup;
    // The wait ends after kLongestStartup even if the loop never reports that it runs; the
    // constructor then returns without an error.
    while (!server->is_running() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The flag is set under the mutex before notify_all, so a waiter cannot test the predicate between
// the two steps and miss the wake-up. Handlers sleeping in waitUnlessStopped return at once, so
// they do not hold up the join.
PatentServiceStandIn::~PatentServiceStandIn() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
    }
    stopping.notify_all();
    server->stop();
    listener.join();
}

// Returns a copy taken under the mutex, because handlers append to the list from the server's
// threads.
std::vector<std::string> PatentServiceStandIn::requests() const {
    std::lock_guard<std::mutex> lock(mutex);
    return receivedRequests;
}

// Binding to port 0 lets the system pick a free loopback port, and getsockname reads back which
// port it chose.
std::string PatentServiceStandIn::unreachableUrl() {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (probe >= 0) ::close(probe);
        throw std::runtime_error("no loopback port for an unreachable service");
    }
    ::close(probe);  // bound but never listened on: connections are refused
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// Malformed queries are logged too, so tests can see what was asked even when the answer was
// status 400.
bool PatentServiceStandIn::recordRequest(const httplib::Request& request, httplib::Response& response) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        receivedRequests.push_back(request.target);
    }
    if (isDocumentQuery(request)) return true;
    response.status = 400;
    return false;
}

void PatentServiceStandIn::answerNavigation(const httplib::Request&, httplib::Response& response) {
    // A set countText replaces the real count; with three pages and no countText, the page says
    // "3". navigationPadding blanks are appended after the closing tag, which makes the body
    // longer without changing the count.
    const std::string count = patent.countText.value_or(std::to_string(patent.pages.size()));
    response.set_content(navigationPage(count) + std::string(patent.navigationPadding, ' '), "text/html");
}

void PatentServiceStandIn::answerPage(const httplib::Request& request, httplib::Response& response) {
    const int page = requestedPage(request);
    // Checks run in this order: out of range gives 404, then the failing page gives 500, then the
    // HTML page. A switch naming a page beyond pages.size() therefore never fires.
    if (page < 1 || page > static_cast<int>(patent.pages.size())) {
        response.status = 404;
        return;
    }
    if (page == patent.failingPage) {
        response.status = 500;
        return;
    }
    if (page == patent.nonPdfPage) {
        response.set_content("<html><body>This page is not available.</body></html>", "text/html");
        return;
    }
    const std::string& pdf = patent.pages[static_cast<std::size_t>(page - 1)];
    // whileHeld runs before the wait starts. If the server stops during heldFor, the handler
    // returns without setting any content.
    if (page == patent.heldPage) {
        if (patent.whileHeld) patent.whileHeld();
        if (!waitUnlessStopped(patent.heldFor)) return;
    }
    // The declared size is the full page, but the first call writes only half of it. The next call
    // waits until stop and returns false, so the body never completes.
    if (page == patent.stallingPage) {
        response.set_content_provider(pdf.size(), "application/pdf",
                                      [this, &pdf](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          if (offset == 0) return sink.write(pdf.data(), pdf.size() / 2);
                                          stallUntilStopped();
                                          return false;
                                      });
    } else if (page == patent.tricklingPage) {
        // Each call waits kTricklePause and then writes at most trickleBytes from offset; a
        // trickleBytes of 0 counts as 1, so the transfer keeps moving. For example, a 20-byte page
        // with 8 goes out as 8, 8 and 4 bytes over about three quarters of a second.
        response.set_content_provider(
            pdf.size(), "application/pdf", [this, &pdf](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (!waitUnlessStopped(kTricklePause)) return false;
                return sink.write(pdf.data() + offset,
                                  std::min(std::max<std::size_t>(patent.trickleBytes, 1), pdf.size() - offset));
            });
    } else if (page == patent.unsizedPage) {
        // Chunked content carries no Content-Length. The first call writes the whole page, and a
        // later call with offset at or past the end finishes the stream.
        response.set_chunked_content_provider("application/pdf", [&pdf](std::size_t offset, httplib::DataSink& sink) {
            if (offset < pdf.size() && !sink.write(pdf.data() + offset, pdf.size() - offset)) return false;
            if (offset >= pdf.size()) sink.done();
            return true;
        });
    } else {
        response.set_content(pdf, "application/pdf");
    }
}

void PatentServiceStandIn::stallUntilStopped() { waitUnlessStopped(kLongestStall); }

// Returns true when the whole wait passed, and false as soon as stopped is set. The predicate also
// guards against spurious wake-ups.
bool PatentServiceStandIn::waitUnlessStopped(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex);
    return !stopping.wait_for(lock, wait, [this] { return stopped; });
}

}  // namespace kelvora_test
