// The stand-in service as a program of its own, for the demo:
//   kelvora_service_standin <folder of page files>
// serves the one-page PDF files of the folder (in the order of their page
// numbers) on 127.0.0.1, prints its base URL and runs until SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>

#include "patent_service_standin.h"
#include "test_pages.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "usage: kelvora_service_standin <folder of page files>\n";
        return 2;
    }
    // Blocked before the server's threads start, so that they inherit it and
    // only the wait below takes the signal.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    try {
        kelvora_test::StandInPatent patent;
        patent.pages = kelvora_test::patentPagesIn(argv[1]);
        kelvora_test::PatentServiceStandIn service(patent);
        std::cout << service.baseUrl() << std::endl;
        int received = 0;
        sigwait(&stopSignals, &received);
    } catch (const std::exception& failure) {
        std::cerr << "kelvora_service_standin: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
