// The bytes of one input file: held whole in memory, or read from the file
// in windows as they are asked for.
//
// Windows read on demand come from the file by pread, never past the size
// the file had when it was opened, and stay in memory (and every view of
// them valid) while any copy of the source lives, or until they are
// released; a file shortened since then reads as ending where it now ends.
// Copies share one reader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace folvane {

class FileSource {
public:
    FileSource() = default;
    // Bytes held in memory, which must outlive the source: only viewed, never
    // copied, so a temporary string is refused.
    explicit FileSource(std::string_view bytes) : whole(bytes), byteCount(static_cast<std::int64_t>(bytes.size())) {}
    explicit FileSource(const std::string& bytes) : FileSource(std::string_view(bytes)) {}
    FileSource(std::string&&) = delete;
    explicit FileSource(const char* bytes) : FileSource(std::string_view(bytes)) {}
    // The regular file at path, to be read in windows; not open when it
    // cannot be opened or is no regular file.
    static FileSource onDemand(const std::string& path);

    bool isOpen() const { return reader != nullptr || whole.data() != nullptr; }
    std::int64_t size() const { return byteCount; }
    // At least size bytes from offset on (fewer only at the end of the file);
    // bytes held in memory give everything to the end. Empty for an offset
    // outside the file.
    std::string_view window(std::int64_t offset, std::size_t size) const;
    // The bytes from offset on that a window read lately holds, read
    // nothing more (everything to the end for bytes held in memory); empty
    // when no window holds offset.
    std::string_view heldFrom(std::int64_t offset) const;
    // Bytes read from the file so far (0 for bytes held in memory).
    std::uint64_t bytesRead() const;
    // Lets go of every window read so far but the last, when no view of
    // them but one of the last window is in use any more, so that a long
    // walk keeps no more than its last steps.
    void releaseWindows() const;

private:
    struct Reader;
    std::string_view whole;
    std::int64_t byteCount = 0;
    std::shared_ptr<Reader> reader;
};

// The bytes at offset as far as the first occurrence of marker at or after
// from (marker included), read in growing windows; found tells whether it
// was met. Without it the view runs to the end of the file.
std::string_view viewThrough(const FileSource& file, std::int64_t offset, std::string_view marker, std::size_t from,
                             bool& found);

}  // namespace folvane
