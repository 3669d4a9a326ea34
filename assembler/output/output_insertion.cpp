// Inserting into the output: single pages through a copier, whole files with
// their fields, bookmarks and name trees, and the update copy of one file.
#include "output/pdf_output.h"

#include "input/pdf_input.h"
#include "lexer/pdf_lexer.h"

namespace folvane {

namespace {

// Digit at of a version text; 4 where it holds none.
int versionDigit(std::string_view version, std::size_t at) {
    return at < version.size() && lexer::isDigit(version[at]) ? version[at] - '0' : 4;
}

}  // namespace

ObjectCopier PdfOutput::copierFor(PdfInput& input) {
    using Pages = ObjectCopier::PageReferences;
    // An input's objects mostly all go into the output: room for them at
    // once, so that the table is not moved again and again as it grows.
    if (input.isOpen()) file.table().reserveObjects(input.table().entryCount());
    return ObjectCopier(input, file, lifecycle.isCopying() ? Pages::copyPages : Pages::reservePlaces);
}

PageInsertion PdfOutput::insertPage(ObjectCopier& copier, std::int32_t pageIndex) {
    if (lifecycle.hasEnded()) return PageInsertion::outputClosed;
    const ObjectCopier::CopiedPage page = copier.copyPage(pageIndex, pageTreeRoot);
    if (page.result == PageInsertion::inserted) pageObjects.push_back(page.objectNumber);
    return page.result;
}

FileError PdfOutput::takeInputRestrictions(PdfInput& input) {
    if (!input.isProtected()) return FileError::none;
    if (!encrypt) encrypt = std::make_unique<SecurityHandler>();
    SecurityHandler* inputHandler = input.securityHandler();
    if (!inputHandler || !inputHandler->authenticate()) return FileError::cannotDecrypt;
    if (noEncryption && withholdsPermission(inputHandler->permissions())) return FileError::restricted;
    encrypt->carryProtectionOf(*inputHandler);
    return FileError::none;
}

// Whether a whole input can go into this output: none when it can.
FileError PdfOutput::takeIn(PdfInput& input) {
    if (lifecycle.hasEnded()) return FileError::closed;
    if (!input.isOpen()) return FileError::unreadable;
    return takeInputRestrictions(input);
}

FileInsertion PdfOutput::insertFile(PdfInput& input) {
    if (const FileError error = takeIn(input); error != FileError::none) return {0, error};
    ObjectCopier copier = copierFor(input);

    const bool hasFields = input.form().object != 0 && input.fieldCount() > 0;
    std::vector<FieldTitle> fieldTitles;
    if (hasFields) {
        for (std::int32_t field : input.fields()) fieldTitles.push_back(FieldTitle{field, input.fieldTitle(field)});
    }
    // Before anything is copied: the copies are written with the new names.
    copier.setRenames(takenNames.plannedRenames(input.names(), fieldTitles));
    if (hasFields && formFields.object == 0) formFields.object = file.reserveObject();

    input.readPageTree();
    std::int32_t inserted = 0;
    const std::int32_t pages = input.foundPageCount();
    for (std::int32_t number = 1; number <= pages; ++number) {
        if (insertPage(copier, number) == PageInsertion::inserted) ++inserted;
    }

    if (hasFields) insertFields(input, copier, fieldTitles);
    if (carryOutlines) importOutlines(input, copier);
    if (input.names().object != 0) mergeNameTrees(input, copier);
    if (!input.names().catalogDestinations.empty()) mergeCatalogDestinations(input, copier);
    if (input.optionalContent().present) mergeOptionalContent(input, copier);
    return {inserted, FileError::none};
}

void PdfOutput::insertFields(PdfInput& input, ObjectCopier& copier, const std::vector<FieldTitle>& fieldTitles) {
    const std::map<std::int32_t, PdfString>& renamed = copier.inputRenames().rootFieldTitles;
    for (const FieldTitle& field : fieldTitles) {
        const std::int32_t copied = copier.copyObject(field.field);
        if (copied == 0) continue;
        formFields.fields.push_back(copied);
        const auto found = renamed.find(field.field);
        const PdfString& title = found == renamed.end() ? field.title : found->second;
        if (title.length() > 0) takenNames.takeRootFieldName(title.view());
    }
    if (input.form().appearance.length() > 0) formFields.appearance = input.form().appearance;
    if (input.form().needAppearances) formFields.needAppearances = true;
    // The first input with /DR gives it, whether as an object or written in place.
    if (formFields.resources != 0 || !formFields.resourcesText.empty()) return;
    if (input.form().resources != 0)
        formFields.resources = copier.copyObject(input.form().resources);
    else if (!input.form().resourcesText.empty())
        formFields.resourcesText = copier.copyReferences(input.form().resourcesText);
}

FileCopy PdfOutput::copyFile(PdfInput& input, bool keepInformation) {
    // No security setting of its own: a protected file keeps its protection.
    const bool keepProtection = !encrypt && input.isProtected();
    if (const FileError error = takeIn(input); error != FileError::none) return {false, error, CloseFailure::none};
    if (keepProtection) {
        encrypt->keepProtectionOf(*input.securityHandler());
        file.table().setIds(input.table().fileId(0), input.table().fileId(1));
    }
    // What the copy must hold: the pages of a tree that can be read whole.
    if (input.pagesObject() != 0) input.readPageTree();
    if (input.foundPageCount() == 0 || !input.pageTreeReadWhole())
        return {false, FileError::pageTreeUnreadable, CloseFailure::none};
    copySourcePages = input.foundPageCount();
    lifecycle.beginCopy();

    // The copy keeps the version of the file it replaces.
    const std::string& version = input.table().version();
    file.table().setVersion(versionDigit(version, 0), versionDigit(version, 2));
    file.rewriteHeader();

    // No page tree of its own: the number reserved for it is given back.
    file.table().removeLastObject();
    ObjectCopier copier = copierFor(input);
    file.table().setRootObject(copier.copyObject(input.table().rootObject()));
    if (keepInformation) keepInformationOf(input, copier);
    const bool closedWell = close();
    return {closedWell,      FileError::none, closedWell ? CloseFailure::none : failure,
            copySourcePages, copyFoundPages,  backupError};
}

void PdfOutput::keepInformationOf(const PdfInput& input, ObjectCopier& copier) {
    for (std::size_t i = 0; i < kInformationKeyCount; ++i) {
        const std::string value = input.getInfo(kInformationKeys[i]);
        if (!value.empty() && information.value(i).length() == 0) setInfo(kInformationKeys[i], value);
    }
    // The objects other entries refer to come along, after the catalog's.
    for (const InformationPair& entry : input.information().otherEntries())
        information.otherEntries().push_back(InformationPair{entry.key, copier.copyReferences(entry.value)});
}

// The finished copy read back as a reader would take it up: its catalog,
// then its page tree.
bool PdfOutput::copyHoldsEveryPage() {
    PdfInput copy(file.scratchPath());
    copy.readPageTree();
    copyFoundPages = copy.pageTreeReadWhole() ? copy.foundPageCount() : 0;
    return copyFoundPages >= copySourcePages;
}

}  // namespace folvane
