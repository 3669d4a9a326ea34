// The object writer: the file an output is written to. Every byte of the
// output passes through here, and the output's cross-reference table records
// where each object begins: an object is reserved (its number returned),
// begun (its offset recorded and its header written) and ended.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "xref_table.h"

class ObjectWriter {
public:
    static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

    ObjectWriter() = default;
    ~ObjectWriter();
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    // Creates the file at path (emptied when it exists), readable as well;
    // false when it cannot be made.
    bool create(const std::string& path);
    // From now on the bytes go to a new file at path (the encrypted copy);
    // the file written so far is flushed and closed. False, and nothing
    // changed, when the new file cannot be made.
    bool switchTo(const std::string& path);
    bool isOpen() const { return stream != nullptr; }

    XrefTable& table() { return xref; }
    const XrefTable& table() const { return xref; }

    void write(std::string_view bytes);
    // The offset the next byte goes to; 0 when it cannot be told.
    std::int64_t position() const;
    // The first lines of the file, for the version its table holds: the
    // version line, then a comment of four bytes above 127 that marks the
    // file as binary.
    void writeHeader();
    // The same over the first bytes of the file, then on at its end.
    void rewriteHeader();
    void flush();
    // Closes the file; false when closing failed (or it was not open).
    bool close();

    // A new entry in use, written later; its number.
    std::int32_t reserveObject();
    // A new free entry: the number of an object that may be written later.
    std::int32_t reserveFreeObject();
    // Records where object number begins and writes "number 0 obj".
    void beginObject(std::int32_t number);
    // reserveObject and beginObject; the new object's number.
    std::int32_t beginNewObject();
    // Writes "endobj" and its line end.
    void endObject();
    // Records where object number begins and writes its whole text.
    void writeObject(std::int32_t number, std::string_view text);
    // The cross-reference section and trailer, from the current position.
    void writeCrossReferenceSection();

private:
    static std::FILE* open(const std::string& path, const char* mode);

    std::FILE* stream = nullptr;
    XrefTable xref;
};

// The text of a reference to object number: "number 0 R".
std::string referenceText(std::int32_t number);
