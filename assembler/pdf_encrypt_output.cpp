// The output's side of the security handler: /O and /U, and the pass that
// writes every object of the finished plain output again, encrypted.
#include <algorithm>
#include <cstring>

#include "messages.h"
#include "md5_rc4.h"
#include "object_reader.h"
#include "pdf_encrypt.h"
#include "xref_table.h"

namespace {

// Uses the first 32 bytes of the password at most and fills the rest from the start of the
// padding; a 5-byte password gets 27 padding bytes.
void pad(const std::string& password, std::uint8_t padded[32]) {
    std::size_t used = std::min<std::size_t>(password.size(), 32);
    std::memcpy(padded, password.data(), used);
    std::memcpy(padded + used, kPasswordPadding, 32 - used);
}

}  // namespace

// The /O value: MD5 of the padded owner password, or the user password when there is no owner
// password, with 50 more rounds in revision 3. Its first keyLength bytes are the RC4 key for the
// padded user password, and revision 3 adds 19 passes with that key XORed with the pass number.
void SecurityHandler::computeOwnerEntry() {
    std::uint8_t digest[16];
    std::uint8_t padded[32];
    pad(ownerPassword.empty() ? userPassword : ownerPassword, padded);
    md5Digest(padded, 32, digest);
    if (revision == 3) {
        for (int round = 0; round < 50; ++round) md5Digest(digest, 16, digest);
    }
    std::uint8_t entry[32];
    pad(userPassword, entry);
    rc4Buffer(entry, 32, digest, keyLength);
    if (revision == 3) {
        std::uint8_t key[16];
        for (int pass = 1; pass <= 19; ++pass) {
            for (std::int32_t i = 0; i < keyLength; ++i) key[i] = static_cast<std::uint8_t>(digest[i] ^ pass);
            rc4Buffer(entry, 32, key, keyLength);
        }
    }
    ownerEntry.setBytes(entry, 32, PdfString::Kind::literal);
}

void SecurityHandler::computeUserEntry() {
    std::uint8_t entry[32];
    computeUserKey(entry);
    userEntry.setBytes(entry, 32, PdfString::Kind::literal);
}

std::int32_t SecurityHandler::encryptFile(std::FILE* destination) {
    if (!xref || !destination) return 0;
    xref->makeId();
    filter = "/Standard";
    // The default of 5 bytes (40 bits) gives version 1, revision 2; any other length gives version
    // 2, revision 3. For example, 16 bytes give /Length 128.
    if (keyLength == 0) keyLength = 5;
    if (keyLength == 5) {
        version = 1;
        revision = 2;
    } else {
        version = 2;
        revision = 3;
    }
    keyBits = 8 * keyLength;
    permissions = setPermissions(permissions);

    // The order is fixed: the standard's file-key algorithm takes the /O value, and the /U value
    // is computed after the file key.
    computeOwnerEntry();
    computeFileKey(reinterpret_cast<const std::uint8_t*>(userPassword.data()), userPasswordLength);
    computeUserEntry();

    std::string text;
    // Object 0 is skipped. Objects without an offset are skipped too, with a diagnostic unless
    // they are free.
    for (std::int32_t k = 1; k < xref->entryCount; ++k) {
        const std::int64_t offset = xref->getOffset(k);
        if (offset == 0) {
            if (xref->getType(k) != 'f') diagnostic(kDiagnosticObjectWithoutOffset, k);
            continue;
        }
        std::int32_t end = readWholeObject(file, offset, text, indirectLengthReader(k, true));
        // A negative end leaves the text as read.
        if (end >= 0) text.resize(static_cast<std::size_t>(end));
        cryptObjectText(text, true);
        // Each object's offset is moved to its encrypted copy, so that the cross-reference written
        // afterwards points into destination.
        xref->setOffset(k, ftello(destination));
        std::fwrite(text.data(), 1, text.size(), destination);
        std::fwrite("\r\n", 1, 2, destination);
    }
    return 0;
}

// Generation 0 is used; /Length is in bits, and /O and /U are written escaped as literal strings.
std::string SecurityHandler::encryptDictionaryText(std::int32_t objectNumber) const {
    char head[256];
    std::snprintf(head, sizeof head, "%u 0 obj\r\n<<\r\n/Filter %s\r\n/V %i\r\n/R %i\r\n/Length %i\r\n",
                  static_cast<unsigned>(objectNumber), filter.c_str(), version, revision, keyBits);
    std::string text = head;
    text += "/O (" + ownerEntry.render(true) + ")\r\n";
    text += "/U (" + userEntry.render(true) + ")\r\n";
    std::snprintf(head, sizeof head, "/P %i\r\n>>\r\nendobj\r\n", permissions);
    text += head;
    return text;
}
