// Downloads through libcurl against the stand-in service, and starting a
// program with an argument vector.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "curl_downloader.h"
#include "patent_service.h"
#include "patent_service_standin.h"
#include "posix_launcher.h"
#include "scratch.h"
#include "test_pages.h"

namespace {

using namespace kelvora;
using kelvora_test::PatentServiceStandIn;
using kelvora_test::ScratchFolder;
using kelvora_test::StandInPatent;
using kelvora_test::readBytes;
using kelvora_test::writeBytes;
namespace fs = std::filesystem;

class DownloadTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "download.pdf";
    CurlDownloader downloader{std::chrono::seconds(5), std::chrono::seconds(1)};
};

TEST_F(DownloadTest, StoresTheResponseBody) {
    StandInPatent patent{kelvora_test::testPages(2)};
    PatentServiceStandIn service(patent);
    ASSERT_TRUE(downloader.download(pageUrl(service.baseUrl(), "EP1", 2), file));
    EXPECT_EQ(readBytes(file), patent.pages[1]);

    ASSERT_TRUE(downloader.download(navigationUrl(service.baseUrl(), "EP1"), file));
    EXPECT_EQ(pageCountText(readBytes(file)), "2");
}

TEST_F(DownloadTest, FailuresLeaveNoFile) {
    StandInPatent patent{kelvora_test::testPages(3)};
    patent.failingPage = 2;
    patent.stallingPage = 3;
    PatentServiceStandIn service(patent);
    struct Case {
        const char* what;
        std::string url;
    };
    const Case cases[] = {
        {"status 500", pageUrl(service.baseUrl(), "EP1", 2)},
        {"status 404", pageUrl(service.baseUrl(), "EP1", 4)},
        {"stalled", pageUrl(service.baseUrl(), "EP1", 3)},
        {"unreachable", pageUrl(PatentServiceStandIn::unreachableUrl(), "EP1", 1)},
        {"not http", "file:///etc/passwd"},
    };
    for (const Case& c : cases) {
        writeBytes(file, "left over from before");
        EXPECT_FALSE(downloader.download(c.url, file)) << c.what;
        EXPECT_FALSE(fs::exists(file)) << c.what;
    }
}

TEST_F(DownloadTest, AFileThatCannotBeMadeIsAFailure) {
    StandInPatent patent{kelvora_test::testPages(1)};
    PatentServiceStandIn service(patent);
    EXPECT_FALSE(downloader.download(pageUrl(service.baseUrl(), "EP1", 1), scratch.path() / "missing" / "a.pdf"));
}

// A program that writes its arguments, one a line, and its working folder
// into a file beside itself.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = scratch.folder("program folder") / "folvane";
        writeBytes(program, "#!/bin/sh\n"
                            "out=\"$(dirname \"$0\")/seen.txt\"\n"
                            "pwd > \"$out\"\n"
                            "for word in \"$@\"; do printf '%s\\n' \"$word\" >> \"$out\"; done\n"
                            "echo noise; echo more noise >&2\n");
        ::chmod(program.c_str(), 0755);
    }

    ScratchFolder scratch;
    fs::path program;
    PosixLauncher launcher;
};

TEST_F(LaunchTest, ArgumentsArriveWholeInTheWorkingFolder) {
    const fs::path working = scratch.folder("temp folder");
    ASSERT_TRUE(launcher.runAndWait(program.string(), {"-mEP 1.*\\.pdf", "-dEP 1.cpd", "*"}, working.string()));
    EXPECT_EQ(readBytes(program.parent_path() / "seen.txt"), working.string() + "\n-mEP 1.*\\.pdf\n-dEP 1.cpd\n*\n");
}

TEST_F(LaunchTest, AProgramThatCannotStartIsReported) {
    const fs::path working = scratch.folder("temp");
    EXPECT_FALSE(launcher.runAndWait((scratch.path() / "missing").string(), {}, working.string()));
    EXPECT_FALSE(launcher.runAndWait(working.string(), {}, working.string()));  // a folder
    writeBytes(scratch.path() / "not-executable", "#!/bin/sh\n");
    EXPECT_FALSE(launcher.runAndWait((scratch.path() / "not-executable").string(), {}, working.string()));
    EXPECT_FALSE(launcher.runAndWait(program.string(), {}, (scratch.path() / "no such folder").string()));
}

}  // namespace
