// The settings file: its format, caseless names, value types, creation of
// the key and checked writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "registry_file.h"
#include "scratch.h"

namespace {

using namespace kelvora;
using kelvora_test::readBytes;
using kelvora_test::ScratchFolder;
using kelvora_test::writeBytes;
namespace fs = std::filesystem;

// Each value type survives a write and re-parse with its type and data intact, including a quote,
// backslash, tab, newline and carriage return inside text, a key with no values, and 4294967295,
// which parses while 4294967296 in the next test does not.
TEST(RegistryText, RoundTripsEveryTypeAndAwkwardText) {
    const RegistryContent content = {
        {"Software\\Kelvora\\Work",
         {{"Workdirs", RegistryValueType::text, "/opt/folvane dir/"},
          {"Odd", RegistryValueType::text, "quote \" backslash \\ tab \t line\nend\r"},
          {"Home", RegistryValueType::expandableText, "$HOME/tmp"},
          {"Count", RegistryValueType::number, "4294967295"}}},
        {"Other", {}},
    };
    // Parsing the output of registryText must give back the keys and values in the order they were
    // given, so the checks below compare entries by index.
    const std::optional<RegistryContent> back = parseRegistryText(registryText(content));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0].name, "Software\\Kelvora\\Work");
    ASSERT_EQ((*back)[0].values.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ((*back)[0].values[i].name, content[0].values[i].name);
        EXPECT_EQ((*back)[0].values[i].type, content[0].values[i].type);
        EXPECT_EQ((*back)[0].values[i].data, content[0].values[i].data);
    }
    EXPECT_EQ((*back)[1].name, "Other");
}

TEST(RegistryText, RefusesWhatIsNotWellFormed) {
    // Each text must be refused as a whole, so the parser gives no value at all rather than the
    // keys it read before the fault.
    for (const char* text : {
             "\"Workdirs\"=text:\"/a\"\n",               // a value outside any key
             "[Key]\n\"Workdirs\"=text:\"/a\n",          // unclosed quote
             "[Key]\n\"Workdirs\"=text:\"/a\" extra\n",  // text after the value
             "[Key]\n\"Workdirs\"=binary:\"/a\"\n",      // unknown type
             "[Key]\n\"Count\"=number:4294967296\n",     // number out of range
             "[Key]\n\"Count\"=number:-1\n",
             "[Key]\n\"Bad\"=text:\"\\q\"\n",  // unknown escape
             "[Key]\nWorkdirs=text:\"/a\"\n",  // name without quotes
             "[Key\n",
             "[]\n",
         }) {
        EXPECT_FALSE(parseRegistryText(text).has_value()) << text;
    }
    // Lines starting with ';', blank lines and CRLF line endings are all accepted.
    EXPECT_TRUE(parseRegistryText("; comment\r\n\r\n[Key]\r\n\"A\"=text:\"b\"\r\n").has_value());
}

// Opening a key in a file that does not exist yet creates the missing parent folders and writes
// the file at once, holding the new key with no values.
TEST(RegistryFile, OpeningCreatesTheKeyAndItsFolders) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "config" / "kelvora" / "registry.reg";
    RegistryFile registry(file);
    std::unique_ptr<SettingsKey> key = registry.openKey("Software\\Kelvora\\Work");
    ASSERT_TRUE(key);
    // A value that is not stored reads as empty text rather than failing.
    EXPECT_EQ(key->readText("Workdirs"), "");
    const std::optional<RegistryContent> stored = parseRegistryText(readBytes(file));
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ((*stored)[0].name, "Software\\Kelvora\\Work");
    EXPECT_TRUE((*stored)[0].values.empty());
}

// Key and value names that differ only in case refer to the same entry, so the second write
// replaces the first instead of adding a second value.
TEST(RegistryFile, KeyAndValueNamesCompareWithoutCase) {
    ScratchFolder scratch;
    RegistryFile registry(scratch.path() / "registry.reg");
    registry.openKey("software\\Kelvora\\Work")->writeText("TempoDir", "/tmp/a/");
    registry.openKey("SOFTWARE\\KELVORA\\WORK")->writeText("tempodir", "/tmp/b/");

    std::unique_ptr<SettingsKey> key = registry.openKey("Software\\Kelvora\\Work");
    EXPECT_EQ(key->readText("tempodir"), "/tmp/b/");
    EXPECT_EQ(key->readText("TEMPODIR"), "/tmp/b/");
    const std::optional<RegistryContent> stored = parseRegistryText(readBytes(registry.file()));
    ASSERT_EQ(stored->size(), 1u);
    ASSERT_EQ((*stored)[0].values.size(), 1u);
    // A later write with other casing changes the data but keeps the spelling of the key and value
    // names as first stored.
    EXPECT_EQ((*stored)[0].name, "software\\Kelvora\\Work");  // the names as first written
    EXPECT_EQ((*stored)[0].values[0].name, "TempoDir");
}

// Expandable text reads back as its stored characters, so "/opt/kelvora/" comes back as written,
// while a number read as text throws SettingsError naming the setting as the caller spelled it.
TEST(RegistryFile, OnlyTextValuesReadAsText) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "registry.reg";
    writeBytes(file,
               "[Software\\Kelvora\\Work]\n"
               "\"Workdirs\"=expandable-text:\"/opt/kelvora/\"\n"
               "\"TempoDir\"=number:42\n");
    RegistryFile registry(file);
    std::unique_ptr<SettingsKey> key = registry.openKey("software\\kelvora\\work");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readText("workdirs"), "/opt/kelvora/");
    EXPECT_EQ(key->readText("missing"), "");
    try {
        key->readText("tempodir");
        FAIL() << "a number read as text";
    } catch (const SettingsError& error) {
        EXPECT_STREQ(error.what(), "The setting \"tempodir\" cannot be read: it is not stored as text.");
    }
}

// When the existing file does not parse, openKey returns no key and does not rewrite the file with
// a fresh key, so its bytes stay as they were.
TEST(RegistryFile, AFileThatIsNotWellFormedIsLeftAlone) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "registry.reg";
    writeBytes(file, "not a settings file\n");
    RegistryFile registry(file);
    EXPECT_FALSE(registry.openKey("Software\\Kelvora\\Work"));
    EXPECT_EQ(readBytes(file), "not a settings file\n");
}

// A failed write throws with the system's reason and leaves both the file on disk and the value
// the key reads back as they were before.
TEST(RegistryFile, AFailedWriteIsReportedAndChangesNothing) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "registry.reg";
    RegistryFile registry(file);
    std::unique_ptr<SettingsKey> key = registry.openKey("Software\\Kelvora\\Work");
    key->writeText("Workdirs", "/first/");
    const std::string before = readBytes(file);

    // The scratch name beside the file is taken by a folder: nothing can be
    // written there.
    fs::path scratchName = file;
    // The write goes first to a scratch file named after the settings file with ".new-" and the
    // process id, so a folder under that name makes the write fail.
    scratchName += ".new-" + std::to_string(::getpid());
    fs::create_directory(scratchName);
    try {
        key->writeText("Workdirs", "/second/");
        FAIL() << "the write did not fail";
    } catch (const SettingsError& error) {
        EXPECT_STREQ(error.what(), "The setting \"Workdirs\" cannot be written: Is a directory.");
    }
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(key->readText("Workdirs"), "/first/");
}

// A settings file past its bound is refused by its size, before a byte of it
// is read, and left as it is; one at the bound still reads.
TEST(RegistryFile, AFileLargerThanItsBoundIsRefusedUnread) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "registry.reg";
    const std::string settings = "[Software\\Kelvora\\Work]\n\"Workdirs\"=text:\"/opt/kelvora/\"\n";
    // The refusal message names the file by its full path.
    const std::string refused =
        "The settings file " + file.string() + " cannot be read: it is larger than 1048576 bytes.";
    struct Case {
        std::uintmax_t size;
        bool reads;
    };
    // The cases are exactly at the bound, which must read, one byte past it, and far past it.
    for (const Case c :
         {Case{kMaxSettingsFileBytes, true}, Case{kMaxSettingsFileBytes + 1, false}, Case{120u * 1024 * 1024, false}}) {
        // Comment lines pad the file; the larger sizes leave a sparse hole.
        std::string padded = settings;
        // Each pass adds a line of at most 79 semicolons and a newline, capped by the room left
        // under the bound; with 30 bytes left it adds 29 semicolons and a newline, so padding
        // never passes the bound.
        while (padded.size() < std::min<std::uintmax_t>(c.size, kMaxSettingsFileBytes)) {
            padded += std::string(std::min<std::size_t>(kMaxSettingsFileBytes - padded.size(), 80) - 1, ';') + "\n";
        }
        writeBytes(file, padded);
        // At the bound this changes nothing; past it the file grows with zero bytes, so a large
        // size costs no written data.
        fs::resize_file(file, c.size);
        RegistryFile registry(file);
        if (c.reads) {
            std::unique_ptr<SettingsKey> key = registry.openKey("Software\\Kelvora\\Work");
            ASSERT_TRUE(key) << c.size;
            EXPECT_EQ(key->readText("Workdirs"), "/opt/kelvora/");
            continue;
        }
        try {
            registry.openKey("Software\\Kelvora\\Work");
            ADD_FAILURE() << c.size << " bytes were read";
        } catch (const SettingsError& error) {
            EXPECT_EQ(error.what(), refused);
        }
        // An unchanged size shows the refused file was neither truncated nor rewritten.
        EXPECT_EQ(fs::file_size(file), c.size);
    }
}

// A plain file stands where a parent folder must be created, so openKey returns no key instead of
// throwing.
TEST(RegistryFile, NoKeyWhereNoFileCanBeMade) {
    ScratchFolder scratch;
    writeBytes(scratch.path() / "plain-file", "x");
    RegistryFile registry(scratch.path() / "plain-file" / "kelvora" / "registry.reg");
    EXPECT_FALSE(registry.openKey("Software\\Kelvora\\Work"));
}

// defaultLocation uses XDG_CONFIG_HOME only when it is an absolute path, and otherwise falls back
// to HOME followed by ".config".
TEST(RegistryFile, LivesInTheUsersConfigurationFolder) {
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string config = savedConfig ? savedConfig : "";
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";

    ::setenv("XDG_CONFIG_HOME", "/config/of/user", 1);
    EXPECT_EQ(RegistryFile::defaultLocation(), "/config/of/user/kelvora/registry.reg");
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(RegistryFile::defaultLocation(), "/home/someone/.config/kelvora/registry.reg");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(RegistryFile::defaultLocation(), "/home/someone/.config/kelvora/registry.reg");

    // The saved environment values are put back so later tests see the environment they started
    // with.
    if (savedConfig) ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (savedHome) ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
