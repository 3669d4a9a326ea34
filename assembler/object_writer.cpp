/*
 * Writes numbered objects to a buffered output file and records where each begins in xref, so the
 * cross-reference section can point at them. A number is reserved first, then beginObject or
 * writeObject stores the current position before the object's text goes out, and endObject closes
 * a begun one. rewriteHeader writes the header again at the file's start, then returns to the end.
 */
#include "object_writer.h"

ObjectWriter::~ObjectWriter() { close(); }

std::FILE* ObjectWriter::open(const std::string& path, const char* mode) {
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file) std::setvbuf(file, nullptr, _IOFBF, kBufferSize);
    return file;
}

bool ObjectWriter::create(const std::string& path) {
    close();
    stream = open(path, "wb+");
    return stream != nullptr;
}

// The new file opens before the old one closes, so a failed open leaves output on the current
// file.
bool ObjectWriter::switchTo(const std::string& path) {
    std::FILE* next = open(path, "wb");
    if (!next) return false;
    if (stream) {
        std::fflush(stream);
        std::fclose(stream);  // the plain bytes are read back from the file by name
    }
    stream = next;
    return true;
}

void ObjectWriter::write(std::string_view bytes) {
    if (stream && !bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

std::int64_t ObjectWriter::position() const {
    if (!stream) return 0;
    // A failing ftello reads as position 0.
    const off_t offset = ftello(stream);
    return offset < 0 ? 0 : static_cast<std::int64_t>(offset);
}

void ObjectWriter::writeHeader() {
    // 17 bytes for a version of three characters.
    write(std::string("%PDF-") + xref.version() + "\r\n%\xE9\xE0\xE8\xF9\r\n");
}

void ObjectWriter::rewriteHeader() {
    if (!stream) return;
    std::fflush(stream);
    fseeko(stream, 0, SEEK_SET);
    writeHeader();
    // The header overwrites the first bytes, so it must keep the earlier header's length; writing
    // then resumes at the end.
    fseeko(stream, 0, SEEK_END);
}

void ObjectWriter::flush() {
    if (stream) std::fflush(stream);
}

bool ObjectWriter::close() {
    if (!stream) return false;
    const bool closed = std::fclose(stream) == 0;
    stream = nullptr;
    return closed;
}

std::int32_t ObjectWriter::reserveObject() { return xref.addObject(0, 0, 'n'); }

std::int32_t ObjectWriter::reserveFreeObject() { return xref.addObject(0, 0, 'f'); }

void ObjectWriter::beginObject(std::int32_t number) {
    xref.setOffset(number, position());
    write(std::to_string(static_cast<unsigned>(number)) + " 0 obj");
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

// The section is given the current position, 0 with no file open.
void ObjectWriter::writeCrossReferenceSection() { write(xref.sectionText(stream ? ftello(stream) : 0)); }

std::string referenceText(std::int32_t number) { return std::to_string(static_cast<unsigned>(number)) + " 0 R"; }
