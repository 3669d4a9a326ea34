// The PDF standard security handler of one file: RC4 with 40- to 128-bit keys,
// encryption dictionary versions 1 and 2, revisions 2 and 3.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "objects/object_reader.h"
#include "lexer/pdf_string.h"

class XrefTable;

class SecurityHandler {
public:
    static constexpr std::int32_t kNothingWithheld = -4;
    static constexpr std::size_t kMaxPasswordLength = 254;

    // The output's handler; xref is the output's table.
    explicit SecurityHandler(XrefTable* xref);
    // An input's handler: reads the /Encrypt dictionary from the file's bytes,
    // which must outlive the handler.
    SecurityHandler(XrefTable* xref, const FileSource& fileBytes);

    // Each returns what it stored (the password's length, the permissions).
    std::int32_t setUserPassword(const char* text);
    std::int32_t setOwnerPassword(const char* text);
    std::int32_t setPermissions(std::int32_t value);
    void setKeyLength(std::int32_t bytes);
    // The permissions an output keeps when it takes in an input that withholds others.
    void withholdAlso(std::int32_t otherPermissions) { permissionBits &= otherPermissions; }

    void computeFileKey(const std::uint8_t* password, std::int32_t length);
    std::int32_t getFileKey(std::uint8_t* buffer, std::int32_t size) const;
    bool checkUserPassword(const std::uint8_t* password, std::int32_t length);
    // Whether the user password set opens the file; tested once per password.
    bool authenticate();
    bool needsUserPassword();
    // True for the dictionary versions, revisions and key lengths this handler can work with.
    bool isSupported() const;
    // Whether the encryption dictionary asks for AES (crypt filters of
    // version 4, or version 5), which this handler does not read.
    bool usesAes() const { return aes; }
    // An output is protected when it withholds a permission or has a user password.
    bool protectsOutput() const { return permissionBits != kNothingWithheld || !user.empty(); }

    static std::int32_t rc4Buffer(std::uint8_t* data, std::int32_t count, const std::uint8_t* key,
                                  std::int32_t keyLength);

    // Transforms in place the strings and stream data of one object's text
    // (header through "endobj") held in a buffer of capacity bytes. Returns the
    // new length, or -1 when the text would not fit in capacity.
    std::int32_t cryptObject(char* text, std::int32_t length, std::int32_t capacity, bool reencrypt);
    // The same on a string, growing it as needed; text is resized to the result.
    void cryptObjectText(std::string& text, bool reencrypt);

    // The bytes whose objects are read for indirect stream lengths: the
    // input, or the finished plain output during its encryption pass.
    void readObjectsFrom(const FileSource& fileBytes) { file = fileBytes; }
    // Where an input's objects begin, when that is not simply what its table
    // says (the input checks each offset against the file).
    using ObjectOffsets = std::function<std::int64_t(std::int32_t objectNumber)>;
    void locateObjectsWith(ObjectOffsets offsets) { objectOffsets = std::move(offsets); }
    // How the indirect /Length of a stream in object objectNumber is read.
    // During the encryption pass the objects below objectNumber are already
    // rewritten: their plain text lies at the offset that the rewrite replaced.
    IndirectLength indirectLengths(std::int32_t objectNumber, bool duringEncryptionPass) const;

    // The output's settings of the standard handler, chosen from the key
    // length: identifiers, version, revision, permissions, /O, file key, /U.
    void prepareForOutput();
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
    void readDictionary();
    std::int32_t objectKey(std::int32_t number, std::int32_t generation, std::uint8_t key[16]) const;
    std::int32_t streamLength(std::string_view dictionary, std::int32_t objectNumber, bool reencrypt) const;
    void computeOwnerEntry();
    void computeUserEntry();
    void computeUserKey(std::uint8_t result[32]);
    // Revision 3's 50 more rounds of MD5 over a digest, each over the key's
    // length of the previous one, as readers hash them.
    void hashFiftyRounds(std::uint8_t digest[16]) const;

    XrefTable* xref = nullptr;
    FileSource file;
    ObjectOffsets objectOffsets;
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
