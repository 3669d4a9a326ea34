// The run settings and the scan of the command-line arguments that fills them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objects/document_information.h"
#include "run/file_list.h"

namespace folvane {

enum class RunMode { join, list, update, split, version, help };

// Columns of list mode, chosen by the letters of -g.
inline constexpr std::int32_t kColumnPages = 1;      // "N"
inline constexpr std::int32_t kColumnFileName = 2;   // "F"
inline constexpr std::int32_t kColumnSecurity = 4;   // "C"
inline constexpr std::int32_t kColumnHeader = 8;     // "H"
inline constexpr std::int32_t kColumnAuthor = 16;    // "A"
inline constexpr std::int32_t kColumnKeywords = 32;  // "K"
inline constexpr std::int32_t kColumnSubject = 64;   // "S"
inline constexpr std::int32_t kColumnTitle = 128;    // "T"

// Room of the information list: one pair per document-information key.
inline constexpr std::size_t kMaxInformationPairs = 7;

// Longest regular expression a -M value translates into; the translation
// stops short of it.
inline constexpr std::size_t kMaxWildcardPatternLength = 4999;

// Everything the scan decides. A text setting that was not given is empty
// (nullopt); a given but empty value is an empty string, which still counts.
struct RunSettings {
    std::FILE* messageStream = stdout;  // null after -S
    RunMode runMode = RunMode::join;
    bool helpAsked = false;  // help chosen by -h rather than by a bad argument

    std::optional<std::string> namePattern;        // -m, -M
    std::optional<std::string> outputName;         // -d
    std::optional<std::string> pageSpecification;  // -p
    std::optional<std::string> scriptFile;         // -s
    std::optional<std::string> bookmarkFile;       // -o
    bool importBookmarks = false;                  // -oO

    std::optional<std::string> userPassword;        // -cU
    std::optional<std::string> ownerPassword;       // -cO
    std::optional<std::string> restrictionLetters;  // -cR
    std::int32_t keyLength = 0;                     // -cL, bytes; 0 when not given
    bool neverEncrypt = false;                      // -x
    std::vector<InformationPair> informationPairs;  // -sA, -sK, -sS, -sT; at most seven

    std::int32_t listColumns = 0;    // -g
    bool keepBackup = true;          // -u "K" clears it
    bool keepOldInformation = true;  // -u "P" clears it
    std::int32_t partSize = 0;       // -lP, pages; 0 means no split

    FileListOptions fileListOptions;  // -r, -a, -z

    std::optional<std::string> folder;       // -b, the last one given
    std::optional<std::string> savedFolder;  // current folder when the last -b was read

    bool wildcardPatternRead = false;  // only the first -M counts
};

enum class ScanOutcome {
    proceed,             // run the chosen mode
    noArguments,         // nothing on the command line: help, then -1
    folderChangeFailed,  // a -b folder could not be entered: -1 at once
};

// Reads argv[1] to argv[argc-1] into settings, left to right, and applies
// the -g override to list mode at the end. Each -b changes the process's
// current folder as it is read; settings.savedFolder tells where to go back.
ScanOutcome scanArgumentsAndChangeFolder(int argc, const char* const argv[], RunSettings& settings);

// The regular expression of a -M wildcard value ("a*,b?.pdf" gives
// "^a.*$;^b.\.pdf$"), cut short so that it stays within kMaxWildcardPatternLength.
std::string translateWildcards(std::string_view wildcards);

}  // namespace folvane
