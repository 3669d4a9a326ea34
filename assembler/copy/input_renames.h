// The names one input's objects take in the output where an earlier input
// already took them: destination names (the strings of the name tree and the
// names of the catalog's /Dests) and the names (/T) of root form fields. The
// copier of the input rewrites every copied mention of a renamed destination
// (a /Dest string or name, the /D of a GoTo action) and the /T of each renamed
// root field as it copies the objects.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/pdf_string.h"

namespace folvane {

struct InputRenames {
    // A destination named by a string: the tree's key bytes -> its new ones
    // (or a /Dests name's, where the tree holds no such key).
    std::map<std::string, std::string> treeDestinations;
    // A destination named by a name: the /Dests name's bytes -> its new ones
    // (or a tree key's, where /Dests holds no such name).
    std::map<std::string, std::string> catalogDestinations;
    std::map<std::int32_t, PdfString> rootFieldTitles;  // field object of the input -> its new /T

    bool empty() const { return treeDestinations.empty() && catalogDestinations.empty() && rootFieldTitles.empty(); }
};

// name followed by "_2", "_3", ... : the first that taken refuses. A name
// whose bytes begin with the UTF-16 mark (FE FF) gets its suffix in UTF-16.
std::string unusedName(const std::string& name, const std::function<bool(const std::string&)>& taken);
// The same, trying from the suffix number nextNumber on (the numbers below it
// known to be taken); nextNumber becomes one past the number given.
std::string unusedName(const std::string& name, const std::function<bool(const std::string&)>& taken, int& nextNumber);

// One change of a text: the bytes from begin to end give way to replacement.
struct TextEdit {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string replacement;
};

// The changes that renames call for in the value that begins at pos of text
// (the text that counts, up to a stream's data, only): renamed destinations
// wherever the value's dictionaries, at any depth, name them, and the /T of
// the value's own dictionary when objectNumber is a renamed root field (0:
// the value is no object of its own). In position order.
std::vector<TextEdit> renameEdits(std::string_view text, std::size_t pos, const InputRenames& renames,
                                  std::int32_t objectNumber);

// The name token for bytes: "/" and the bytes, each one that may not stand
// in a name as it is (white space, delimiters, "#", bytes outside 33 to 126)
// written as "#" and two hexadecimal digits.
std::string nameToken(std::string_view bytes);

// Whether bytes can be a destination's name in the catalog's /Dests as well
// as a key of the name tree: not empty, no NUL byte (a name cannot hold one)
// and no longer than readers take a name (127 bytes).
bool standsAsName(std::string_view bytes);
// The bytes of a destination key that cannot stand as a name made into ones
// that can, but for their length or emptiness (unusedName's suffix gives them
// that): a UTF-16 key (byte-order mark FE FF) in UTF-8, any other NUL byte as
// "_", cut to at most 100 bytes.
std::string nameSafeBytes(std::string_view key);

// The new text of a destination named by token (a string or a name, as a
// /Dest or a GoTo /D holds it) when renames rename it; empty otherwise.
std::string renamedDestination(std::string_view token, const InputRenames& renames);

}  // namespace folvane
