// The encryption pass of a protected output.
#pragma once

#include <cstdint>

namespace folvane {

class FileSource;
class ObjectWriter;
class SecurityHandler;

// Writes every object of the finished plain output (its bytes plain; its
// table that of destination, whose offsets the pass moves to the new file)
// again, encrypted, into destination, then the /Encrypt dictionary, which
// the table's trailer then names. The handler is made ready for output
// first; its table must be destination's. One object at a time is held: the
// windows read of plain are let go after each. False, with nothing written,
// when the handler cannot be made ready (no random owner password).
bool writeEncryptedObjects(SecurityHandler& handler, const FileSource& plain, ObjectWriter& destination);

}  // namespace folvane
