// The argument scan, the -M translation and the choice of the run mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/messages.h"
#include "common/version.h"
#include "lexer/pdf_lexer.h"
#include "run/command_line.h"
#include "run/file_list.h"
#include "run/name_matcher.h"
#include "run/run_modes.h"
#include "test_support.h"

using namespace folvane;

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;
using testing_support::writeFile;

// Scans args as if they followed the program name.
ScanOutcome scan(const std::vector<std::string>& args, RunSettings& settings) {
    // argv[0] is a fixed program name, so the scan starts reading at argv[1] as it would on a real
    // command line; the pointers stay valid because args outlives the call.
    std::vector<const char*> argv{"folvane"};
    for (const auto& arg : args) argv.push_back(arg.c_str());
    // Besides filling settings, the call can change the process's current folder through -b, which
    // is why the folder tests run inside InScratchFolder.
    return scanArgumentsAndChangeFolder(static_cast<int>(argv.size()), argv.data(), settings);
}

// Helper for arguments that must scan through to proceed.
RunSettings scanned(const std::vector<std::string>& args) {
    RunSettings settings;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; a failed scan is recorded and the settings are still returned for the caller's checks.
    EXPECT_EQ(scan(args, settings), ScanOutcome::proceed);
    return settings;
}

// A stream in memory whose bytes the test reads back.
class CapturedStream {
public:
    // std::tmpfile opens a temporary file for update that goes away when closed; it can return
    // null, and the destructor then skips fclose.
    CapturedStream() : file_(std::tmpfile()) {}
    ~CapturedStream() {
        if (file_ != nullptr) std::fclose(file_);
    }
    // Copying is deleted so that the one FILE is closed exactly once.
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    std::FILE* get() const { return file_; }
    // Flushes pending writes, rewinds to the first byte and reads to EOF, so text() returns
    // everything written through get() since the stream was made.
    std::string text() const {
        std::fflush(file_);
        std::rewind(file_);
        std::string bytes;
        int c = 0;
        while ((c = std::fgetc(file_)) != EOF) bytes.push_back(static_cast<char>(c));
        return bytes;
    }

private:
    std::FILE* file_;
};

// These tests leave no help.txt in the scratch folder, so when help is shown this banner is the
// whole output, with no line end after its last part.
std::string expectedBanner() {
    return std::string("Folvane ") + kFolvaneVersion + "\r\nusing PCRE2 " + regexLibraryVersion() + " (" +
           kRegexLibraryAddress + ")\r\nsee at " + kProgramAddress;
}

// Tests that move the current folder put it back.
class InScratchFolder : public ::testing::Test {
protected:
    // The current folder is saved before moving into the scratch folder, and TearDown puts it
    // back. Because TearDown runs before the fixture is destroyed, the process has already left
    // scratch_ when ScratchFolder removes it.
    void SetUp() override {
        start_ = fs::current_path();
        fs::current_path(scratch_.path());
    }
    void TearDown() override { fs::current_path(start_); }

    ScratchFolder scratch_;
    fs::path start_;
};

// ---- option table ----------------------------------------------------------

struct OptionCase {
    // Used as the test name suffix, so it must be unique and made only of letters, digits and
    // underscores, as gtest requires.
    const char* name;
    std::vector<std::string> args;
    RunMode mode;
    // May be null when only the mode matters; the test then skips it.
    std::function<void(const RunSettings&)> check;
};

// Found by argument-dependent lookup, so gtest prints a failing case by its name rather than as
// raw bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class OptionTable : public ::testing::TestWithParam<OptionCase> {};

// Each case scans its args into default settings, must reach proceed, then compares the mode and
// runs the case's own check.
TEST_P(OptionTable, ScanGivesSettings) {
    const OptionCase& c = GetParam();
    RunSettings settings = scanned(c.args);
    EXPECT_EQ(settings.runMode, c.mode);
    if (c.check) c.check(settings);
}

using Order = FileListOptions::Order;

// The list options a run settles on: patterns split and caseless whatever
// the options say.
FileListOptions listOptions(bool recurse, Order order) {
    // Designated initializers fill the fields in declaration order; the cases compare the whole
    // struct with ==.
    return {.recurse = recurse, .order = order, .splitPatterns = true, .caseless = true};
}

// Split cases that follow: -lS7 gives split mode with no size; a later -lS keeps the size an
// earlier -lP set; "-lP" with no number and "-lPabc" give 0, and "-lP-3" keeps -3, read as
// readInt32 reads.
const std::vector<OptionCase> kOptionCases = {
    {"JoinRun",
     {"-mx.*", "-dout.pdf", "-p1-3"},
     RunMode::join,
     [](const RunSettings& s) {
         // With none of -r, -a or -z the list is non-recursive and ascending; the stream defaults
         // to stdout, and with no -s the script stays unset rather than empty.
         EXPECT_EQ(s.namePattern, "x.*");
         EXPECT_EQ(s.outputName, "out.pdf");
         EXPECT_EQ(s.pageSpecification, "1-3");
         EXPECT_FALSE(s.scriptFile.has_value());
         EXPECT_EQ(s.messageStream, stdout);
         EXPECT_EQ(s.fileListOptions, listOptions(false, Order::ascending));
     }},
    {"SlashPrefix",
     {"/mx", "/dy"},
     RunMode::join,
     [](const RunSettings& s) {
         // A leading '/' introduces an option just as '-' does.
         EXPECT_EQ(s.namePattern, "x");
         EXPECT_EQ(s.outputName, "y");
     }},
    {"LaterTextOptionWins",
     {"-da", "-db", "-sone", "-stwo"},
     RunMode::join,
     [](const RunSettings& s) {
         // A later text option replaces an earlier one; "-sone" and "-stwo" start with lowercase
         // letters, so both name scripts and the second wins.
         EXPECT_EQ(s.outputName, "b");
         EXPECT_EQ(s.scriptFile, "two");
     }},
    {"EmptyValuesCountAsGiven",
     {"-m", "-d", "-p", "-s", "-cU", "-cO"},
     RunMode::join,
     [](const RunSettings& s) {
         // An option with nothing after its letter still counts as given: the optional fields hold
         // "" instead of staying unset, and ModeRequirement shows that {"-m", "-d"} meets join.
         EXPECT_EQ(s.namePattern, "");
         EXPECT_EQ(s.outputName, "");
         EXPECT_EQ(s.pageSpecification, "");
         EXPECT_EQ(s.scriptFile, "");
         EXPECT_EQ(s.userPassword, "");
         EXPECT_EQ(s.ownerPassword, "");
     }},
    {"SubjectNotScript",
     {"-sSample.txt"},
     RunMode::join,
     [](const RunSettings& s) {
         // An uppercase S right after -s is an information letter, so the rest, "ample.txt",
         // becomes the /Subject value and no script is set.
         EXPECT_FALSE(s.scriptFile.has_value());
         ASSERT_EQ(s.informationPairs.size(), 1u);
         EXPECT_EQ(s.informationPairs[0].key, "/Subject");
         EXPECT_EQ(s.informationPairs[0].value, "ample.txt");
     }},
    {"ScriptBehindFolder",
     {"-s./Sample.txt"},
     RunMode::join,
     [](const RunSettings& s) {
         // Text starting with '.' is not an information letter, so the whole text names the
         // script.
         EXPECT_EQ(s.scriptFile, "./Sample.txt");
         EXPECT_TRUE(s.informationPairs.empty());
     }},
    {"InformationPairsInOrder",
     {"-sTMy_first_title", "-sA__a_b", "-sKk", "-sS"},
     RunMode::join,
     [](const RunSettings& s) {
         // Pairs stay in the order given, T, A, K and S mapping to /Title, /Author, /Keywords and
         // /Subject; each underscore becomes a space, so "__a_b" gives "  a b", and an empty value
         // is kept.
         ASSERT_EQ(s.informationPairs.size(), 4u);
         EXPECT_EQ(s.informationPairs[0].key, "/Title");
         EXPECT_EQ(s.informationPairs[0].value, "My first title");
         EXPECT_EQ(s.informationPairs[1].key, "/Author");
         EXPECT_EQ(s.informationPairs[1].value, "  a b");
         EXPECT_EQ(s.informationPairs[2].key, "/Keywords");
         EXPECT_EQ(s.informationPairs[2].value, "k");
         EXPECT_EQ(s.informationPairs[3].key, "/Subject");
         EXPECT_EQ(s.informationPairs[3].value, "");
     }},
    {"EighthInformationIgnored",
     {"-sT1", "-sA2", "-sK3", "-sS4", "-sT5", "-sA6", "-sK7", "-sSeighth", "-dout.pdf"},
     RunMode::join,
     [](const RunSettings& s) {
         // Only the first kMaxInformationPairs pairs are kept: of the eight given, the last kept
         // is the seventh, "-sK7". The eighth is dropped without ending the scan.
         ASSERT_EQ(s.informationPairs.size(), kMaxInformationPairs);
         EXPECT_EQ(s.informationPairs.back().key, "/Keywords");
         EXPECT_EQ(s.informationPairs.back().value, "7");
         EXPECT_EQ(s.outputName, "out.pdf");  // the scan goes on after it
     }},
    {"CarryOutlinesNotBookmarkFile",
     {"-oOutline.txt"},
     RunMode::join,
     [](const RunSettings& s) {
         // An uppercase O after -o sets carrying the inputs' bookmarks and names no file;
         // "-obm.txt" names a bookmark file and leaves carrying off.
         EXPECT_TRUE(s.importBookmarks);
         EXPECT_FALSE(s.bookmarkFile.has_value());
     }},
    {"BookmarkFile",
     {"-obm.txt"},
     RunMode::join,
     [](const RunSettings& s) {
         EXPECT_FALSE(s.importBookmarks);
         EXPECT_EQ(s.bookmarkFile, "bm.txt");
     }},
    {"SecurityOptions",
     {"-cUuser", "-cOowner", "-cRpm", "-cZzz", "-c", "-x"},
     RunMode::join,
     [](const RunSettings& s) {
         // -cU, -cO and -cR take the rest of the argument as text; the unknown -cZ and a bare -c
         // are passed over without sending the run to help, and with no -cL the key length stays
         // 0.
         EXPECT_EQ(s.userPassword, "user");
         EXPECT_EQ(s.ownerPassword, "owner");
         EXPECT_EQ(s.restrictionLetters, "pm");
         EXPECT_EQ(s.keyLength, 0);
         EXPECT_TRUE(s.neverEncrypt);
     }},
    {"ListColumnsForceList",
     {"-gNF", "-gCHAKSTxy"},
     RunMode::list,
     [](const RunSettings& s) { EXPECT_EQ(s.listColumns, 255); }},
    {"ListWinsOverVersion",
     {"-gN", "-v", "-mx.*"},
     RunMode::list,
     [](const RunSettings& s) {
         // -g decides the mode even though -v comes later; -v still ends the scan, so the later -m
         // is never read. In ListColumnsForceList, all column letters together give 255 and the
         // letters x and y add nothing.
         EXPECT_EQ(s.listColumns, kColumnPages);
         EXPECT_FALSE(s.namePattern.has_value());
     }},
    {"ListWinsOverBadArgument", {"-gF", "stray"}, RunMode::list, nullptr},
    {"VersionEndsScan",
     {"-v", "-gN", "-S"},
     RunMode::version,
     [](const RunSettings& s) {
         // -v ends the scan at once, so the later -g and -S are never read: the columns stay 0 and
         // the stream stays stdout.
         EXPECT_EQ(s.listColumns, 0);
         EXPECT_EQ(s.messageStream, stdout);
     }},
    {"NoColumnLetter", {"-gXY", "-g"}, RunMode::join, [](const RunSettings& s) { EXPECT_EQ(s.listColumns, 0); }},
    {"WildcardPattern",
     {"-M*.pdf"},
     RunMode::join,
     [](const RunSettings& s) { EXPECT_EQ(s.namePattern, "^.*\\.pdf$"); }},
    {"SecondWildcardIgnored",
     {"-M*.pdf", "-M*.txt"},
     RunMode::join,
     [](const RunSettings& s) { EXPECT_EQ(s.namePattern, "^.*\\.pdf$"); }},
    {"PatternAfterWildcardWins",
     {"-M*.pdf", "-mabc"},
     RunMode::join,
     [](const RunSettings& s) { EXPECT_EQ(s.namePattern, "abc"); }},
    {"WildcardAfterPatternWins",
     {"-mabc", "-M*.pdf"},
     RunMode::join,
     [](const RunSettings& s) { EXPECT_EQ(s.namePattern, "^.*\\.pdf$"); }},
    {"LateWildcardIgnoredAltogether",
     {"-M*.pdf", "-mabc", "-M*.txt"},
     RunMode::join,
     [](const RunSettings& s) { EXPECT_EQ(s.namePattern, "abc"); }},
    {"EmptyWildcard", {"-M"}, RunMode::join, [](const RunSettings& s) { EXPECT_EQ(s.namePattern, "^$"); }},
    {"SplitLettersAfterUpdate",
     {"-uK", "-lP5"},
     RunMode::split,
     [](const RunSettings& s) {
         // The mode is whichever of -l and -u came last, and the letters already given to -u still
         // apply: K clears keepBackup and leaves keepOldInformation at its default of true.
         EXPECT_EQ(s.partSize, 5);
         EXPECT_FALSE(s.keepBackup);
         EXPECT_TRUE(s.keepOldInformation);
     }},
    {"UpdateAfterSplit",
     {"-lP5", "-uP"},
     RunMode::update,
     [](const RunSettings& s) {
         // The size from the earlier -lP5 survives the later -u; P clears keepOldInformation and
         // leaves keepBackup true.
         EXPECT_EQ(s.partSize, 5);
         EXPECT_TRUE(s.keepBackup);
         EXPECT_FALSE(s.keepOldInformation);
     }},
    {"UpdateLettersAccumulate",
     {"-uK", "-uxP"},
     RunMode::update,
     [](const RunSettings& s) {
         // Letters from separate -u options add up: K from the first and P from the second clear
         // both flags, and the unknown x is passed over.
         EXPECT_FALSE(s.keepBackup);
         EXPECT_FALSE(s.keepOldInformation);
     }},
    {"SplitWithoutSize", {"-lS7"}, RunMode::split, [](const RunSettings& s) { EXPECT_EQ(s.partSize, 0); }},
    {"SplitSizeKeptBySplitOption",
     {"-lP5", "-lS9"},
     RunMode::split,
     [](const RunSettings& s) { EXPECT_EQ(s.partSize, 5); }},
    {"SplitSizeMissing", {"-lP"}, RunMode::split, [](const RunSettings& s) { EXPECT_EQ(s.partSize, 0); }},
    {"SplitSizeNegative", {"-lP-3"}, RunMode::split, [](const RunSettings& s) { EXPECT_EQ(s.partSize, -3); }},
    {"SplitSizeNotANumber", {"-lPabc"}, RunMode::split, [](const RunSettings& s) { EXPECT_EQ(s.partSize, 0); }},
    {"BadSplitLetterBeatsCompleteJoin",
     {"-mx.*", "-dout.pdf", "-lX", "-S"},
     RunMode::help,
     [](const RunSettings& s) {
         // A bad -l letter sends the run to help without setting helpAsked and ends the scan, so
         // -S is never read; this beats an otherwise complete join.
         EXPECT_FALSE(s.helpAsked);
         EXPECT_EQ(s.messageStream, stdout);
     }},
    {"SplitLetterMissing", {"-l"}, RunMode::help, nullptr},
    {"HelpBeatsCompleteJoin",
     {"-dout.pdf", "-mx.*", "-h", "-v"},
     RunMode::help,
     [](const RunSettings& s) { EXPECT_TRUE(s.helpAsked); }},
    {"SilentBeforeHelp",
     {"-S", "-h"},
     RunMode::help,
     [](const RunSettings& s) { EXPECT_EQ(s.messageStream, nullptr); }},
    {"SilentAfterHelpNotRead",
     {"-h", "-S"},
     RunMode::help,
     [](const RunSettings& s) { EXPECT_EQ(s.messageStream, stdout); }},
    {"StrayArgument",
     {"-dout.pdf", "file.pdf", "-h"},
     RunMode::help,
     [](const RunSettings& s) { EXPECT_FALSE(s.helpAsked); }},
    {"DashAlone", {"-"}, RunMode::help, nullptr},
    {"SlashAlone", {"/"}, RunMode::help, nullptr},
    {"EmptyArgument", {""}, RunMode::help, nullptr},
    {"UnknownOption", {"-q"}, RunMode::help, nullptr},
    {"LettersAreCaseSensitive", {"-D"}, RunMode::help, nullptr},
    {"RecurseFlag",
     {"-r"},
     RunMode::join,
     [](const RunSettings& s) { EXPECT_EQ(s.fileListOptions, listOptions(true, Order::ascending)); }},
    {"KeepListingOrder",
     {"-a"},
     RunMode::join,
     [](const RunSettings& s) { EXPECT_EQ(s.fileListOptions, listOptions(false, Order::asWalked)); }},
    {"SortDescending",
     {"-z"},
     RunMode::join,
     [](const RunSettings& s) { EXPECT_EQ(s.fileListOptions, listOptions(false, Order::descending)); }},
    {"DescendingThenListingOrder",
     {"-z", "-a"},
     RunMode::join,
     [](const RunSettings& s) { EXPECT_EQ(s.fileListOptions, listOptions(false, Order::asWalked)); }},
    {"ListingOrderThenDescendingRecursive",
     {"-a", "-z", "-r"},
     RunMode::join,
     [](const RunSettings& s) { EXPECT_EQ(s.fileListOptions, listOptions(true, Order::descending)); }},
};

// Each case's name becomes the suffix of its test, as in
// Scan/OptionTable.ScanGivesSettings/JoinRun.
INSTANTIATE_TEST_SUITE_P(Scan, OptionTable, ::testing::ValuesIn(kOptionCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// -cL reads its number as readInt32 does, and anything outside 5 to 16 becomes 5: 4 and 17 become
// 5, while 5, 8 and 16 are kept. Missing text, letters, a negative value and an overflow clamped
// to the int32 maximum all become 5 too.
TEST(KeyLength, OutOfRangeBecomesFive) {
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"-cL4", 5}, {"-cL17", 5}, {"-cL16", 16}, {"-cL5", 5},           {"-cL8", 8},
        {"-cL", 5},  {"-cLx", 5},  {"-cL-8", 5},  {"-cL99999999999", 5},
    };
    for (const auto& [arg, expected] : cases) {
        EXPECT_EQ(scanned({arg}).keyLength, expected) << arg;
    }
}

// readInt32 skips leading spaces, takes one sign, reads digits up to the first non-digit, and
// clamps to the int32 range instead of wrapping: "99999999999" gives 2147483647 and its negative
// gives -2147483648. With no digits at all it gives 0.
TEST(ReadDecimal, ReadsLikeAtoiWithinInt32) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"12", 12},
        {"  12", 12},
        {"+7", 7},
        {"-4", -4},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"99999999999", kMax},
        {"-99999999999", kMin},
        {"-2147483648", kMin},
        {"2147483647", kMax},
        {" -0", 0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(lexer::readInt32(text), expected) << '"' << text << '"';
    }
}

// With argc 1 only the program name is present, and the scan reports noArguments instead of
// proceed.
TEST(Scan, NoArguments) {
    RunSettings settings;
    const char* argv[] = {"folvane"};
    EXPECT_EQ(scanArgumentsAndChangeFolder(1, argv, settings), ScanOutcome::noArguments);
}

// ---- -M translation ---------------------------------------------------------

TEST(WildcardTranslation, TranslatesEachCharacter) {
    // Each piece between ',' or ';' is wrapped in ^ and $, and the pieces are joined by ';'. '*'
    // becomes ".*", '?' becomes '.', and '.' is escaped; brackets and '+' pass through. Empty text
    // gives "^$".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a*,b?.pdf", "^a.*$;^b.\\.pdf$"}, {"", "^$"}, {"x;y", "^x$;^y$"}, {"[ab]+", "^[ab]+$"}, {"*", "^.*$"},
    };
    for (const auto& [wildcards, expected] : cases) {
        EXPECT_EQ(translateWildcards(wildcards), expected) << wildcards;
    }
}

// The translation grows character by character and stops before anything that would leave no room
// for the closing '$'. 6000 letters give "^", 4997 letters and "$": 4999 characters.
TEST(WildcardTranslation, StopsAtTheLengthLimit) {
    // "^" plus at most 4997 more characters, then "$": 4999 characters, the
    // longest pattern a translation gives.
    const std::string letters = translateWildcards(std::string(6000, 'a'));
    std::string expectedLetters = "^";
    expectedLetters.append(4997, 'a').append("$");
    EXPECT_EQ(letters, expectedLetters);

    // Two-character pieces: 2498 of them reach 4997, the next would not fit.
    const std::string dots = translateWildcards(std::string(3000, '.'));
    // Each '.' adds two characters: 1 + 2 × 2498 = 4997, and one more would reach 4999 before the
    // '$'.
    EXPECT_EQ(dots.size(), 1u + 2 * 2498 + 1);
    EXPECT_EQ(dots.substr(dots.size() - 3), "\\.$");

    // Three-character pieces: 1665 of them reach 4996.
    const std::string separators = translateWildcards(std::string(2000, ','));
    // Each separator adds three characters, "$;^": 1 + 3 × 1665 = 4996.
    EXPECT_EQ(separators.size(), 1u + 3 * 1665 + 1);

    // After 4996 characters two single characters still fit, then the limit.
    const std::string mixed = translateWildcards(std::string(1665, ',') + "abcd");
    // After 4996 characters, 'a' and 'b' bring the text to 4998 and the '$' makes 4999; 'c' and
    // 'd' are dropped.
    EXPECT_EQ(mixed.substr(mixed.size() - 4), "^ab$");
    EXPECT_EQ(mixed.size(), 4999u);

    // A piece that would crowd out the closing "$" is left out.
    const std::string crowded = translateWildcards(std::string(1665, ',') + "a*");
    // 'a' brings the text to 4997, and '*' would add ".*" to reach 4999 before the '$', so it is
    // dropped.
    EXPECT_EQ(crowded.substr(crowded.size() - 3), "^a$");
}

TEST(WildcardTranslation, NeverExceedsTheLongestPattern) {
    // Every pair of one-, two- and three-character expansions, placed at starting lengths on both
    // sides of the limit, must stay within kMaxWildcardPatternLength and end in '$'.
    const std::string pieces[] = {"a", "*", ".", ",", "?"};
    for (const auto& first : pieces) {
        for (const auto& second : pieces) {
            for (std::size_t lead = 4990; lead < 5002; ++lead) {
                const std::string pattern = translateWildcards(std::string(lead, 'x') + first + second);
                EXPECT_LE(pattern.size(), kMaxWildcardPatternLength);
                EXPECT_EQ(pattern.back(), '$');
            }
        }
    }
}

// ---- -b folder option -------------------------------------------------------

class FolderOption : public InScratchFolder {};

// -b changes the folder during the scan, so "-btwo" is resolved inside "one". savedFolder holds
// the folder current before the last -b, here "one", and the scan goes on to read -m.
TEST_F(FolderOption, EachFolderOptionSavesAfresh) {
    fs::create_directories(scratch_.path() / "one" / "two");
    const fs::path base = fs::current_path();
    RunSettings settings;
    ASSERT_EQ(scan({"-bone", "-btwo", "-mx"}, settings), ScanOutcome::proceed);
    EXPECT_EQ(fs::current_path(), base / "one" / "two");
    EXPECT_EQ(settings.folder, "two");
    ASSERT_TRUE(settings.savedFolder.has_value());
    EXPECT_EQ(fs::path(*settings.savedFolder), base / "one");
    EXPECT_EQ(settings.namePattern, "x");
}

// A failing -b writes its message to the stream set before the scan and stops there. The later -S
// and -m are never read, and nothing is created in the scratch folder.
TEST_F(FolderOption, FailureReportsAndStops) {
    CapturedStream stream;
    RunSettings settings;
    settings.messageStream = stream.get();
    EXPECT_EQ(scan({"-bmissing", "-S", "-mx"}, settings), ScanOutcome::folderChangeFailed);
    EXPECT_EQ(stream.text(), "impossible de changer de repertoire !\r\n");
    EXPECT_EQ(settings.messageStream, stream.get());  // -S is never read
    EXPECT_FALSE(settings.namePattern.has_value());
    EXPECT_TRUE(fs::is_empty(scratch_.path()));
}

// "-b" with no folder fails as a missing folder does.
TEST_F(FolderOption, EmptyFolderFails) {
    RunSettings settings;
    EXPECT_EQ(scan({"-S", "-b"}, settings), ScanOutcome::folderChangeFailed);
}

// After the run, runFolvane returns to the folder saved by the last -b, "one", not to the starting
// folder; -S keeps the run silent and -v keeps it free of inputs.
TEST_F(FolderOption, RunGoesBackToFolderOfLastFolderOption) {
    fs::create_directories(scratch_.path() / "one" / "two");
    const fs::path base = fs::current_path();
    const std::string one = (base / "one").string();
    const std::string bOne = "-b" + one;
    const char* argv[] = {"folvane", "-S", bOne.c_str(), "-btwo", "-v"};
    EXPECT_EQ(runFolvane(5, argv), 0);
    EXPECT_EQ(fs::current_path(), base / "one");
}

// A failed folder change gives -1, apart from the 0 and 1 that runMode returns.
TEST_F(FolderOption, SilentFailureReturnsMinusOne) {
    const char* argv[] = {"folvane", "-S", "-bmissing", "-v"};
    EXPECT_EQ(runFolvane(4, argv), -1);
}

// ---- mode requirements and runs --------------------------------------------

struct RequirementCase {
    std::vector<std::string> args;
    bool met;
};

// Join and split need an output name plus a pattern or a script; an information letter is not a
// script. List needs a pattern, and update needs a pattern. Version, help and a stray argument
// always meet their requirement.
TEST(ModeRequirement, AsEachModeNeeds) {
    const std::vector<RequirementCase> cases = {
        {{"-mx", "-dout.pdf"}, true},
        {{"-sscript.txt", "-dout.pdf"}, true},
        {{"-m", "-d"}, true},
        {{"-dout.pdf"}, false},
        {{"-mx"}, false},
        {{"-sTtitle", "-dout.pdf"}, false},
        {{"-mx", "-dout.pdf", "-lP5"}, true},
        {{"-dout.pdf", "-lP5"}, false},
        {{"-gN", "-mx"}, true},
        {{"-gN", "-sscript.txt"}, false},
        {{"-u", "-mx"}, true},
        {{"-u", "-dout.pdf"}, false},
        {{"-v"}, true},
        {{"-h"}, true},
        {{"stray"}, true},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& arg : c.args) joined += arg + " ";
        EXPECT_EQ(modeRequirementMet(scanned(c.args)), c.met) << joined;
    }
}

class RunModeOutput : public InScratchFolder {};

struct RunModeCase {
    std::vector<std::string> args;
    int exitValue;
    bool printsHelp;
};

// Where help is shown, whether asked for or because the mode cannot run, the banner is printed;
// the exit value is 0 only when help was asked. "-gN -v -mx.*" is list mode without a pattern,
// because the scan stopped at -v.
TEST_F(RunModeOutput, HelpWhereTheModeCannotRun) {
    const std::vector<RunModeCase> cases = {
        {{"-h"}, 0, true},
        {{"-dout.pdf", "-mx.*", "-h"}, 0, true},
        {{"stray"}, 1, true},
        {{"-lX"}, 1, true},
        {{"-gN", "-v", "-mx.*"}, 1, true},
        {{"-dout.pdf"}, 1, true},
        {{"-u"}, 1, true},
        {{"-lP5", "-mx"}, 1, true},
    };
    for (const auto& c : cases) {
        CapturedStream stream;
        RunSettings settings;
        settings.messageStream = stream.get();
        ASSERT_EQ(scan(c.args, settings), ScanOutcome::proceed);
        EXPECT_EQ(runMode(settings), c.exitValue) << c.args.front();
        EXPECT_EQ(stream.text(), c.printsHelp ? expectedBanner() : "") << c.args.front();
    }
}

// -S sets the stream to null before runMode, which must still return the same exit values; "-dx"
// alone is a join without a pattern, so it gives 1.
TEST_F(RunModeOutput, SilentRunsKeepTheirExitValues) {
    // Nothing may be written through the null stream.
    const std::vector<std::pair<std::vector<std::string>, int>> cases = {
        {{"-S", "-h"}, 0}, {{"-S", "-v"}, 0}, {{"-S", "-dx"}, 1}, {{"-S", "stray"}, 1}};
    for (const auto& [args, exitValue] : cases) {
        RunSettings settings = scanned(args);
        ASSERT_EQ(settings.messageStream, nullptr);
        EXPECT_EQ(runMode(settings), exitValue) << args.back();
    }
}

TEST_F(RunModeOutput, VersionLine) {
    CapturedStream stream;
    RunSettings settings = scanned({"-v"});
    settings.messageStream = stream.get();
    EXPECT_EQ(runMode(settings), 0);
    // -v writes the version number followed by "\r\n" and nothing else.
    EXPECT_EQ(stream.text(), "1.0.13\r\n");
}

// 2345 bytes running through every byte value, zero and line-end bytes included. printHelp must
// copy help.txt from the current folder byte for byte, to its exact length.
TEST_F(RunModeOutput, HelpFileCopiedInChunks) {
    std::string bytes;
    for (int i = 0; i < 2345; ++i) bytes.push_back(static_cast<char>(i % 256));
    writeFile(scratch_.path() / "help.txt", bytes);
    CapturedStream stream;
    printHelp(stream.get());
    EXPECT_EQ(stream.text(), bytes);
}

TEST_F(RunModeOutput, EmptyHelpFilePrintsNothing) {
    writeFile(scratch_.path() / "help.txt", "");
    CapturedStream stream;
    printHelp(stream.get());
    EXPECT_EQ(stream.text(), "");
}

// ---- messages ---------------------------------------------------------------

TEST(Messages, NullStreamPrintsNothingAndTextsAreSingleByte) {
    // A null stream is accepted, and nothing is written.
    message(nullptr, kMsgErrorWithFile, "x.pdf");
    CapturedStream stream;
    message(stream.get(), kMsgCannotDecryptFile, "x.pdf");
    // message fills the file name into the text and adds "\r\n"; the accented letter is the single
    // byte 0xE9, not a multi-byte sequence.
    const std::string expected =
        std::string("impossible de d") + static_cast<char>(0xE9) + "chiffrer le fichier x.pdf\r\n";
    EXPECT_EQ(stream.text(), expected);
}

}  // namespace
