#include "objects/object_writer.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "common/messages.h"
#include "platform/platform.h"

namespace folvane {

namespace {

// An object number's digits (as an unsigned number) and the text after
// them, made without taking memory: object headers and references are
// written once an object.
class NumberText {
public:
    std::string_view with(std::int32_t number, std::string_view suffix) {
        char* end = std::to_chars(room, room + kDigits, static_cast<unsigned>(number)).ptr;
        suffix = suffix.substr(0, sizeof room - kDigits);
        std::memcpy(end, suffix.data(), suffix.size());
        return {room, static_cast<std::size_t>(end - room) + suffix.size()};
    }

private:
    static constexpr std::size_t kDigits = 10;  // the digits of the largest unsigned
    char room[kDigits + 8];
};

}  // namespace

ObjectWriter::~ObjectWriter() {
    if (!committed) discard();
}

bool ObjectWriter::create(const std::string& path, Existing existing) {
    discard();
    // The name itself is replaced, a symbolic link standing there too: the
    // bytes never go where a link would lead them.
    target = path;
    committed = false;
    failure = 0;
    reported = false;
    written = 0;
    buffer.clear();
    switch (platform::targetKind(target, existing == Existing::anyFile)) {
        case platform::TargetKind::unusable: return false;
        case platform::TargetKind::special: deliverByCopy = true; break;
        case platform::TargetKind::missing:
        case platform::TargetKind::file: deliverByCopy = false; break;
    }
    return openScratch(true);
}

bool ObjectWriter::openScratch(bool plain) {
    // A device or a pipe gets its bytes at the end; the scratch file of its
    // bytes cannot stand beside it.
    const std::string beside = deliverByCopy ? platform::scratchFolder() + "folvane" : target;
    {
        // Recorded as soon as it exists, for a signal to remove it.
        const platform::SignalsHeld held;
        if (!platform::createScratchFile(beside, descriptor, scratch)) {
            descriptor = -1;
            scratch.clear();
            return false;
        }
        scratchSlot = platform::recordScratchFile(scratch, plain);
    }
    buffer.reserve(kBufferSize);
    return true;
}

bool ObjectWriter::isWriting(const std::string& path) const {
    return descriptor >= 0 && platform::isSameFile(descriptor, path);
}

bool ObjectWriter::startSecondCopy() {
    if (!finish(false)) return false;
    firstCopy = scratch;
    firstCopySlot = scratchSlot;
    scratch.clear();
    scratchSlot = -1;
    written = 0;
    return openScratch(false);
}

void ObjectWriter::recordFailure() {
    if (failure == 0) failure = errno != 0 ? errno : EIO;
}

void ObjectWriter::flushBuffer() {
    if (buffer.empty()) return;
    if (failure == 0 && descriptor >= 0 && !platform::writeAll(descriptor, buffer.data(), buffer.size()))
        recordFailure();
    written += static_cast<std::int64_t>(buffer.size());
    buffer.clear();
}

void ObjectWriter::write(std::string_view bytes) {
    if (descriptor < 0 || bytes.empty()) return;
    // Large data (stream data, mostly) goes straight from where it lies, the
    // input's memory, without a copy into the buffer.
    if (bytes.size() >= kDirectWrite) {
        flushBuffer();
        if (failure == 0 && !platform::writeAll(descriptor, bytes.data(), bytes.size())) recordFailure();
        written += static_cast<std::int64_t>(bytes.size());
        return;
    }
    if (buffer.size() + bytes.size() > kBufferSize) flushBuffer();
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
}

void ObjectWriter::writeHeader() {
    // 17 bytes for a version of three characters.
    write(std::string("%PDF-") + xref.version() + "\r\n%\xE9\xE0\xE8\xF9\r\n");
}

void ObjectWriter::rewriteHeader() {
    if (descriptor < 0) return;
    const std::string header = std::string("%PDF-") + xref.version() + "\r\n%\xE9\xE0\xE8\xF9\r\n";
    if (written == 0 && buffer.size() >= header.size()) {
        std::memcpy(buffer.data(), header.data(), header.size());
        return;
    }
    flushBuffer();
    if (failure == 0 && !platform::writeAt(descriptor, header.data(), header.size(), 0)) recordFailure();
}

void ObjectWriter::closeDescriptor() {
    if (descriptor < 0) return;
    if (!platform::closeDescriptor(descriptor)) recordFailure();
    descriptor = -1;
}

bool ObjectWriter::finish(bool sync) {
    if (descriptor < 0) return false;
    flushBuffer();
    if (sync && failure == 0 && !platform::syncFile(descriptor)) recordFailure();
    closeDescriptor();
    if (failure != 0 && !reported) {
        diagnostic(kDiagnosticCannotWrite, target.c_str(), platform::reasonText(failure).c_str());
        reported = true;
    }
    return failure == 0;
}

bool ObjectWriter::commit() {
    if (scratch.empty() || descriptor >= 0 || failure != 0) {
        discard();
        return false;
    }
    bool delivered = false;
    if (deliverByCopy) {
        int into = -1;
        delivered = platform::openForWriting(target, into) && platform::copyFileInto(scratch, into);
        int error = errno;
        if (into >= 0 && !platform::closeDescriptor(into) && delivered) {
            delivered = false;
            error = errno;
        }
        if (!delivered) diagnostic(kDiagnosticCannotWrite, target.c_str(), platform::reasonText(error).c_str());
    } else {
        // Renamed and forgotten together: a signal never finds the file
        // recorded under a scratch name it has left.
        const platform::SignalsHeld held;
        delivered = platform::renameFile(scratch, target);
        if (delivered) forgetScratch();
        if (!delivered)
            diagnostic(kDiagnosticCannotRename, scratch.c_str(), target.c_str(), platform::reasonText(errno).c_str());
    }
    if (!delivered) {
        discard();
        return false;
    }
    removeScratchFiles();
    committed = true;
    return true;
}

bool ObjectWriter::close() {
    if (descriptor < 0) return false;
    if (!finish(false)) {
        discard();
        return false;
    }
    return commit();
}

void ObjectWriter::discard() {
    if (descriptor >= 0) platform::closeDescriptor(descriptor);
    descriptor = -1;
    buffer.clear();
    removeScratchFiles();
}

void ObjectWriter::forgetScratch() {
    platform::forgetScratchFile(scratchSlot);
    scratchSlot = -1;
    scratch.clear();
}

void ObjectWriter::removeScratchFiles() {
    const platform::SignalsHeld held;
    // The plain copy first, as a signal would.
    if (!firstCopy.empty()) platform::removeFile(firstCopy);
    platform::forgetScratchFile(firstCopySlot);
    firstCopySlot = -1;
    firstCopy.clear();
    if (!scratch.empty()) platform::removeFile(scratch);
    forgetScratch();
}

std::int32_t ObjectWriter::reserveObject() { return xref.addObject(0, 0, 'n'); }

std::int32_t ObjectWriter::reserveFreeObject() { return xref.addObject(0, 0, 'f'); }

void ObjectWriter::beginObject(std::int32_t number) {
    xref.setOffset(number, position());
    NumberText header;
    write(header.with(number, " 0 obj"));
}

void ObjectWriter::writeReference(std::int32_t number) {
    NumberText reference;
    write(reference.with(number, " 0 R"));
}

std::int32_t ObjectWriter::beginNewObject() {
    const std::int32_t number = reserveObject();
    beginObject(number);
    return number;
}

void ObjectWriter::endObject() { write("endobj\r\n"); }

void ObjectWriter::writeObject(std::int32_t number, std::string_view text) {
    xref.setOffset(number, position());
    write(text);
}

void ObjectWriter::writeCrossReferenceSection() {
    xref.writeSection(position(), [this](std::string_view piece) { write(piece); });
}

std::string referenceText(std::int32_t number) {
    NumberText text;
    return std::string(text.with(number, " 0 R"));
}

void appendReferenceText(std::string& out, std::int32_t number) {
    NumberText text;
    out += text.with(number, " 0 R");
}

}  // namespace folvane
