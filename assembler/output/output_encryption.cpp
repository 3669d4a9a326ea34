// The encrypted copy of a protected output: every object of the finished
// plain file written again, encrypted, into a scratch file that then takes
// the output's name.
#include "output/output_encryption.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/messages.h"
#include "lexer/pdf_lexer.h"
#include "objects/file_source.h"
#include "objects/object_reader.h"
#include "objects/object_writer.h"
#include "output/pdf_output.h"
#include "security/security_handler.h"

namespace folvane {

namespace {

// How the indirect /Length of a stream in object number is read from the
// plain copy: the objects below number are already rewritten, and their
// plain text lies at the offset that the rewrite replaced.
IndirectLength plainStreamLengths(const FileSource& plain, const OutputXrefTable& table, std::int32_t number) {
    return [&plain, &table, number](std::int32_t lengthObject) {
        const std::int64_t offset =
            lengthObject < number ? table.getPreviousOffset(lengthObject) : table.getOffset(lengthObject);
        return numberObjectValue(plain, offset);
    };
}

// Where the objects of the plain copy begin, in file order.
std::vector<std::int64_t> objectStarts(const OutputXrefTable& table) {
    std::vector<std::int64_t> starts;
    for (std::int32_t k = 1; k < table.entryCount(); ++k) {
        if (table.getOffset(k) != 0) starts.push_back(table.getOffset(k));
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

// The object at offset through its "endobj", as readWholeObject reads it
// from the whole plain copy. Its own bytes, up to where the next object
// begins, are read at once and searched in memory; only an object whose
// reading would look past them (its stream's length measured, or no
// "endobj" among them) is read again from the whole copy.
void readPlainObject(const FileSource& plain, std::int64_t offset, const std::vector<std::int64_t>& starts,
                     std::string& text, const IndirectLength& lengths) {
    const auto next = std::upper_bound(starts.begin(), starts.end(), offset);
    const std::int64_t end = next == starts.end() ? plain.size() : *next;
    if (end > offset) {
        const auto size = static_cast<std::size_t>(end - offset);
        const FileSource own(plain.window(offset, size).substr(0, size));
        std::string rebuilt;
        std::string_view view;
        if (wholeObjectView(own, 0, view, lengths, rebuilt) && rebuilt.empty()) {
            text.assign(view);
            return;
        }
    }
    readWholeObject(plain, offset, text, lengths);
}

}  // namespace

bool writeEncryptedObjects(SecurityHandler& handler, const FileSource& plain, ObjectWriter& destination) {
    OutputXrefTable& table = destination.table();
    if (!handler.prepareForOutput(table)) return false;
    const std::vector<std::int64_t> starts = objectStarts(table);
    std::string text;
    for (std::int32_t k = 1; k < table.entryCount(); ++k) {
        const std::int64_t offset = table.getOffset(k);
        if (offset == 0) {
            if (table.getType(k) != 'f') diagnostic(kDiagnosticObjectWithoutOffset, k);
            continue;
        }
        readPlainObject(plain, offset, starts, text, plainStreamLengths(plain, table, k));
        // The key is that of the object the header names.
        std::int32_t number = 0, generation = 0;
        lexer::objectHeaderNumbers(text, number, generation);
        handler.cryptObjectText(text, plainStreamLengths(plain, table, number));
        destination.writeObject(k, text + "\r\n");
        // text holds its own copy: nothing views the windows read for it.
        plain.releaseWindows();
    }

    const std::int32_t number = destination.reserveObject();
    destination.writeObject(number, handler.encryptDictionaryText(number));
    table.setEncryptObject(number);
    return true;
}

// Writes every object again, encrypted, into a second scratch file that
// takes the output's name in the end. False (reported) when the plain file
// could not be finished or the second file made.
bool PdfOutput::writeEncryptedCopy() {
    if (!file.startSecondCopy()) {
        // A failed write of the plain file is reported by the writer.
        if (!file.failed()) diagnostic(kDiagnosticCannotCreateEncryptedCopy, filePath.c_str(), std::strerror(errno));
        return false;
    }
    file.writeHeader();
    // The plain output is read back in windows, object by object, so that the
    // pass holds one object and not the whole file.
    const FileSource plain = FileSource::onDemand(file.firstCopyPath());
    if (!plain.isOpen()) {
        diagnostic(kDiagnosticCannotCreateEncryptedCopy, filePath.c_str(), std::strerror(errno));
        return false;
    }
    if (!writeEncryptedObjects(*encrypt, plain, file)) {
        diagnostic(kDiagnosticNoRandomSource, filePath.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace folvane
