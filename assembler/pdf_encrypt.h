// The PDF standard security handler of one file: RC4 with 40- to 128-bit keys,
// encryption dictionary versions 1 and 2, revisions 2 and 3.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "object_reader.h"
#include "pdf_string.h"

class XrefTable;

class SecurityHandler {
public:
    static constexpr std::int32_t kNothingWithheld = -4;
    static constexpr std::size_t kMaxPasswordLength = 254;

    // The output's handler.
    explicit SecurityHandler(XrefTable* xref);
    // An input's handler: reads the /Encrypt dictionary from the file's bytes,
    // which must outlive the handler.
    SecurityHandler(XrefTable* xref, std::string_view fileBytes);

    std::int32_t setUserPassword(const char* text);
    std::int32_t setOwnerPassword(const char* text);
    std::int32_t setPermissions(std::int32_t value);
    void setKeyLength(std::int32_t bytes);

    std::int32_t computeFileKey(const std::uint8_t* password, std::int32_t length);
    std::int32_t getFileKey(std::uint8_t* buffer, std::int32_t size) const;
    bool checkUserPassword(const std::uint8_t* password, std::int32_t length);
    bool authenticate();
    bool needsUserPassword();
    std::string filterName() const { return filter; }
    // True for the dictionary versions, revisions and key lengths this handler can work with.
    bool isSupported() const;

    static std::int32_t rc4Buffer(std::uint8_t* data, std::int32_t count, const std::uint8_t* key,
                                  std::int32_t keyLength);

    // Transforms in place the strings and stream data of one object's text
    // (header through "endobj") held in a buffer of capacity bytes. Returns the
    // new length, or -1 when the text would not fit in capacity.
    std::int32_t cryptObject(char* text, std::int32_t length, std::int32_t capacity, bool reencrypt);
    // The same on a string, growing it as needed; text is resized to the result.
    void cryptObjectText(std::string& text, bool reencrypt);

    // The output's encryption pass: writes every object read from the plain
    // file's bytes (set with readObjectsFrom), encrypted, into destination.
    std::int32_t encryptFile(std::FILE* destination);
    // Text of the /Encrypt dictionary object written after the pass.
    std::string encryptDictionaryText(std::int32_t objectNumber) const;

    // The bytes whose objects are read: the input, or the finished plain output.
    void readObjectsFrom(std::string_view fileBytes) { file = fileBytes; }

    XrefTable* xref = nullptr;
    std::string_view file;
    bool recheck = true;
    std::string filter;
    std::int32_t version = 0;
    std::int32_t keyBits = 0;
    bool authenticated = false;
    std::int32_t revision = 0;
    std::int32_t permissions = kNothingWithheld;
    PdfString ownerEntry;
    PdfString userEntry;
    std::uint8_t fileKey[16] = {};
    std::string ownerPassword;
    std::int32_t ownerPasswordLength = 0;
    std::string userPassword;
    std::int32_t userPasswordLength = 0;
    std::int32_t keyLength = 0;

private:
    void readDictionary();
    std::int32_t objectKey(std::int32_t number, std::int32_t generation, std::uint8_t key[16]) const;
    std::int32_t streamLength(std::string_view dictionary, std::int32_t objectNumber, bool reencrypt) const;
    IndirectLength indirectLengthReader(std::int32_t objectNumber, bool reencrypt) const;
    void computeOwnerEntry();
    void computeUserEntry();
    void computeUserKey(std::uint8_t result[32]);
};

// The 32-byte padding of passwords of the standard security handler.
extern const std::uint8_t kPasswordPadding[32];

// True when a protected file's permissions withhold any of bits 3-6 or 9-12.
bool withholdsPermission(std::int32_t permissions);
