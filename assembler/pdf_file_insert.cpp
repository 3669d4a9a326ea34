// Whole-file insertion into an output, and the update copy of one file.
#include <algorithm>
#include <cstring>

#include "pdf_file.h"

namespace {

// Maps one version character to its digit, and any non-digit to 4; "1.7" gives 1 from character 0
// and 7 from character 2.
int versionDigit(char c) { return c >= '0' && c <= '9' ? c - '0' : 4; }

}  // namespace

// Carries a protected input's restrictions into the output. False with
// lastError set when the input may not be taken in.
bool C_pdfFile::takeInputRestrictions(C_pdfFile& input) {
    // An input without an encryption object needs nothing. Otherwise the input must authenticate.
    // An output marked noEncryption refuses inputs that withhold permissions. Otherwise the
    // output's permissions become the bitwise AND of both, so each input can only narrow them.
    if (input.xref->encryptObject == 0) return true;
    if (!encrypt) encrypt = std::make_unique<SecurityHandler>(xref.get());
    if (!input.encrypt || !input.encrypt->authenticate()) {
        lastError = kErrorCannotDecrypt;
        return false;
    }
    if (noEncryption && withholdsPermission(input.encrypt->permissions)) {
        lastError = kErrorRestricted;
        return false;
    }
    encrypt->permissions &= input.encrypt->permissions;
    return true;
}

// Returns -1 with lastError set and input null when this is closed, is not an output, the input
// does not open, or its restrictions are refused; otherwise 0 with input open.
std::int32_t C_pdfFile::openForInsertion(const std::string& inputPath, std::unique_ptr<C_pdfFile>& input) {
    if (closed) {
        lastError = kErrorClosed;
        return -1;
    }
    if (mode != kOutput) {
        lastError = kErrorNotOutput;
        return -1;
    }
    input = std::make_unique<C_pdfFile>(inputPath, kInput);
    if (!input->isOpen()) {
        lastError = kErrorUnreadable;
        input.reset();
        return -1;
    }
    if (!takeInputRestrictions(*input)) {
        input.reset();
        return -1;
    }
    return 0;
}

// Returns the number of pages inserted, or -1 when the input could not be taken. Pages are
// numbered from 1, and firstPage returning 0 means none are listed. The form object is reserved
// before pages are copied, and its offset is filled in at close. The last input with a /DA
// replaces earlier ones, while /DR is taken only from the first input that has one.
std::int32_t C_pdfFile::insertFile(const std::string& inputPath) {
    std::unique_ptr<C_pdfFile> input;
    if (openForInsertion(inputPath, input) < 0) return -1;

    const bool hasFields = input->acroFormObject != 0 && input->fieldCount() > 0;
    if (hasFields && acroFormObject == 0) acroFormObject = xref->addObject(0, 0, 'n') - 1;

    std::int32_t inserted = 0;
    const std::int32_t pages = input->firstPage() == 0 ? 0 : input->listedPageCount();
    for (std::int32_t number = 1; number <= pages; ++number) {
        if (insertPage(*input, number, pagesObject) == kPageInserted) ++inserted;
    }

    if (hasFields) {
        for (std::int32_t field = input->firstField(); field != 0; field = input->nextField()) {
            if (std::int32_t copied = copyObject(*input, field); copied != 0) appendField(copied);
        }
        if (input->defaultAppearance.length() > 0) defaultAppearance.copyFrom(input->defaultAppearance);
        if (input->defaultResources != 0 && defaultResources == 0)
            defaultResources = copyObject(*input, input->defaultResources);
    }
    if (carryOutlines) importOutlines(*input);
    if (input->namesObject != 0) mergeNameTrees(*input);
    return inserted;
}

std::int32_t C_pdfFile::copyFile(const std::string& inputPath) {
    std::unique_ptr<C_pdfFile> input;
    if (openForInsertion(inputPath, input) < 0) return -1;
    copyMode = true;

    // The copy keeps the version of the file it replaces.
    xref->setVersion(versionDigit(input->xref->version[0]), versionDigit(input->xref->version[2]));
    // Flushing before seeking keeps buffered bytes in place. A three-character version gives the
    // same 17-byte header createOutput wrote, so it is overwritten exactly; writing then resumes
    // at the end.
    std::fflush(stream);
    fseeko(stream, 0, SEEK_SET);
    writeText(headerText(xref->version));
    fseeko(stream, 0, SEEK_END);

    // Drops the last cross-reference entry, which right after creation is the one reserved for the
    // Pages root; copy mode writes no Pages root.
    xref->removeLastObject();
    xref->setRootObject(copyObject(*input, input->xref->rootObject));
    // The file is closed at once, and 0 is returned whatever closeFile reports.
    closeFile();
    return 0;
}
