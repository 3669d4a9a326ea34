// The object writer: the file an output is written to. Every byte of the
// output passes through here, and the output's cross-reference table records
// where each object begins: an object is reserved (its number returned),
// begun (its offset recorded and its header written) and ended.
//
// The bytes go through one large buffer into a scratch file beside the
// output's name; the name itself is left alone until the file is whole and
// committed, which is one rename. Every write is checked: after the first
// failure nothing more is written, and finishing or committing the file
// reports it (the file's name and the system's reason) and fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "objects/output_xref_table.h"

namespace folvane {

class ObjectWriter {
public:
    static constexpr std::size_t kBufferSize = std::size_t{1} << 18;
    // Pieces from this size on are written without passing through the buffer.
    static constexpr std::size_t kDirectWrite = std::size_t{1} << 15;

    ObjectWriter() = default;
    // Removes the scratch files of a file that was not committed.
    ~ObjectWriter();
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    // Whether a file already at the name must be one this process may
    // write (as writing into it would need), or may be any file (an update
    // replaces a read-only file too).
    enum class Existing { mustBeWritable, anyFile };
    // Starts the file that is to stand at path. False when path may not be
    // replaced (a folder, or a file this process may not write unless
    // existing says anyFile) or no scratch file can be made beside it.
    bool create(const std::string& path, Existing existing = Existing::mustBeWritable);
    // From now on the bytes go to a second scratch file (the encrypted copy);
    // the first is finished and kept for reading until the writer commits or
    // discards. False when finishing the first failed or no second one can
    // be made.
    bool startSecondCopy();
    // The finished first file while the second copy is written.
    const std::string& firstCopyPath() const { return firstCopy; }
    bool isOpen() const { return descriptor >= 0; }
    const std::string& path() const { return target; }
    // Whether path names the scratch file being written.
    bool isWriting(const std::string& path) const;

    OutputXrefTable& table() { return xref; }
    const OutputXrefTable& table() const { return xref; }

    void write(std::string_view bytes);
    // The offset the next byte goes to.
    std::int64_t position() const { return written + static_cast<std::int64_t>(buffer.size()); }
    // The first lines of the file, for the version its table holds: the
    // version line, then a comment of four bytes above 127 that marks the
    // file as binary.
    void writeHeader();
    // The same over the first bytes of the file.
    void rewriteHeader();

    // Writes what the buffer holds, makes it durable when sync is set, and
    // closes the file. False (reported) when any write failed.
    bool finish(bool sync);
    // Gives the finished file its name: one rename onto it (or, for a device
    // or a pipe, its bytes written into it). False (reported, the scratch
    // files removed) when it fails.
    bool commit();
    // finish (without sync) and commit; discards the file when either fails.
    bool close();
    // Closes and removes the scratch files; the name is left as it was.
    void discard();
    bool failed() const { return failure != 0; }
    // Whether the finished file took its name.
    bool isCommitted() const { return committed; }
    // The scratch file being written (the encrypted copy's, once it is made).
    const std::string& scratchPath() const { return scratch; }

    // A new entry in use, written later; its number.
    std::int32_t reserveObject();
    // A new free entry: the number of an object that may be written later.
    std::int32_t reserveFreeObject();
    // Records where object number begins and writes "number 0 obj".
    void beginObject(std::int32_t number);
    // reserveObject and beginObject; the new object's number.
    std::int32_t beginNewObject();
    // Writes a reference to object number: "number 0 R".
    void writeReference(std::int32_t number);
    // Writes "endobj" and its line end.
    void endObject();
    // Records where object number begins and writes its whole text.
    void writeObject(std::int32_t number, std::string_view text);
    // The cross-reference section and trailer, from the current position.
    void writeCrossReferenceSection();

private:
    // plain: the file holds the output in the clear (the first copy).
    bool openScratch(bool plain);
    // The scratch name, no longer this writer's (it took the target's name).
    void forgetScratch();
    void flushBuffer();
    void recordFailure();
    void closeDescriptor();
    void removeScratchFiles();

    std::string target;          // the name the finished file takes
    bool deliverByCopy = false;  // the target is a device or a pipe, not replaced
    std::string scratch;
    std::string firstCopy;
    // Where each is recorded for the signal handler (-1 none).
    int scratchSlot = -1;
    int firstCopySlot = -1;
    int descriptor = -1;
    std::vector<char> buffer;
    std::int64_t written = 0;  // bytes handed to the file before the buffer's
    int failure = 0;           // errno of the first failed write, 0 none
    bool reported = false;
    bool committed = false;
    OutputXrefTable xref;
};

// The text of a reference to object number: "number 0 R".
std::string referenceText(std::int32_t number);
// referenceText appended to out.
void appendReferenceText(std::string& out, std::int32_t number);

}  // namespace folvane
