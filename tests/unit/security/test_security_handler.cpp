// The security handler against qpdf as an independent implementation: protected
// copies are made at test time, and what the handler derives and decrypts is
// compared with what qpdf reports for the same file and objects.
#include "objects/object_writer.h"
#include "output/output_encryption.h"
#include "security/security_handler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "crypto/md5_rc4.h"
#include "fixtures.h"
#include "input/pdf_input.h"
#include "lexer/pdf_lexer.h"
#include "objects/output_xref_table.h"
#include "objects/read_xref_table.h"
#include "output/pdf_output.h"

using namespace folvane;

namespace {

namespace fs = std::filesystem;
namespace fx = testing_support::fixtures;
using testing_support::ScratchFolder;

// Writes each byte as two lower-case hex digits, high half first: 0xA7 gives "a7", so a 5-byte key
// gives 10 characters.
std::string toHex(const std::uint8_t* bytes, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < length; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

// Reads the string's chars as unsigned bytes, so a byte above 127 indexes the digit table by its
// byte value rather than by a negative value.
std::string toHex(const std::string& bytes) {
    return toHex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// ---------------------------------------------------------------------------
// Protected inputs made by qpdf from one reportlab file.

const char* const kTitle = "Quarterly (draft) report";
// The title's parentheses and the author's backslash are delimiters and escapes in literal
// strings, so decrypting and rendering both meet them.
const char* const kAuthor = "Ann \\ Lee";
// The first 32 bytes are all "p"; the rest must not change whether the password passes.
const std::string kLongPassword = std::string(32, 'p') + "-ignored";

struct ProtectedCase {
    const char* name;
    fx::Protection protection;  // made by qpdf from the plain file (user password used by both), unless:
    std::vector<std::string> generatorOptions;  // made by make_pdf.py's own handler
    // The expected /V, /R and key length in bytes; keyBits must equal 8 times keyLength.
    int version;
    int revision;
    int keyLength;
};

// make_pdf.py's own handler, for the key lengths of revision 3 that qpdf does not write.
std::vector<std::string> ownHandler(int bits, const std::string& user, int permissions) {
    // Options for make_pdf.py: RC4 at the given bit count, owner password "own", and the given /P
    // value.
    return {"--rc4", std::to_string(bits), "--user-password",          user, "--owner-password",
            "own",   "--permissions",      std::to_string(permissions)};
}

// Built once, on the first call. The cases with an empty protection.user are the ones opened
// without a password.
const std::vector<ProtectedCase>& protectedCases() {
    static const std::vector<ProtectedCase> cases = {
        {"rc4-40-owner-only", {"", "own", 40, false, {"--print=n"}, {}}, {}, 1, 2, 5},
        {"rc4-40-user", {"user40", "own", 40, false, {"--modify=n", "--extract=n"}, {}}, {}, 1, 2, 5},
        {"rc4-128-owner-only", {"", "own", 128, false, {}, {"--stream-data=preserve"}}, {}, 2, 3, 16},
        {"rc4-128-user",
         {"secret", "own", 128, false, {"--print=none", "--modify=none", "--extract=n"}, {}},
         {},
         2,
         3,
         16},
        // QDF files give every stream an indirect /Length.
        {"rc4-40-qdf-indirect-lengths", {"", "own", 40, false, {}, {"--qdf"}}, {}, 1, 2, 5},
        {"rc4-128-long-user", {kLongPassword, "own", 128, false, {"--print=low", "--annotate=n"}, {}}, {}, 2, 3, 16},
        {"r3-40-bits", {}, ownHandler(40, "", -44), 2, 3, 5},
        {"r3-56-bits-user", {"pw56", "own", 128, false, {}, {}}, ownHandler(56, "pw56", -3904), 2, 3, 7},
        {"r3-96-bits", {}, ownHandler(96, "", -4), 2, 3, 12},
    };
    return cases;
}

// The files, made once for the whole program.
class Library {
public:
    // A function-local static: the files are made on the first call and stay in the scratch folder
    // until the program ends, so every test shares them.
    static Library& get() {
        static Library library;
        return library;
    }
    // False if any file could not be made; REQUIRE_LIBRARY stops a test on it.
    bool ready() const { return ready_; }
    fs::path plain() const { return folder_ / "plain.pdf"; }
    fs::path file(const std::string& name) const { return folder_ / (name + ".pdf"); }

private:
    // Makes the plain three-page file, then each protected case, either from it or from scratch.
    // ready_ is and-ed, so after the first failure the remaining files are not attempted.
    Library() {
        const std::vector<std::string> document = {"--title", kTitle,       "--author", kAuthor,         "--subject",
                                                   "Tests",   "--keywords", "rc4, md5", "--form-fields", "2"};
        ready_ = fx::makePdf(plain(), 3, "Secret", document);
        for (const ProtectedCase& c : protectedCases()) {
            std::vector<std::string> options = document;
            options.insert(options.end(), c.generatorOptions.begin(), c.generatorOptions.end());
            // A case with generator options is made whole by make_pdf, with the document's options
            // first and its own after; the other cases are qpdf copies of the plain file.
            ready_ = ready_ && (c.generatorOptions.empty() ? fx::protectPdf(plain(), file(c.name), c.protection)
                                                           : fx::makePdf(file(c.name), 3, "Secret", options));
        }
        // The AES files lie outside protectedCases, so the RC4 loops never open them.
        ready_ = ready_ && fx::protectPdf(plain(), file("aes-128"), {"", "own", 128, true, {}, {}});
        ready_ = ready_ && fx::protectPdf(plain(), file("aes-256"), {"", "own", 256, true, {}, {}});
        ready_ = ready_ && fx::protectPdf(plain(), file("aes-128-user"), {"pw", "own", 128, true, {}, {}});
    }
    ScratchFolder folder_;
    bool ready_ = false;
};

// Skips the test when make_pdf or qpdf is missing, then fails it if the files were not made.
#define REQUIRE_LIBRARY()                     \
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf"); \
    ASSERT_TRUE(Library::get().ready()) << "fixtures not made"

std::string fileKeyHex(const SecurityHandler& handler) {
    const std::span<const std::uint8_t> key = handler.fileKeyBytes();
    return toHex(key.data(), key.size());
}

// Text of object n through "endobj", decrypted as the input reads it.
std::string decryptedObject(PdfInput& file, std::int32_t n) {
    // Gives empty text when the input cannot read object n.
    std::string text;
    if (!file.readDecryptedObject(n, text)) return {};
    return text;
}

// The stream data of an object's text, as long as expected says.
std::string streamData(const std::string& objectText, std::size_t length) {
    // Finds the stream keyword and the start of its data, then takes at most length bytes from
    // there. The result is empty when there is no stream or the start lies past the text.
    const std::size_t keyword = lexer::streamKeywordPosition(objectText);
    if (keyword == lexer::npos) return {};
    const std::size_t start = lexer::streamDataStart(objectText, keyword);
    return start > objectText.size() ? std::string() : objectText.substr(start, length);
}

// For every case, checks the dictionary values, the test with the empty password, the key against
// qpdf's and the permissions against qpdf's.
TEST(ProtectedInputTest, TestsTheUserPasswordAndDerivesQpdfsKey) {
    REQUIRE_LIBRARY();
    for (const ProtectedCase& c : protectedCases()) {
        SCOPED_TRACE(c.name);
        const fs::path path = Library::get().file(c.name);
        const std::string& user = c.protection.user;
        PdfInput file(path.string());
        ASSERT_TRUE(file.isOpen());
        ASSERT_NE(file.securityHandler(), nullptr);
        SecurityHandler& handler = *file.securityHandler();
        EXPECT_TRUE(handler.isSupported());
        EXPECT_EQ(handler.version(), c.version);
        EXPECT_EQ(handler.revision(), c.revision);
        EXPECT_EQ(handler.keyLength(), c.keyLength);
        EXPECT_EQ(handler.keyBits(), 8 * c.keyLength);
        EXPECT_EQ(handler.filterName(), "/Standard");

        // Opened with the empty password: only a file without user password passes.
        EXPECT_EQ(handler.authenticate(), user.empty());
        EXPECT_EQ(handler.needsUserPassword(), !user.empty());
        if (!user.empty()) {
            // A wrong password must fail before the right one passes, so authenticate tests the
            // password set last.
            handler.setUserPassword("wrong");
            EXPECT_FALSE(handler.authenticate());
            handler.setUserPassword(user.c_str());
            EXPECT_TRUE(handler.authenticate());
            EXPECT_TRUE(handler.authenticate());  // remembered
        }
        // qpdf's key in hex for the same file and password; an empty result means qpdf gave none.
        const std::string qpdfKey = fx::qpdfFileKey(path, user);
        ASSERT_FALSE(qpdfKey.empty());
        EXPECT_EQ(fileKeyHex(handler), qpdfKey);
        // Asking whether a password is needed keeps the key in use.
        handler.needsUserPassword();
        EXPECT_EQ(fileKeyHex(handler), qpdfKey);
        EXPECT_TRUE(handler.authenticate());

        // The handler's /P value must equal what qpdf reports with the same password.
        EXPECT_EQ(std::optional<std::int32_t>(handler.permissions()), fx::qpdfPermissions(path, user));
    }
}

TEST(ProtectedInputTest, OnlyTheFirst32BytesOfAPasswordCount) {
    REQUIRE_LIBRARY();
    PdfInput file(Library::get().file("rc4-128-long-user").string());
    ASSERT_TRUE(file.isOpen());
    SecurityHandler& handler = *file.securityHandler();
    // The first 32 bytes alone, with other bytes after them, and the full password all pass: bytes
    // past the 32nd are ignored.
    const std::string first32 = kLongPassword.substr(0, 32);
    for (const std::string& password : {first32, first32 + "something else", kLongPassword}) {
        handler.setUserPassword(password.c_str());
        EXPECT_TRUE(handler.authenticate()) << password;
    }
    // 31 bytes fail, so the 32nd byte counts.
    handler.setUserPassword(first32.substr(0, 31).c_str());
    EXPECT_FALSE(handler.authenticate());
}

TEST(ProtectedInputTest, DecryptsInformationStringsAsQpdfDoes) {
    REQUIRE_LIBRARY();
    // Each key's value is compared with what qpdf reports for the same file.
    const char* const keys[] = {"/Title", "/Author", "/Subject", "/Keywords", "/Creator", "/CreationDate"};
    for (const ProtectedCase& c : protectedCases()) {
        SCOPED_TRACE(c.name);
        const fs::path path = Library::get().file(c.name);
        const std::string& user = c.protection.user;
        PdfInput file(path.string());
        ASSERT_TRUE(file.isOpen());
        EXPECT_EQ(file.declaredPageCount(), 3);
        // Without a user password, the input decrypts the information dictionary while opening, so
        // getInfo already gives plain text.
        if (user.empty()) {
            // Decrypted while opening.
            std::map<std::string, std::string> expected = fx::qpdfInfo(path);
            for (const char* key : keys) EXPECT_EQ(file.getInfo(key), expected[key]) << key;
            EXPECT_EQ(file.getInfo("/Title"), kTitle);
        } else {
            // Not decrypted while the password is unknown.
            EXPECT_NE(file.getInfo("/Title"), kTitle);
            file.securityHandler()->setUserPassword(user.c_str());
            ASSERT_TRUE(file.securityHandler()->authenticate());
            std::string info = decryptedObject(file, file.table().infoObject());
            std::map<std::string, std::string> expected = fx::qpdfInfo(path, user);
            for (const char* key : keys) {
                const std::size_t at = lexer::firstOccurrence(info, key);
                ASSERT_NE(at, lexer::npos) << key;
                // The value is the first string after the key, either literal "(" or hex "<";
                // PdfString parses it from there.
                std::size_t value = info.find_first_of("(<", at);
                PdfString entry(std::string_view(info).substr(value));
                EXPECT_EQ(entry.render(false), expected[key]) << key;
            }
        }
    }
}

TEST(ProtectedInputTest, DecryptsContentStreamsAsQpdfDoes) {
    REQUIRE_LIBRARY();
    for (const ProtectedCase& c : protectedCases()) {
        SCOPED_TRACE(c.name);
        const fs::path path = Library::get().file(c.name);
        const std::string& user = c.protection.user;
        PdfInput file(path.string());
        ASSERT_TRUE(file.isOpen());
        // The password is set even when empty and then tested, so every case is decrypted with its
        // own password before reading.
        file.securityHandler()->setUserPassword(user.c_str());
        ASSERT_TRUE(file.securityHandler()->authenticate());
        // The content stream objects qpdf finds, one for each of the three pages.
        const std::vector<std::int32_t> contents = fx::qpdfContentObjects(path, user);
        ASSERT_EQ(contents.size(), 3u);
        for (std::size_t page = 0; page < contents.size(); ++page) {
            const std::string expected = fx::qpdfRawStream(path, contents[page], user);
            ASSERT_FALSE(expected.empty());
            const std::string text = decryptedObject(file, contents[page]);
            // Compared in hex so that a mismatch in any byte shows readably; streamData cuts the
            // text to qpdf's length.
            EXPECT_EQ(toHex(streamData(text, expected.size())), toHex(expected)) << "object " << contents[page];
            // Only the case made with --stream-data=preserve is expected to show each page's text
            // in the decrypted data.
            if (c.protection.extra == std::vector<std::string>{"--stream-data=preserve"}) {
                EXPECT_NE(text.find("Secret page " + std::to_string(page + 1)), std::string::npos);
            }
        }
    }
}

TEST(ProtectedInputTest, DecryptsTheFormWhileOpening) {
    REQUIRE_LIBRARY();
    // Every protected copy must give back the plain file's field appearance text after decrypting
    // while opening.
    PdfInput plain(Library::get().plain().string());
    ASSERT_TRUE(plain.isOpen());
    const std::string appearance = plain.form().appearance.render(false);
    EXPECT_EQ(appearance, "/Helv 0 Tf 0 g");
    for (const char* name : {"rc4-40-owner-only", "rc4-128-owner-only"}) {
        SCOPED_TRACE(name);
        const fs::path path = Library::get().file(name);
        PdfInput file(path.string());
        ASSERT_TRUE(file.isOpen());
        // The fields must equal qpdf's list for the same file, two of them, as the fixtures ask
        // for two form fields.
        const std::vector<std::int32_t> fields = file.fields();
        EXPECT_EQ(fields, fx::qpdfFormFields(path));
        EXPECT_EQ(fields.size(), 2u);
        EXPECT_EQ(file.form().appearance.render(false), appearance);
    }
}

TEST(ProtectedInputTest, AesIsNeverAuthenticated) {
    REQUIRE_LIBRARY();
    struct AesCase {
        const char* name;
        const char* password;
        int keyBits;
    };
    // AES at 128 and 256 bits, with and without a user password.
    for (const AesCase& c :
         {AesCase{"aes-128", "", 128}, AesCase{"aes-256", "", 256}, AesCase{"aes-128-user", "pw", 128}}) {
        SCOPED_TRACE(c.name);
        PdfInput file(Library::get().file(c.name).string());
        ASSERT_TRUE(file.isOpen());
        SecurityHandler& handler = *file.securityHandler();
        // The key size is read even though the handler does not support the method.
        EXPECT_EQ(handler.keyBits(), c.keyBits);
        EXPECT_FALSE(handler.isSupported());
        EXPECT_FALSE(handler.authenticate());
        // Even the right password does not pass, and the handler still reports that a password is
        // needed.
        handler.setUserPassword(c.password);
        EXPECT_FALSE(handler.authenticate());
        EXPECT_TRUE(handler.needsUserPassword());
        // Nothing was decrypted with a wrong key: the title stays as written.
        EXPECT_NE(file.getInfo("/Title"), kTitle);
        // The page count is read all the same, so the file opens while its strings stay encrypted.
        EXPECT_EQ(file.declaredPageCount(), 3);
    }
}

TEST(ProtectedInputTest, UnprotectedInputHasNothingToDecrypt) {
    REQUIRE_LIBRARY();
    PdfInput file(Library::get().plain().string());
    ASSERT_TRUE(file.isOpen());
    // An unprotected input still has a handler, and every answer it gives shows there is nothing
    // to decrypt.
    SecurityHandler& handler = *file.securityHandler();
    EXPECT_FALSE(handler.authenticate());
    EXPECT_FALSE(handler.needsUserPassword());
    EXPECT_EQ(handler.keyBits(), 0);
    EXPECT_EQ(handler.filterName(), "");
    // kNothingWithheld is the /P value that an unprotected input reports.
    EXPECT_EQ(handler.permissions(), SecurityHandler::kNothingWithheld);
    EXPECT_EQ(file.getInfo("/Title"), kTitle);
    EXPECT_EQ(file.getInfo("/Author"), kAuthor);
}

// A generated file with one byte-for-byte patch of its /Encrypt dictionary.
fs::path patchedCopy(const fs::path& source, const fs::path& target, const std::string& from, const std::string& to) {
    // The source must hold from exactly once, and to must be the same length, so the patched file
    // keeps every byte offset its cross-reference table gives.
    std::string bytes = testing_support::readFile(source);
    const std::size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(bytes.find(from, at + 1), std::string::npos) << from;
    EXPECT_EQ(from.size(), to.size());
    // When from is missing, the copy is written unchanged; the failed expectation above already
    // marks the test.
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    testing_support::writeFile(target, bytes);
    return target;
}

TEST(ProtectedInputTest, OnlyVersions1And2WithRevisions2And3Pass) {
    REQUIRE_LIBRARY();
    ScratchFolder folder;
    const fs::path r2 = folder / "r2.pdf";
    // A revision 2 file with user password "u", made here for the patch cases.
    ASSERT_TRUE(fx::makePdf(r2, {"--rc4", "40", "--rc4-revision", "2", "--user-password", "u"}));
    const fs::path r3 = Library::get().file("r3-56-bits-user");
    struct Case {
        const char* name;
        fs::path source;
        std::string password;
        std::string from;
        std::string to;
        bool passes;
        int keyBits;
    };
    // Each patch changes one dictionary value in place; a patch whose from and to are equal checks
    // the file as made.
    const std::vector<Case> cases = {
        {"revision 3 as made", r3, "pw56", "/R 3", "/R 3", true, 56},
        {"revision 4", r3, "pw56", "/R 3", "/R 4", false, 56},
        {"version 3", r3, "pw56", "/V 2", "/V 3", false, 56},
        {"version 4", r3, "pw56", "/V 2", "/V 4", false, 56},
        {"version 0", r3, "pw56", "/V 2", "/V 0", false, 56},
        {"no /U", r3, "pw56", "/U <", "/X <", false, 56},
        {"revision 2 as made", r2, "u", "/R 2", "/R 2", true, 40},
        {"version 1 takes 40 bits whatever /Length says", r2, "u", "/Length 40", "/Length 99", true, 40},
        {"revision 2 with a wrong password", r2, "v", "/R 2", "/R 2", false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes over the same patched.pdf, so one case's patch never reaches the next.
        const fs::path path = patchedCopy(c.source, folder / "patched.pdf", c.from, c.to);
        PdfInput file(path.string());
        ASSERT_TRUE(file.isOpen());
        // The key size is read even when the version or revision is refused: 56 bits for every
        // patch of the revision 3 file.
        EXPECT_EQ(file.securityHandler()->keyBits(), c.keyBits);
        file.securityHandler()->setUserPassword(c.password.c_str());
        // Only the unpatched files, and version 1 with a changed /Length, pass; renaming /U to /X
        // leaves nothing to test the password against.
        EXPECT_EQ(file.securityHandler()->authenticate(), c.passes);
    }
}

// Dictionaries written here: what the handler reads from them.
TEST(EncryptionDictionaryTest, ReadsTheDictionarysOwnKeys) {
    // A hand-written /Encrypt dictionary and every value the handler must read from it.
    struct Case {
        const char* name;
        std::string dictionary;
        int version;
        int revision;
        int keyBits;
        int keyLength;
        std::int32_t permissions;
        std::string userEntry;
        std::string filter;
        bool supported;
    };
    // The rows show these rules. Version 1 takes 40 bits whatever /Length says. /P is -4 when
    // absent. A hex /U <75> reads as the literal (u) does. A missing, 256-bit or 32-bit /Length
    // leaves version 2 unsupported. Version 3 reads /Length but not /R or /U. Version 4 takes the
    // dictionary's own /Length, not the crypt filter's.
    const std::vector<Case> cases = {
        {"version 1 with /Length 128", "<<\n/Filter /Standard\n/V 1 /R 2 /Length 128 /P -8 /O (o) /U (u)\n>>", 1, 2, 40,
         5, -8, "u", "/Standard", true},
        {"version 2, 128 bits", "<</Filter /Standard /V 2 /R 3 /Length 128 /P -3904 /O (o) /U (u)>>", 2, 3, 128, 16,
         -3904, "u", "/Standard", true},
        {"version 2, 40 bits, revision 3", "<< /V 2 /R 3 /Length 40 /O (o) /U <75> >>", 2, 3, 40, 5, -4, "u", "", true},
        {"version 2 without /Length", "<< /V 2 /R 3 /O (o) /U (u) >>", 2, 3, 0, 0, -4, "u", "", false},
        {"version 2, 256 bits", "<< /V 2 /R 3 /Length 256 /O (o) /U (u) >>", 2, 3, 256, 32, -4, "u", "", false},
        {"version 2, 32 bits", "<< /V 2 /R 3 /Length 32 /O (o) /U (u) >>", 2, 3, 32, 4, -4, "u", "", false},
        {"version 3: nothing more is read", "<< /V 3 /R 3 /Length 128 /P -8 /O (o) /U (u) >>", 3, 0, 128, 16, -4, "",
         "", false},
        {"version 4: the crypt filter's /Length is not the key's",
         "<< /CF << /StdCF << /CFM /AESV2 /Length 16 >> >> /Filter /Standard /Length 128 /R 4 /V 4 /O (o) /U (u) >>", 4,
         0, 128, 16, -4, "", "/Standard", false},
        {"revision 4", "<< /V 2 /R 4 /Length 128 /O (o) /U (u) >>", 2, 4, 128, 16, -4, "u", "", false},
        {"keys inside strings and nested dictionaries are not the dictionary's",
         "<< /X << /V 9 /R 9 /P 1 /U (nested) >> /O (x /U \\(fake\\) /R 9 /P 5) /V 2 /R 3 /Length 128 /U (real) >>", 2,
         3, 128, 16, -4, "real", "", true},
        {"the handler's name ends where the next key begins", "<< /Filter /Standard/V 2 /R 3 /Length 128 /U (u) >>", 2,
         3, 128, 16, -4, "u", "/Standard", true},
        {"a handler's name keeps what fits a name",
         "<< /Filter /" + std::string(300, 'N') + " /V 2 /R 3 /Length 128 /U (u) >>", 2, 3, 128, 16, -4, "u",
         "/" + std::string(SecurityHandler::kMaxNameLength - 1, 'N'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const fs::path path = folder / "dictionary.pdf";
        // The fourth body is the dictionary, object 4, since bodies are numbered from 1 in order
        // (the catalog's 2 0 R is the second body); the trailer points /Encrypt at it.
        testing_support::writeFile(
            path, fx::buildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] >>", c.dictionary},
                               1, 0, "/Encrypt 4 0 R"));
        PdfInput file(path.string());
        ASSERT_TRUE(file.isOpen());
        const SecurityHandler& handler = *file.securityHandler();
        EXPECT_EQ(handler.version(), c.version);
        EXPECT_EQ(handler.revision(), c.revision);
        EXPECT_EQ(handler.keyBits(), c.keyBits);
        EXPECT_EQ(handler.keyLength(), c.keyLength);
        EXPECT_EQ(handler.permissions(), c.permissions);
        EXPECT_EQ(handler.userEntry().render(false), c.userEntry);
        EXPECT_EQ(handler.filterName(), c.filter);
        EXPECT_EQ(handler.isSupported(), c.supported);
        // No dictionary here passes with the empty password, yet the page count is read, so the
        // file still opens.
        EXPECT_FALSE(file.securityHandler()->authenticate());
        EXPECT_EQ(file.declaredPageCount(), 1);
    }
}

// ---------------------------------------------------------------------------
// The object key, computed here as the PDF Reference's algorithm 3.1 gives it.

std::string keystream(const std::uint8_t* fileKey, int keyLength, std::int32_t number, std::int32_t generation,
                      std::size_t count) {
    // Room for a key of up to 16 bytes plus the 5 bytes of object and generation number.
    std::uint8_t material[21];
    std::memcpy(material, fileKey, static_cast<std::size_t>(keyLength));
    // The low three bytes of the object number and the low two of the generation, low byte first:
    // 70000 is 0x011170, giving 70 11 01, and generation 300 gives 2C 01.
    const std::uint8_t tail[5] = {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                                  static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(generation),
                                  static_cast<std::uint8_t>(generation >> 8)};
    std::memcpy(material + keyLength, tail, 5);
    std::uint8_t digest[16];
    // MD5 of the key plus those 5 bytes; RC4 then takes min(n + 5, 16) bytes of the digest, which
    // is 10 for a 5-byte key and 16 for a 16-byte key.
    md5Digest(material, keyLength + 5, digest);
    std::uint8_t state[kRc4StateSize];
    rc4Init(digest, std::min(keyLength + 5, 16), state);
    // RC4 over zero bytes gives the keystream itself, ready to be XORed with plain or cipher
    // bytes.
    std::string bytes(count, '\0');
    rc4Crypt(reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::int32_t>(count), state);
    return bytes;
}

std::string xorBytes(const std::string& a, const std::string& b) {
    std::string out(a);
    // The output keeps a's length; any bytes of a past b's end stay as they are.
    for (std::size_t i = 0; i < out.size() && i < b.size(); ++i) out[i] = static_cast<char>(out[i] ^ b[i]);
    return out;
}

TEST(ProtectedInputTest, ObjectKeysTakeTheGenerationNumber) {
    REQUIRE_LIBRARY();
    const std::string plain = "0123456789abcdef";
    for (const char* name : {"rc4-40-owner-only", "rc4-128-owner-only"}) {
        SCOPED_TRACE(name);
        const fs::path path = Library::get().file(name);
        PdfInput file(path.string());
        ASSERT_TRUE(file.isOpen());
        // qpdf's key in hex for the file opened with no password, parsed pair by pair into at most
        // 16 bytes.
        std::string qpdfKeyHex = fx::qpdfFileKey(path);
        std::uint8_t qpdfKey[16] = {};
        for (std::size_t i = 0; i + 1 < qpdfKeyHex.size() && i / 2 < 16; i += 2)
            qpdfKey[i / 2] = static_cast<std::uint8_t>(std::stoi(qpdfKeyHex.substr(i, 2), nullptr, 16));
        // The key length in bytes is half the hex length: 5 or 16 here.
        const int keyLength = static_cast<int>(qpdfKeyHex.size() / 2);
        // Generation 300 needs both generation bytes, 3 only the low one, and 0 neither, so a key
        // that dropped or swapped them fails.
        for (std::int32_t generation : {0, 3, 300}) {
            SCOPED_TRACE(generation);
            std::string text = "70000 " + std::to_string(generation) + " obj\n<< /T <" + toHex(plain) + "> >>\nendobj";
            // The hex string is rewritten in place with its encrypted bytes, expected as
            // lower-case hex, as toHex writes it.
            file.securityHandler()->cryptObjectText(text, {});
            std::string expected = xorBytes(plain, keystream(qpdfKey, keyLength, 70000, generation, plain.size()));
            EXPECT_EQ(text, "70000 " + std::to_string(generation) + " obj\n<< /T <" + toHex(expected) + "> >>\nendobj");
        }
    }
}

// ---------------------------------------------------------------------------
// The object transform on texts made here, with a key set by hand.

class CryptObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A key of 5 bytes made from the empty password and no /O value.
        handler.setKeyLength(5);
        handler.computeFileKey(nullptr, 0);
    }
    // The keystream this handler uses for an object, built from its own file key, so expected
    // cipher texts can be made here.
    std::string keys(std::int32_t number, std::size_t count, std::int32_t generation = 0) const {
        const std::span<const std::uint8_t> key = handler.fileKeyBytes();
        return keystream(key.data(), static_cast<std::int32_t>(key.size()), number, generation, count);
    }
    // RC4 is its own inverse, so crypting a crypted text gives the plain text back; the tests use
    // this to decrypt.
    std::string crypt(std::string text) {
        handler.cryptObjectText(text, {});
        return text;
    }
    // Literal-string content whose encryption is made of bytes that need an escape.
    std::string growingPlainText(std::int32_t number, std::size_t count) const {
        const std::string stream = keys(number, count);
        std::string plain;
        for (std::size_t i = 0; i < count; ++i) {
            char chosen = 'a';
            for (char cipher : {'(', ')', '\\', '\r'}) {
                char p = static_cast<char>(stream[i] ^ cipher);
                if (std::strchr("()\\\r\n", p) == nullptr && p != 0) {
                    chosen = p;
                    break;
                }
            }
            plain += chosen;
        }
        return plain;
    }
    SecurityHandler handler;
};

TEST_F(CryptObjectTest, GrowingStringsComeOutWholeAndShrinkBack) {
    // 40 plain bytes whose cipher, rendered as a literal string, is over 30 bytes longer.
    const std::string content = growingPlainText(4, 40);
    const std::string original = "4 0 obj\n<< /T (" + content + ") >>\nendobj";
    PdfString parsed(std::string_view(original).substr(original.find('(')));
    ASSERT_EQ(parsed.length(), 40);
    PdfString encrypted;
    std::string expectedCipher = xorBytes(content, keys(4, 40));
    encrypted.setBytes(expectedCipher.data(), 40, PdfString::Kind::literal);
    const std::string rendered = encrypted.render(true);
    const std::int32_t growth = static_cast<std::int32_t>(rendered.size()) - 40;
    ASSERT_GT(growth, 30);

    // No message may be printed when a string grows.
    testing::internal::CaptureStderr();
    const std::string result = crypt(original);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The object text grows by exactly the rendered cipher's extra bytes.
    EXPECT_EQ(result.size(), original.size() + static_cast<std::size_t>(growth));
    EXPECT_EQ(result, "4 0 obj\n<< /T (" + rendered + ") >>\nendobj");
    // And decrypting gives the original bytes back, the text shrinking again.
    EXPECT_EQ(crypt(result), "4 0 obj\n<< /T (" + parsed.render(true) + ") >>\nendobj");
}

TEST_F(CryptObjectTest, StringsAreRewrittenInTheirOwnKind) {
    struct Case {
        const char* name;
        std::string content;  // between the delimiters
        bool hex;
        std::string plain;  // the bytes it stands for
    };
    const std::vector<Case> cases = {
        {"hex upper case with blanks", "4A 4B\n4c", true, "JKL"},
        {"hex odd digit count", "414", true, std::string("A@")},
        {"literal with escapes and octal", "a\\(b\\)c\\\\d\\101\\n", false, "a(b)c\\dA\n"},
        {"literal with balanced parentheses", "x(y)z", false, "x(y)z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char open = c.hex ? '<' : '(';
        const char close = c.hex ? '>' : ')';
        const std::string text = std::string("9 0 obj\n[ ") + open + c.content + close + " ]\nendobj";
        PdfString cipher;
        std::string cipherBytes = xorBytes(c.plain, keys(9, c.plain.size()));
        cipher.setBytes(cipherBytes.data(), static_cast<std::int32_t>(cipherBytes.size()),
                        c.hex ? PdfString::Kind::hex : PdfString::Kind::literal);
        const std::string encrypted = crypt(text);
        // The cipher is written back in the string's own kind, hex or literal, rendered afresh
        // rather than in its original spelling.
        EXPECT_EQ(encrypted, std::string("9 0 obj\n[ ") + open + cipher.render(true) + close + " ]\nendobj");
        PdfString plain;
        plain.setBytes(c.plain.data(), static_cast<std::int32_t>(c.plain.size()),
                       c.hex ? PdfString::Kind::hex : PdfString::Kind::literal);
        // Decrypting gives the plain bytes back, again rendered afresh, without the original
        // blanks or escapes.
        EXPECT_EQ(crypt(encrypted), std::string("9 0 obj\n[ ") + open + plain.render(true) + close + " ]\nendobj");
    }
}

TEST_F(CryptObjectTest, DictionariesAndEmptyStringsAreLeftAlone) {
    // "<<>>" and "<< ... >>" are dictionaries, and () and <> hold no bytes, so the text must come
    // back unchanged.
    const std::string text = "3 0 obj\n<< /A () /B <<>> /C <> /D [ () <> ] /E << /F 1 >> >>\nendobj";
    EXPECT_EQ(crypt(text), text);
}

TEST_F(CryptObjectTest, StreamDataStartsAfterTheLineEnd) {
    const std::string data = "BT (x) Tj ET";
    // The data starts after CR LF or LF alike, and the (x) inside the stream is stream data, not a
    // string.
    for (const std::string lineEnd : {"\r\n", "\n"}) {
        SCOPED_TRACE(lineEnd.size());
        const std::string head = "5 0 obj\n<< /Length 12 >>\nstream" + lineEnd;
        const std::string tail = "\nendstream\nendobj";
        EXPECT_EQ(crypt(head + data + tail), head + xorBytes(data, keys(5, data.size())) + tail);
    }
}

TEST_F(CryptObjectTest, StreamFoundAfterTheDictionaryNotInItsStrings) {
    const std::string data = "DATA";
    const std::string title = "a stream here";
    // The word "stream" inside the title string is not the keyword: the title is encrypted as a
    // string, and only the real stream after the dictionary is encrypted as stream data.
    const std::string text = "6 0 obj\n<< /T (" + title + ") /Length 4 >>\nstream\n" + data + "\nendstream\nendobj";
    PdfString cipher;
    std::string cipherBytes = xorBytes(title, keys(6, title.size()));
    cipher.setBytes(cipherBytes.data(), static_cast<std::int32_t>(cipherBytes.size()), PdfString::Kind::literal);
    EXPECT_EQ(crypt(text), "6 0 obj\n<< /T (" + cipher.render(true) + ") /Length 4 >>\nstream\n" +
                               xorBytes(data, keys(6, data.size())) + "\nendstream\nendobj");
}

TEST_F(CryptObjectTest, StreamLengthIsTheOwnLengthKeyAndStaysBeforeEndstream) {
    const std::string data = "0123456789";
    struct Case {
        const char* dictionary;
        std::size_t transformed;
    };
    // /Length1 is never taken for /Length, in either order. A /Length of 400 runs past the data
    // and stops at endstream, after 11 bytes: the 10 data bytes and the line end. A /Length of 0
    // transforms nothing.
    for (const Case& c : {Case{"<< /Length1 100 /Length 4 >>", 4}, Case{"<< /Length 4 /Length1 100 >>", 4},
                          Case{"<< /Filter /FlateDecode /Length 400 >>", 11}, Case{"<< /Length 0 >>", 0}}) {
        SCOPED_TRACE(c.dictionary);
        const std::string head = std::string("7 0 obj\n") + c.dictionary + "\nstream\n";
        const std::string body = data + "\n";
        // Only the first transformed bytes of the body are XORed; the rest, up to endstream, stay
        // plain.
        const std::string expected =
            xorBytes(body.substr(0, c.transformed), keys(7, c.transformed)) + body.substr(c.transformed);
        EXPECT_EQ(crypt(head + body + "endstream\nendobj"), head + expected + "endstream\nendobj");
    }
}

TEST_F(CryptObjectTest, GrowingStringsBeforeAStreamMoveItWhole) {
    // Two 30-byte strings that grow when encrypted, so the stream after them moves.
    const std::string content = growingPlainText(8, 30);
    const std::string data = "stream data stays intact";
    const std::string text = "8 0 obj\n<< /A (" + content + ") /B (" + content + ") /Length " +
                             std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj";
    const std::string encrypted = crypt(text);
    // Both grown strings together add more than 50 bytes.
    EXPECT_GT(encrypted.size(), text.size() + 50);
    EXPECT_EQ(crypt(encrypted), text);
    // The stream data is still encrypted whole after it moves.
    EXPECT_NE(encrypted.find("\nstream\n" + xorBytes(data, keys(8, data.size())) + "\nendstream\nendobj"),
              std::string::npos);
}

TEST_F(CryptObjectTest, StringsLongerThan10000CharactersAreTransformed) {
    // 12000 bytes in one literal string, above 10000.
    const std::string content(12000, 'q');
    const std::string text = "10 0 obj\n(" + content + ")\nendobj";
    const std::string encrypted = crypt(text);
    EXPECT_EQ(encrypted.find(content), std::string::npos);
    EXPECT_EQ(crypt(encrypted), text);
}

TEST_F(CryptObjectTest, AStringTheParserRefusesKeepsItsOwnBytes) {
    // The hex string holds a "<": the parser does not take it. It must not
    // receive the bytes of the string before it, nor disappear.
    const std::string text = "11 0 obj\n<< /A (first) /B <41<42> >>\nendobj";
    const std::string encrypted = crypt(text);
    const std::size_t b = encrypted.find("/B <");
    ASSERT_NE(b, std::string::npos);
    // The refused hex string and everything after it come back unchanged.
    EXPECT_EQ(encrypted.substr(b), "/B <41<42> >>\nendobj");
}

TEST_F(CryptObjectTest, UnclosedStringsStayWithinTheText) {
    // An unclosed literal, an unclosed hex string and a final lone backslash must each leave a
    // nonempty text.
    for (const std::string text :
         {"12 0 obj\n<< /A (never closed >>\nendobj", "12 0 obj\n<< /A <4142 >>\nendo", "12 0 obj\n<< /A (x\\"}) {
        SCOPED_TRACE(text);
        std::string copy = text;
        handler.cryptObjectText(copy, {});
        EXPECT_FALSE(copy.empty());
    }
}

// ---------------------------------------------------------------------------
// The output's settings.

TEST(OutputEncryptionTest, SetPermissionsKeepsOnlyTheChoosableBits) {
    struct Case {
        std::int32_t value;
        std::int32_t permissions;
    };
    // /P keeps only bits 3 to 6 and 9 to 12 (mask 0xF3C) from the value; bits 1 and 2 are cleared
    // and the rest are set. So 0 gives 0xFFFFF0C0, -3904, and granting only bit 9 (0x100) gives
    // -3904 + 256 = -3648.
    const std::vector<Case> cases = {
        {-4, -4},              // nothing withheld
        {-4 & ~4, -8},         // printing withheld
        {-4 & ~0x3C, -64},     // printing, modifying, copying, annotating
        {-4 & ~0xF3C, -3904},  // every permission withheld
        {0, -3904},            // bits 7, 8 and 13 to 32 are always set
        {3, -3904},            // bits 1 and 2 are always clear
        {-1, -4},
        {0x7FFFFFFF, -4},
        {static_cast<std::int32_t>(0xFFFFF0C0u | 0x100), -3648},  // only bit 9 granted
    };
    for (const Case& c : cases) {
        SecurityHandler handler;
        EXPECT_EQ(handler.setPermissions(c.value), c.permissions) << c.value;
        EXPECT_EQ(handler.permissions(), c.permissions);
    }
}

TEST(OutputEncryptionTest, SetKeyLengthFallsBackToFiveBytes) {
    struct Case {
        std::int32_t bytes;
        std::int32_t keyLength;
    };
    // Key lengths from 5 to 16 bytes are kept; any other length falls back to 5.
    for (const Case& c : {Case{0, 5}, Case{4, 5}, Case{5, 5}, Case{7, 7}, Case{16, 16}, Case{17, 5}, Case{-3, 5}}) {
        SecurityHandler handler;
        handler.setKeyLength(c.bytes);
        EXPECT_EQ(handler.keyLength(), c.keyLength) << c.bytes;
        EXPECT_EQ(handler.keyBits(), 8 * c.keyLength) << c.bytes;
    }
}

TEST(OutputEncryptionTest, PasswordSettersTakeAtMost254Characters) {
    SecurityHandler handler;
    handler.authenticate();  // tested once: no check is pending
    // A null password counts 0 characters and leaves no check pending.
    EXPECT_EQ(handler.setUserPassword(nullptr), 0);
    EXPECT_FALSE(handler.passwordCheckPending());
    EXPECT_EQ(handler.setOwnerPassword(nullptr), 0);
    const std::string long300(300, 'k');
    // 300 characters are cut to 254, and setting a user password makes a check pending again.
    EXPECT_EQ(handler.setUserPassword(long300.c_str()), 254);
    EXPECT_TRUE(handler.passwordCheckPending());
    EXPECT_EQ(handler.userPassword(), long300.substr(0, 254));
    EXPECT_EQ(handler.setOwnerPassword("owner"), 5);
    EXPECT_EQ(handler.ownerPassword(), "owner");
    EXPECT_EQ(handler.ownerPassword().size(), 5);
}

TEST(OutputEncryptionTest, EncryptDictionaryTextShape) {
    // The settings the output's handler takes before the pass: 5 bytes give
    // version 1, revision 2; more give version 2, revision 3.
    OutputXrefTable table;
    SecurityHandler handler;
    handler.setPermissions(-8);
    handler.setKeyLength(5);
    // prepareForOutput fills in /Filter, /V, /R and the key size from the settings.
    handler.prepareForOutput(table);
    EXPECT_EQ(handler.filterName(), "/Standard");
    EXPECT_EQ(handler.version(), 1);
    EXPECT_EQ(handler.revision(), 2);
    EXPECT_EQ(handler.keyBits(), 40);
    EXPECT_EQ(handler.permissions(), -8);
    EXPECT_EQ(table.fileId(0).length(), 16) << "identifiers made first";
    // The dictionary text uses CR LF line ends, the given object number and generation 0; /O and
    // /U are rendered as literal strings.
    EXPECT_EQ(handler.encryptDictionaryText(9),
              "9 0 obj\r\n<<\r\n/Filter /Standard\r\n/V 1\r\n/R 2\r\n/Length 40\r\n/O (" +
                  handler.ownerEntry().render(true) + ")\r\n/U (" + handler.userEntry().render(true) +
                  ")\r\n/P -8\r\n>>\r\nendobj\r\n");

    SecurityHandler wide;
    wide.setPermissions(-4 & ~0xF3C);
    wide.setKeyLength(16);
    // The same table, whose identifiers are already made, serves the second handler.
    wide.prepareForOutput(table);
    const std::string text = wide.encryptDictionaryText(123);
    // Version 2, revision 3, 128 bits, and /P -3904 with every choosable bit withheld.
    EXPECT_EQ(text.rfind("123 0 obj\r\n<<\r\n/Filter /Standard\r\n/V 2\r\n/R 3\r\n/Length 128\r\n/O (", 0), 0u);
    EXPECT_NE(text.find(")\r\n/P -3904\r\n>>\r\nendobj\r\n"), std::string::npos);
}

// An update's handler keeps the protection of the file it replaces: the same
// dictionary values and, with the file's identifier, the same file key; a
// join's handler carries a protected input's restrictions behind an owner
// password of its own, drawn afresh for each output, and its key length.
TEST(OutputEncryptionTest, KeptAndCarriedProtection) {
    REQUIRE_LIBRARY();
    for (const ProtectedCase& c : protectedCases()) {
        // Only inputs opened without a password are used, since authenticate is tried with the
        // empty password.
        if (!c.protection.user.empty()) continue;
        SCOPED_TRACE(c.name);
        PdfInput file(Library::get().file(c.name).string());
        ASSERT_TRUE(file.isOpen());
        SecurityHandler& input = *file.securityHandler();
        ASSERT_TRUE(input.authenticate());

        SecurityHandler kept;
        kept.keepProtectionOf(input);
        OutputXrefTable table;
        // The output's identifiers are the input's, so the kept handler derives the same file key.
        table.setIds(file.table().fileId(0), file.table().fileId(1));
        ASSERT_TRUE(kept.prepareForOutput(table));
        EXPECT_TRUE(kept.protectsOutput());
        EXPECT_EQ(kept.version(), input.version());
        EXPECT_EQ(kept.revision(), input.revision());
        EXPECT_EQ(kept.keyBits(), input.keyBits());
        EXPECT_EQ(kept.permissions(), input.permissions());
        EXPECT_EQ(kept.ownerEntry().view(), input.ownerEntry().view());
        EXPECT_EQ(kept.userEntry().view(), input.userEntry().view());
        EXPECT_EQ(fileKeyHex(kept), fileKeyHex(input));

        OutputXrefTable first, second;
        SecurityHandler carried, again, plainOwner;
        // Two carried handlers for two outputs, plus one with the same restrictions but no drawn
        // owner password, to compare /O values.
        carried.carryProtectionOf(input);
        again.carryProtectionOf(input);
        ASSERT_TRUE(carried.prepareForOutput(first));
        ASSERT_TRUE(again.prepareForOutput(second));
        EXPECT_EQ(carried.keyLength(), input.keyLength()) << "never a shorter key";
        // Carried permissions withhold at least what the input withholds: and-ing them with the
        // input's leaves them unchanged.
        EXPECT_EQ(carried.permissions() & input.permissions(), carried.permissions());
        EXPECT_EQ(carried.ownerPassword(), "") << "the drawn password is not kept";
        // The /O checks run only when the input withholds something.
        if (withholdsPermission(input.permissions())) {
            EXPECT_NE(carried.ownerEntry().view(), again.ownerEntry().view()) << "drawn afresh";
            // Without a drawn one, /O would be that of the empty owner password.
            plainOwner.withholdAlso(input.permissions());
            plainOwner.setKeyLength(input.keyLength());
            ASSERT_TRUE(plainOwner.prepareForOutput(first));
            EXPECT_NE(carried.ownerEntry().view(), plainOwner.ownerEntry().view());
        }
    }
}

// The encryption pass over a finished plain file, then the /Encrypt object and
// the table as closing writes them: qpdf must read the result with the passwords.
struct EncryptedOutput {
    // The writer and handler live on after encryptPlainFile returns, so a test can still read the
    // handler's values and the file.
    std::unique_ptr<ObjectWriter> file;
    std::unique_ptr<SecurityHandler> handler;
};

bool encryptPlainFile(const fs::path& plainPath, const fs::path& out, EncryptedOutput& output, const std::string& user,
                      const std::string& owner, std::int32_t keyLength, std::int32_t permissions,
                      const std::function<void(OutputXrefTable&)>& adjust = nullptr) {
    const std::string plain = testing_support::readFile(plainPath);
    // The plain file's cross-reference table; no entries means it could not be read.
    ReadXrefTable read = ReadXrefTable::readFrom(FileSource(plain));
    if (read.entryCount() == 0) return false;
    output.file = std::make_unique<ObjectWriter>();
    ObjectWriter& file = *output.file;
    if (!file.create(out.string())) return false;
    OutputXrefTable& table = file.table();
    // Entry 0 is skipped; each later entry takes the object's offset and type in the plain file.
    for (std::int32_t n = 1; n < read.entryCount(); ++n) table.addObject(read.getOffset(n), 0, read.getType(n));
    table.setRootObject(read.rootObject());
    table.setInfoObject(read.infoObject());
    // adjust may add entries, as one test does to try entries without an offset.
    if (adjust) adjust(table);
    output.handler = std::make_unique<SecurityHandler>();
    SecurityHandler& handler = *output.handler;
    handler.setUserPassword(user.c_str());
    handler.setOwnerPassword(owner.c_str());
    handler.setKeyLength(keyLength);
    handler.setPermissions(permissions);

    // A header line, then a comment line of bytes above 127 that marks the file as binary.
    file.write("%PDF-1.4\r\n%\xE9\xE0\xE8\xF9\r\n");
    // Read back in windows, as closing reads the plain copy.
    writeEncryptedObjects(handler, FileSource::onDemand(plainPath.string()), file);
    // The pass must have given the /Encrypt dictionary an object number.
    EXPECT_NE(table.encryptObject(), 0);
    file.writeCrossReferenceSection();
    return file.close();
}

TEST(OutputEncryptionTest, QpdfReadsWhatTheEncryptionPassWrites) {
    REQUIRE_LIBRARY();
    FOLVANE_SKIP_WITHOUT("pdftotext");
    ScratchFolder folder;
    // Stream lengths in objects of their own, before and after their streams.
    const fs::path lengths = folder / "lengths.pdf";
    // The stream lengths are objects 4 and 9, each holding 43, the byte count of its stream's
    // content; object 4 comes before its stream (object 5) and object 9 after its stream (object
    // 7).
    testing_support::writeFile(
        lengths, fx::buildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 300 ] /Contents [ 5 0 R 7 0 R ] "
                               "/Resources << /Font << /F1 8 0 R >> >> >>",
                               "43",
                               "<< /Length 4 0 R >>\nstream\nBT /F1 12 Tf 20 250 Td (Small page 1) Tj ET\n"
                               "endstream",
                               "<< /Title (Small \\(lengths\\)) >>",
                               "<< /Length 9 0 R >>\nstream\nBT /F1 9 Tf 20 200 Td (second stream) Tj ET\nendstream",
                               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "43"},
                              1, 6));
    ASSERT_EQ(testing_support::runProgram("qpdf", {"--check", lengths.string()}).exitCode, 0)
        << "the file written here is not valid";
    ASSERT_EQ(fx::pageIdentities(lengths), std::vector<std::string>{"Small page 1"});

    struct Case {
        const char* name;
        fs::path plain;
        std::string user;
        std::string owner;
        std::int32_t keyLength;
        std::int32_t permissions;
        int revision;
    };
    // A key length of 0 falls back to 5 bytes, giving revision 2; 7 and 16 bytes give revision 3.
    const std::vector<Case> cases = {
        {"40 bits, printing withheld", Library::get().plain(), "", "", 5, -8, 2},
        {"40 bits, user password", Library::get().plain(), "user", "owner", 0, -4, 2},
        {"128 bits, user password", Library::get().plain(), "user", "owner", 16, -3904, 3},
        {"128 bits, owner password only", Library::get().plain(), "", "owner", 16, -64, 3},
        {"56 bits", Library::get().plain(), "u56", "", 7, -4, 3},
        {"indirect lengths, 40 bits", lengths, "", "owner", 5, -8, 2},
        {"indirect lengths, 128 bits", lengths, "pw", "", 16, -4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = folder / "encrypted.pdf";
        EncryptedOutput output;
        ASSERT_TRUE(encryptPlainFile(c.plain, out, output, c.user, c.owner, c.keyLength, c.permissions));
        EXPECT_EQ(output.handler->revision(), c.revision);
        if (c.revision == 3) {
            // A revision 3 /U is 32 bytes, and its last 16 must be bytes 16 to 31 of the padding.
            ASSERT_EQ(output.handler->userEntry().length(), 32);
            EXPECT_EQ(std::memcmp(output.handler->userEntry().data() + 16, kPasswordPadding + 16, 16), 0);
        }
        // qpdf must pass the file with the user password and report the same file key and
        // permissions.
        ASSERT_EQ(fx::qpdf({"--check", fx::passwordArgument(c.user), out.string()}).exitCode, 0);
        EXPECT_EQ(fx::qpdfFileKey(out, c.user), fileKeyHex(*output.handler));
        EXPECT_EQ(fx::qpdfPermissions(out, c.user), std::optional<std::int32_t>(output.handler->permissions()));
        if (!c.user.empty()) {
            EXPECT_NE(fx::qpdf({"--check", "--password=wrong", out.string()}).exitCode, 0);
        }
        if (!c.owner.empty()) {
            // The owner password opens the file too.
            EXPECT_EQ(fx::qpdf({"--check", fx::passwordArgument(c.owner), out.string()}).exitCode, 0);
        }
        // The decrypted title and page texts must equal the plain file's.
        EXPECT_EQ(fx::qpdfInfo(out, c.user)["/Title"], fx::qpdfInfo(c.plain)["/Title"]);
        const fs::path decrypted = folder / "decrypted.pdf";
        ASSERT_TRUE(fx::decryptPdf(out, decrypted, c.user));
        EXPECT_EQ(fx::pageIdentities(decrypted), fx::pageIdentities(c.plain));
        // Read back by the handler of an input.
        PdfInput input(out.string());
        ASSERT_TRUE(input.isOpen());
        input.securityHandler()->setUserPassword(c.user.c_str());
        EXPECT_TRUE(input.securityHandler()->authenticate());
        EXPECT_EQ(input.securityHandler()->permissions(), output.handler->permissions());
    }
}

// The pass reads the plain file in windows and lets them go after each
// object: a stream far larger than a window, one whose data is followed by
// more white space than a window leaves room for, and one whose indirect
// length comes before it must each be written whole, so that qpdf decrypts
// the very stream data of the plain file.
TEST(OutputEncryptionTest, StreamsReadInWindowsKeepTheirData) {
    FOLVANE_SKIP_WITHOUT("qpdf");
    ScratchFolder folder;
    std::string large;
    // Adds filler lines until the stream passes 300000 bytes, far more than one window.
    for (int line = 0; large.size() < 300000; ++line) large += "% filler line " + std::to_string(line) + "\n";
    // /Length 10 takes only the digits; 3000 blanks follow them before endstream.
    const std::string blanks = "0123456789" + std::string(3000, ' ');
    // Object 6 holds 17, the length of object 7's data "seventeen bytes..", and comes before the
    // stream that refers to it.
    const std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R /Extra [ 4 0 R 5 0 R 7 0 R ] >>",
        "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 300 ] >>",
        "<< /Length " + std::to_string(large.size()) + " >>\nstream\n" + large + "\nendstream",
        "<< /Length 10 >>\nstream\n" + blanks + "\nendstream",
        "17",
        "<< /Length 6 0 R >>\nstream\nseventeen bytes..\nendstream",
    };
    const fs::path plain = folder / "plain.pdf";
    testing_support::writeFile(plain, fx::buildPdf(bodies, 1, 0));
    ASSERT_EQ(fx::qpdf({"--check", plain.string()}).exitCode, 0) << "the file written here is not valid";

    for (const std::int32_t keyLength : {5, 16}) {
        SCOPED_TRACE("key length " + std::to_string(keyLength));
        const fs::path out = folder / "encrypted.pdf";
        EncryptedOutput output;
        ASSERT_TRUE(encryptPlainFile(plain, out, output, "pw", "", keyLength, -4));
        ASSERT_EQ(fx::qpdf({"--check", "--password=pw", out.string()}).exitCode, 0);
        // qpdf's raw data for each stream must be byte for byte the same in the plain file and in
        // the output decrypted with "pw".
        for (const int stream : {4, 5, 7}) {
            const std::string object = "--show-object=" + std::to_string(stream);
            const testing_support::ProcessResult expected = fx::qpdf({object, "--raw-stream-data", plain.string()});
            ASSERT_EQ(expected.exitCode, 0);
            EXPECT_EQ(fx::qpdf({"--password=pw", object, "--raw-stream-data", out.string()}).out, expected.out)
                << "stream " << stream;
        }
    }
}

TEST(OutputEncryptionTest, EntriesWithoutOffsetAreSkipped) {
    ScratchFolder folder;
    const fs::path plain = folder / "plain.pdf";
    testing_support::writeFile(plain, fx::buildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                    "<< /Type /Pages /Kids [ ] /Count 0 >>", "<< /Title (t) >>"},
                                                   1, 3));
    EncryptedOutput output;
    std::int32_t used = 0;
    testing::internal::CaptureStderr();
    // adjust adds a free entry, 4, and an in-use entry, 5, both with offset 0, after the plain
    // file's three objects.
    ASSERT_TRUE(encryptPlainFile(plain, folder / "out.pdf", output, "", "", 5, -8, [&](OutputXrefTable& table) {
        table.addObject(0, 0, 'f');
        used = table.addObject(0, 0, 'n');
    }));
    // The pass reports the entry without an offset on stderr in exactly this text, and goes on.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "offset null 6, objet " + std::to_string(used) + " !!\r\n");
    EXPECT_EQ(used, 5);
    const std::string written = testing_support::readFile(folder / "out.pdf");
    for (int n = 1; n <= 3; ++n) {
        const std::string header = std::to_string(n).append(" 0 obj");
        EXPECT_NE(written.find("\n" + header), std::string::npos) << n;
    }
    // Neither added entry is written as an object, while objects 1 to 3 each are, at the start of
    // a line.
    EXPECT_EQ(written.find("4 0 obj"), std::string::npos);
    EXPECT_EQ(written.find("5 0 obj"), std::string::npos);
}

}  // namespace
