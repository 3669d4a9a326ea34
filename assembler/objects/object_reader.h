// Reading the objects of a file, held whole in memory or read in windows.
//
// The file's bytes are given as a source (made from a view of bytes in
// memory, or read from the file); an offset names where an object starts. Offsets past the end of
// the bytes, negative ones and ones past what a file position may hold read
// as an empty file. Every view given out stays valid while the source lives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "objects/file_source.h"

namespace folvane {

// Up to size bytes of file at offset (fewer at its end).
std::string_view fileWindow(const FileSource& file, std::int64_t offset, std::size_t size);

// The object that starts at offset, through its first "endobj", into text
// (replacing its content). False when the file ends first: text then holds
// everything from offset to the end of the file.
bool readObjectText(const FileSource& file, std::int64_t offset, std::string& text);
// The same as a view of file's bytes.
bool objectTextView(const FileSource& file, std::int64_t offset, std::string_view& text);

// Resolves an indirect /Length: the object number given, the length it
// holds, or -1 when it cannot be read.
using IndirectLength = std::function<std::int64_t(std::int32_t lengthObject)>;

// Reads the object at offset through its "endobj" into text; false, as
// readObjectText, when the file ends first. For a stream object the "endobj"
// that counts is the one after "endstream", found through /Length when the
// data it declares ends at "endstream", so stream data that happens to hold
// the bytes "endobj" is read whole. A stream whose /Length is missing,
// unreadable or wrong is taken to end at its first "endstream" (or, when
// none comes before "endobj", at "endobj", with "endstream" supplied), and
// text declares that length in place of the one the file gives.
bool readWholeObject(const FileSource& file, std::int64_t offset, std::string& text,
                     const IndirectLength& indirectLength);
// The same object as a view of file's bytes, nothing copied; a stream whose
// length had to be measured is rebuilt into rebuilt, and text views that.
// streamless, when given, is set when the text given was seen to hold no
// stream keyword, so that a reader of the text need not look again.
bool wholeObjectView(const FileSource& file, std::int64_t offset, std::string_view& text,
                     const IndirectLength& indirectLength, std::string& rebuilt, bool* streamless = nullptr);

// Length of the stream data that a stream dictionary declares with /Length,
// direct or resolved by indirectLength; -1 when it has none or it cannot be read.
std::int64_t declaredStreamLength(std::string_view dictionary, const IndirectLength& indirectLength);

// The integer that an object holding a plain number contains ("12 0 obj 345
// endobj" gives 345: the first digits after the "j" of "obj"), read at
// offset; -1 when there is none or offset names no object.
std::int64_t numberObjectValue(const FileSource& file, std::int64_t offset);

// The object number of the header "n g obj" that stands at offset (white
// space before it passed over, and not inside a longer number); -1 when no
// header stands there.
std::int64_t headerNumberAt(const FileSource& file, std::int64_t offset);
// The same, quicker where the header is the expected object's, written plainly.
std::int64_t headerNumberAt(const FileSource& file, std::int64_t offset, std::int32_t expected);
// Where every object header of the file stands, by object number; of a
// number given more than once, the last. One scan of the whole file.
std::unordered_map<std::int32_t, std::int64_t> objectHeaderOffsets(const FileSource& file);

}  // namespace folvane
