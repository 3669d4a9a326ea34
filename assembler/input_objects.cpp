// Reading an input's objects out of its bytes, decrypted when it is protected.
#include "object_reader.h"
#include "pdf_input.h"

bool PdfInput::readObject(std::int32_t objectNumber, std::string& text) const {
    if (!xref) {
        text.clear();
        return false;
    }
    // An indirect stream length is the number its own object holds.
    return readWholeObject(fileBytes, xref->getOffset(objectNumber), text, [this](std::int32_t lengthObject) {
        return numberObjectValue(fileBytes, xref->getOffset(lengthObject));
    });
}

bool PdfInput::readDecryptedObject(std::int32_t objectNumber, std::string& text) {
    if (!readObject(objectNumber, text)) return false;
    if (decryptsObjects()) encrypt->cryptObjectText(text, false);
    return true;
}

bool PdfInput::decryptsObjects() const {
    return xref && xref->encryptObject() != 0 && encrypt && encrypt->authenticate();
}
