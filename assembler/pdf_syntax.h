// PDF lexical rules where plain byte searches would be fooled: the keys of a
// dictionary's own level (not of dictionaries nested in it), and the "stream"
// keyword that follows an object's dictionary (not the same bytes inside a
// string). Every scan stays inside the view it is given.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace pdfsyntax {

bool isWhiteSpace(char c);
bool isDelimiter(char c);

// Position past white space and comments from pos.
std::size_t skipWhiteSpace(std::string_view text, std::size_t pos);

// Position just past the PDF value that starts at pos (after white space): a
// dictionary, array, string, name, number, indirect reference or keyword.
// Returns std::string_view::npos when the value does not end within text.
std::size_t skipValue(std::string_view text, std::size_t pos);

struct KeyLookup {
    enum Result { kFound, kAbsent, kUnreadable } result = kUnreadable;
    std::size_t keyPos = 0;    // position of the key's "/"
    std::size_t valuePos = 0;  // first byte of the value
    std::size_t valueEnd = 0;  // just past the value
};

// Looks key (with its "/") up among the keys of the first dictionary of text.
KeyLookup findOwnKey(std::string_view text, std::string_view key);

// The same, but when the dictionary cannot be read the first occurrence of
// key anywhere in text is taken, its value measured by valueLength. The
// result is kFound or kAbsent.
KeyLookup findKey(std::string_view text, std::string_view key);

// Visits the own keys of the first dictionary of text in order: the key's
// position, its name, and where its value begins and ends (valueEnd is npos
// when the value does not end within text). A visitor that returns false
// stops the walk.
using OwnKeyVisitor =
    std::function<bool(std::size_t keyPos, std::string_view name, std::size_t valuePos, std::size_t valueEnd)>;
enum class OwnKeysEnd { kClosed, kStopped, kUnreadable };
OwnKeysEnd forEachOwnKey(std::string_view text, const OwnKeyVisitor& visit);

// Object numbers of the references "n g R" of an array, read from pos (just
// inside its "[") to its "]"; a number that is no object number gives 0.
std::vector<std::int32_t> arrayReferences(std::string_view text, std::size_t pos);

// Position of the value of an object's text, just after "n g obj" and the
// white space behind it; npos when the text holds no "obj".
std::size_t objectValuePosition(std::string_view objectText);

// First byte of the stream data after the "stream" keyword at keyword: past
// the keyword, a carriage return when there is one, and the line feed.
std::size_t streamDataStart(std::string_view objectText, std::size_t keyword);

// Position of the "stream" keyword that follows the dictionary of an object's
// text, -1 when the object has no stream. When the dictionary cannot be read
// the first "stream" bytes of the text are taken, as a plain search would.
std::int32_t streamKeywordPosition(std::string_view objectText);

// The first two integers of an object's text: "n g obj".
void objectHeaderNumbers(std::string_view objectText, std::int32_t& number, std::int32_t& generation);

}  // namespace pdfsyntax
