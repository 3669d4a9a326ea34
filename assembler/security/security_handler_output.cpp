// The output's side of the security handler: its settings, /O and /U, and
// the /Encrypt dictionary.
#include <algorithm>
#include <cstring>

#include "crypto/md5_rc4.h"
#include "objects/output_xref_table.h"
#include "platform/platform.h"
#include "security/security_handler.h"

namespace folvane {

namespace {

void pad(const std::string& password, std::uint8_t padded[32]) {
    std::size_t used = std::min<std::size_t>(password.size(), 32);
    std::memcpy(padded, password.data(), used);
    std::memcpy(padded + used, kPasswordPadding, 32 - used);
}

// The length of an owner password drawn at random: as many bytes as the
// handler pads a password to.
constexpr std::size_t kRandomOwnerPasswordLength = 32;

}  // namespace

void SecurityHandler::carryProtectionOf(const SecurityHandler& input) {
    withholdAlso(input.permissions());
    if (withholdsPermission(input.permissions())) carriesRestrictions = true;
    carriedKeyLength = std::max(carriedKeyLength, input.keyLength());
}

void SecurityHandler::keepProtectionOf(const SecurityHandler& input) {
    keptProtection = true;
    dictionaryVersion = input.dictionaryVersion;
    handlerRevision = input.handlerRevision;
    keyBitCount = input.keyBitCount;
    keyByteCount = input.keyByteCount;
    permissionBits = input.permissionBits;
    // Written as literal strings, as the dictionary writes its own.
    ownerValue.setBytes(input.ownerValue.data(), input.ownerValue.length(), PdfString::Kind::literal);
    userValue.setBytes(input.userValue.data(), input.userValue.length(), PdfString::Kind::literal);
    user = input.user;
}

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

bool SecurityHandler::prepareForOutput(OutputXrefTable& table) {
    filter = "/Standard";
    if (keptProtection) {
        // /O, /U and the permissions stand as the file has them; the key
        // follows from them, the identifier and the password that opened it.
        firstFileId = table.fileId(0);
        computeFileKey(reinterpret_cast<const std::uint8_t*>(user.data()), static_cast<std::int32_t>(user.size()));
        return true;
    }
    table.makeId();
    firstFileId = table.fileId(0);
    if (keyByteCount == 0) keyByteCount = 5;
    // Never a shorter key than a protected input's.
    keyByteCount = std::max(keyByteCount, carriedKeyLength);
    if (keyByteCount == 5) {
        dictionaryVersion = 1;
        handlerRevision = 2;
    } else {
        dictionaryVersion = 2;
        handlerRevision = 3;
    }
    keyBitCount = 8 * keyByteCount;
    permissionBits = setPermissions(permissionBits);

    // Restrictions carried from an input hold only behind an owner password
    // that nobody is given: without one the empty password, or the user's,
    // would open the output as its owner.
    const bool randomOwner = carriesRestrictions && !ownerPasswordSet;
    if (randomOwner) {
        owner.assign(kRandomOwnerPasswordLength, '\0');
        if (!platform::fillWithRandomBytes(owner.data(), owner.size())) {
            owner.clear();
            return false;
        }
    }
    computeOwnerEntry();
    if (randomOwner) {
        std::fill(owner.begin(), owner.end(), '\0');
        owner.clear();
    }
    computeFileKey(reinterpret_cast<const std::uint8_t*>(user.data()), static_cast<std::int32_t>(user.size()));
    computeUserEntry();
    return true;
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
