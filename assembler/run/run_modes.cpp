#include "run/run_modes.h"

#include <new>
#include <stdexcept>

#include "common/messages.h"
#include "common/version.h"
#include "output/pdf_output.h"
#include "platform/platform.h"
#include "run/file_list.h"
#include "run/name_matcher.h"

namespace folvane {

namespace {

constexpr const char* kHelpFileName = "help.txt";

constexpr int kExitNoArguments = -1;
constexpr int kExitFolderChangeFailed = -1;
constexpr int kExitDone = 0;
constexpr int kExitHelpInstead = 1;  // bad argument or a mode lacking what it needs
constexpr int kExitOutOfMemory = -1;

// The help file as a script file is read: a regular file of a bounded size,
// never a FIFO that would be waited on or a device without end.
bool copyHelpFile(std::FILE* stream) {
    std::string text;
    std::int64_t size = 0;
    const platform::TextFileRead read = platform::readTextFile(kHelpFileName, text, size);
    if (read == platform::TextFileRead::tooLarge) reportTextFileTooLarge(kHelpFileName, size);
    if (read != platform::TextFileRead::read) return false;
    passOn(stream, text);
    return true;
}

void printBanner(std::FILE* stream) {
    message(stream, kMsgBannerName, kFolvaneVersion);
    message(stream, kMsgBannerLineEnd);
    message(stream, kMsgBannerRegexLibrary, regexLibraryVersion().c_str(), kRegexLibraryAddress);
    message(stream, kMsgBannerLineEnd);
    message(stream, kMsgBannerWebPage, kProgramAddress);
}

// Letters of -cR that withhold nothing are told once, for the run that
// would give them to its outputs.
void reportIgnoredRestrictionLetters(const RunSettings& settings) {
    if (!settings.restrictionLetters) return;
    const std::string ignored = ignoredRestrictionLetters(*settings.restrictionLetters);
    if (!ignored.empty()) diagnostic(kDiagnosticIgnoredRestrictionLetters, shownWithEscapes(ignored).c_str());
}

int helpInstead(const RunSettings& settings) {
    if (settings.messageStream != nullptr) printHelp(settings.messageStream);
    return kExitHelpInstead;
}

}  // namespace

void printHelp(std::FILE* stream) {
    if (stream == nullptr) return;
    if (!copyHelpFile(stream)) printBanner(stream);
}

void printVersion(std::FILE* stream) { message(stream, kMsgVersion, kFolvaneVersion); }

bool modeRequirementMet(const RunSettings& settings) {
    switch (settings.runMode) {
        case RunMode::join:
        case RunMode::split:
            return settings.outputName.has_value() &&
                   (settings.namePattern.has_value() || settings.scriptFile.has_value());
        case RunMode::list:
        case RunMode::update: return settings.namePattern.has_value();
        case RunMode::version:
        case RunMode::help: return true;
    }
    return false;
}

int runMode(RunSettings& settings) {
    if (!modeRequirementMet(settings)) return helpInstead(settings);
    switch (settings.runMode) {
        case RunMode::join:
        case RunMode::split: reportIgnoredRestrictionLetters(settings); return runJoinOrSplit(settings);
        case RunMode::list: return runListMode(settings);
        case RunMode::update: reportIgnoredRestrictionLetters(settings); return runUpdateMode(settings);
        case RunMode::version: printVersion(settings.messageStream); return kExitDone;
        case RunMode::help:
            if (!settings.helpAsked) return helpInstead(settings);
            printHelp(settings.messageStream);
            return kExitDone;
    }
    return helpInstead(settings);
}

int runFolvane(int argc, const char* const argv[]) {
    // Files are opened in binary mode and the standard output passes "\r\n"
    // through unchanged: on POSIX there is nothing to switch.
    RunSettings settings;
    switch (scanArgumentsAndChangeFolder(argc, argv, settings)) {
        case ScanOutcome::noArguments: printHelp(settings.messageStream); return kExitNoArguments;
        case ScanOutcome::folderChangeFailed: return kExitFolderChangeFailed;
        case ScanOutcome::proceed: break;
    }
    int exitValue = kExitOutOfMemory;
    // A failed allocation ends the run. Unwinding discards the output being
    // written (its scratch files go, its name is not touched) and every
    // file the run had finished stays.
    try {
        exitValue = runMode(settings);
    } catch (const std::bad_alloc&) {
        diagnostic(kDiagnosticNotEnoughMemory);
    } catch (const std::length_error&) {
        diagnostic(kDiagnosticNotEnoughMemory);
    }
    if (settings.savedFolder.has_value()) platform::setCurrentFolder(*settings.savedFolder);
    return exitValue;
}

}  // namespace folvane
