#include "run/command_line.h"

#include <algorithm>

#include "common/messages.h"
#include "lexer/pdf_lexer.h"
#include "platform/platform.h"

namespace folvane {

namespace {

enum class ScanStep {
    next,          // read the next argument
    stop,          // the scan ends here, the mode is chosen
    folderFailed,  // -b failed: the run ends with -1
};

constexpr std::int32_t kMinKeyLength = 5;
constexpr std::int32_t kMaxKeyLength = 16;

// Characters the translation may produce before the closing "$".
constexpr std::size_t kMaxTranslatedChars = kMaxWildcardPatternLength - 1;

std::string withBlanksForUnderscores(std::string_view text) {
    std::string value(text);
    std::replace(value.begin(), value.end(), '_', ' ');
    return value;
}

// Character at position index of text, or '\0' past its end.
char charAt(std::string_view text, std::size_t index) { return index < text.size() ? text[index] : '\0'; }

const char* informationKeyFor(char letter) {
    switch (letter) {
        case 'A': return "/Author";
        case 'K': return "/Keywords";
        case 'S': return "/Subject";
        case 'T': return "/Title";
        default: return nullptr;
    }
}

// -s: an information pair for "A", "K", "S", "T"; a script file otherwise.
void applyScriptOrInformation(std::string_view value, RunSettings& settings) {
    const char* key = informationKeyFor(charAt(value, 0));
    if (key == nullptr) {
        settings.scriptFile = std::string(value);
        return;
    }
    // The list has room for one pair per key; further pairs are dropped.
    if (settings.informationPairs.size() >= kMaxInformationPairs) return;
    settings.informationPairs.push_back({key, withBlanksForUnderscores(value.substr(1))});
}

// -o: "O" carries the inputs' bookmarks over; anything else names the
// bookmark text file.
void applyBookmarkOption(std::string_view value, RunSettings& settings) {
    if (charAt(value, 0) == 'O')
        settings.importBookmarks = true;
    else
        settings.bookmarkFile = std::string(value);
}

void applySecurityOption(std::string_view value, RunSettings& settings) {
    const std::string_view rest = value.empty() ? value : value.substr(1);
    switch (charAt(value, 0)) {
        case 'U': settings.userPassword = std::string(rest); break;
        case 'O': settings.ownerPassword = std::string(rest); break;
        case 'R': settings.restrictionLetters = std::string(rest); break;
        case 'L': {
            const std::int32_t length = lexer::readInt32(rest);
            settings.keyLength = (length < kMinKeyLength || length > kMaxKeyLength) ? kMinKeyLength : length;
            break;
        }
        default: break;  // other -c letters are ignored
    }
}

std::int32_t listColumnFor(char letter) {
    switch (letter) {
        case 'N': return kColumnPages;
        case 'F': return kColumnFileName;
        case 'C': return kColumnSecurity;
        case 'H': return kColumnHeader;
        case 'A': return kColumnAuthor;
        case 'K': return kColumnKeywords;
        case 'S': return kColumnSubject;
        case 'T': return kColumnTitle;
        default: return 0;
    }
}

void applyListColumns(std::string_view letters, RunSettings& settings) {
    for (char letter : letters) settings.listColumns |= listColumnFor(letter);
}

void applyUpdateOption(std::string_view letters, RunSettings& settings) {
    settings.runMode = RunMode::update;
    for (char letter : letters) {
        if (letter == 'K')
            settings.keepBackup = false;
        else if (letter == 'P')
            settings.keepOldInformation = false;
    }
}

ScanStep applySplitOption(std::string_view value, RunSettings& settings) {
    const std::string_view number = value.empty() ? value : value.substr(1);
    switch (charAt(value, 0)) {
        case 'P':
            settings.runMode = RunMode::split;
            settings.partSize = lexer::readInt32(number);
            return ScanStep::next;
        case 'S':
            // Its number has no use: the part size stays as it is.
            settings.runMode = RunMode::split;
            return ScanStep::next;
        default: settings.runMode = RunMode::help; return ScanStep::stop;
    }
}

void applyWildcardPattern(std::string_view wildcards, RunSettings& settings) {
    if (settings.wildcardPatternRead) return;
    settings.wildcardPatternRead = true;
    settings.namePattern = translateWildcards(wildcards);
}

// -b: save the current folder afresh, then enter the new one.
ScanStep changeFolder(std::string_view value, RunSettings& settings) {
    std::string current;
    if (platform::getCurrentFolder(current))
        settings.savedFolder = current;
    else
        settings.savedFolder.reset();  // nowhere known to go back to
    settings.folder = std::string(value);
    if (!platform::setCurrentFolder(*settings.folder)) {
        message(settings.messageStream, kMsgCannotChangeFolder);
        return ScanStep::folderFailed;
    }
    return ScanStep::next;
}

void sortDescending(RunSettings& settings) { settings.fileListOptions.order = FileListOptions::Order::descending; }

void keepListingOrder(RunSettings& settings) { settings.fileListOptions.order = FileListOptions::Order::asWalked; }

ScanStep endWithHelp(RunSettings& settings) {
    settings.runMode = RunMode::help;
    return ScanStep::stop;
}

// One argument: its option character and the value glued after it.
ScanStep scanOneArgument(std::string_view argument, RunSettings& settings) {
    const char prefix = charAt(argument, 0);
    if (prefix != '-' && prefix != '/') return endWithHelp(settings);
    const char option = charAt(argument, 1);
    const std::string_view value = argument.size() > 2 ? argument.substr(2) : std::string_view();

    switch (option) {
        case 'm': settings.namePattern = std::string(value); return ScanStep::next;
        case 'M': applyWildcardPattern(value, settings); return ScanStep::next;
        case 'd': settings.outputName = std::string(value); return ScanStep::next;
        case 'p': settings.pageSpecification = std::string(value); return ScanStep::next;
        case 's': applyScriptOrInformation(value, settings); return ScanStep::next;
        case 'o': applyBookmarkOption(value, settings); return ScanStep::next;
        case 'c': applySecurityOption(value, settings); return ScanStep::next;
        case 'x': settings.neverEncrypt = true; return ScanStep::next;
        case 'g': applyListColumns(value, settings); return ScanStep::next;
        case 'u': applyUpdateOption(value, settings); return ScanStep::next;
        case 'l': return applySplitOption(value, settings);
        case 'b': return changeFolder(value, settings);
        case 'r': settings.fileListOptions.recurse = true; return ScanStep::next;
        case 'a': keepListingOrder(settings); return ScanStep::next;
        case 'z': sortDescending(settings); return ScanStep::next;
        case 'S': settings.messageStream = nullptr; return ScanStep::next;
        case 'v': settings.runMode = RunMode::version; return ScanStep::stop;
        case 'h': settings.helpAsked = true; return endWithHelp(settings);
        default: return endWithHelp(settings);
    }
}

}  // namespace

std::string translateWildcards(std::string_view wildcards) {
    std::string pattern = "^";
    for (char c : wildcards) {
        std::string_view piece;
        switch (c) {
            case '*': piece = ".*"; break;
            case '?': piece = "."; break;
            case '.': piece = "\\."; break;
            case ',':
            case ';': piece = "$;^"; break;
            default: piece = std::string_view(&c, 1); break;
        }
        // The translation stops once more than 4997 characters are produced;
        // checking the room before each piece gives the same result and never
        // lets a piece crowd out the closing "$".
        if (pattern.size() + piece.size() > kMaxTranslatedChars) break;
        pattern += piece;
    }
    pattern += '$';
    return pattern;
}

ScanOutcome scanArgumentsAndChangeFolder(int argc, const char* const argv[], RunSettings& settings) {
    if (argc < 2) return ScanOutcome::noArguments;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index] != nullptr ? argv[index] : "";
        const ScanStep step = scanOneArgument(argument, settings);
        if (step == ScanStep::folderFailed) return ScanOutcome::folderChangeFailed;
        if (step == ScanStep::stop) break;
    }
    // Any recognised -g letter asks for list mode, whatever the scan chose.
    if (settings.listColumns != 0) settings.runMode = RunMode::list;
    return ScanOutcome::proceed;
}

}  // namespace folvane
