// The built program run as a process: its output bytes and exit status.
#include <sys/stat.h>

#include <chrono>

#include "common/version.h"
#include "integration_preamble.h"
#include "limited_process.h"
#include "run/name_matcher.h"

using namespace folvane;

namespace {

// The process status keeps only the low 8 bits, so a program exit value of -1 reads back here as
// 255.
constexpr int kStatusMinusOne = 255;  // -1 as the process status
const std::string kFolderFailure = "impossible de changer de repertoire !\r\n";

// The banner is what the program prints for help when no help.txt is read, so most cases below
// expect it as their whole output.
std::string banner() {
    return std::string("Folvane ") + kFolvaneVersion + "\r\nusing PCRE2 " + regexLibraryVersion() + " (" +
           kRegexLibraryAddress + ")\r\nsee at " + kProgramAddress;
}

ProcessResult runIn(const ScratchFolder& folder, const std::vector<std::string>& args) {
    return runProgram(FOLVANE_BINARY, args, folder.path());
}

// expectedOut is a function rather than a string so banner() can be built from the version values
// at run time; lambdas without captures convert to it.
struct CliCase {
    const char* name;
    std::vector<std::string> args;
    std::string (*expectedOut)();
    int exitStatus;
};

// Lets gtest name a failing case by its name instead of dumping its fields.
void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

class CliRun : public ::testing::TestWithParam<CliCase> {};

// Each run starts in an empty folder, so the banner stands for the help text.
TEST_P(CliRun, OutputAndStatus) {
    const CliCase& c = GetParam();
    ScratchFolder folder;
    const ProcessResult result = runIn(folder, c.args);
    EXPECT_EQ(result.out, c.expectedOut());
    EXPECT_EQ(result.exitCode, c.exitStatus);
    EXPECT_EQ(result.err, "");
    // Besides the exact output and status, every case must leave the scratch folder empty.
    EXPECT_TRUE(fs::is_empty(folder.path())) << "no file is made by these runs";
}

// Option order matters: -S before -bmissing silences the folder failure line, after it the line is
// printed, and the failing -b stops the run before a later -v is acted on.
const std::vector<CliCase> kCliCases = {
    {"NoArguments", {}, banner, kStatusMinusOne},
    {"Version", {"-v"}, [] { return std::string("1.0.13\r\n"); }, 0},
    {"VersionIgnoresLaterColumns", {"-v", "-gN"}, [] { return std::string("1.0.13\r\n"); }, 0},
    {"Help", {"-h"}, banner, 0},
    {"HelpAfterSilent", {"-S", "-h"}, [] { return std::string(); }, 0},
    {"SilentThenMissingFolder", {"-S", "-bmissing"}, [] { return std::string(); }, kStatusMinusOne},
    {"MissingFolderThenSilent", {"-bmissing", "-S"}, [] { return kFolderFailure; }, kStatusMinusOne},
    {"MissingFolderStopsBeforeVersion", {"-bmissing", "-v"}, [] { return kFolderFailure; }, kStatusMinusOne},
    {"ListWithoutPattern", {"-gN", "-v", "-mx.*"}, banner, 1},
    {"HelpBeatsCompleteJoin", {"-dout.pdf", "-mx.*", "-h"}, banner, 0},
    {"BadSplitLetter", {"-dout.pdf", "-mx.*", "-lX"}, banner, 1},
    {"StrayArgument", {"out.pdf"}, banner, 1},
    {"JoinWithoutOutput", {"-mx.*"}, banner, 1},
    {"JoinWithoutInputs", {"-dout.pdf"}, banner, 1},
    {"UpdateWithoutPattern", {"-uK"}, banner, 1},
};

// Each case name becomes the test name, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cli, CliRun, ::testing::ValuesIn(kCliCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(CliHelp, HelpFileOfTheFolderReachedByFolderOption) {
    ScratchFolder folder;
    fs::create_directories(folder / "sub");
    // Several read chunks, with NUL, bare line feeds, "\r\n" and high bytes.
    std::string bytes;
    // Because 7 and 256 share no factor, (i * 7) % 256 runs through all 256 byte values, NUL
    // included; for example i = 37 gives 259 % 256 = 3.
    for (int i = 0; i < 2600; ++i) bytes.push_back(static_cast<char>((i * 7) % 256));
    bytes += "\r\nline\n\xE9";
    writeFile(folder / "sub" / "help.txt", bytes);
    // The starting folder's help differs from sub's, so each run shows which help.txt was read.
    writeFile(folder / "help.txt", "the starting folder's help\r\n");

    const ProcessResult viaFolder = runIn(folder, {"-bsub", "-h"});
    EXPECT_EQ(viaFolder.out, bytes);
    EXPECT_EQ(viaFolder.exitCode, 0);

    const ProcessResult here = runIn(folder, {"-h"});
    EXPECT_EQ(here.out, "the starting folder's help\r\n");

    // With no arguments the help text is printed too, yet the status is 255, not 0.
    const ProcessResult noArguments = runIn(folder, {});
    EXPECT_EQ(noArguments.out, "the starting folder's help\r\n");
    EXPECT_EQ(noArguments.exitCode, kStatusMinusOne);
}

TEST(CliHelp, FailedRequirementUsesHelpFileAfterFolderOption) {
    ScratchFolder folder;
    fs::create_directories(folder / "sub");
    writeFile(folder / "sub" / "help.txt", "usage\r\n");
    // -d without -m fails a requirement; the help printed comes from sub, reached by -b first, and
    // the status is 1.
    const ProcessResult result = runIn(folder, {"-bsub", "-dout.pdf"});
    EXPECT_EQ(result.out, "usage\r\n");
    EXPECT_EQ(result.exitCode, 1);
}

// A help.txt that is no regular file (a FIFO, a link to /dev/zero) or is
// larger than a help file may be is not read: the banner stands for it. The
// kill after a minute only ends a run that would hang.
TEST(CliHelp, HelpFileIsReadAsAScriptFileIs) {
    struct Case {
        const char* name;
        void (*make)(const fs::path& helpFile);
        std::string err;
    };
    const std::vector<Case> cases = {
        {"Fifo", [](const fs::path& help) { ASSERT_EQ(mkfifo(help.c_str(), 0600), 0); }, ""},
        {"LinkToDevZero", [](const fs::path& help) { fs::create_symlink("/dev/zero", help); }, ""},
        {"Folder", [](const fs::path& help) { fs::create_directory(help); }, ""},
        {"SparseHundredMegabytes",
         [](const fs::path& help) {
             writeFile(help, "");
             // 100 << 20 is 104857600 bytes, above the 67108864 limit named in the expected error
             // line.
             fs::resize_file(help, std::uintmax_t{100} << 20);
         },
         "help.txt holds 104857600 bytes, more than the 67108864 a script, bookmark or help file may hold: it is "
         "not read <--------------\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        c.make(folder / "help.txt");
        // An ASSERT inside the lambda only leaves the lambda, so a failed setup is caught here to
        // end the test.
        if (::testing::Test::HasFatalFailure()) return;
        testing_support::Limits limits;
        limits.killAfter = std::chrono::minutes(1);
        // Both -h and a run with no arguments must fall back to the banner.
        for (const std::vector<std::string>& args : {std::vector<std::string>{"-h"}, std::vector<std::string>{}}) {
            const testing_support::LimitedRun run =
                testing_support::runLimited(FOLVANE_BINARY, args, folder.path(), limits);
            // The run must end on its own; a nonzero value would mean the minute limit had to stop
            // it.
            EXPECT_EQ(run.killedBy, 0);
            EXPECT_EQ(run.out, banner());
            EXPECT_EQ(run.err, c.err);
        }
    }
}

}  // namespace
