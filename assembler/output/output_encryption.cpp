// The encrypted copy of a protected output: every object of the finished
// plain file written again, encrypted, into a scratch file that then takes
// the output's name.
#include "output/output_encryption.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "common/messages.h"
#include "objects/object_reader.h"
#include "objects/object_writer.h"
#include "output/pdf_output.h"
#include "platform/platform.h"
#include "security/security_handler.h"

void writeEncryptedObjects(SecurityHandler& handler, std::string_view plain, ObjectWriter& destination) {
    handler.prepareForOutput();
    handler.readObjectsFrom(plain);
    XrefTable& table = destination.table();
    std::string text;
    for (std::int32_t k = 1; k < table.entryCount(); ++k) {
        const std::int64_t offset = table.getOffset(k);
        if (offset == 0) {
            if (table.getType(k) != 'f') diagnostic(kDiagnosticObjectWithoutOffset, k);
            continue;
        }
        readWholeObject(plain, offset, text, handler.indirectLengths(k, true));
        handler.cryptObjectText(text, true);
        destination.writeObject(k, text + "\r\n");
    }
    handler.readObjectsFrom({});

    const std::int32_t number = destination.reserveObject();
    destination.writeObject(number, handler.encryptDictionaryText(number));
    table.setEncryptObject(number);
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
    // The plain output is read back whole; its objects are read from memory.
    std::string plain;
    if (!platform::readWholeFile(file.firstCopyPath(), plain)) {
        diagnostic(kDiagnosticCannotCreateEncryptedCopy, filePath.c_str(), std::strerror(errno));
        return false;
    }
    writeEncryptedObjects(*encrypt, plain, file);
    return true;
}
