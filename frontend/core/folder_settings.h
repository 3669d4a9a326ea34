// The two folders the front end keeps in its settings, and the handlers that
// read and write them.
#pragma once

#include <string>

#include "dialogs.h"
#include "settings_store.h"

namespace kelvora {

struct FolderSettings {
    std::string folvaneFolder;  // the folder that holds the program folvane
    std::string tempFolder;     // where the pages are downloaded and joined
};

// The key is read and written under two spellings; they name one key.
inline constexpr char kSettingsKeyRead[] = "Software\\Kelvora\\Work";
inline constexpr char kSettingsKeyWritten[] = "software\\Kelvora\\Work";
inline constexpr char kFolvaneFolderValue[] = "Workdirs";
inline constexpr char kTempFolderValueRead[] = "tempodir";
inline constexpr char kTempFolderValueWritten[] = "TempoDir";

// Reads both folders when the window is created and asks for them under
// Options when one is empty. A relative folder (a hand-edited setting) is
// taken from startFolder, the folder the program started in, since requests
// run programs and write files in other folders. Throws SettingsError when
// the settings file is not a regular file or a value is stored as anything
// but text; the folders read until then are kept.
void readFolderSettings(SettingsStore& store, Dialogs& dialogs, FolderSettings& folders,
                        const std::string& startFolder);

// As above, from the current folder (left as it is by every request); a
// current folder that cannot be told leaves relative folders as they stand.
void readFolderSettings(SettingsStore& store, Dialogs& dialogs, FolderSettings& folders);

// The Options handler: a folder dialog for each folder, then both written.
// Throws SettingsError at the first value that cannot be written.
void chooseAndStoreFolders(SettingsStore& store, Dialogs& dialogs, FolderSettings& folders);

}  // namespace kelvora
