// Downloads through libcurl against the stand-in service, and starting a
// program with an argument vector.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>

#include "curl_downloader.h"
#include "patent_service.h"
#include "patent_service_standin.h"
#include "posix_launcher.h"
#include "scratch.h"
#include "test_pages.h"

namespace {

using namespace kelvora;
using kelvora_test::PatentServiceStandIn;
using kelvora_test::readBytes;
using kelvora_test::ScratchFolder;
using kelvora_test::StandInPatent;
using kelvora_test::writeBytes;
namespace fs = std::filesystem;

class DownloadTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "download.pdf";
    CurlDownloader downloader{DownloadBounds{std::chrono::seconds(5), std::chrono::seconds(1)}};
    static constexpr std::uint64_t kNoBound = UINT64_MAX;
};

TEST_F(DownloadTest, StoresTheResponseBody) {
    StandInPatent patent{kelvora_test::testPages(3)};
    patent.unsizedPage = 3;
    PatentServiceStandIn service(patent);
    ASSERT_EQ(downloader.download(pageUrl(service.baseUrl(), "EP1", 2), file, kNoBound), DownloadResult::stored);
    EXPECT_EQ(readBytes(file), patent.pages[1]);

    ASSERT_EQ(downloader.download(navigationUrl(service.baseUrl(), "EP1"), file, kNoBound), DownloadResult::stored);
    EXPECT_EQ(pageCountText(readBytes(file)), "3");

    // A body of exactly the bound is whole, with or without its size announced.
    for (int page : {1, 3}) {
        const std::uint64_t size = patent.pages[page - 1].size();
        ASSERT_EQ(downloader.download(pageUrl(service.baseUrl(), "EP1", page), file, size), DownloadResult::stored);
        EXPECT_EQ(readBytes(file), patent.pages[page - 1]);
    }
}

TEST_F(DownloadTest, ABodyLargerThanTheBoundIsRefusedAndLeavesNoFile) {
    StandInPatent patent{kelvora_test::testPages(2)};
    patent.unsizedPage = 2;  // no Content-Length: only the bytes received tell
    PatentServiceStandIn service(patent);
    for (int page : {1, 2}) {
        writeBytes(file, "left over from before");
        const std::uint64_t bound = patent.pages[page - 1].size() - 1;
        EXPECT_EQ(downloader.download(pageUrl(service.baseUrl(), "EP1", page), file, bound), DownloadResult::tooLarge)
            << page;
        EXPECT_FALSE(fs::exists(file)) << page;
    }
}

// As a full disk would: the file takes no more bytes than the limit.
TEST_F(DownloadTest, AFileThatCannotBeWrittenWholeIsAFailure) {
    StandInPatent patent{{std::string(200000, 'x')}};
    PatentServiceStandIn service(patent);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 10000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const DownloadResult result = downloader.download(pageUrl(service.baseUrl(), "EP1", 1), file, kNoBound);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, DownloadResult::failed);
    EXPECT_FALSE(fs::exists(file));
}

// /dev/full takes no byte, as a full disk: told apart from other failures.
TEST_F(DownloadTest, AFileThatFindsNoRoomIsToldApart) {
    StandInPatent patent{{kelvora_test::testPagePdf(1, 1), std::string(200000, 'x')}};
    PatentServiceStandIn service(patent);
    for (int page : {1, 2}) {  // held in the buffer until the close, and written on the way
        fs::create_symlink("/dev/full", file);
        EXPECT_EQ(downloader.download(pageUrl(service.baseUrl(), "EP1", page), file, kNoBound), DownloadResult::noSpace)
            << page;
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << page;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(DownloadTest, FailuresLeaveNoFile) {
    StandInPatent patent{kelvora_test::testPages(3)};
    patent.failingPage = 2;
    patent.stallingPage = 3;
    patent.tricklingPage = 1;
    PatentServiceStandIn service(patent);
    struct Case {
        const char* what;
        std::string url;
    };
    const Case cases[] = {
        {"status 500", pageUrl(service.baseUrl(), "EP1", 2)},
        {"status 404", pageUrl(service.baseUrl(), "EP1", 4)},
        {"stalled", pageUrl(service.baseUrl(), "EP1", 3)},
        {"below the speed floor", pageUrl(service.baseUrl(), "EP1", 1)},
        {"unreachable", pageUrl(PatentServiceStandIn::unreachableUrl(), "EP1", 1)},
        {"not http", "file:///etc/passwd"},
    };
    for (const Case& c : cases) {
        writeBytes(file, "left over from before");
        EXPECT_EQ(downloader.download(c.url, file, kNoBound), DownloadResult::failed) << c.what;
        EXPECT_FALSE(fs::exists(file)) << c.what;
    }
}

TEST_F(DownloadTest, AFileThatCannotBeMadeIsAFailure) {
    StandInPatent patent{kelvora_test::testPages(1)};
    PatentServiceStandIn service(patent);
    EXPECT_EQ(downloader.download(pageUrl(service.baseUrl(), "EP1", 1), scratch.path() / "missing" / "a.pdf", kNoBound),
              DownloadResult::failed);
}

// A program that writes its arguments, one a line, and its working folder
// into a file beside itself.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = scratch.folder("program folder") / "folvane";
        writeBytes(program,
                   "#!/bin/sh\n"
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

TEST_F(LaunchTest, StandardOutputIsCapturedUpToItsBound) {
    const fs::path working = scratch.folder("temp");
    std::string output = "from before";
    ASSERT_TRUE(launcher.runAndWait(program.string(), {}, working.string(), &output));
    EXPECT_EQ(output, "noise\n");  // standard error is not captured

    // A program that writes more than the bound is read to its end, so it
    // never blocks, and its first bytes are kept.
    const fs::path talker = scratch.path() / "talker";
    writeBytes(talker, "#!/bin/sh\nhead -c " + std::to_string(kMaxCapturedOutput + 100000) +
                           " /dev/zero | tr '\\0' x\necho done > \"$(dirname \"$0\")/ended.txt\"\n");
    ::chmod(talker.c_str(), 0755);
    ASSERT_TRUE(launcher.runAndWait(talker.string(), {}, working.string(), &output));
    EXPECT_EQ(output, std::string(kMaxCapturedOutput, 'x'));
    EXPECT_EQ(readBytes(scratch.path() / "ended.txt"), "done\n");
}

TEST_F(LaunchTest, StandardErrorIsCapturedWhenAskedFor) {
    const fs::path working = scratch.folder("temp");
    std::string output, errors = "from before";
    ASSERT_TRUE(launcher.runAndWait(program.string(), {}, working.string(), &output, &errors));
    EXPECT_EQ(output, "noise\n");
    EXPECT_EQ(errors, "more noise\n");
    ASSERT_TRUE(launcher.runAndWait(program.string(), {}, working.string(), nullptr, &errors));
    EXPECT_EQ(errors, "more noise\n");

    // Far more than a pipe holds on each stream, the error stream filled
    // first: both are read as they come, so the program never blocks, and
    // each keeps its first bytes up to the bound.
    const fs::path talker = scratch.path() / "talker";
    const std::string more = std::to_string(kMaxCapturedOutput + 100000);
    writeBytes(talker, "#!/bin/sh\nhead -c 300000 /dev/zero | tr '\\0' e >&2\nhead -c " + more +
                           " /dev/zero | tr '\\0' o\nhead -c " + more + " /dev/zero | tr '\\0' e >&2\n");
    ::chmod(talker.c_str(), 0755);
    ASSERT_TRUE(launcher.runAndWait(talker.string(), {}, working.string(), &output, &errors));
    EXPECT_EQ(output, std::string(kMaxCapturedOutput, 'o'));
    EXPECT_EQ(errors, std::string(kMaxCapturedOutput, 'e'));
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
