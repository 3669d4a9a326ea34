// Reading one object of a file whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// Reads the object that starts at offset, through its "endobj", into text
// (replacing its content). Reads grow geometrically and stop at the end of the
// file. Returns the position just past "endobj", or -1 when the file ended
// first (text then holds everything from offset to the end of the file).
// On success text may hold bytes past "endobj"; scans stop at the result.
std::int32_t readObjectText(std::FILE* stream, std::int64_t offset, std::string& text);

// Reads up to size bytes at offset into text (replacing it); returns bytes read.
std::size_t readWindow(std::FILE* stream, std::int64_t offset, std::size_t size, std::string& text);

// Resolves an indirect /Length: the object number given, the length it
// holds, or -1 when it cannot be read.
using IndirectLength = std::function<std::int64_t(std::int32_t lengthObject)>;

// Reads the object at offset through its "endobj" into text and returns the
// position just past it, or -1 when the file ends first. For a stream object
// the "endobj" that counts is the one after the stream data, whose length
// comes from /Length, so stream data that happens to hold the bytes "endobj"
// is read whole. When /Length cannot be used, the first "endobj" ends it.
std::int32_t readWholeObject(std::FILE* stream, std::int64_t offset, std::string& text,
                             const IndirectLength& indirectLength);

// Length of the stream data that a stream dictionary declares with /Length,
// direct or resolved by indirectLength; -1 when it has none or it cannot be read.
std::int64_t declaredStreamLength(std::string_view dictionary, const IndirectLength& indirectLength);

// The integer that an object holding a plain number contains ("12 0 obj 345
// endobj" gives 345: the first digits after the "j" of "obj"), read at
// offset; -1 when there is none or offset names no object.
std::int64_t numberObjectValue(std::FILE* stream, std::int64_t offset);
