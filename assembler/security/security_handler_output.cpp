// The output's side of the security handler: its settings, /O and /U, and
// the /Encrypt dictionary.
#include <algorithm>
#include <cstring>

#include "crypto/md5_rc4.h"
#include "objects/xref_table.h"
#include "security/security_handler.h"

namespace folvane {

namespace {

void pad(const std::string& password, std::uint8_t padded[32]) {
    std::size_t used = std::min<std::size_t>(password.size(), 32);
    std::memcpy(padded, password.data(), used);
    std::memcpy(padded + used, kPasswordPadding, 32 - used);
}

}  // namespace

void SecurityHandler::computeOwnerEntry() {
    std::uint8_t digest[16];
    std::uint8_t padded[32];
    pad(owner.empty() ? user : owner, padded);
    md5Digest(padded, 32, digest);
    // The key's length of each digest is hashed, as for the file key: the
    // readers open the owner password only so.
    if (handlerRevision == 3) hashFiftyRounds(digest);
    std::uint8_t entry[32];
    pad(user, entry);
    rc4Buffer(entry, 32, digest, keyByteCount);
    if (handlerRevision == 3) {
        std::uint8_t key[16];
        for (int pass = 1; pass <= 19; ++pass) {
            for (std::int32_t i = 0; i < keyByteCount; ++i) key[i] = static_cast<std::uint8_t>(digest[i] ^ pass);
            rc4Buffer(entry, 32, key, keyByteCount);
        }
    }
    ownerValue.setBytes(entry, 32, PdfString::Kind::literal);
}

void SecurityHandler::computeUserEntry() {
    std::uint8_t entry[32];
    computeUserKey(entry);
    userValue.setBytes(entry, 32, PdfString::Kind::literal);
}

void SecurityHandler::prepareForOutput(XrefTable& table) {
    table.makeId();
    firstFileId = table.fileId(0);
    filter = "/Standard";
    if (keyByteCount == 0) keyByteCount = 5;
    if (keyByteCount == 5) {
        dictionaryVersion = 1;
        handlerRevision = 2;
    } else {
        dictionaryVersion = 2;
        handlerRevision = 3;
    }
    keyBitCount = 8 * keyByteCount;
    permissionBits = setPermissions(permissionBits);

    computeOwnerEntry();
    computeFileKey(reinterpret_cast<const std::uint8_t*>(user.data()), static_cast<std::int32_t>(user.size()));
    computeUserEntry();
}

std::string SecurityHandler::encryptDictionaryText(std::int32_t objectNumber) const {
    char head[256];
    std::snprintf(head, sizeof head, "%u 0 obj\r\n<<\r\n/Filter %s\r\n/V %i\r\n/R %i\r\n/Length %i\r\n",
                  static_cast<unsigned>(objectNumber), filter.c_str(), dictionaryVersion, handlerRevision, keyBitCount);
    std::string text = head;
    text += "/O (" + ownerValue.render(true) + ")\r\n";
    text += "/U (" + userValue.render(true) + ")\r\n";
    std::snprintf(head, sizeof head, "/P %i\r\n>>\r\nendobj\r\n", permissionBits);
    text += head;
    return text;
}

}  // namespace folvane
