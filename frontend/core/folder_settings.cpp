/*
 * Reads the two folders from the settings store at start and writes them back from the Options
 * handler. Reading resolves a relative value against the starting folder, and warns when either
 * folder is missing. The Options handler runs a folder dialog for each folder before it opens the
 * key for writing.
 */
#include "folder_settings.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "messages.h"

namespace kelvora {

namespace {

// A folder that no longer exists is forgotten before the dialog opens; an
// existing one is preselected. Cancel leaves the value as it then stands.
void chooseFolder(Dialogs& dialogs, const std::string& prompt, std::string& folder) {
    std::error_code error;
    // An error from is_directory also counts as missing, so a folder that cannot be checked is
    // cleared too.
    if (!std::filesystem::is_directory(folder, error)) folder.clear();
    if (std::optional<std::string> chosen = dialogs.chooseFolder(prompt, folder)) folder = *chosen;
}

void writeFolder(SettingsKey* key, const std::string& name, const std::string& folder) {
    // The first write to an unopened key throws, so neither value is written then.
    if (!key) throw SettingsError(text::settingNotWritten(name, "the settings file cannot be opened"));
    key->writeText(name, folder);
}

// An empty folder stays empty, and so does an absolute one.
std::string resolvedFrom(const std::string& startFolder, const std::string& folder) {
    // Example: start "/home/u" and "pages" give "/home/u/pages"; start "/" gives "/pages" without
    // a doubled slash.
    if (folder.empty() || folder.front() == '/' || startFolder.empty()) return folder;
    return startFolder + (startFolder.back() == '/' ? "" : "/") + folder;
}

}  // namespace

void readFolderSettings(SettingsStore& store, Dialogs& dialogs, FolderSettings& folders,
                        const std::string& startFolder) {
    std::unique_ptr<SettingsKey> key = store.openKey(kSettingsKeyRead);
    // An unopened key leaves both folders empty, which shows the warning below.
    folders.folvaneFolder = key ? resolvedFrom(startFolder, key->readText(kFolvaneFolderValue)) : std::string();
    folders.tempFolder = key ? resolvedFrom(startFolder, key->readText(kTempFolderValueRead)) : std::string();
    if (folders.folvaneFolder.empty() || folders.tempFolder.empty()) {
        // The answer to the dialog is not used.
        dialogs.messageDialog(MessageKind::error, text::kSettingsMissing, ButtonSet::okCancel);
    }
}

void readFolderSettings(SettingsStore& store, Dialogs& dialogs, FolderSettings& folders) {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // An empty start folder makes resolvedFrom return relative values unchanged.
    readFolderSettings(store, dialogs, folders, error ? std::string() : current.string());
}

void chooseAndStoreFolders(SettingsStore& store, Dialogs& dialogs, FolderSettings& folders) {
    // Both dialogs change the folders in memory before any write, so the new values stay in memory
    // even when a write throws.
    chooseFolder(dialogs, text::kFolvaneFolderPrompt, folders.folvaneFolder);
    chooseFolder(dialogs, text::kTempFolderPrompt, folders.tempFolder);
    std::unique_ptr<SettingsKey> key = store.openKey(kSettingsKeyWritten);
    writeFolder(key.get(), kFolvaneFolderValue, folders.folvaneFolder);
    writeFolder(key.get(), kTempFolderValueWritten, folders.tempFolder);
}

}  // namespace kelvora
