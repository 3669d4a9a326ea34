/*
 * Reads a file's encryption dictionary and keeps what decrypting and encrypting its objects need
 * under MD5 and RC4, for revisions 2 and 3. The constructor reads the dictionary only for a
 * protected input and, for versions 1 and 2, calls authenticate. The password setters mark the
 * check for redoing, and authenticate reruns it only then. Checking a password computes the file
 * key into shared state, which objectKeyOf turns into a key for each object from its number and
 * generation. cryptObjectText applies that key to a stream's data and to the strings before it;
 * RC4 is its own inverse, so one pass both encrypts and decrypts.
 */
#include "security/security_handler.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "crypto/md5_rc4.h"
#include "lexer/pdf_lexer.h"
#include "objects/object_reader.h"
#include "objects/read_xref_table.h"

namespace folvane {

const std::uint8_t kPasswordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                           0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                           0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

namespace {

const std::uint8_t* const kPadding = kPasswordPadding;

// Keeps at most 32 password bytes and fills the rest from the padding: a 5-byte password keeps its
// 5 bytes and takes the first 27 padding bytes, and a null password with length 0 gives the
// padding alone.
void padPassword(const std::uint8_t* password, std::int32_t length, std::uint8_t padded[32]) {
    std::int32_t used = std::clamp<std::int32_t>(length, 0, 32);
    if (used > 0) std::memcpy(padded, password, static_cast<std::size_t>(used));
    std::memcpy(padded + used, kPadding, static_cast<std::size_t>(32 - used));
}

std::string truncatedPassword(const char* text) {
    std::string value(text);
    if (value.size() > SecurityHandler::kMaxPasswordLength) value.resize(SecurityHandler::kMaxPasswordLength);
    return value;
}

const std::uint8_t* bytesOf(const std::string& text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

// The text one separator byte past key of the encryption dictionary (the
// byte after the key is taken as its separator, whatever it is), or nullopt
// when the dictionary has no such key.
std::optional<std::string_view> afterKeyAndSeparator(std::string_view text, std::string_view key) {
    const lexer::KeyLookup lookup = lexer::findKey(text, key);
    if (!lookup.found()) return std::nullopt;
    // A key that ends the text leaves an empty view rather than nullopt, so the caller still
    // treats the key as present.
    return lookup.keyEnd + 1 <= text.size() ? text.substr(lookup.keyEnd + 1) : std::string_view();
}

void readDictionaryInteger(std::string_view text, std::string_view key, std::int32_t& value) {
    // An absent key leaves value as it was, so the member's earlier value stands.
    if (const auto after = afterKeyAndSeparator(text, key)) value = lexer::readInt32(*after);
}

// /O and /U: the first string after the key.
void readEntry(std::string_view text, std::string_view key, PdfString& entry) {
    const lexer::KeyLookup lookup = lexer::findKey(text, key);
    if (!lookup.found()) return;
    std::string_view rest = text.substr(lookup.keyEnd);
    std::size_t open = rest.find_first_of("(<");
    // Nothing is stored when neither a literal nor a hex string opener follows the key.
    if (open != std::string_view::npos) entry.parseString(rest.substr(open));
}

}  // namespace

bool withholdsPermission(std::int32_t permissionBits) {
    const std::uint32_t bits = static_cast<std::uint32_t>(permissionBits);
    const std::uint32_t checked = 0x3C | 0xF00;  // bits 3-6 and 9-12, counted from 1
    // True when any checked bit is clear: -4 (every bit set but 1 and 2) withholds nothing, while
    // -8 clears bit 3 and so withholds.
    return (bits & checked) != checked;
}

SecurityHandler::SecurityHandler(const ReadXrefTable& table, const FileSource& fileBytes)
    : protectedInput(table.encryptObject() != 0), firstFileId(table.fileId(0)) {
    readDictionary(table, fileBytes);
}

namespace {

// The handler's name at the start of text, alone: a dictionary written on one
// line must not bring its other keys along.
std::string_view handlerName(std::string_view text) {
    // Any byte from 33 to 127 may open the name, so its leading / is kept; later bytes stop at a
    // delimiter, so "/Standard/V 2" gives "/Standard".
    const auto inName = [](char c, std::size_t at) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 32 && byte <= 127 && (at == 0 || !lexer::isDelimiter(c));
    };
    std::size_t stop = 0;
    while (stop < text.size() && stop < SecurityHandler::kMaxNameLength && inName(text[stop], stop)) ++stop;
    return text.substr(0, stop);
}

}  // namespace

void SecurityHandler::readDictionary(const ReadXrefTable& table, const FileSource& fileBytes) {
    if (!protectedInput) return;
    std::string text;
    readObjectText(fileBytes, table.getOffset(table.encryptObject()), text);  // to the file's end without "endobj"
    const std::string_view view(text);

    if (const auto name = afterKeyAndSeparator(view, "/Filter")) filter.assign(handlerName(*name));
    readDictionaryInteger(view, "/V", dictionaryVersion);
    // Any /AESV anywhere in the text marks the dictionary as AES.
    aes = dictionaryVersion == 5 || lexer::firstOccurrence(view, "/AESV") != lexer::npos;
    readDictionaryInteger(view, "/Length", keyBitCount);
    // Version 1 is always 40-bit, whatever /Length says.
    if (dictionaryVersion == 1) keyBitCount = 40;
    if (dictionaryVersion == 1 || dictionaryVersion == 2) {
        readDictionaryInteger(view, "/R", handlerRevision);
        readDictionaryInteger(view, "/P", permissionBits);
        readEntry(view, "/O", ownerValue);
        readEntry(view, "/U", userValue);
    }
    // 128 bits give 16 bytes and 40 give 5; a count that is not a multiple of 8 is rounded down.
    keyByteCount = keyBitCount / 8;
    if (dictionaryVersion == 1 || dictionaryVersion == 2) authenticate();
}

bool SecurityHandler::isSupported() const {
    // Only versions 1 and 2 with revision 2 or 3 and a key of 5 to 16 bytes, that is 40 to 128
    // bits, are accepted.
    return (dictionaryVersion == 1 || dictionaryVersion == 2) && (handlerRevision == 2 || handlerRevision == 3) &&
           keyByteCount >= 5 && keyByteCount <= 16;
}

// A null text changes nothing and returns 0; otherwise the kept length is returned and the next
// authenticate computes the key again.
std::int32_t SecurityHandler::setUserPassword(const char* text) {
    if (!text) return 0;
    user = truncatedPassword(text);
    recheck = true;
    return static_cast<std::int32_t>(user.size());
}

// Setting the owner password leaves recheck alone, since authenticate tests only the user
// password.
std::int32_t SecurityHandler::setOwnerPassword(const char* text) {
    if (!text) return 0;
    owner = truncatedPassword(text);
    ownerPasswordSet = true;
    return static_cast<std::int32_t>(owner.size());
}

std::int32_t SecurityHandler::setPermissions(std::int32_t value) {
    // Bits 7, 8 and 13 to 32 are forced on and bits 1 and 2 off: 0 becomes 0xFFFFF0C0, that is
    // -3904, which withholds every checked permission.
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    bits |= 0xFFFFF0C0u;  // bits 7, 8 and 13 to 32
    bits &= ~0x3u;        // bits 1 and 2
    permissionBits = static_cast<std::int32_t>(bits);
    return permissionBits;
}

void SecurityHandler::setKeyLength(std::int32_t bytes) {
    // A length outside 5 to 16 bytes falls back to 5; bits follow as 8 times bytes, so 16 gives
    // 128.
    keyByteCount = (bytes < 5 || bytes > 16) ? 5 : bytes;
    keyBitCount = 8 * keyByteCount;
}

void SecurityHandler::computeFileKey(const std::uint8_t* password, std::int32_t length) {
    std::uint8_t padded[32];
    padPassword(password, length, padded);
    Md5Context context;
    md5Init(&context);
    // The key hashes the padded password, the /O value, the permissions as four bytes with the low
    // byte first (-4 gives FC FF FF FF) and the first file ID; revision 3 then rehashes it.
    md5Update(&context, padded, 32);
    md5Update(&context, ownerValue.data(), ownerValue.length());
    std::uint8_t p[4];
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(permissionBits) >> (8 * i));
    md5Update(&context, p, 4);
    md5Update(&context, firstFileId.data(), firstFileId.length());
    md5Final(&context, fileKey);
    if (handlerRevision == 3) hashFiftyRounds(fileKey);
}

void SecurityHandler::hashFiftyRounds(std::uint8_t digest[16]) const {
    const std::int32_t n = std::clamp<std::int32_t>(keyByteCount, 1, 16);
    // Each round hashes only the first n bytes of the previous digest back into the same buffer.
    for (int round = 0; round < 50; ++round) md5Digest(digest, n, digest);
}

std::span<const std::uint8_t> SecurityHandler::fileKeyBytes() const {
    if (keyByteCount < 0 || keyByteCount > 16) return {};
    return {fileKey, static_cast<std::size_t>(keyByteCount)};
}

void SecurityHandler::computeUserKey(std::uint8_t result[32]) {
    const std::int32_t n = keyByteCount;
    if (handlerRevision == 2) {
        // Revision 2: the padding encrypted with the file key, all 32 bytes of which are compared.
        std::memcpy(result, kPadding, 32);
        rc4Buffer(result, 32, fileKey, n);
        return;
    }
    // Revision 3: MD5 of the padding and the first file ID, encrypted, then encrypted 19 more
    // times with each key byte XORed with the pass number 1 to 19.
    Md5Context context;
    md5Init(&context);
    md5Update(&context, kPadding, 32);
    md5Update(&context, firstFileId.data(), firstFileId.length());
    md5Final(&context, result);
    rc4Buffer(result, 16, fileKey, n);
    std::uint8_t key[16];
    for (int pass = 1; pass <= 19; ++pass) {
        for (std::int32_t i = 0; i < n; ++i) key[i] = static_cast<std::uint8_t>(fileKey[i] ^ pass);
        rc4Buffer(result, 16, key, n);
    }
    // Only the first 16 bytes are compared for revision 3.
    std::memcpy(result + 16, kPadding + 16, 16);
}

bool SecurityHandler::checkUserPassword(const std::uint8_t* password, std::int32_t length) {
    // The key is computed before the support test, so fileKey changes even for a dictionary that
    // is refused.
    computeFileKey(password, length);
    if (!isSupported()) return false;
    std::uint8_t expected[32];
    computeUserKey(expected);
    return userValue.beginsWith(expected, handlerRevision == 2 ? 32 : 16);
}

bool SecurityHandler::authenticate() {
    // The result stays cached until a new user password sets recheck.
    if (!recheck) return authenticated;
    recheck = false;
    authenticated = checkUserPassword(bytesOf(user), static_cast<std::int32_t>(user.size()));
    return authenticated;
}

bool SecurityHandler::needsUserPassword() {
    if (!protectedInput) return false;
    // Testing the empty password must not change the key in use.
    std::uint8_t keptKey[16];
    std::memcpy(keptKey, fileKey, sizeof keptKey);
    // The authenticated flag is left as it was; only fileKey is touched, and it is restored below.
    bool opens = checkUserPassword(nullptr, 0);
    std::memcpy(fileKey, keptKey, sizeof keptKey);
    return !opens;
}

std::int32_t SecurityHandler::rc4Buffer(std::uint8_t* data, std::int32_t count, const std::uint8_t* key,
                                        std::int32_t length) {
    // No key byte or no data leaves the bytes unchanged; count is returned either way.
    if (length < 1 || count <= 0) return count;
    std::uint8_t state[kRc4StateSize];
    rc4Init(key, length, state);
    rc4Crypt(data, count, state);
    return count;
}

SecurityHandler::ObjectKey SecurityHandler::objectKeyOf(std::string_view text) const {
    std::int32_t number = 0, generation = 0;
    lexer::objectHeaderNumbers(text, number, generation);
    std::uint8_t material[21];
    const std::int32_t n = std::clamp<std::int32_t>(keyByteCount, 0, 16);
    std::memcpy(material, fileKey, static_cast<std::size_t>(n));
    // The file key is followed by the low three bytes of the object number and the low two of the
    // generation: with a 5-byte key MD5 runs over 10 bytes and the key is 10 bytes long, with a
    // 16-byte key it runs over 21 and the key is 16.
    material[n] = static_cast<std::uint8_t>(number);
    material[n + 1] = static_cast<std::uint8_t>(number >> 8);
    material[n + 2] = static_cast<std::uint8_t>(number >> 16);
    material[n + 3] = static_cast<std::uint8_t>(generation);
    material[n + 4] = static_cast<std::uint8_t>(generation >> 8);
    ObjectKey key;
    md5Digest(material, n + 5, key.bytes);
    key.length = std::min(n + 5, 16);
    return key;
}

void SecurityHandler::cryptStreamData(std::string& text, std::size_t keyword, const ObjectKey& key,
                                      const IndirectLength& streamLengths) {
    const std::string_view whole(text);
    const std::size_t dataStart = lexer::streamDataStart(whole, keyword);
    // Never past the text: a /Length too large stops before "endstream".
    std::size_t limit = whole.size();
    const std::size_t endstream = whole.rfind("endstream");
    // The last endstream bounds the data: declared 100, data starting at 50 and endstream at 120
    // give min(100, 70) = 70 bytes.
    if (endstream != std::string_view::npos && endstream >= dataStart) limit = endstream;
    if (dataStart > limit) return;
    const std::int64_t declared = declaredStreamLength(whole.substr(0, keyword), streamLengths);
    const std::int64_t dataLength = std::min<std::int64_t>(std::clamp<std::int64_t>(declared, 0, INT32_MAX),
                                                           static_cast<std::int64_t>(limit - dataStart));
    if (dataLength > 0)
        rc4Buffer(reinterpret_cast<std::uint8_t*>(text.data()) + dataStart, static_cast<std::int32_t>(dataLength),
                  key.bytes, key.length);
}

std::string SecurityHandler::cryptStrings(std::string_view text, const ObjectKey& key) {
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c != '(' && c != '<') {
            ++pos;
            continue;
        }
        // A << opens a dictionary, not a hex string, so both bytes are skipped.
        if (c == '<' && pos + 1 < text.size() && text[pos + 1] == '<') {
            pos += 2;
            continue;
        }
        const std::size_t end = lexer::stringEnd(text, pos);
        // An unclosed string ends the scan, and the rest is copied unchanged below.
        if (end == std::string_view::npos) break;
        // An empty string stays; so does one the parser refuses, with its own bytes.
        PdfString value;
        if (end - pos == 2 || !value.parseClosed(text.substr(pos, end - pos), static_cast<std::int32_t>(end - pos))) {
            pos = end;
            continue;
        }
        rc4Buffer(value.mutableData(), value.length(), key.bytes, key.length);
        // The copied prefix runs through the opening delimiter, and copying resumes at the closing
        // one: "(ab)" at 0 with end 4 gives "(", the rendered bytes, then ")" onward from 3.
        result.append(text.substr(copied, pos + 1 - copied));
        result += value.render(true);
        copied = end - 1;  // from the closing delimiter on
        pos = end;
    }
    result.append(text.substr(copied));
    return result;
}

void SecurityHandler::cryptObjectText(std::string& text, const IndirectLength& streamLengths) const {
    if (text.empty() || keyByteCount < 1) return;
    const ObjectKey key = objectKeyOf(text);
    const std::size_t keyword = lexer::streamKeywordPosition(text);
    // Stream data goes first, while keyword still points into it, because rewriting the strings
    // before it can change their length.
    if (keyword != lexer::npos) cryptStreamData(text, keyword, key, streamLengths);
    // The strings of the part before the stream data.
    const std::size_t stringsEnd = keyword != lexer::npos ? keyword : text.size();
    text.replace(0, stringsEnd, cryptStrings(std::string_view(text).substr(0, stringsEnd), key));
}

}  // namespace folvane
