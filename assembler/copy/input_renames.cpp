// Renamed names in copied text: a lexical walk of a value's dictionaries and
// arrays finds the destinations they name and the /T of a renamed field.
#include "copy/input_renames.h"

#include <algorithm>

#include "lexer/pdf_lexer.h"

namespace folvane {

namespace {

// Dictionaries and arrays nested deeper than this are not looked into.
constexpr int kMaxNesting = 64;

bool beginsWithUtf16Mark(const std::string& bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
           static_cast<unsigned char>(bytes[1]) == 0xFF;
}

// "_" and the decimal number, widened to big-endian UTF-16 by a zero byte before each ASCII byte:
// 3 in UTF-16 gives 00 5F 00 33.
std::string suffix(int number, bool utf16) {
    std::string text(1, '_');
    text += std::to_string(number);
    if (!utf16) return text;
    std::string wide;
    for (char c : text) {
        wide += '\0';
        wide += c;
    }
    return wide;
}

// Declared ahead because the dictionary and array walks call back into it for every nested value.
void collectEdits(std::string_view text, std::size_t pos, int depth, const InputRenames& renames,
                  std::vector<TextEdit>& edits);

// All keys are gathered first, so that a /S /GoTo placed after /D still decides whether /D is
// renamed.
void collectInDictionary(std::string_view text, std::size_t pos, int depth, const InputRenames& renames,
                         std::vector<TextEdit>& edits) {
    struct Entry {
        std::string_view name;
        std::size_t valuePos;
        std::size_t valueEnd;
    };
    std::vector<Entry> entries;
    lexer::forEachOwnKey(text.substr(pos),
                         [&](std::size_t, std::string_view name, std::size_t valuePos, std::size_t valueEnd) {
                             // A value whose end cannot be found is not kept, and false goes back
                             // to the key walk.
                             if (valueEnd == lexer::npos) return false;
                             // The key walk's offsets count from pos, so pos is added to turn them
                             // into positions in text.
                             entries.push_back(Entry{name, pos + valuePos, pos + valueEnd});
                             return true;
                         });
    // Every kept value is walked again one level deeper, so dictionaries inside arrays or other
    // dictionaries are searched too.
    auto value = [&](const Entry& entry) { return text.substr(entry.valuePos, entry.valueEnd - entry.valuePos); };
    // A /D names a destination only in a GoTo action (a border style's /D is a dash array).
    const bool goTo = std::any_of(entries.begin(), entries.end(),
                                  [&](const Entry& e) { return e.name == "/S" && value(e) == "/GoTo"; });
    for (const Entry& entry : entries) {
        if (entry.name == "/Dest" || (goTo && entry.name == "/D")) {
            std::string renamed = renamedDestination(value(entry), renames);
            if (!renamed.empty()) edits.push_back(TextEdit{entry.valuePos, entry.valueEnd, std::move(renamed)});
        }
        collectEdits(text, entry.valuePos, depth + 1, renames, edits);
    }
}

void collectInArray(std::string_view text, std::size_t pos, int depth, const InputRenames& renames,
                    std::vector<TextEdit>& edits) {
    // pos is at the "[", so reading starts just past it.
    std::size_t at = pos + 1;
    while (true) {
        at = lexer::skipWhiteSpaceAndComments(text, at);
        if (at >= text.size() || text[at] == ']') return;
        const std::size_t end = lexer::valueEnd(text, at);
        // A value that does not move past its start would loop forever, so the array walk stops
        // there.
        if (end == lexer::npos || end <= at) return;
        collectEdits(text, at, depth + 1, renames, edits);
        at = end;
    }
}

void collectEdits(std::string_view text, std::size_t pos, int depth, const InputRenames& renames,
                  std::vector<TextEdit>& edits) {
    // Depth bounds the recursion at 64 levels. Only values that open with "<<" or "[" are walked,
    // and a string, name or number adds no edit here.
    if (depth > kMaxNesting || pos >= text.size()) return;
    if (text.compare(pos, 2, "<<") == 0) {
        collectInDictionary(text, pos, depth, renames, edits);
    } else if (text[pos] == '[') {
        collectInArray(text, pos, depth, renames, edits);
    }
}

}  // namespace

std::string unusedName(const std::string& name, const std::function<bool(const std::string&)>& taken) {
    int first = 2;
    return unusedName(name, taken, first);
}

std::string unusedName(const std::string& name, const std::function<bool(const std::string&)>& taken, int& nextNumber) {
    const bool utf16 = beginsWithUtf16Mark(name);
    // Numbers below 2 start at "_2". With name "A" and "A_2" taken, "A_3" is returned and
    // nextNumber becomes 4.
    for (int number = std::max(nextNumber, 2);; ++number) {
        std::string candidate = name + suffix(number, utf16);
        if (taken(candidate)) continue;
        nextNumber = number + 1;
        return candidate;
    }
}

std::string nameToken(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "/";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Only printable ASCII that is no delimiter or white space is kept: a space becomes "#20"
        // and "#" becomes "#23".
        if (byte > 32 && byte < 127 && c != '#' && lexer::isRegular(c)) {
            text += c;
        } else {
            text += '#';
            text += kDigits[byte >> 4];
            text += kDigits[byte & 0x0F];
        }
    }
    return text;
}

bool standsAsName(std::string_view bytes) {
    constexpr std::size_t kLongestName = 127;
    return !bytes.empty() && bytes.size() <= kLongestName && bytes.find('\0') == std::string_view::npos;
}

namespace {

// UTF-16 (big-endian, after its mark) in UTF-8, with "_" for NUL and for a
// lone surrogate or an odd last byte; a U+FFFD of the key stays EF BF BD.
std::string utf8FromUtf16(std::string_view key) {
    std::string text = utf16TextAsUtf8(key, "_");
    // Any NUL byte left after the conversion becomes "_", as the header's rule asks.
    std::replace(text.begin(), text.end(), '\0', '_');
    return text;
}

}  // namespace

std::string nameSafeBytes(std::string_view key) {
    constexpr std::size_t kLongestBase = 100;  // room left for a suffix
    std::string bytes;
    if (isUtf16Text(key)) {
        bytes = utf8FromUtf16(key);
    } else {
        bytes.assign(key);
        std::replace(bytes.begin(), bytes.end(), '\0', '_');
    }
    if (bytes.size() <= kLongestBase) return bytes;
    // Cut before a character, not within one.
    std::size_t cut = kLongestBase;
    while (cut > kLongestBase - 3 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    // UTF-8 continuation bytes have the form 10xxxxxx. If a four-byte character starts at index
    // 98, cut steps from 100 to 98, so 98 bytes are kept. At most three steps are taken.
    bytes.resize(cut);
    return bytes;
}

std::string renamedDestination(std::string_view token, const InputRenames& renames) {
    // A name token is looked up by its decoded bytes and, when renamed, written back as a name
    // token.
    if (!token.empty() && token[0] == '/') {
        const auto found = renames.catalogDestinations.find(lexer::nameBytes(token));
        return found == renames.catalogDestinations.end() ? std::string() : nameToken(found->second);
    }
    if (!lexer::isStringStart(token)) return {};
    PdfString name;
    // A string that does not close within the token, or is longer than the limit, is not renamed.
    if (!name.parseClosed(token, PdfString::kMaxInnerLength)) return {};
    const auto found = renames.treeDestinations.find(std::string(name.view()));
    if (found == renames.treeDestinations.end()) return {};
    PdfString renamed;
    // The new bytes are written in the same string kind as the original.
    renamed.setBytes(found->second.data(), static_cast<std::int32_t>(found->second.size()), name.kind());
    return renamed.delimitedText();
}

std::vector<TextEdit> renameEdits(std::string_view text, std::size_t pos, const InputRenames& renames,
                                  std::int32_t objectNumber) {
    std::vector<TextEdit> edits;
    // With nothing renamed, no text is walked at all.
    if (renames.empty()) return edits;
    pos = lexer::skipWhiteSpaceAndComments(text, pos);
    if (!renames.treeDestinations.empty() || !renames.catalogDestinations.empty())
        collectEdits(text, pos, 0, renames, edits);
    // The /T edit applies only to the object's own dictionary, and never when objectNumber is 0.
    if (const auto field = renames.rootFieldTitles.find(objectNumber);
        objectNumber != 0 && field != renames.rootFieldTitles.end() && text.compare(pos, 2, "<<") == 0) {
        const lexer::KeyLookup title = lexer::findOwnKey(text.substr(pos), "/T");
        if (title.found())
            edits.push_back(TextEdit{pos + title.valuePos, pos + title.valueEnd, field->second.delimitedText()});
    }
    // The walk gives edits in visiting order and the /T edit is added last, so they are sorted by
    // start position, as the copier's writers expect.
    std::sort(edits.begin(), edits.end(), [](const TextEdit& a, const TextEdit& b) { return a.begin < b.begin; });
    return edits;
}

}  // namespace folvane
