// Every line the program prints, as the exact bytes printed, and the one
// sink they all pass through.
//
// Three kinds of lines: the run's own messages (standard output, none under
// the silent option), notices about an input (standard output, whatever the
// silent option says) and diagnostics about damaged inputs and failed file
// operations (standard error). The texts are Windows-1252 single-byte text:
// "\xE9" is the letter e with an acute accent. Line ends are written as they
// stand ("\r\n"), because the standard output carries them unchanged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace folvane {

// Folder option
inline constexpr const char* kMsgCannotChangeFolder = "impossible de changer de repertoire !\r\n";

// Join and split runs
inline constexpr const char* kMsgRunHeader = "Folvane version %s\r\n";
inline constexpr const char* kMsgCannotInitialize = "can't initialize <--------------%s\r\n";
inline constexpr const char* kMsgNoMatchingFile = "no matching file <--------------\r\n";
inline constexpr const char* kMsgBeginningOfInsertion = "begining of insertion of %s...\r\n";
inline constexpr const char* kMsgErrorWithFile = "error with file %s <--------------\r\n";
// The literal is split so that the hex escape ends after E9.
inline constexpr const char* kMsgCannotDecryptFile =
    "impossible de d\xE9"
    "chiffrer le fichier %s\r\n";
inline constexpr const char* kMsgPageInserted = "page %u of file %s inserted...\r\n";
inline constexpr const char* kMsgCannotInsertPage = "can't insert page %u of file %s <--------------\r\n";
// Pages of a range that lie beyond the last page of the input, in the order
// of the range, and the input's page count.
inline constexpr const char* kMsgCannotInsertPages =
    "can't insert pages %u to %u of file %s: it has %u page(s) <--------------\r\n";
// The pages a page-wise insertion walks for one input stop at this many.
inline constexpr const char* kMsgPageLimitReached =
    "can't insert more than %u pages of file %s: the pages after them are left out <--------------\r\n";
inline constexpr const char* kMsgFileInserted = "%s inserted (%u page(s)).\r\n";
inline constexpr const char* kMsgRestrictedInput = "can't insert a file having access restriction <---------\r\n";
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

// Notices on the standard output
// Lines of a bookmark text file that make no place in the tree (the file's
// name and the line's number first), and a file of which no line makes one.
inline constexpr const char* kNoticeBookmarkIdNotPositive =
    "%s, line %u: bookmark id %i is not above 0; the line is left out\r\n";
inline constexpr const char* kNoticeBookmarkIdRepeated =
    "%s, line %u: bookmark id %i is already the id of line %u; the line is left out\r\n";
inline constexpr const char* kNoticeBookmarkParentMissing =
    "%s, line %u: the parent %i of bookmark %i is the id of no line; the line is left out\r\n";
inline constexpr const char* kNoticeBookmarkParentCycle =
    "%s, line %u: bookmark %i is among its own parents; the line is left out\r\n";
inline constexpr const char* kNoticeBookmarkParentLeftOut =
    "%s, line %u: the parent %i of bookmark %i is left out; the line is left out too\r\n";
inline constexpr const char* kNoticeNoBookmarkTree =
    "%s: no line makes a top-level bookmark (parent 0); no bookmark is taken from the file\r\n";

// Diagnostics, on the standard error
inline constexpr const char* kDiagnosticRootWithoutOffset = "offset null, objet %i\r\n";
inline constexpr const char* kDiagnosticResourcesAncestorWithoutOffset = "offset null 0, object : %i !!\r\n";
inline constexpr const char* kDiagnosticPageWithoutOffset = "offset null 1, object : %i !!\r\n";
inline constexpr const char* kDiagnosticMediaBoxAncestorWithoutOffset = "offset null 2 !!\r\n";
inline constexpr const char* kDiagnosticKidWithoutOffset = "offset null 4 !!\r\n";
inline constexpr const char* kDiagnosticObjectWithoutOffset = "offset null 6, objet %i !!\r\n";
// Six bytes around an " R" that no object number and generation precede.
inline constexpr const char* kDiagnosticNotAReference = "mauvaise d\xE9tection %.*s\r\n";
inline constexpr const char* kDiagnosticCannotCreateEncryptedCopy = "can't create the encrypted copy %s: %s\r\n";
// A piece of a name pattern that the regular-expression library refused:
// the piece, the library's reason and where in the piece it stopped.
inline constexpr const char* kDiagnosticRefusedPattern =
    "can't compile the regular expression \"%s\": %s at offset %llu <--------------\r\n";
// A piece of a name pattern that the library gave up on for one file name
// (its match limit, say): the piece, the name, the library's reason.
inline constexpr const char* kDiagnosticPatternNotMatched =
    "the regular expression \"%s\" could not be matched against the name %s: %s <--------------\r\n";
// A file of a listed folder that the name pattern takes but whose name holds
// a control character (a line feed, say), shown with each such byte as \xNN.
inline constexpr const char* kDiagnosticNameWithControlCharacter =
    "the name of %s holds a control character: the file is left out <--------------\r\n";
// Why an input is refused for its form, after the line that refuses it: its
// name, then the reason.
inline constexpr const char* kDiagnosticCrossReferenceStream =
    "%s: cross-reference streams (PDF 1.5) are not supported\r\n";
// A classic table whose trailer names a cross-reference stream (/XRefStm)
// that lists further objects.
inline constexpr const char* kDiagnosticHybridCrossReference =
    "%s: cross-reference streams (PDF 1.5) are not supported, also in a hybrid file, whose trailer names one "
    "with /XRefStm\r\n";
inline constexpr const char* kDiagnosticNoReadableTable = "%s: it holds no cross-reference table that can be read\r\n";
inline constexpr const char* kDiagnosticUnreadableEncryption =
    "%s: its encryption dictionary names no security handler that can be read\r\n";
inline constexpr const char* kDiagnosticAesEncryption =
    "%s: AES encryption is not supported, only RC4 of the standard security handler\r\n";
// The handler's name as the file gives it after /Filter.
inline constexpr const char* kDiagnosticUnknownHandler =
    "%s: the security handler %s is not supported, only /Standard\r\n";
// Version, revision and key length in bits of the encryption dictionary.
inline constexpr const char* kDiagnosticUnsupportedEncryption =
    "%s: encryption of version %i, revision %i with a key of %i bits is not supported\r\n";
// An output whose carried restrictions need an owner password of its own,
// which the system's random source did not give: its name, the reason.
inline constexpr const char* kDiagnosticNoRandomSource =
    "can't draw an owner password for %s from the system's random source: %s; the file is not written\r\n";
// A write, flush or close of an output that failed: its name, the system's reason.
inline constexpr const char* kDiagnosticCannotWrite = "can't write %s: %s\r\n";
// The finished output could not take its name: scratch name, name, reason.
inline constexpr const char* kDiagnosticCannotRename = "can't rename %s to %s: %s\r\n";
// A join or split run that inserted no page writes no output: its name.
inline constexpr const char* kDiagnosticNoPageInserted = "no page inserted: %s is not written <--------------\r\n";
// An update that would lose pages is not made: the file's name; for the
// copy that came out short, the pages it holds and those of the file.
inline constexpr const char* kDiagnosticPageTreeUnreadable =
    "%s: its catalog or page tree cannot be read whole; the file is left as it was\r\n";
inline constexpr const char* kDiagnosticCopyShortOfPages =
    "%s: the new version would hold %i of its %i page(s); the file is left as it was\r\n";
// Why an update was not made, after the line that says so: the file's name,
// then the system's reason; for the backup, its name too.
inline constexpr const char* kDiagnosticNoNewVersionBeside = "%s: its new version cannot be written beside it: %s\r\n";
inline constexpr const char* kDiagnosticNoBackup = "%s: it cannot be moved to its backup name %s: %s\r\n";
// A script, bookmark or help file larger than such a file may be: its name,
// its size and the most it may hold, in bytes.
inline constexpr const char* kDiagnosticTextFileTooLarge =
    "%s holds %lld bytes, more than the %lld a script, bookmark or help file may hold: it is not read "
    "<--------------\r\n";
// Letters of -cR that withhold nothing, each once, as given.
inline constexpr const char* kDiagnosticIgnoredRestrictionLetters =
    "the letters %s of -cR are ignored: only a, m, p and s withhold permissions <--------------\r\n";
// A memory allocation failed: the run ends, and the output being written is
// left out; what stood under its name stays.
inline constexpr const char* kDiagnosticNotEnoughMemory =
    "not enough memory: the run ends here, and the output being written is not written <--------------\r\n";

#if defined(__GNUC__)
#define FOLVANE_PRINTF_LIKE(formatIndex) __attribute__((format(printf, formatIndex, formatIndex + 1)))
#else
#define FOLVANE_PRINTF_LIKE(formatIndex)
#endif

// A message of the run: printf-like; prints nothing when stream is null (the
// silent option).
void message(std::FILE* stream, const char* format, ...) FOLVANE_PRINTF_LIKE(2);
// A notice about an input, on the standard output.
void notice(const char* format, ...) FOLVANE_PRINTF_LIKE(1);
// A diagnostic, on the standard error.
void diagnostic(const char* format, ...) FOLVANE_PRINTF_LIKE(1);
// Bytes passed on as they are (the help file); nothing when stream is null.
void passOn(std::FILE* stream, std::string_view bytes);
// The diagnostic for a text file (script, bookmark, help) of size bytes,
// more than such a file may hold.
void reportTextFileTooLarge(const std::string& name, std::int64_t size);
// text with each control character (a byte below 0x20) written as \xNN, two
// lowercase hexadecimal digits, so that it shows on one line.
std::string withControlEscapes(std::string_view text);

}  // namespace folvane
