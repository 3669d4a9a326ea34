// Reading the objects of a file held whole in memory.
//
// The file's bytes are given as a view; an offset names where an object
// starts. Offsets past the end of the bytes, negative ones and ones past
// what a file position may hold read as an empty file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Up to size bytes of file at offset (fewer at its end).
std::string_view fileWindow(std::string_view file, std::int64_t offset, std::size_t size);

// The object that starts at offset, through its first "endobj", into text
// (replacing its content). False when the file ends first: text then holds
// everything from offset to the end of the file.
bool readObjectText(std::string_view file, std::int64_t offset, std::string& text);
// The same as a view of file's bytes.
bool objectTextView(std::string_view file, std::int64_t offset, std::string_view& text);

// Resolves an indirect /Length: the object number given, the length it
// holds, or -1 when it cannot be read.
using IndirectLength = std::function<std::int64_t(std::int32_t lengthObject)>;

// Reads the object at offset through its "endobj" into text; false, as
// readObjectText, when the file ends first. For a stream object the "endobj"
// that counts is the one after the stream data, whose length comes from
// /Length, so stream data that happens to hold the bytes "endobj" is read
// whole. When /Length cannot be used, the first "endobj" ends it.
bool readWholeObject(std::string_view file, std::int64_t offset, std::string& text,
                     const IndirectLength& indirectLength);
// The same object as a view of file's bytes, nothing copied.
bool wholeObjectView(std::string_view file, std::int64_t offset, std::string_view& text,
                     const IndirectLength& indirectLength);

// Length of the stream data that a stream dictionary declares with /Length,
// direct or resolved by indirectLength; -1 when it has none or it cannot be read.
std::int64_t declaredStreamLength(std::string_view dictionary, const IndirectLength& indirectLength);

// The integer that an object holding a plain number contains ("12 0 obj 345
// endobj" gives 345: the first digits after the "j" of "obj"), read at
// offset; -1 when there is none or offset names no object.
std::int64_t numberObjectValue(std::string_view file, std::int64_t offset);
