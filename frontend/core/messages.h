// Every text the front end shows, in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "folvane_report.h"

namespace kelvora::text {

// These are the titles of the application window and its message boxes. kErrorTitle heads the box
// shown when Folvane cannot be started.
inline constexpr char kApplicationTitle[] = "The Kelvora";
inline constexpr char kErrorTitle[] = "Error";
inline constexpr char kInformationTitle[] = "Information";

// The texts the two inputs hold until the user changes them.
inline constexpr char kOfficeCodePlaceholder[] = "PatentServer";
// inputsAccepted compares the inputs to these texts exactly, so an untouched input is refused with
// its own message before the key's characters are checked.
inline constexpr char kPatentNumberPlaceholder[] = "PatentNumber";

// These texts belong to the settings: the notice that a folder is unset, and the questions that
// ask for the two folders.
inline constexpr char kSettingsMissing[] = "Working directory or temp directory not set. Please set in Options";
inline constexpr char kFolvaneFolderPrompt[] = "Where is the program Kelvora stored?";
inline constexpr char kTempFolderPrompt[] = "What is the Temporary Directory?";

inline constexpr char kFillInOfficeCode[] = "Fill in a PatentServer";
inline constexpr char kFillInPatentNumber[] = "Fill in a PatentNumber";
// kServerUnreachable is shown when the navigation page could not be downloaded at all, and
// kCannotStartFolvane when the join program could not be launched.
inline constexpr char kServerUnreachable[] = "Unable to locate patent server, please try again later";
inline constexpr char kCannotStartFolvane[] = "Couldn't execute the application, please set Workdir in options.";
// Shown when the office code and number fail isAcceptedKey, which is checked after the two
// placeholder checks.
inline constexpr char kKeyRefused[] =
    "The office code and the patent number may only hold the letters A to Z and a to z "
    "and the digits 0 to 9, and the number may not be empty.";

// These build the messages of one request. Each takes the key and the values it names and gives a
// whole sentence ready for a dialog.
std::string keyTooLong(const std::string& file, std::size_t nameBytes, const std::string& folder,
                       std::size_t limitBytes);
std::string saveQuestion(const std::string& outputFolder);
std::string notRetrievable(const std::string& key);
std::string savedReport(const std::string& key, const std::string& outputFolder);

std::string badPageCount(const std::string& key, int maxPageCount);
// missingPages holds the pages not stored as PDF files and pageCount the total served. At most
// twenty of those pages are spelled out.
std::string pagesMissing(const std::string& key, const std::vector<int>& missingPages, int pageCount);
std::string targetExists(const std::string& key, const std::string& target);
std::string targetNotWritable(const std::string& key, const std::string& target, const std::string& reason);
std::string noJoinedFile(const std::string& key, const std::string& joinedFile);
std::string pagesNotJoined(const std::string& key, int joinedPages, int pageCount,
                           const std::vector<PageFileFault>& faults);
std::string joinedPagesDiffer(const std::string& key, const std::string& joinedFile, int joinedPages, int pageCount);
std::string joinedFileUnchecked(const std::string& key, const std::string& joinedFile);
std::string requestFolderNotMade(const std::string& key, const std::string& tempFolder, const std::string& reason);
// Takes RequestLimits' 64-bit byte limits without narrowing them.
std::string navigationTooLarge(const std::string& key, std::uint64_t maxBytes);
// These three describe the temporary folder as full. The request picks them when a write failed
// for lack of room.
std::string navigationNotWritten(const std::string& key, const std::string& tempFolder);
std::string pagesNotWritten(const std::string& key, const std::string& tempFolder, const std::vector<int>& pages,
                            int pageCount);
std::string joinedFileNotWritten(const std::string& key, const std::string& tempFolder, const std::string& joinedFile);

// These are the texts for settings and files that cannot be read or written, and they carry no
// patent key.
std::string settingNotText(const std::string& name);
std::string settingNotWritten(const std::string& name, const std::string& reason);
std::string navigationUnreadable(const std::string& file);
std::string settingsFileNotRegular(const std::string& file);
std::string settingsFileTooLarge(const std::string& file, std::size_t maxBytes);

}  // namespace kelvora::text
