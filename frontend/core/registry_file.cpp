/*
 * Keeps settings in a per-user text file: loadContent reads and bounds the file, parseRegistryText
 * turns its lines into keys holding typed values, and registryText writes them back in the same
 * form. RegistryFile::openKey loads the whole file on each call, adds and saves the key when it is
 * missing, and hands the loaded content to a RegistryFileKey. That key answers reads from its copy
 * and saves every write by replacing the whole file. Key and value names match through sameName,
 * so names differing only in ASCII case are one entry.
 */
#include "registry_file.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "file_io.h"
#include "messages.h"

namespace kelvora {

namespace {

constexpr char kFileComment[] =
    "; Kelvora settings. [key] lines are followed by their values, one a line:\n"
    "; \"name\"=text:\"...\", \"name\"=expandable-text:\"...\" or \"name\"=number:123\n";

// The largest number value: four bytes, unsigned.
constexpr unsigned long long kLargestNumber = 4294967295ULL;

// Pairs each value type with the word written before its colon; parsing and writing both go
// through this one table, so a type and its word cannot differ between them.
struct TypeWord {
    RegistryValueType type;
    const char* word;
};

constexpr TypeWord kTypeWords[] = {
    {RegistryValueType::text, "text"},
    {RegistryValueType::expandableText, "expandable-text"},
    {RegistryValueType::number, "number"},
};

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Wraps text in double quotes and escapes the five characters readQuoted decodes; every other
// byte, other control bytes included, is copied as it is.
std::string escaped(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

// Reads a quoted text that begins at pos; pos ends after the closing quote.
bool readQuoted(const std::string& line, std::size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"') return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end of the line leaves nothing to decode, so the line is
        // rejected.
        if (++pos >= line.size()) return false;
        switch (line[pos]) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            default: return false;
        }
    }
    return false;
}

bool readTypeWord(const std::string& line, std::size_t& pos, RegistryValueType& type) {
    // The type word runs from pos to the first colon after it; since pos is already past the
    // quoted name, a colon inside the name does not count.
    std::size_t colon = line.find(':', pos);
    if (colon == std::string::npos) return false;
    std::string word = line.substr(pos, colon - pos);
    for (const TypeWord& entry : kTypeWords) {
        if (word == entry.word) {
            type = entry.type;
            pos = colon + 1;
            return true;
        }
    }
    return false;
}

bool isNumberText(const std::string& digits) {
    // The length check keeps stoull from overflowing: "4294967296" has ten digits and gets
    // through, then fails the comparison, while "00000000042" has eleven and is rejected, though
    // "0000000042" is accepted.
    if (digits.empty() || digits.size() > 10) return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    return std::stoull(digits) <= kLargestNumber;
}

// "name"=type:payload
bool parseValueLine(const std::string& line, RegistryValue& value) {
    std::size_t pos = 0;
    if (!readQuoted(line, pos, value.name) || value.name.empty()) return false;
    if (pos >= line.size() || line[pos] != '=') return false;
    ++pos;
    if (!readTypeWord(line, pos, value.type)) return false;
    if (value.type == RegistryValueType::number) {
        // A number's payload is the rest of the line, so any character after its digits makes
        // isNumberText fail.
        value.data = line.substr(pos);
        return isNumberText(value.data);
    }
    // Requiring pos at the end rejects anything written after the closing quote.
    return readQuoted(line, pos, value.data) && pos == line.size();
}

bool isCommentOrEmpty(const std::string& line) {
    std::size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == ';';
}

RegistryKeyContent* findKey(RegistryContent& content, const std::string& name) {
    for (RegistryKeyContent& key : content) {
        if (sameName(key.name, name)) return &key;
    }
    return nullptr;
}

// A value named again replaces the one before; it keeps the name as first
// written.
void setValue(RegistryKeyContent& key, RegistryValue value) {
    for (RegistryValue& existing : key.values) {
        if (sameName(existing.name, value.name)) {
            existing.type = value.type;
            existing.data = std::move(value.data);
            return;
        }
    }
    key.values.push_back(std::move(value));
}

// The file's content: empty when there is no file yet, nothing when it
// cannot be read or is not well formed. Throws SettingsError when it is not
// a regular file (a folder, a FIFO, a device) or larger than its bound,
// before anything is read.
std::optional<RegistryContent> loadContent(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status)) {
        // Only a file that is plainly not there counts as empty content; any other failure, such
        // as a folder that cannot be searched, gives nothing.
        if (error && status.type() != std::filesystem::file_type::not_found) return std::nullopt;
        return RegistryContent{};
    }
    if (!std::filesystem::is_regular_file(status)) throw SettingsError(text::settingsFileNotRegular(file.string()));
    BoundedRead read = readFileUpTo(file, kMaxSettingsFileBytes);
    if (read.tooLarge) throw SettingsError(text::settingsFileTooLarge(file.string(), kMaxSettingsFileBytes));
    if (!read.bytes) return std::nullopt;
    return parseRegistryText(*read.bytes);
}

class RegistryFileKey : public SettingsKey {
public:
    RegistryFileKey(std::filesystem::path file, RegistryContent loaded, std::string name)
        : filePath(std::move(file)), content(std::move(loaded)), keyName(std::move(name)) {}

    std::string readText(const std::string& name) override {
        // The key is always there: openKey adds it before making this object, and writeText keeps
        // it in the copy it saves.
        for (const RegistryValue& value : findKey(content, keyName)->values) {
            if (!sameName(value.name, name)) continue;
            if (value.type == RegistryValueType::number) throw SettingsError(text::settingNotText(name));
            return value.data;
        }
        return std::string();
    }

    void writeText(const std::string& name, const std::string& value) override {
        // The change is made on a copy, so when the file cannot be replaced the content held here
        // stays as the file still has it. A value stored before as expandable text becomes plain
        // text.
        RegistryContent changed = content;
        setValue(*findKey(changed, keyName), RegistryValue{name, RegistryValueType::text, value});
        std::string reason;
        if (!replaceFile(filePath, registryText(changed), reason)) {
            throw SettingsError(text::settingNotWritten(name, reason));
        }
        content = std::move(changed);
    }

private:
    std::filesystem::path filePath;
    RegistryContent content;
    std::string keyName;
};

std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    // Falls back on the user database when HOME is unset or empty, and on the root folder when
    // that has no entry either.
    if (home && *home) return home;
    const passwd* entry = ::getpwuid(::getuid());
    if (entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

}  // namespace

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

std::optional<RegistryContent> parseRegistryText(const std::string& text) {
    RegistryContent content;
    RegistryKeyContent* current = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a line feed runs to the end of the text; start then passes the size
        // and the loop ends.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Drops the carriage return of a CRLF line ending.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (isCommentOrEmpty(line)) continue;
        // A key line must begin with '[' at its first character: an indented one is read as a
        // value line and fails there.
        if (line.front() == '[') {
            // At least one character must stand between the brackets, so "[]" is rejected.
            if (line.size() < 3 || line.back() != ']') return std::nullopt;
            std::string name = line.substr(1, line.size() - 2);
            // A key named again, in any case, gathers its values into the first key of that name.
            current = findKey(content, name);
            if (!current) current = &content.emplace_back(RegistryKeyContent{name, {}});
            continue;
        }
        RegistryValue value;
        // A value line before any key line makes the whole text invalid.
        if (!current || !parseValueLine(line, value)) return std::nullopt;
        setValue(*current, std::move(value));
    }
    return content;
}

std::string registryText(const RegistryContent& content) {
    std::string out = kFileComment;
    for (const RegistryKeyContent& key : content) {
        out += "[" + key.name + "]\n";
        for (const RegistryValue& value : key.values) {
            // Numbers are written bare; text and expandable text are quoted and escaped.
            std::string payload = value.type == RegistryValueType::number ? value.data : escaped(value.data);
            // Every type has exactly one word in the table, so each value gives exactly one line.
            for (const TypeWord& entry : kTypeWords) {
                if (entry.type == value.type) out += escaped(value.name) + "=" + entry.word + ":" + payload + "\n";
            }
        }
    }
    return out;
}

RegistryFile::RegistryFile(std::filesystem::path file) : filePath(std::move(file)) {}

std::filesystem::path RegistryFile::defaultLocation() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // A relative XDG_CONFIG_HOME is ignored and ~/.config is used.
    if (configHome && configHome[0] == '/') {
        base = configHome;
    } else {
        base = homeFolder() / ".config";
    }
    return base / "kelvora" / "registry.reg";
}

std::unique_ptr<SettingsKey> RegistryFile::openKey(const std::string& path) {
    std::optional<RegistryContent> content = loadContent(filePath);
    if (!content) return nullptr;
    // A new key is saved at once, so the file holds it even before any value is written.
    if (!findKey(*content, path)) {
        content->push_back(RegistryKeyContent{path, {}});
        std::string reason;
        if (!replaceFile(filePath, registryText(*content), reason)) return nullptr;
    }
    return std::make_unique<RegistryFileKey>(filePath, std::move(*content), path);
}

}  // namespace kelvora
