// Reading an input's objects out of its bytes, decrypted when it is protected.
#include "object_reader.h"
#include "pdf_input.h"

bool PdfInput::readObject(std::int32_t objectNumber, std::string& text) const {
    std::string scratch;
    std::string_view view;
    const bool ended = viewObject(objectNumber, scratch, view);
    text.assign(view);
    return ended;
}

bool PdfInput::viewObject(std::int32_t objectNumber, std::string& scratch, std::string_view& text) const {
    text = {};
    if (!xref) return false;
    // An indirect stream length is the number its own object holds. The
    // resolver holds no more than this, so that making it takes no allocation.
    return wholeObjectView(source, xref->getOffset(objectNumber), text, [this](std::int32_t lengthObject) {
        return numberObjectValue(source, xref->getOffset(lengthObject));
    }, scratch);
}

bool PdfInput::viewDecryptedObject(std::int32_t objectNumber, std::string& scratch, std::string_view& text) {
    if (!decryptsObjects()) return viewObject(objectNumber, scratch, text);
    const bool ended = readDecryptedObject(objectNumber, scratch);
    text = scratch;
    return ended;
}

bool PdfInput::readDecryptedObject(std::int32_t objectNumber, std::string& text) {
    if (!readObject(objectNumber, text)) return false;
    if (decryptsObjects()) encrypt->cryptObjectText(text, false);
    return true;
}

bool PdfInput::decryptsObjects() const {
    return xref && xref->encryptObject() != 0 && encrypt && encrypt->authenticate();
}
