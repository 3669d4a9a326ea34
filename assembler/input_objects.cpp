// Reading an input's objects out of its bytes, decrypted when it is protected.
#include "object_reader.h"
#include "pdf_input.h"

std::int32_t PdfInput::readObject(std::int32_t objectNumber, std::string& text) const {
    if (!xref) {
        text.clear();
        return -1;
    }
    // An indirect stream length is the number its own object holds.
    return readWholeObject(fileBytes, xref->getOffset(objectNumber), text, [this](std::int32_t lengthObject) {
        return numberObjectValue(fileBytes, xref->getOffset(lengthObject));
    });
}

std::int32_t PdfInput::readDecryptedObject(std::int32_t objectNumber, std::string& text) {
    std::int32_t end = readObject(objectNumber, text);
    if (end < 0) return -1;
    text.resize(static_cast<std::size_t>(end));
    if (decryptsObjects()) encrypt->cryptObjectText(text, false);
    return static_cast<std::int32_t>(text.size());
}

bool PdfInput::decryptsObjects() const {
    return xref && xref->encryptObject() != 0 && encrypt && encrypt->authenticate();
}
