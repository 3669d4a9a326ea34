// Every console message of the run modes, as the exact bytes printed.
//
// The texts are Windows-1252 single-byte text: "\xE9" is the letter e with
// an acute accent. Line ends are written as they stand ("\r\n"), because the
// standard output carries them unchanged.
#pragma once

#include <cstdio>

// Folder option
inline constexpr const char* kMsgCannotChangeFolder = "impossible de changer de repertoire !\r\n";

// Join and split runs
inline constexpr const char* kMsgRunHeader = "Folvane version %s\r\n";
inline constexpr const char* kMsgCannotInitialize = "can't initialize <--------------%s\r\n";
inline constexpr const char* kMsgNoMatchingFile = "no matching file <--------------\r\n";
inline constexpr const char* kMsgBeginningOfInsertion = "begining of insertion of %s...\r\n";
inline constexpr const char* kMsgErrorWithFile = "error with file %s <--------------\r\n";
// The literal is split so that the hex escape ends after E9.
inline constexpr const char* kMsgCannotDecryptFile = "impossible de d\xE9" "chiffrer le fichier %s\r\n";
inline constexpr const char* kMsgPageInserted = "page %u of file %s inserted...\r\n";
inline constexpr const char* kMsgCannotInsertPage = "can't insert page %u of file %s <--------------\r\n";
inline constexpr const char* kMsgFileInserted = "%s inserted (%u page(s)).\r\n";
inline constexpr const char* kMsgCannotMergeNonEmpty = "impossible de merger un fichier non vide\r\n";
inline constexpr const char* kMsgRestrictedInput =
    "can't insert a file having access restriction <---------\r\n";
inline constexpr const char* kMsgCannotHandleEncryption = "can't handle encryption specifications <-----\r\n";
inline constexpr const char* kMsgCannotOpenScript = "can't open script file %s <--------------\r\n";
inline constexpr const char* kMsgBookmarksWritten = "signets integres\r\n";
inline constexpr const char* kMsgOutlinesError = "outlines error <--------------\r\n";
inline constexpr const char* kMsgCannotLoadBookmarks = "impossible de charger %s\r\n";
inline constexpr const char* kMsgEndOfProcess = "\nend of process, %u page(s) assembled\n";

// Update mode
inline constexpr const char* kMsgFileUpdated = "file %s updated\r\n";
inline constexpr const char* kMsgUpdateImpossible = "update of %s impossible <---------\r\n";

// List mode prints its whole table at once.
inline constexpr const char* kMsgListTable = "%s";

// Version mode
inline constexpr const char* kMsgVersion = "%s\r\n";

// Banner printed as help when there is no help.txt; no line end after the
// last line.
inline constexpr const char* kMsgBannerName = "Folvane %s";
inline constexpr const char* kMsgBannerLineEnd = "\r\n";
inline constexpr const char* kMsgBannerRegexLibrary = "using PCRE2 %s (%s)";
inline constexpr const char* kMsgBannerWebPage = "see at %s";

// printf-like; prints nothing when stream is null (the silent option).
void message(std::FILE* stream, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
