// Scanning routines over the raw bytes of PDF objects.
//
// The assembler never builds a syntax tree: it finds what it needs in an
// object's bytes with these plain forward and backward scans. Every routine
// takes the bytes it may look at as a string_view and never reads outside it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct PageKeyEntry {
    const char* keyName;  // the key with its leading "/"; null in the end row
    std::int32_t keyId;   // 1 to 27; 0 in the end row
};

// The 27 keys of a page dictionary, then an end row.
extern const PageKeyEntry pageKeyTable[28];

// Position of the first occurrence of needle in buffer, or -1 (also for an
// empty needle).
std::int32_t findInBuffer(std::string_view needle, std::string_view buffer);

// Position of key before the object's first "endobj" (or, when the bytes hold
// none, before "stream"); -1 when absent or when the bytes hold neither.
std::int32_t findInDictionary(std::string_view key, std::string_view objectText);

bool sameText(std::string_view a, std::string_view b);

// Id of the key that starts text ("/Name"), 0 when it is not in the table.
// The key ends before a blank, "/", "[" or "<", or at the end of text.
std::int32_t pageKeyId(std::string_view text, const PageKeyEntry* table = pageKeyTable);
const char* pageKeyName(std::int32_t id, const PageKeyEntry* table = pageKeyTable);
std::int32_t pageKeyLength(std::int32_t id, const PageKeyEntry* table = pageKeyTable);

// text begins just after the "<<" that opens a dictionary. Returns the position
// of the last byte of the matching ">>" (content length + 1), or -1 when the
// text ends before the dictionary closes.
std::int32_t dictionaryLength(std::string_view text);

// Position just past the value that begins at text (leading blanks allowed);
// never more than text.size().
std::int32_t valueLength(std::string_view text);

// blankPos is the position of the blank of an " R" in text. Returns the distance
// back to the first digit of the object number, or 0 when no reference ends there
// (also when the scan reaches the start of text before it has seen one).
std::int32_t referenceBefore(std::string_view text, std::int32_t blankPos);

// Reads the object that starts at offset, through its "endobj", into text
// (replacing its content). Reads grow geometrically and stop at the end of the
// file. Returns the position just past "endobj", or -1 when the file ended
// first (text then holds everything from offset to the end of the file).
// On success text may hold bytes past "endobj"; scans stop at the result.
std::int32_t readObjectText(std::FILE* stream, std::int64_t offset, std::string& text);

// Reads up to size bytes at offset into text (replacing it); returns bytes read.
std::size_t readWindow(std::FILE* stream, std::int64_t offset, std::size_t size, std::string& text);

// The decimal integer at text (leading white space skipped, optional sign),
// read as the C library's atoi reads it; 0 when there is no digit. Stays
// within text and saturates instead of overflowing.
std::int64_t readInteger(std::string_view text);
// readInteger from the byte just past the key found at keyPos.
std::int64_t numberAfterKey(std::string_view text, std::int32_t keyPos, std::size_t keyLength);
