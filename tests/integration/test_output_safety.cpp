// What the program leaves behind when writing fails (a file-size limit, a
// full file system) or the run is killed: no half-written output under a
// name, no lost original in update mode, the failure on the error stream and
// in the exit value. Also: outputs written beside their name, and the
// restrictions of a protected input in every part of a split run.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "integration_preamble.h"
#include "limited_process.h"

namespace {

using testing_support::LimitedRun;
using testing_support::Limits;
using testing_support::runLimited;

constexpr int kWriteFailedStatus = 255;

LimitedRun runFolvaneLimited(const fs::path& folder, const std::vector<std::string>& args, const Limits& limits) {
    return runLimited(FOLVANE_BINARY, args, folder, limits);
}

// Runs under it leave SIGXFSZ at its default disposition: the program itself
// turns the limit into a failed write.
Limits fileSizeLimit(std::uint64_t bytes) {
    Limits limits;
    limits.fileSize = bytes;
    return limits;
}

std::string cannotWrite(const std::string& name, const std::string& reason = "File too large") {
    return "can't write " + name + ": " + reason + "\r\n";
}

// A one-page file of about kb kilobytes (an image page).
bool makeHeavyPdf(const fs::path& path, int kb, const std::string& prefix = "Heavy") {
    return fx::makePdf(path, 1, prefix, {"--image-kb", std::to_string(kb)});
}

// A one-page file whose content stream holds about megabytes of comment
// lines, made directly: large enough that writing its copy takes a while.
std::string bulkyPdf(std::size_t megabytes) {
    std::string content = "BT /F1 24 Tf 72 720 Td (Bulky page 1) Tj ET\n";
    const std::string line = "% " + std::string(97, 'x') + "\n";
    while (content.size() < megabytes << 20) content += line;
    return fx::buildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Contents 4 0 R "
                         "/Resources << /Font << /F1 5 0 R >> >> >>",
                         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                        1, 0);
}

unsigned permissionBits(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<unsigned>(info.st_mode & 07777) : 0u;
}

// ---------------------------------------------------------------------------
// Writes that fail

class FailedWrite : public ::testing::Test {
protected:
    void SetUp() override { FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf"); }
    ScratchFolder folder;
};

TEST_F(FailedWrite, AJoinFailsAndLeavesWhatStoodUnderTheName) {
    ASSERT_TRUE(makeHeavyPdf(folder / "heavy.pdf", 200));
    writeFile(folder / "out.pdf", "an older output");
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"-S"}, {"-p1"}}) {
        std::vector<std::string> args = {"-mheavy\\.pdf", "-dout.pdf"};
        args.insert(args.end(), extra.begin(), extra.end());
        SCOPED_TRACE(args.back());
        const LimitedRun run = runFolvaneLimited(folder.path(), args, fileSizeLimit(64 * 1024));
        EXPECT_EQ(run.exitCode, kWriteFailedStatus) << "not the page count of a run that succeeded";
        EXPECT_EQ(run.err, cannotWrite("out.pdf"));
        EXPECT_EQ(readFile(folder / "out.pdf"), "an older output");
        EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"heavy.pdf", "out.pdf"})) << "no scratch file";
    }
}

TEST_F(FailedWrite, ASplitRunFailsButKeepsThePartsThatWereWritten) {
    ASSERT_TRUE(makeHeavyPdf(folder / "a-heavy.pdf", 200));
    ASSERT_TRUE(fx::makePdf(folder / "b-light.pdf", 2, "Light"));
    const LimitedRun run =
        runFolvaneLimited(folder.path(), {"-m-(heavy|light)\\.pdf", "-dout.pdf", "-lP1"}, fileSizeLimit(64 * 1024));
    EXPECT_EQ(run.exitCode, kWriteFailedStatus);
    EXPECT_EQ(run.err, cannotWrite("out_01.pdf"));
    EXPECT_FALSE(fs::exists(folder / "out_01.pdf"));
    expectPages(folder / "out_02.pdf", pagesOf(folder / "b-light.pdf", {1}));
    expectPages(folder / "out_03.pdf", pagesOf(folder / "b-light.pdf", {2}));
    EXPECT_EQ(filesIn(folder.path()).size(), 4u) << "no scratch file";
}

TEST_F(FailedWrite, AnUpdateKeepsTheFileAndItsBackup) {
    ASSERT_TRUE(makeHeavyPdf(folder / "x.pdf", 200));
    const std::string original = readFile(folder / "x.pdf");
    writeFile(folder / "x.pdf.pdfbak", "an older backup");
    for (const char* letters : {"-u", "-uK"}) {
        SCOPED_TRACE(letters);
        const LimitedRun run =
            runFolvaneLimited(folder.path(), {letters, "-mx\\.pdf$", "-sTNew"}, fileSizeLimit(original.size() / 2));
        EXPECT_EQ(run.exitCode, kWriteFailedStatus);
        EXPECT_EQ(run.out, "update of ./x.pdf impossible <---------\r\n") << "never \"updated\"";
        EXPECT_EQ(run.err, cannotWrite("./x.pdf"));
        EXPECT_TRUE(readFile(folder / "x.pdf") == original) << "the file is untouched";
        EXPECT_EQ(readFile(folder / "x.pdf.pdfbak"), "an older backup");
        EXPECT_EQ(filesIn(folder.path()).size(), 2u) << "no scratch file";
    }
}

// ---------------------------------------------------------------------------
// Memory that runs out

// A file of pages one-page objects sharing one empty content stream.
[[maybe_unused]] std::string manyPagePdf(int pages) {
    std::string kids;
    for (int n = 0; n < pages; ++n) kids += std::to_string(n + 4) + " 0 R ";
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [ " + kids + "] >>",
                                       "<< /Length 0 >>\nstream\n\nendstream"};
    bodies.resize(bodies.size() + static_cast<std::size_t>(pages),
                  "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 100 100 ] /Contents 3 0 R >>");
    return fx::buildPdf(bodies, 1, 0);
}

struct MemoryCase {
    const char* name;
    std::vector<std::string> args;
    std::uint64_t megabytes;  // the address space the run is given
    bool mustFail;            // too small to hold the input; a larger one may also do
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class OutOfMemory : public ::testing::TestWithParam<MemoryCase> {};

// A run whose memory runs out ends with one line and status 255, leaves no
// scratch file, and touches nothing that stood before: not the output's
// name, not the file an update would replace.
TEST_P(OutOfMemory, TheRunEndsCleanlyAndTouchesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#else
    FOLVANE_SKIP_WITHOUT("qpdf");
    const MemoryCase& c = GetParam();
    ScratchFolder folder;
    static const std::string big = manyPagePdf(200000);
    writeFile(folder / "big.pdf", big);
    writeFile(folder / "out.pdf", "an older output");
    Limits limits;
    limits.addressSpace = c.megabytes << 20;
    const LimitedRun run = runFolvaneLimited(folder.path(), c.args, limits);
    EXPECT_EQ(run.killedBy, 0) << run.err;
    const bool updating = c.args.front().starts_with("-u");
    if (!c.mustFail && run.exitCode != kWriteFailedStatus) {
        // Enough memory after all: the run is whole.
        EXPECT_EQ(pageCountOf(folder / (updating ? "big.pdf" : "out.pdf")), 200000);
        return;
    }
    EXPECT_EQ(run.exitCode, kWriteFailedStatus);
    EXPECT_EQ(run.err,
              "not enough memory: the run ends here, and the output being written is not written <--------------\r\n");
    EXPECT_EQ(run.out.find("updated"), std::string::npos);
    EXPECT_TRUE(readFile(folder / "big.pdf") == big) << "the input is untouched";
    EXPECT_EQ(readFile(folder / "out.pdf"), "an older output");
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"big.pdf", "out.pdf"}))
        << "no scratch file and no backup";
#endif
}

INSTANTIATE_TEST_SUITE_P(FailedRun, OutOfMemory,
                         ::testing::Values(MemoryCase{"JoinCannotReadTheInput", {"-m^big", "-dout.pdf"}, 16, true},
                                           MemoryCase{"JoinRunsOutWhileCopying", {"-m^big", "-dout.pdf"}, 48, false},
                                           MemoryCase{"PageWiseJoin", {"-m^big", "-dout.pdf", "-p1-*"}, 48, false},
                                           MemoryCase{"UpdateCannotReadTheFile", {"-uK", "-m^big"}, 16, true},
                                           MemoryCase{"UpdateRunsOutWhileCopying", {"-u", "-m^big"}, 48, false},
                                           MemoryCase{
                                               "UpdateRunsOutWhileCheckingTheCopy", {"-uK", "-m^big"}, 100, false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A file system that is really full: a 1 MB tmpfs, when this run may mount one.
TEST_F(FailedWrite, AFullFileSystem) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    const fs::path disk = folder / "disk";
    fs::create_directory(disk);
    if (testing_support::runProgram("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", disk.string()}).exitCode != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    struct Unmount {
        fs::path at;
        ~Unmount() { testing_support::runProgram("umount", {at.string()}); }
    } unmount{disk};
    ASSERT_TRUE(makeHeavyPdf(folder / "heavy.pdf", 600));
    fs::copy_file(folder / "heavy.pdf", disk / "x.pdf");
    const std::string original = readFile(disk / "x.pdf");
    ASSERT_GT(original.size(), 512u * 1024);

    const LimitedRun join = runFolvaneLimited(disk, {"-mx\\.pdf", "-dout.pdf"}, Limits{});
    EXPECT_EQ(join.exitCode, kWriteFailedStatus);
    EXPECT_EQ(join.err, cannotWrite("out.pdf", "No space left on device"));
    EXPECT_EQ(filesIn(disk), std::vector<std::string>{"x.pdf"});

    const LimitedRun update = runFolvaneLimited(disk, {"-uK", "-mx\\.pdf", "-sTNew"}, Limits{});
    EXPECT_EQ(update.exitCode, kWriteFailedStatus);
    EXPECT_EQ(update.out, "update of ./x.pdf impossible <---------\r\n");
    EXPECT_EQ(update.err, cannotWrite("./x.pdf", "No space left on device"));
    EXPECT_TRUE(readFile(disk / "x.pdf") == original);
    EXPECT_EQ(filesIn(disk), std::vector<std::string>{"x.pdf"});
}

// ---------------------------------------------------------------------------
// Interrupted updates

class InterruptedUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        FOLVANE_SKIP_WITHOUT("qpdf");
        original = bulkyPdf(24);
    }

    // After the kill the old file stands under its name, or under its
    // backup while the new one is not there yet; a second update then keeps
    // it as the backup. A kill that comes after the last rename, while the
    // run is still on its way out, finds the update done.
    void expectTheOriginalSurvives(const fs::path& folder, const LimitedRun& killed) {
        const bool underName = fs::exists(folder / "x.pdf") && readFile(folder / "x.pdf") == original;
        const bool underBackup = fs::exists(folder / "x.pdf.pdfbak") && readFile(folder / "x.pdf.pdfbak") == original;
        const bool updated = underBackup && fs::exists(folder / "x.pdf") && !underName;
        if (killed.killedBy == 0 || updated) {
            // The run ended before the kill, or had finished its renames: it
            // is the update that succeeded.
            if (killed.killedBy == 0) {
                ASSERT_EQ(killed.exitCode, 0);
            }
            EXPECT_TRUE(underBackup);
            EXPECT_TRUE(checksClean(folder / "x.pdf"));
            return;
        }
        ASSERT_TRUE(underName || (underBackup && !fs::exists(folder / "x.pdf"))) << "the original is lost";
        const ProcessResult again = runFolvane(folder, {"-u", "-mx\\.pdf$"});
        EXPECT_EQ(again.exitCode, 0);
        EXPECT_TRUE(fs::exists(folder / "x.pdf.pdfbak") && readFile(folder / "x.pdf.pdfbak") == original)
            << "the second update destroyed the original";
        if (underName) {
            EXPECT_TRUE(checksClean(folder / "x.pdf"));
        }
    }

    std::string original;
};

// A file-size limit met at several points of the writing is a failed write,
// not a death by SIGXFSZ: the old file stays, and a second update keeps it.
TEST_F(InterruptedUpdate, AFileSizeLimitAtSeveralPointsIsAFailedWrite) {
    for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{1} << 20, std::uint64_t{12} << 20,
                                      static_cast<std::uint64_t>(original.size()) - 100}) {
        SCOPED_TRACE(limit);
        ScratchFolder folder;
        writeFile(folder / "x.pdf", original);
        const LimitedRun failed =
            runFolvaneLimited(folder.path(), {"-uK", "-mx\\.pdf$", "-sTNew"}, fileSizeLimit(limit));
        EXPECT_EQ(failed.killedBy, 0);
        EXPECT_EQ(failed.exitCode, kWriteFailedStatus);
        EXPECT_EQ(failed.out, "update of ./x.pdf impossible <---------\r\n");
        EXPECT_EQ(failed.err, cannotWrite("./x.pdf"));
        EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"x.pdf"}) << "no scratch file, no backup";
        EXPECT_TRUE(readFile(folder / "x.pdf") == original);
        const ProcessResult again = runFolvane(folder.path(), {"-u", "-mx\\.pdf$"});
        EXPECT_EQ(again.exitCode, 0);
        EXPECT_TRUE(readFile(folder / "x.pdf.pdfbak") == original);
        EXPECT_TRUE(checksClean(folder / "x.pdf"));
    }
}

TEST_F(InterruptedUpdate, KilledAtRandomMoments) {
    for (const int milliseconds : {2, 10, 30, 60, 120}) {
        SCOPED_TRACE(milliseconds);
        ScratchFolder folder;
        writeFile(folder / "x.pdf", original);
        Limits limits;
        limits.killAfter = std::chrono::milliseconds(milliseconds);
        const LimitedRun killed = runFolvaneLimited(folder.path(), {"-u", "-mx\\.pdf$", "-sTNew"}, limits);
        if (killed.killedBy != 0) {
            EXPECT_EQ(killed.killedBy, SIGKILL);
        }
        expectTheOriginalSurvives(folder.path(), killed);
    }
}

// ---------------------------------------------------------------------------
// Runs ended by SIGTERM, SIGINT or SIGHUP: the scratch files go, the plain
// copy of a protected output among them, and an update leaves the original.

// The files of folder that are not named in kept, with their sizes.
std::vector<std::uintmax_t> scratchSizes(const fs::path& folder, const std::vector<std::string>& kept) {
    std::vector<std::uintmax_t> sizes;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (std::find(kept.begin(), kept.end(), name) != kept.end()) continue;
        sizes.push_back(entry.file_size(error));
    }
    return sizes;
}

struct SignalledRun {
    bool signalled = false;  // the moment came and the signal was sent
    int exitCode = -1;       // -1: not an exit (a death by a signal)
};

// Runs folvane with args in folder; at the first of at most 100000 looks,
// 100 microseconds apart, at which moment(folder) holds, the run is stopped,
// sent signal and let go on. A run that ends before is left to end.
template <typename Moment>
SignalledRun signalAt(const fs::path& folder, const std::vector<std::string>& args, int signal, Moment moment) {
    testing_support::ArgumentVector argv(FOLVANE_BINARY, args);
    const pid_t child = fork();
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(126);
        // As a shell starts it: the signals at their default, none held.
        for (const int each : {SIGTERM, SIGINT, SIGHUP}) ::signal(each, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(FOLVANE_BINARY, argv.pointers());
        _exit(127);
    }
    SignalledRun run;
    if (child < 0) return run;
    int status = 0;
    for (int look = 0; look < 100000; ++look) {
        if (waitpid(child, &status, WNOHANG) == child) {
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return run;
        }
        if (moment(folder)) {
            kill(child, SIGSTOP);
            // Stopped, the run is where the moment was seen, unless it ended just now.
            run.signalled = moment(folder);
            kill(child, signal);
            kill(child, SIGCONT);
            break;
        }
        usleep(100);
    }
    waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct SignalMoment {
    const char* name;
    std::size_t files;         // scratch files that stand
    std::uintmax_t leastSize;  // bytes that one of them holds at least
};

TEST(EndedBySignal, ScratchFilesGoAndTheOriginalStays) {
    FOLVANE_SKIP_WITHOUT("qpdf");
    const std::string original = bulkyPdf(13);
    const std::vector<SignalMoment> moments = {
        {"PlainCopyBegun", 1, 0},
        {"PlainCopyHalfWritten", 1, original.size() / 2},
        {"EncryptedCopyBegun", 2, 0},
    };
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    int caught = 0;
    int round = 0;
    for (const bool update : {false, true}) {
        for (const SignalMoment& moment : moments) {
            const int signal = signals[round++ % 3];
            SCOPED_TRACE(std::string(update ? "update, " : "join, ") + moment.name + ", signal " +
                         std::to_string(signal));
            ScratchFolder folder;
            writeFile(folder / "x.pdf", original);
            const std::vector<std::string> args = update
                                                      ? std::vector<std::string>{"-u", "-mx\\.pdf$", "-sTNew", "-cUpw"}
                                                      : std::vector<std::string>{"-mx\\.pdf$", "-dout.pdf", "-cUpw"};
            const std::vector<std::string> kept = {"x.pdf", "out.pdf", "x.pdf.pdfbak"};
            const SignalledRun run = signalAt(folder.path(), args, signal, [&](const fs::path& at) {
                const std::vector<std::uintmax_t> sizes = scratchSizes(at, kept);
                return sizes.size() >= moment.files &&
                       std::any_of(sizes.begin(), sizes.end(),
                                   [&](std::uintmax_t size) { return size >= moment.leastSize; });
            });
            if (!run.signalled) {
                // Done before the moment came: a whole, protected output.
                EXPECT_EQ(run.exitCode, update ? 0 : 1);
                EXPECT_TRUE(checksClean(folder / (update ? "x.pdf" : "out.pdf"), "pw"));
                continue;
            }
            ++caught;
            EXPECT_EQ(run.exitCode, 128 + signal);
            EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"x.pdf"}) << "no scratch file is left";
            EXPECT_TRUE(readFile(folder / "x.pdf") == original) << "the original stands as it was";
        }
    }
    EXPECT_GT(caught, 0) << "no run was signalled";
}

TEST(UpdatedFile, KeepsThePermissionBitsOfTheOriginal) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf");
    ScratchFolder folder;
    for (const unsigned bits : {0444u, 0640u, 0600u}) {
        SCOPED_TRACE(bits);
        ASSERT_TRUE(fx::makePdf(folder / "x.pdf", 1, "Mode"));
        fs::permissions(folder / "x.pdf", static_cast<fs::perms>(bits));
        const ProcessResult run = runFolvane(folder.path(), {"-uK", "-mx\\.pdf$", "-sTNew_title"});
        EXPECT_EQ(run.out, "file ./x.pdf updated\r\n");
        EXPECT_EQ(permissionBits(folder / "x.pdf"), bits);
        EXPECT_EQ(fx::qpdfInfoEntry(folder / "x.pdf", "/Title").value_or(""), "New title");
        fs::permissions(folder / "x.pdf", fs::perms::owner_all);
        fs::remove(folder / "x.pdf");
    }
}

// ---------------------------------------------------------------------------
// Outputs written beside their name

TEST(OutputBesideItsName, AnInputNamedAsTheOutputIsReadWhole) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    ASSERT_TRUE(fx::makePdf(folder / "a.pdf", 2, "Alpha"));
    ASSERT_TRUE(fx::makePdf(folder / "b.pdf", 1, "Beta"));
    ScratchFolder sources;
    fs::copy_file(folder / "a.pdf", sources / "a.pdf");
    writeFile(folder / "script.txt", "a.pdf *\r\nb.pdf *\r\n");
    const ProcessResult run = runFolvane(folder.path(), {"-sscript.txt", "-da.pdf"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out.find("error with file"), std::string::npos) << run.out;
    expectPages(folder / "a.pdf", pagesOf(sources / "a.pdf", {1, 2}) + pagesOf(folder / "b.pdf", {1}));
}

// The output's name given with its folder is no pattern that keeps the file
// being written out of the list: it is left out as the file being written.
TEST(OutputBesideItsName, TheFileBeingWrittenIsNoInput) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    ASSERT_TRUE(fx::makePdf(folder / "a.pdf", 2, "Alpha"));
    ASSERT_TRUE(fx::makePdf(folder / "b.pdf", 1, "Beta"));
    const ProcessResult run = runFolvane(folder.path(), {"-mpdf", "-d./out.pdf"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, std::string(kRunHeader) + "./a.pdf inserted (2 page(s)).\r\n./b.pdf inserted (1 page(s)).\r\n" +
                           endLine(3));
    EXPECT_EQ(run.err, "");
    expectPages(folder / "out.pdf", pagesOf(folder / "a.pdf", {1, 2}) + pagesOf(folder / "b.pdf", {1}));
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"a.pdf", "b.pdf", "out.pdf"}));
}

// The first part's scratch file is in the folder when it is listed; by the
// time the list reaches its name the part is closed and the file renamed.
TEST(OutputBesideItsName, TheFirstPartBeingWrittenIsNoInputOfTheSplitRun) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    ASSERT_TRUE(fx::makePdf(folder / "a.pdf", 2, "Alpha"));
    ASSERT_TRUE(fx::makePdf(folder / "z.pdf", 1, "Zulu"));
    const ProcessResult run = runFolvane(folder.path(), {"-m.*\\.pdf", "-dout.pdf", "-lP1"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out.find("out_01.pdf."), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("error with file"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(filesIn(folder.path()),
              (std::vector<std::string>{"a.pdf", "out_01.pdf", "out_02.pdf", "out_03.pdf", "z.pdf"}));
    expectPages(folder / "out_03.pdf", pagesOf(folder / "z.pdf", {1}));
}

// ---------------------------------------------------------------------------
// Split runs over a protected input

// "R P" of qpdf --show-encryption, or "" when the file is not encrypted.
std::string restrictionOf(const fs::path& path) {
    const ProcessResult shown = fx::qpdf({"--show-encryption", path.string()});
    if (shown.out.find("File is not encrypted") != std::string::npos) return "";
    const std::size_t r = shown.out.find("R = ");
    const std::size_t p = shown.out.find("P = ");
    if (r == std::string::npos || p == std::string::npos) return "unreadable: " + shown.out + shown.err;
    return shown.out.substr(r + 4, shown.out.find('\n', r) - r - 4) + " " +
           shown.out.substr(p + 4, shown.out.find('\n', p) - p - 4);
}

struct PartCase {
    const char* name;
    std::string pattern;
    std::string partSize;
    std::vector<std::string> restrictions;  // of out_01.pdf, out_02.pdf, ...
};

void PrintTo(const PartCase& c, std::ostream* os) { *os << c.name; }

class RestrictedSplit : public ::testing::TestWithParam<PartCase> {};

TEST_P(RestrictedSplit, EveryPartWithPagesOfTheInputCarriesItsRestrictions) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf");
    ScratchFolder folder;
    ASSERT_TRUE(fx::makePdf(folder / "plain.pdf", 3, "Plain"));
    fx::Protection protection;
    protection.bits = 40;
    protection.restrictions = {"--print=n"};
    ASSERT_TRUE(fx::protectPdf(folder / "plain.pdf", folder / "r-restricted.pdf", protection));
    fs::rename(folder / "plain.pdf", folder / "p-plain.pdf");
    ASSERT_TRUE(fx::makePdf(folder / "z-plain.pdf", 2, "Zed"));

    const ProcessResult run =
        runFolvane(folder.path(), {"-m" + GetParam().pattern, "-dout.pdf", "-lP" + GetParam().partSize});
    ASSERT_EQ(run.err, "");
    const std::vector<std::string>& expected = GetParam().restrictions;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "out_%02zu.pdf", k + 1);
        EXPECT_EQ(restrictionOf(folder / name), expected[k]) << name;
        EXPECT_TRUE(checksClean(folder / name)) << name;
    }
    char next[32];
    std::snprintf(next, sizeof next, "out_%02zu.pdf", expected.size() + 1);
    EXPECT_FALSE(fs::exists(folder / next));
}

const std::string kPrintWithheld = "2 -8";

INSTANTIATE_TEST_SUITE_P(
    Split, RestrictedSplit,
    ::testing::Values(PartCase{"OnePagePerPart", "^r-", "1", {kPrintWithheld, kPrintWithheld, kPrintWithheld}},
                      PartCase{"PlainPartThenRestrictedParts", "^[pr]-", "2", {"", kPrintWithheld, kPrintWithheld}},
                      PartCase{"PartsSharedByBoth", "^[pr]-", "4", {kPrintWithheld, kPrintWithheld}},
                      // The restricted input fills the first part exactly: the
                      // second holds only pages of the plain input after it.
                      PartCase{"NoPageOfItInTheNextPart", "^[rz]-", "3", {kPrintWithheld, ""}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
