// The output's settings, the objects written around its pages when it is
// closed (document information, page tree root, form, catalog) and closing.
#include "output/pdf_output.h"

#include <algorithm>
#include <cerrno>
#include <exception>

#include "common/messages.h"
#include "common/version.h"
#include "platform/platform.h"

namespace folvane {

namespace {

struct RestrictionLetter {
    char letter;
    std::uint32_t bit;
};

// Printing, modifying, copying text, annotating.
constexpr RestrictionLetter kRestrictionLetters[] = {{'p', 4u}, {'m', 8u}, {'s', 16u}, {'a', 32u}};

// The permission bit a letter withholds; 0 for a letter that withholds nothing.
std::uint32_t restrictionBit(char c) {
    for (const RestrictionLetter& known : kRestrictionLetters)
        if (known.letter == c) return known.bit;
    return 0;
}

std::int32_t restrictionWord(const std::string& letters) {
    std::uint32_t word = static_cast<std::uint32_t>(SecurityHandler::kNothingWithheld);
    for (char c : letters) word &= ~restrictionBit(c);
    return static_cast<std::int32_t>(word);
}

std::string numberText(std::int32_t number) { return std::to_string(static_cast<unsigned>(number)); }

}  // namespace

std::string ignoredRestrictionLetters(std::string_view letters) {
    std::string ignored;
    for (char c : letters) {
        if (restrictionBit(c) == 0 && ignored.find(c) == std::string::npos) ignored += c;
    }
    return ignored;
}

PdfOutput::PdfOutput(const std::string& name) : filePath(name) { start(ObjectWriter::Existing::mustBeWritable); }

PdfOutput::PdfOutput(const std::string& name, const std::string& backupName)
    : filePath(name), replacedFileBackup(backupName) {
    start(ObjectWriter::Existing::anyFile);
}

void PdfOutput::start(ObjectWriter::Existing existing) {
    if (!file.create(filePath, existing)) {
        startError = errno;
        return;
    }
    file.table().setVersion(1, 4);
    file.writeHeader();
    pageTreeRoot = file.reserveObject();
    lifecycle.start();
}

// Only close() writes the file: an output left without it, by an exception
// or by a caller that forgot, is unfinished and never takes its name.
PdfOutput::~PdfOutput() { discard(); }

void PdfOutput::setSecurityAndInfo(const std::optional<std::string>& userPassword,
                                   const std::optional<std::string>& ownerPassword, bool neverEncrypt,
                                   const std::optional<std::string>& restrictionLetters, std::int32_t keyLength,
                                   const std::vector<InformationPair>& informationPairs) {
    if (userPassword || ownerPassword || restrictionLetters || keyLength != 0) {
        if (!encrypt) encrypt = std::make_unique<SecurityHandler>();
        if (userPassword) encrypt->setUserPassword(userPassword->c_str());
        if (ownerPassword) encrypt->setOwnerPassword(ownerPassword->c_str());
        if (restrictionLetters) encrypt->setPermissions(restrictionWord(*restrictionLetters));
        encrypt->setKeyLength(keyLength);
    }
    if (neverEncrypt) setNoEncryption(true);
    for (const InformationPair& pair : informationPairs) setInfo(pair.key, pair.value);
}

void PdfOutput::writeInfoObject() {
    const std::int32_t number = file.beginNewObject();
    file.table().setInfoObject(number);
    std::string text = "\r\n<<\r\n/Producer (Folvane version ";
    text += kFolvaneVersion;
    text += ")\r\n";
    for (std::size_t i = 0; i < kInformationKeyCount; ++i) {
        const PdfString& value = information.value(i);
        if (value.length() == 0) continue;
        text += kInformationKeys[i];
        text += " (" + value.render(true) + ")\r\n";
    }
    for (const InformationPair& entry : information.otherEntries()) {
        const std::int32_t index = DocumentInformation::indexOf(entry.key);
        if (index >= 0 && information.value(static_cast<std::size_t>(index)).length() != 0) continue;
        text += entry.key + " " + entry.value + "\r\n";
    }
    file.write(text + ">>\r\n");
    file.endObject();
}

void PdfOutput::writePageTreeRoot() {
    file.beginObject(pageTreeRoot);
    std::string text = "\r\n<<\r\n/Type /Pages\r\n/Count " + numberText(pageCount()) + "\r\n/Kids [\r\n";
    for (std::int32_t page : pageObjects) text += "   " + referenceText(page) + "\r\n";
    file.write(text + "]\r\n>>\r\n");
    file.endObject();
}

void PdfOutput::writeAcroForm() {
    file.beginObject(formFields.object);
    std::string text = "\r\n<<\r\n /Fields [ ";
    for (std::int32_t field : formFields.fields) text += referenceText(field) + " ";
    text += "]\r\n";
    // A hexadecimal /DA keeps its form.
    if (formFields.appearance.length() > 0) text += "/DA " + formFields.appearance.delimitedText() + "\r\n";
    if (formFields.resources != 0)
        text += "/DR " + referenceText(formFields.resources) + "\r\n";
    else if (!formFields.resourcesText.empty())
        text += "/DR " + formFields.resourcesText + "\r\n";
    if (formFields.needAppearances) text += "/NeedAppearances true\r\n";
    file.write(text + ">>\r\n");
    file.endObject();
}

void PdfOutput::writeCatalog() {
    const std::int32_t number = file.beginNewObject();
    file.table().setRootObject(number);
    std::string text = "\r\n<<\r\n/Type /Catalog\r\n/Pages " + referenceText(pageTreeRoot) + "\r\n";
    if (nameTrees.object != 0) text += "/Names " + referenceText(nameTrees.object) + "\r\n";
    if (catalogDestsObject != 0) text += "/Dests " + referenceText(catalogDestsObject) + "\r\n";
    if (formFields.object != 0) text += "/AcroForm " + referenceText(formFields.object) + "\r\n";
    if (layersObject != 0) text += "/OCProperties " + referenceText(layersObject) + "\r\n";
    if (lifecycle.outlines() == OutputLifecycle::Outlines::written)
        text += "/PageMode /UseOutlines\r\n/Outlines " + referenceText(bookmarks.root) + "\r\n";
    file.write(text + ">>\r\n");
    file.endObject();
}

bool PdfOutput::close() {
    // Never started, or discarded: nothing was written.
    if (!lifecycle.isStarted() || lifecycle.stage() == OutputLifecycle::Stage::discarded) return false;
    if (lifecycle.hasEnded()) return failure == CloseFailure::none;  // closed before
    const bool copying = lifecycle.isCopying();
    writeInfoObject();
    if (!copying) {
        writePageTreeRoot();
        if (formFields.object != 0) writeAcroForm();
        listDestinationsInBothForms();
        if (nameTrees.present) writeNameTrees();
        if (!nameTrees.catalogDestinations.empty()) writeCatalogDestinations();
        if (!bookmarks.items.empty()) writeOutlines();
        if (layers.present) writeOptionalContent();
        writeCatalog();
    }
    lifecycle.close();
    // Scratch files that fail are removed: an output that was to be
    // protected never stands in the clear, and no output stands half written.
    if (encrypt && !noEncryption && encrypt->protectsOutput() && !writeEncryptedCopy()) {
        failure = CloseFailure::notWritten;
        file.discard();
        return false;
    }
    file.writeCrossReferenceSection();
    // An update replaces the only other copy: it waits for the bytes to be durable.
    const bool replacing = !replacedFileBackup.empty();
    if (!file.finish(replacing)) {
        failure = CloseFailure::notWritten;
        file.discard();
        return false;
    }
    if (copying && !copyHoldsEveryPage()) {
        failure = CloseFailure::copyShortOfPages;
        file.discard();
        return false;
    }
    return giveFileItsName();
}

bool PdfOutput::giveFileItsName() {
    if (replacedFileBackup.empty()) {
        if (file.commit()) return true;
        failure = CloseFailure::notWritten;
        return false;
    }
    // Both renames or neither: a signal waits until the file stands under
    // its name again, old or new.
    const platform::SignalsHeld held;
    // The old file becomes the backup, replacing an older one; a backup is
    // removed only while the file it would back up is still there, and a
    // folder of the backup's name is no backup.
    bool moved = platform::renameFile(filePath, replacedFileBackup);
    int reason = errno;
    if (!moved && platform::fileExists(filePath) && !platform::isFolder(replacedFileBackup)) {
        platform::removeFile(replacedFileBackup);
        moved = platform::renameFile(filePath, replacedFileBackup);
        reason = errno;
    }
    if (!moved) {
        backupError = reason;
        failure = CloseFailure::noBackup;
        file.discard();
        return false;
    }
    if (!file.commit()) {
        platform::renameFile(replacedFileBackup, filePath);
        failure = CloseFailure::notWritten;
        return false;
    }
    platform::syncFolderOf(filePath);
    return true;
}

void PdfOutput::discard() {
    if (!lifecycle.isStarted() || file.isCommitted()) return;
    lifecycle.discard();
    file.discard();
}

}  // namespace folvane
