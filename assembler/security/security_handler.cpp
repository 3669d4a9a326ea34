#include "security/security_handler.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "crypto/md5_rc4.h"
#include "common/messages.h"
#include "objects/object_reader.h"
#include "lexer/pdf_lexer.h"
#include "objects/xref_table.h"

const std::uint8_t kPasswordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                           0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                           0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

namespace {

const std::uint8_t* const kPadding = kPasswordPadding;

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
    return lookup.keyEnd + 1 <= text.size() ? text.substr(lookup.keyEnd + 1) : std::string_view();
}

void readDictionaryInteger(std::string_view text, std::string_view key, std::int32_t& value) {
    if (const auto after = afterKeyAndSeparator(text, key)) value = lexer::readInt32(*after);
}

// /O and /U: the first string after the key.
void readEntry(std::string_view text, std::string_view key, PdfString& entry) {
    const lexer::KeyLookup lookup = lexer::findKey(text, key);
    if (!lookup.found()) return;
    std::string_view rest = text.substr(lookup.keyEnd);
    std::size_t open = rest.find_first_of("(<");
    if (open != std::string_view::npos) entry.parseString(rest.substr(open));
}

}  // namespace

bool withholdsPermission(std::int32_t permissionBits) {
    const std::uint32_t bits = static_cast<std::uint32_t>(permissionBits);
    const std::uint32_t checked = 0x3C | 0xF00;  // bits 3-6 and 9-12, counted from 1
    return (bits & checked) != checked;
}

SecurityHandler::SecurityHandler(XrefTable* table) : xref(table) {}

SecurityHandler::SecurityHandler(XrefTable* table, const FileSource& fileBytes) : xref(table), file(fileBytes) {
    readDictionary();
}

void SecurityHandler::readDictionary() {
    if (!xref || xref->encryptObject() == 0) return;
    std::string text;
    readObjectText(file, xref->getOffset(xref->encryptObject()), text);  // to the file's end without "endobj"
    const std::string_view view(text);

    if (const auto name = afterKeyAndSeparator(view, "/Filter")) {
        // The handler's name alone: a dictionary written on one line must
        // not bring its other keys along.
        std::size_t stop = 0;
        while (stop < name->size() && stop<kMaxPasswordLength&& static_cast<unsigned char>((*name)[stop])> 32 &&
               static_cast<unsigned char>((*name)[stop]) <= 127 && (stop == 0 || !lexer::isDelimiter((*name)[stop])))
            ++stop;
        filter.assign(name->substr(0, stop));
    }
    readDictionaryInteger(view, "/V", dictionaryVersion);
    aes = dictionaryVersion == 5 || lexer::firstOccurrence(view, "/AESV") != lexer::npos;
    readDictionaryInteger(view, "/Length", keyBitCount);
    if (dictionaryVersion == 1) keyBitCount = 40;
    if (dictionaryVersion == 1 || dictionaryVersion == 2) {
        readDictionaryInteger(view, "/R", handlerRevision);
        readDictionaryInteger(view, "/P", permissionBits);
        readEntry(view, "/O", ownerValue);
        readEntry(view, "/U", userValue);
    }
    keyByteCount = keyBitCount / 8;
    if (dictionaryVersion == 1 || dictionaryVersion == 2) authenticate();
}

bool SecurityHandler::isSupported() const {
    return (dictionaryVersion == 1 || dictionaryVersion == 2) && (handlerRevision == 2 || handlerRevision == 3) &&
           keyByteCount >= 5 && keyByteCount <= 16;
}

std::int32_t SecurityHandler::setUserPassword(const char* text) {
    if (!text) return 0;
    user = truncatedPassword(text);
    recheck = true;
    return static_cast<std::int32_t>(user.size());
}

std::int32_t SecurityHandler::setOwnerPassword(const char* text) {
    if (!text) return 0;
    owner = truncatedPassword(text);
    return static_cast<std::int32_t>(owner.size());
}

std::int32_t SecurityHandler::setPermissions(std::int32_t value) {
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    bits |= 0xFFFFF0C0u;  // bits 7, 8 and 13 to 32
    bits &= ~0x3u;        // bits 1 and 2
    permissionBits = static_cast<std::int32_t>(bits);
    return permissionBits;
}

void SecurityHandler::setKeyLength(std::int32_t bytes) {
    keyByteCount = (bytes < 5 || bytes > 16) ? 5 : bytes;
    keyBitCount = 8 * keyByteCount;
}

void SecurityHandler::computeFileKey(const std::uint8_t* password, std::int32_t length) {
    std::uint8_t padded[32];
    padPassword(password, length, padded);
    Md5Context context;
    md5Init(&context);
    md5Update(&context, padded, 32);
    md5Update(&context, ownerValue.data(), ownerValue.length());
    std::uint8_t p[4];
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(permissionBits) >> (8 * i));
    md5Update(&context, p, 4);
    if (xref) md5Update(&context, xref->fileId(0).data(), xref->fileId(0).length());
    md5Final(&context, fileKey);
    if (handlerRevision == 3) hashFiftyRounds(fileKey);
}

void SecurityHandler::hashFiftyRounds(std::uint8_t digest[16]) const {
    const std::int32_t n = std::clamp<std::int32_t>(keyByteCount, 1, 16);
    for (int round = 0; round < 50; ++round) md5Digest(digest, n, digest);
}

std::int32_t SecurityHandler::getFileKey(std::uint8_t* buffer, std::int32_t size) const {
    if (!buffer || keyByteCount > size || keyByteCount < 0) return 0;
    std::memcpy(buffer, fileKey, static_cast<std::size_t>(std::min(keyByteCount, 16)));
    return keyByteCount;
}

void SecurityHandler::computeUserKey(std::uint8_t result[32]) {
    const std::int32_t n = keyByteCount;
    if (handlerRevision == 2) {
        std::memcpy(result, kPadding, 32);
        rc4Buffer(result, 32, fileKey, n);
        return;
    }
    Md5Context context;
    md5Init(&context);
    md5Update(&context, kPadding, 32);
    if (xref) md5Update(&context, xref->fileId(0).data(), xref->fileId(0).length());
    md5Final(&context, result);
    rc4Buffer(result, 16, fileKey, n);
    std::uint8_t key[16];
    for (int pass = 1; pass <= 19; ++pass) {
        for (std::int32_t i = 0; i < n; ++i) key[i] = static_cast<std::uint8_t>(fileKey[i] ^ pass);
        rc4Buffer(result, 16, key, n);
    }
    std::memcpy(result + 16, kPadding + 16, 16);
}

bool SecurityHandler::checkUserPassword(const std::uint8_t* password, std::int32_t length) {
    computeFileKey(password, length);
    if (!isSupported()) return false;
    std::uint8_t expected[32];
    computeUserKey(expected);
    return userValue.beginsWith(expected, handlerRevision == 2 ? 32 : 16);
}

bool SecurityHandler::authenticate() {
    if (!recheck) return authenticated;
    recheck = false;
    authenticated = checkUserPassword(bytesOf(user), static_cast<std::int32_t>(user.size()));
    return authenticated;
}

bool SecurityHandler::needsUserPassword() {
    if (!xref || xref->encryptObject() == 0) return false;
    // Testing the empty password must not change the key in use.
    std::uint8_t keptKey[16];
    std::memcpy(keptKey, fileKey, sizeof keptKey);
    bool opens = checkUserPassword(nullptr, 0);
    std::memcpy(fileKey, keptKey, sizeof keptKey);
    return !opens;
}

std::int32_t SecurityHandler::rc4Buffer(std::uint8_t* data, std::int32_t count, const std::uint8_t* key,
                                        std::int32_t length) {
    if (length < 1 || count <= 0) return count;
    std::uint8_t state[kRc4StateSize];
    rc4Init(key, length, state);
    rc4Crypt(data, count, state);
    return count;
}

std::int32_t SecurityHandler::objectKey(std::int32_t number, std::int32_t generation, std::uint8_t key[16]) const {
    std::uint8_t material[21];
    const std::int32_t n = std::clamp<std::int32_t>(keyByteCount, 0, 16);
    std::memcpy(material, fileKey, static_cast<std::size_t>(n));
    material[n] = static_cast<std::uint8_t>(number);
    material[n + 1] = static_cast<std::uint8_t>(number >> 8);
    material[n + 2] = static_cast<std::uint8_t>(number >> 16);
    material[n + 3] = static_cast<std::uint8_t>(generation);
    material[n + 4] = static_cast<std::uint8_t>(generation >> 8);
    md5Digest(material, n + 5, key);
    return std::min(n + 5, 16);
}

IndirectLength SecurityHandler::indirectLengths(std::int32_t objectNumber, bool reencrypt) const {
    return [this, objectNumber, reencrypt](std::int32_t lengthObject) -> std::int64_t {
        if (!xref || !file.isOpen()) return -1;
        const std::int64_t offset = (reencrypt && lengthObject < objectNumber) ? xref->getPreviousOffset(lengthObject)
                                    : objectOffsets                            ? objectOffsets(lengthObject)
                                                                               : xref->getOffset(lengthObject);
        return numberObjectValue(file, offset);
    };
}

std::int32_t SecurityHandler::streamLength(std::string_view dictionary, std::int32_t objectNumber,
                                           bool reencrypt) const {
    const std::int64_t length = declaredStreamLength(dictionary, indirectLengths(objectNumber, reencrypt));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(length, 0, INT32_MAX));
}

std::int32_t SecurityHandler::cryptObject(char* text, std::int32_t length, std::int32_t capacity, bool reencrypt) {
    if (!text || length <= 0 || keyByteCount < 1) return length;
    std::string_view whole(text, static_cast<std::size_t>(length));
    std::int32_t number = 0, generation = 0;
    lexer::objectHeaderNumbers(whole, number, generation);
    std::uint8_t key[16];
    const std::int32_t keySize = objectKey(number, generation, key);

    // Stream data, right after the keyword and its line end.
    const std::size_t keyword = lexer::streamKeywordPosition(whole);
    if (keyword != lexer::npos) {
        const std::size_t dataStart = lexer::streamDataStart(whole, keyword);
        std::int64_t dataLength = streamLength(whole.substr(0, keyword), number, reencrypt);
        // Never past the text: a /Length too large stops before "endstream".
        std::size_t limit = whole.size();
        std::size_t endstream = whole.rfind("endstream");
        if (endstream != std::string_view::npos && endstream >= dataStart) limit = endstream;
        if (dataStart > limit)
            dataLength = 0;
        else
            dataLength = std::min<std::int64_t>(dataLength, static_cast<std::int64_t>(limit - dataStart));
        if (dataLength > 0)
            rc4Buffer(reinterpret_cast<std::uint8_t*>(text) + dataStart, static_cast<std::int32_t>(dataLength), key,
                      keySize);
    }

    // Strings of the dictionary part, each re-rendered in place.
    std::size_t searchEnd = keyword != lexer::npos ? keyword : static_cast<std::size_t>(length);
    PdfString value;
    std::size_t pos = 0;
    while (pos < searchEnd) {
        char c = text[pos];
        if (c != '(' && c != '<') {
            ++pos;
            continue;
        }
        if (c == '<' && pos + 1 < searchEnd && text[pos + 1] == '<') {
            pos += 2;
            continue;
        }
        std::string_view region(text, searchEnd);
        std::size_t end = lexer::stringEnd(region, pos);
        if (end == std::string_view::npos) break;
        const std::size_t oldContent = end - pos - 2;
        if (oldContent == 0) {
            pos = end;
            continue;
        }
        // A string the parser refuses keeps its bytes; it never takes those of
        // the string before it, which a refused parse leaves in value.
        if (!value.parseClosed(region.substr(pos, end - pos), static_cast<std::int32_t>(end - pos))) {
            pos = end;
            continue;
        }
        rc4Buffer(value.mutableData(), value.length(), key, keySize);
        std::string rendered = value.render(true);
        const std::int64_t d = static_cast<std::int64_t>(rendered.size()) - static_cast<std::int64_t>(oldContent);
        if (d > 0 && length + d > capacity) {
            diagnostic(kDiagnosticNoRoomToEncrypt);
            return -1;
        }
        const std::size_t closePos = end - 1;
        std::memmove(text + closePos + d, text + closePos, static_cast<std::size_t>(length) - closePos);
        std::memcpy(text + pos + 1, rendered.data(), rendered.size());
        length = static_cast<std::int32_t>(length + d);
        searchEnd = static_cast<std::size_t>(static_cast<std::int64_t>(searchEnd) + d);
        pos = static_cast<std::size_t>(static_cast<std::int64_t>(end) + d);
    }
    return length;
}

void SecurityHandler::cryptObjectText(std::string& text, bool reencrypt) {
    // Re-rendered strings at most double, so this room always suffices.
    std::size_t length = text.size();
    const std::size_t keyword = lexer::streamKeywordPosition(text);
    std::size_t room = length + (keyword != lexer::npos ? keyword : length) + 16;
    text.resize(room);
    std::int32_t result =
        cryptObject(text.data(), static_cast<std::int32_t>(length), static_cast<std::int32_t>(room), reencrypt);
    text.resize(result < 0 ? length : static_cast<std::size_t>(result));
}
