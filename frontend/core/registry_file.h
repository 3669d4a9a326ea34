// The folder settings kept in a per-user text file, in the manner of a
// registry: keys holding typed, named values.
//
// File format, one item a line; lines that are empty or begin with ';' are
// comments:
//   [Software\Kelvora\Work]               a key: its values follow
//   "Workdirs"=text:"/opt/kelvora/"       a text value
//   "Home"=expandable-text:"$HOME/tmp"    an expandable text value (read as it stands)
//   "Count"=number:42                     a number, 0 to 4294967295
// Inside quotes, \\ \" \n \r and \t stand for a backslash, a double quote,
// a line feed, a carriage return and a tab.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings_store.h"

namespace kelvora {

// Two folders take a few hundred bytes: a larger file is no settings file
// of ours and is not read.
inline constexpr std::size_t kMaxSettingsFileBytes = 1024 * 1024;

enum class RegistryValueType { text, expandableText, number };

struct RegistryValue {
    std::string name;
    RegistryValueType type = RegistryValueType::text;
    std::string data;  // a number as its decimal digits
};

struct RegistryKeyContent {
    std::string name;
    std::vector<RegistryValue> values;
};

using RegistryContent = std::vector<RegistryKeyContent>;

// Reads the text of a settings file; nothing when it is not well formed.
std::optional<RegistryContent> parseRegistryText(const std::string& text);
std::string registryText(const RegistryContent& content);

// ASCII letters compared without regard to case, every other byte exactly.
bool sameName(const std::string& a, const std::string& b);

class RegistryFile : public SettingsStore {
public:
    explicit RegistryFile(std::filesystem::path file);

    // kelvora/registry.reg in $XDG_CONFIG_HOME, or in ~/.config when that is
    // not set to an absolute path.
    static std::filesystem::path defaultLocation();

    std::unique_ptr<SettingsKey> openKey(const std::string& path) override;

    const std::filesystem::path& file() const { return filePath; }

private:
    std::filesystem::path filePath;
};

}  // namespace kelvora
