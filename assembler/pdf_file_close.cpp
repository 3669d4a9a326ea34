// Output settings and closing: the objects written around the pages, the
// encryption pass, the cross-reference section.
#include <cerrno>
#include <cstring>
#include <ctime>

#include "messages.h"
#include "pdf_file.h"
#include "platform/platform.h"
#include "version.h"

namespace {

// Formats one unsigned value into a 64-byte buffer, and snprintf cuts off anything longer, so the
// patterns passed here are short fixed text around a single number.
std::string format(const char* pattern, unsigned a) {
    char line[64];
    std::snprintf(line, sizeof line, pattern, a);
    return line;
}

// Starts from the value that withholds nothing and clears one bit per recognised letter: p clears
// 4, m clears 8, s clears 16 and a clears 32. Other letters are ignored, and a repeated letter
// changes nothing. For example, "pa" clears 4 and 32 from the starting word.
std::int32_t restrictionWord(const char* letters) {
    std::uint32_t word = static_cast<std::uint32_t>(SecurityHandler::kNothingWithheld);
    for (const char* c = letters; *c; ++c) {
        switch (*c) {
            case 'p': word &= ~4u; break;
            case 'm': word &= ~8u; break;
            case 's': word &= ~16u; break;
            case 'a': word &= ~32u; break;
            default: break;
        }
    }
    return static_cast<std::int32_t>(word);
}

}  // namespace

// A handler is created only when some protection setting is given, and a call with none of them
// leaves an existing handler untouched. Information pairs go through setInfo, so a pair whose key
// is not one of kInformationKeys is dropped. Returns this.
C_pdfFile* C_pdfFile::setSecurityAndInfo(const char* userPassword, const char* ownerPassword, bool neverEncrypt,
                                         const char* restrictionLetters, std::int32_t keyLength,
                                         const std::vector<InformationPair>& informationPairs) {
    if (userPassword || ownerPassword || restrictionLetters || keyLength != 0) {
        if (!encrypt) encrypt = std::make_unique<SecurityHandler>(xref.get());
        if (userPassword) encrypt->setUserPassword(userPassword);
        if (ownerPassword) encrypt->setOwnerPassword(ownerPassword);
        if (restrictionLetters) encrypt->setPermissions(restrictionWord(restrictionLetters));
        // The key length is passed on even when it is 0, whenever any other setting opened this
        // branch.
        encrypt->setKeyLength(keyLength);
    }
    // Only a true flag is applied here; false does not undo an earlier setNoEncryption(true).
    if (neverEncrypt) setNoEncryption(true);
    for (const InformationPair& pair : informationPairs)
        setInfo(pair.key, pair.value.data(), static_cast<std::int32_t>(pair.value.size()));
    return this;
}

bool C_pdfFile::setNoEncryption(bool flag) {
    noEncryption = flag;
    return noEncryption;
}

// Appends one kid reference for the Pages root that writePageTreeRoot writes at close, and returns
// the new count. kidCapacity only follows the growth in steps of kKidGrowth alongside the vector.
std::int32_t C_pdfFile::addPageNumber(std::int32_t objectNumber) {
    if (kidCount == kidCapacity) kidCapacity += kKidGrowth;
    kids.push_back(objectNumber);
    return ++kidCount;
}

// The object number used is addObject's result less one, and the entry takes the current write
// position as its offset. /Producer is always written, and each information value only when it is
// non-empty.
void C_pdfFile::writeInfoObject() {
    const std::int32_t number = xref->addObject(position(), 0, 'n') - 1;
    xref->setInfoObject(number);
    std::string text = format("%u 0 obj\r\n<<\r\n", static_cast<unsigned>(number));
    text += "/Producer (Folvane version ";
    text += kFolvaneVersion;
    text += ")\r\n";
    for (std::size_t i = 0; i < kInformationKeyCount; ++i) {
        const PdfString& value = info[i];
        if (value.length() == 0) continue;
        text += kInformationKeys[i];
        text += " (" + value.render(true) + ")\r\n";
    }
    text += ">>\r\nendobj\r\n";
    writeText(text);
}

// pagesObject was reserved when the output was created; only its offset is filled in here, after
// all pages are written. /Count comes from pageCount, not from the number of kids listed.
void C_pdfFile::writePageTreeRoot() {
    xref->setOffset(pagesObject, position());
    std::string text = format("%u 0 obj\r\n<<\r\n/Type /Pages\r\n", static_cast<unsigned>(pagesObject));
    text += format("/Count %u\r\n/Kids [\r\n", static_cast<unsigned>(pageCount));
    for (std::int32_t kid : kids) text += format("   %u 0 R\r\n", static_cast<unsigned>(kid));
    text += "]\r\n>>\r\nendobj\r\n";
    writeText(text);
}

// acroFormObject was reserved earlier (insertFile does so for the first input with fields), so
// only its offset is set here. Fields are written up to the 0 entry that ends fieldList.
void C_pdfFile::writeAcroForm() {
    xref->setOffset(acroFormObject, position());
    std::string text = format("%u 0 obj\r\n<<\r\n /Fields [ ", static_cast<unsigned>(acroFormObject));
    for (std::int32_t field : fieldList) {
        if (field == 0) break;
        text += format("%u 0 R ", static_cast<unsigned>(field));
    }
    text += "]\r\n";
    if (defaultAppearance.length() > 0) {
        // A hexadecimal /DA keeps its form.
        if (defaultAppearance.kind() == PdfString::Kind::hex)
            text += "/DA <" + defaultAppearance.render(true) + ">\r\n";
        else
            text += "/DA (" + defaultAppearance.render(true) + ")\r\n";
    }
    // /DR is written only when a resource object number was copied in.
    if (defaultResources != 0) text += format("/DR %u 0 R\r\n", static_cast<unsigned>(defaultResources));
    text += ">>\r\nendobj\r\n";
    writeText(text);
}

// Written last at close, after the page tree, form, name trees and outlines, so namesObject and
// outlinesWritten already hold their final values when the catalog refers to them.
void C_pdfFile::writeCatalog() {
    const std::int32_t number = xref->addObject(position(), 0, 'n') - 1;
    xref->setRootObject(number);
    std::string text = format("%u 0 obj\r\n<<\r\n/Type /Catalog\r\n", static_cast<unsigned>(number));
    text += format("/Pages %u 0 R\r\n", static_cast<unsigned>(pagesObject));
    if (namesObject != 0) text += format("/Names %u 0 R\r\n", static_cast<unsigned>(namesObject));
    if (acroFormObject != 0) text += format("/AcroForm %u 0 R\r\n", static_cast<unsigned>(acroFormObject));
    if (outlinesWritten)
        text += format("/PageMode /UseOutlines\r\n/Outlines %u 0 R\r\n", static_cast<unsigned>(outlinesObject));
    text += ">>\r\nendobj\r\n";
    writeText(text);
}

// Writes every object again, encrypted, into a scratch file that then takes
// the output's place. False when the scratch file cannot be made.
bool C_pdfFile::encryptOutput() {
    // The scratch name is the output path, a dot, the current time in seconds, then ".pdf";
    // out.pdf becomes out.pdf.<seconds>.pdf.
    scratchPath = path + "." + std::to_string(static_cast<long long>(std::time(nullptr))) + ".pdf";
    std::FILE* scratch = std::fopen(scratchPath.c_str(), "wb");
    if (!scratch) {
        diagnostic(kDiagnosticCannotCreateEncryptedCopy, scratchPath.c_str(), std::strerror(errno));
        // With scratchPath cleared, closeFile has nothing to rename; it removes the plain output
        // instead.
        scratchPath.clear();
        return false;
    }
    std::setvbuf(scratch, nullptr, _IOFBF, 1 << 20);
    const std::string header = headerText(xref->version);
    std::fwrite(header.data(), 1, header.size(), scratch);
    // The plain output is read back whole; its objects are read from memory.
    std::fflush(stream);
    std::string plain;
    platform::readWholeFile(path, plain);
    encrypt->readObjectsFrom(plain);
    encrypt->encryptFile(scratch);
    encrypt->readObjectsFrom({});

    // The encryption dictionary becomes a new object at the scratch file's current end;
    // encryptObject records its number for the cross-reference written next.
    const std::int32_t number = xref->addObject(ftello(scratch), 0, 'n') - 1;
    std::string dictionary = encrypt->encryptDictionaryText(number);
    std::fwrite(dictionary.data(), 1, dictionary.size(), scratch);
    xref->encryptObject = number;
    // From here on, stream is the scratch file: closeFile writes the cross-reference into it,
    // closes it and renames it over path.
    std::fclose(stream);
    stream = scratch;
    return true;
}

// Returns false for a file that never opened, and true at once when already closed, so the
// destructor's call after an explicit close does nothing. An output gets its info object first,
// then, unless in copy mode, page tree root, form, name trees, outlines and catalog; copyFile sets
// the root itself. Protection applies only with a handler, noEncryption off, and either withheld
// permissions or a user password.
bool C_pdfFile::closeFile() {
    if (!opened) return false;
    if (closed) return true;
    bool succeeded = true;
    bool encrypted = false;
    bool protectFailed = false;
    if (mode == kOutput && stream) {
        writeInfoObject();
        if (!copyMode) {
            writePageTreeRoot();
            if (acroFormObject != 0) writeAcroForm();
            if (hasNames) writeNameTrees();
            if (outlineItemCount != 0) writeOutlines();
            writeCatalog();
        }
        const bool protect = encrypt && !noEncryption &&
                             (encrypt->permissions != SecurityHandler::kNothingWithheld || encrypt->userPasswordLength != 0);
        if (protect) {
            encrypted = encryptOutput();
            protectFailed = !encrypted;
            succeeded = encrypted;
        }
        // The cross-reference is written only when protection was not needed or succeeded; after a
        // failed protection, the plain file is removed below instead.
        if (succeeded) xref->writeXref(stream);
    }
    if (stream) {
        // fclose flushes the last buffered bytes, so a write failure there also marks the close as
        // failed.
        if (std::fclose(stream) != 0) succeeded = false;
        stream = nullptr;
    }
    if (protectFailed) {
        // An output that was to be protected must not stay readable in the clear.
        platform::removeFile(path);
    }
    if (encrypted) {
        // If the rename fails, the plain file at path is removed too, so no unprotected output
        // remains under that name.
        if (!platform::renameFile(scratchPath, path)) {
            diagnostic(kDiagnosticCannotRenameEncryptedCopy, scratchPath.c_str(), path.c_str());
            platform::removeFile(path);
            succeeded = false;
        }
    }
    // Set even when closing failed, so no later call tries again.
    closed = true;
    return succeeded;
}
