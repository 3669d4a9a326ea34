// The first line a user password, the rest a file: its standard security
// handler read and tried, its objects decrypted; then an output's handler
// made from the same bytes, and the objects encrypted with it.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "objects/object_reader.h"
#include "objects/output_xref_table.h"
#include "objects/read_xref_table.h"
#include "security/security_handler.h"

using namespace folvane;

namespace {

// An upper bound on object numbers for the loop below: a table that reports a huge entry count
// still stops after object 199.
constexpr std::int32_t kMostObjects = 200;

}  // namespace

// The input splits at its first newline: the bytes before it are the password and the bytes after
// it are the file. The input handler is read from the file and tried with that password. The
// output handler is built from those same bytes, and then each object the table lets it read is
// decrypted and encrypted again.
void fuzz_targets::securityHandler(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz_support::asText(data, size);
    const std::size_t lineEnd = bytes.find('\n');
    const std::string password(bytes.substr(0, lineEnd));
    // With no newline, every byte is password and the file is empty, so the reader and the handler
    // still run, on nothing.
    const std::string_view file = lineEnd == std::string_view::npos ? std::string_view() : bytes.substr(lineEnd + 1);

    const FileSource source(file);
    ReadXrefTable table = ReadXrefTable::readFrom(source);
    SecurityHandler input(table, source);
    input.isSupported();
    input.needsUserPassword();
    input.setUserPassword(password.c_str());
    // Only this result is used: it decides below whether the input handler decrypts. The answers
    // of the two calls above are dropped.
    const bool opens = input.authenticate();

    OutputXrefTable outputTable;
    SecurityHandler output;
    output.setUserPassword(password.c_str());
    // The owner password is the file's first 40 bytes, or all of them when it is shorter, since
    // substr stops at the end.
    output.setOwnerPassword(std::string(file.substr(0, 40)).c_str());
    output.setPermissions(input.permissions());
    // size % 20 gives key lengths 0 to 19, so the input's length alone picks the value passed.
    output.setKeyLength(static_cast<std::int32_t>(size % 20));
    output.withholdAlso(input.permissions());
    output.prepareForOutput(outputTable);
    const std::string dictionary = output.encryptDictionaryText(1);

    std::string text;
    // Resolves a stream /Length given as a reference: the length object's offset comes from the
    // input table and its number is read there.
    const IndirectLength lengths = [&](std::int32_t lengthObject) {
        return numberObjectValue(source, table.getOffset(lengthObject));
    };
    // Object 0 is skipped. The loop stops at the table's entry count or at kMostObjects, whichever
    // comes first.
    for (std::int32_t n = 1; n < table.entryCount() && n < kMostObjects; ++n) {
        if (!readWholeObject(source, table.getOffset(n), text, lengths)) continue;
        if (opens) input.cryptObjectText(text, lengths);
        // The output handler encrypts whatever text holds, whether or not the input decryption
        // ran.
        output.cryptObjectText(text, lengths);
    }
}
