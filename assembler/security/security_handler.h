// The PDF standard security handler of one file: RC4 with 40- to 128-bit keys,
// encryption dictionary versions 1 and 2, revisions 2 and 3.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lexer/pdf_string.h"
#include "objects/object_reader.h"

namespace folvane {

class OutputXrefTable;
class ReadXrefTable;

class SecurityHandler {
public:
    static constexpr std::int32_t kNothingWithheld = -4;
    static constexpr std::size_t kMaxPasswordLength = 254;
    // The longest name a PDF reader takes: bounds the handler's name.
    static constexpr std::size_t kMaxNameLength = 127;

    // The output's handler; its table is handed over when the pass begins.
    SecurityHandler() = default;
    // An input's handler: reads the /Encrypt dictionary that the table names
    // from the file's bytes, and keeps the file identifier; it holds on to
    // neither.
    SecurityHandler(const ReadXrefTable& table, const FileSource& fileBytes);

    // Each returns what it stored (the password's length, the permissions).
    std::int32_t setUserPassword(const char* text);
    std::int32_t setOwnerPassword(const char* text);
    std::int32_t setPermissions(std::int32_t value);
    void setKeyLength(std::int32_t bytes);
    // The permissions an output keeps when it takes in an input that withholds others.
    void withholdAlso(std::int32_t otherPermissions) { permissionBits &= otherPermissions; }
    // What an output takes over from a protected input joined into it: the
    // permissions it withholds, and a key at least as long as its key. An
    // output that carries withheld permissions gets an owner password of its
    // own (below) unless one is set: its restrictions then hold.
    void carryProtectionOf(const SecurityHandler& input);
    // The update of a protected file keeps its protection whole: version,
    // revision, key length, permissions, /O, /U and the user password that
    // opens it, and so (with the file's identifiers, which the output's table
    // takes) the same file key and the same passwords.
    void keepProtectionOf(const SecurityHandler& input);

    void computeFileKey(const std::uint8_t* password, std::int32_t length);
    // The file key: the first keyLength bytes of the digest; empty for a key
    // length the digest does not hold.
    std::span<const std::uint8_t> fileKeyBytes() const;
    bool checkUserPassword(const std::uint8_t* password, std::int32_t length);
    // Whether the user password set opens the file; tested once per password.
    bool authenticate();
    // Whether an input is protected and does not open with the empty password.
    bool needsUserPassword();
    // True for the dictionary versions, revisions and key lengths this handler can work with.
    bool isSupported() const;
    // Whether the encryption dictionary asks for AES (crypt filters of
    // version 4, or version 5), which this handler does not read.
    bool usesAes() const { return aes; }
    // An output is protected when it withholds a permission or has a user
    // password, or keeps the protection of the file it updates.
    bool protectsOutput() const { return keptProtection || permissionBits != kNothingWithheld || !user.empty(); }

    static std::int32_t rc4Buffer(std::uint8_t* data, std::int32_t count, const std::uint8_t* key,
                                  std::int32_t keyLength);

    // Decrypts or encrypts (RC4 is its own inverse) the strings and the stream
    // data of one object's text, header through "endobj", with the key of the
    // object its header names. Strings are rendered again, so the text may
    // grow or shrink; an indirect /Length is read through streamLengths.
    void cryptObjectText(std::string& text, const IndirectLength& streamLengths) const;

    // The output's settings of the standard handler, chosen from the key
    // length: the table's identifiers (made when it has none), version,
    // revision, permissions, /O, file key, /U; a protection kept from an
    // updated file only gets its file key. An owner password that carried
    // restrictions call for is drawn from the system's random source, used
    // for /O and forgotten. False when that source cannot be read: the
    // output is then not to be written.
    bool prepareForOutput(OutputXrefTable& table);
    // Text of the /Encrypt dictionary object, written after the encryption pass.
    std::string encryptDictionaryText(std::int32_t objectNumber) const;

    std::string filterName() const { return filter; }
    std::int32_t version() const { return dictionaryVersion; }
    std::int32_t revision() const { return handlerRevision; }
    std::int32_t keyBits() const { return keyBitCount; }
    std::int32_t keyLength() const { return keyByteCount; }
    std::int32_t permissions() const { return permissionBits; }
    const PdfString& ownerEntry() const { return ownerValue; }
    const PdfString& userEntry() const { return userValue; }
    const std::string& userPassword() const { return user; }
    const std::string& ownerPassword() const { return owner; }
    // A password was set since the last authenticate.
    bool passwordCheckPending() const { return recheck; }

private:
    struct ObjectKey {
        std::uint8_t bytes[16] = {};
        std::int32_t length = 0;
    };
    void readDictionary(const ReadXrefTable& table, const FileSource& fileBytes);
    // The key of the object whose header opens text.
    ObjectKey objectKeyOf(std::string_view text) const;
    static void cryptStreamData(std::string& text, std::size_t keyword, const ObjectKey& key,
                                const IndirectLength& streamLengths);
    // text with each string transformed and rendered again in its own kind.
    static std::string cryptStrings(std::string_view text, const ObjectKey& key);
    void computeOwnerEntry();
    void computeUserEntry();
    void computeUserKey(std::uint8_t result[32]);
    // Revision 3's 50 more rounds of MD5 over a digest, each over the key's
    // length of the previous one, as readers hash them.
    void hashFiftyRounds(std::uint8_t digest[16]) const;

    // An input whose table names an encryption dictionary.
    bool protectedInput = false;
    // Output: the protection of the updated file is kept as it was.
    bool keptProtection = false;
    // Output: an owner password was set; a protected input joined withholds a
    // permission; the longest key of the protected inputs joined, in bytes.
    bool ownerPasswordSet = false;
    bool carriesRestrictions = false;
    std::int32_t carriedKeyLength = 0;
    // The first file identifier, which enters the keys.
    PdfString firstFileId;
    bool recheck = true;
    std::string filter;
    std::int32_t dictionaryVersion = 0;
    std::int32_t keyBitCount = 0;
    bool aes = false;
    bool authenticated = false;
    std::int32_t handlerRevision = 0;
    std::int32_t permissionBits = kNothingWithheld;
    PdfString ownerValue;
    PdfString userValue;
    std::uint8_t fileKey[16] = {};
    std::string owner;
    std::string user;
    std::int32_t keyByteCount = 0;
};

// The 32-byte padding of passwords of the standard security handler.
extern const std::uint8_t kPasswordPadding[32];

// True when a protected file's permissions withhold any of bits 3-6 or 9-12.
bool withholdsPermission(std::int32_t permissions);

}  // namespace folvane
