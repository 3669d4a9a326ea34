// Reading an input's objects out of its bytes, decrypted when it is protected.
#include "input/pdf_input.h"
#include "lexer/pdf_lexer.h"
#include "objects/object_reader.h"

namespace folvane {

bool PdfInput::readObject(std::int32_t objectNumber, std::string& text) const {
    std::string scratch;
    std::string_view view;
    const bool ended = viewObject(objectNumber, scratch, view);
    text.assign(view);
    return ended;
}

bool PdfInput::viewObject(std::int32_t objectNumber, std::string& scratch, std::string_view& text,
                          bool* streamless) const {
    text = {};
    if (streamless) *streamless = false;
    if (!xref) return false;
    return wholeObjectView(source, objectOffset(objectNumber), text, streamLengths(), scratch, streamless);
}

IndirectLength PdfInput::streamLengths() const {
    // An indirect stream length is the number its own object holds. The
    // resolver holds no more than this, so that making it takes no allocation.
    return [this](std::int32_t lengthObject) { return numberObjectValue(source, objectOffset(lengthObject)); };
}

std::int64_t PdfInput::objectOffset(std::int32_t n) const {
    if (!xref) return 0;
    const std::int64_t offset = xref->getOffset(n);
    if (offset == 0 || xref->offsetChecked(n)) return offset;
    std::int64_t found = offset;
    const std::int64_t standing = headerNumberAt(source, offset, n);
    if (standing != n) {
        if (!headerOffsets) headerOffsets = objectHeaderOffsets(source);
        const auto header = headerOffsets->find(n);
        // Where the file holds no header of the object, an offset that opens
        // another object's header is wrong; one that opens no header at all
        // (a damaged header) is still read.
        if (header != headerOffsets->end())
            found = header->second;
        else if (standing >= 0)
            found = 0;
    }
    xref->setCheckedOffset(n, found);
    return found;
}

bool PdfInput::viewDecryptedObject(std::int32_t objectNumber, std::string& scratch, std::string_view& text,
                                   bool* streamless) {
    if (!decryptsObjects()) return viewObject(objectNumber, scratch, text, streamless);
    if (streamless) *streamless = false;
    const bool ended = readDecryptedObject(objectNumber, scratch);
    text = scratch;
    return ended;
}

bool PdfInput::readDecryptedObject(std::int32_t objectNumber, std::string& text) {
    if (!readObject(objectNumber, text)) return false;
    if (decryptsObjects()) encrypt->cryptObjectText(text, streamLengths());
    return true;
}

std::vector<std::int32_t> PdfInput::arrayReferencesAt(std::string_view text, std::size_t valuePos) const {
    const std::size_t pos = lexer::skipControlAndSpaces(text, valuePos);
    if (pos >= text.size()) return {};
    if (text[pos] == '[') return lexer::arrayReferences(text, pos + 1);
    if (!lexer::isDigit(text[pos])) return {};

    std::int64_t n = lexer::readInteger(text.substr(pos));
    if (n <= 0 || n > XrefTable::kMaxObjectNumber) return {};
    const std::int32_t arrayObject = static_cast<std::int32_t>(n);
    if (objectOffset(arrayObject) == 0) return {};
    std::string object;
    readObject(arrayObject, object);  // the text to the end of the file when "endobj" is missing
    const std::string_view array(object);
    std::size_t open = lexer::objectValuePosition(array);
    if (open >= array.size() || array[open] != '[') return {};
    return lexer::arrayReferences(array, open + 1);
}

bool PdfInput::decryptsObjects() const {
    return xref && xref->encryptObject() != 0 && encrypt && encrypt->authenticate();
}

}  // namespace folvane
