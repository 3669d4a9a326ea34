// Reading the folders when the window is created, and the Options handler
// with its two folder dialogs.
#include <gtest/gtest.h>

#include "folder_settings.h"
#include "registry_file.h"
#include "scratch.h"
#include "scripted_dialogs.h"

namespace {

using namespace kelvora;
using kelvora_test::ScratchFolder;
using kelvora_test::ScriptedDialogs;
using kelvora_test::writeBytes;
namespace fs = std::filesystem;

// These are the texts ScriptedDialogs records: the message shown when a folder setting is empty,
// and the two folder prompts, each followed by the folder the dialog starts at.
const std::string kMissingSettings =
    "Error [OK Cancel]: Working directory or temp directory not set. Please set in Options";
const std::string kFolvanePrompt = "Folder Where is the program Kelvora stored? at ";
const std::string kTempPrompt = "Folder What is the Temporary Directory? at ";

class FolderSettingsTest : public ::testing::Test {
protected:
    // This reads through the key opened for reading; names are matched without case, as the tests
    // below read Workdirs as workdirs and TempoDir as TEMPODIR.
    std::string storedText(const std::string& name) { return registry.openKey(kSettingsKeyRead)->readText(name); }
    // Both values are written as text through the key opened for writing.
    void store(const std::string& workdirs, const std::string& tempodir) {
        std::unique_ptr<SettingsKey> key = registry.openKey(kSettingsKeyWritten);
        key->writeText("Workdirs", workdirs);
        key->writeText("TempoDir", tempodir);
    }

    ScratchFolder scratch;
    const fs::path settingsFile = scratch.path() / "config" / "registry.reg";
    RegistryFile registry{settingsFile};
    ScriptedDialogs dialogs;
    FolderSettings folders;
};

// With no settings file, reading creates the file, leaves both folders empty and shows the
// missing-settings message once.
TEST_F(FolderSettingsTest, FirstStartCreatesTheKeyAndAsksForTheFolders) {
    readFolderSettings(registry, dialogs, folders);
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{kMissingSettings});
    EXPECT_TRUE(fs::exists(settingsFile));
    EXPECT_EQ(folders.folvaneFolder, "");
    EXPECT_EQ(folders.tempFolder, "");
}

// An empty TempoDir alone brings the message, while the Folvane folder that is set is still read.
TEST_F(FolderSettingsTest, OneFolderMissingAsksToo) {
    store("/opt/folvane/", "");
    readFolderSettings(registry, dialogs, folders);
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{kMissingSettings});
    EXPECT_EQ(folders.folvaneFolder, "/opt/folvane/");
}

TEST_F(FolderSettingsTest, BothFoldersSetReadSilently) {
    store("/opt/folvane/", "/var/tmp/kelvora/");
    readFolderSettings(registry, dialogs, folders);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(folders.folvaneFolder, "/opt/folvane/");
    EXPECT_EQ(folders.tempFolder, "/var/tmp/kelvora/");
}

// A hand-edited relative folder names a folder from where the program
// started, not from wherever a request runs Folvane or writes its files.
TEST_F(FolderSettingsTest, RelativeFoldersAreTakenFromTheStartFolder) {
    struct Case {
        std::string workdirs, tempodir, startFolder, folvaneFolder, tempFolder;
    };
    // The start folder is joined without normalising: a trailing separator is not doubled, ./ and
    // ../ stay in the path, and absolute and empty folders pass unchanged.
    const Case cases[] = {
        {"build/assembler", "tmp/kelvora/", "/home/me/folvane", "/home/me/folvane/build/assembler",
         "/home/me/folvane/tmp/kelvora/"},
        {"./build/assembler", "../tmp", "/home/me/folvane/", "/home/me/folvane/./build/assembler",
         "/home/me/folvane/../tmp"},
        {"bin", "tmp", "/", "/bin", "/tmp"},
        {"/opt/folvane/", "/var/tmp/kelvora", "/home/me", "/opt/folvane/", "/var/tmp/kelvora"},
        {"name with blanks", "", "/home/me", "/home/me/name with blanks", ""},
    };
    for (const Case& c : cases) {
        store(c.workdirs, c.tempodir);
        readFolderSettings(registry, dialogs, folders, c.startFolder);
        EXPECT_EQ(folders.folvaneFolder, c.folvaneFolder) << c.workdirs;
        EXPECT_EQ(folders.tempFolder, c.tempFolder) << c.tempodir;
    }
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{kMissingSettings});  // the empty temporary folder only
}

// Without a start folder, a relative folder is resolved against the process's current folder.
TEST_F(FolderSettingsTest, WithoutAStartFolderGivenTheCurrentFolderIsIt) {
    store("build/assembler", "/var/tmp/kelvora/");
    readFolderSettings(registry, dialogs, folders);
    EXPECT_EQ(folders.folvaneFolder, (fs::current_path() / "build/assembler").string());
    EXPECT_EQ(folders.tempFolder, "/var/tmp/kelvora/");
}

// The file holds the key as a bracketed section with one name=type:value line each, and WORKDIRS
// in capitals is still read as Workdirs. The number stored under TempoDir makes reading throw
// after the Folvane folder is set, so no message follows and the temporary folder stays empty.
TEST_F(FolderSettingsTest, AValueNotStoredAsTextStopsTheReadingWithAFailure) {
    fs::create_directories(settingsFile.parent_path());
    writeBytes(settingsFile,
               "[SOFTWARE\\KELVORA\\WORK]\n\"WORKDIRS\"=text:\"/opt/folvane/\"\n"
               "\"TempoDir\"=number:7\n");
    EXPECT_THROW(readFolderSettings(registry, dialogs, folders), SettingsError);
    EXPECT_TRUE(dialogs.shown.empty());  // no second message after the failure
    EXPECT_EQ(folders.folvaneFolder, "/opt/folvane/");
    EXPECT_EQ(folders.tempFolder, "");
}

// A file that does not parse counts as holding no values rather than as a failure: nothing is
// thrown, and the message for missing settings is shown.
TEST_F(FolderSettingsTest, AFileThatCannotBeReadGivesEmptyFolders) {
    fs::create_directories(settingsFile.parent_path());
    writeBytes(settingsFile, "garbage");
    readFolderSettings(registry, dialogs, folders);
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{kMissingSettings});
}

// Each prompt is recorded with the current folder as its start, empty here, and the chosen folders
// are both stored and copied into folders.
TEST_F(FolderSettingsTest, OptionsWritesTheChosenFolders) {
    const std::string work = scratch.folder("work").string();
    const std::string temp = scratch.folder("temp").string();
    // The scripted dialog answers the two folder prompts in this order.
    dialogs.folders = {work, temp};
    chooseAndStoreFolders(registry, dialogs, folders);
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{kFolvanePrompt, kTempPrompt}));
    EXPECT_EQ(storedText("workdirs"), work);
    EXPECT_EQ(storedText("TEMPODIR"), temp);
    EXPECT_EQ(folders.folvaneFolder, work);
    EXPECT_EQ(folders.tempFolder, temp);
}

// With nothing scripted, the folders stay as they were and are written back, trailing separator
// included.
TEST_F(FolderSettingsTest, OptionsCancelledKeepsExistingFoldersAndWritesThemBack) {
    // As after a request: the folders carry a trailing separator.
    folders = {scratch.folder("work").string() + "/", scratch.folder("temp").string() + "/"};
    chooseAndStoreFolders(registry, dialogs, folders);
    EXPECT_EQ(dialogs.shown,
              (std::vector<std::string>{kFolvanePrompt + folders.folvaneFolder, kTempPrompt + folders.tempFolder}));
    EXPECT_EQ(storedText("Workdirs"), folders.folvaneFolder);
    EXPECT_EQ(storedText("TempoDir"), folders.tempFolder);
}

// A cancel keeps a folder only while it exists: the gone Folvane folder is stored empty and its
// prompt gets no start folder, while the temporary folder is kept.
TEST_F(FolderSettingsTest, OptionsCancelledForAFolderThatIsGoneClearsIt) {
    const std::string temp = scratch.folder("temp").string();
    folders = {(scratch.path() / "gone").string(), temp};
    dialogs.folders = {std::nullopt, std::nullopt};
    chooseAndStoreFolders(registry, dialogs, folders);
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{kFolvanePrompt, kTempPrompt + temp}));
    EXPECT_EQ(storedText("Workdirs"), "");
    EXPECT_EQ(storedText("TempoDir"), temp);
}

// The path through a plain file means the settings file cannot be opened, so writing stops at
// Workdirs, the first value, and the message names it.
TEST_F(FolderSettingsTest, OptionsStopsAtTheFirstValueThatCannotBeWritten) {
    writeBytes(scratch.path() / "plain-file", "x");
    RegistryFile unwritable(scratch.path() / "plain-file" / "registry.reg");
    dialogs.folders = {scratch.folder("work").string(), scratch.folder("temp").string()};
    try {
        chooseAndStoreFolders(unwritable, dialogs, folders);
        FAIL() << "nothing could be written, yet no failure";
    } catch (const SettingsError& error) {
        EXPECT_STREQ(error.what(), "The setting \"Workdirs\" cannot be written: the settings file cannot be opened.");
    }
    EXPECT_EQ(dialogs.shown.size(), 2u);  // both dialogs ran first
}

}  // namespace
