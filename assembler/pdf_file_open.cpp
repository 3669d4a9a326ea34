// Creating a PDF file object: opening an input far enough to reach its pages,
// form fields and document information, or creating an empty output.
#include <algorithm>
#include <cstring>

#include "messages.h"
#include "object_reader.h"
#include "pdf_file.h"
#include "pdf_lexer.h"
#include "platform/platform.h"

// Each index here is the same index in nameLists and nameTable, which keeps categories apart while
// reading, merging and writing.
const char* const nameCategories[C_pdfFile::kNameCategoryCount + 1] = {
    "Dests", "AP", "JavaScript", "Pages", "Templates", "IDS", "URLS", ""};

namespace {

constexpr std::size_t kOutputBufferSize = 1 << 20;

using lexer::isDigit;
using lexer::npos;

// Text of an object up to (not including) its first "endobj"; empty when it has none.
std::string_view bodyOf(std::string_view text) {
    const std::size_t endobj = lexer::firstOccurrence(text, "endobj");
    return endobj == npos ? std::string_view() : text.substr(0, endobj);
}

}  // namespace

// path keeps at most kPathLength (254) characters, but openInput receives the full name. opened
// starts true and is cleared only when no cross-reference was read, or an output's stream was not
// created; an input whose catalog stopped partway still counts as open. fieldList starts as a
// single 0 entry, and nameTable gets one row per category plus a closing row with a null category.
C_pdfFile::C_pdfFile(const std::string& name, std::int32_t openMode) {
    path = name.substr(0, std::min(name.size(), kPathLength));
    mode = openMode;
    opened = true;
    fieldList.assign(1, 0);
    for (std::int32_t i = 0; i < kNameCategoryCount; ++i)
        nameTable.push_back(NameTree{nameCategories[i], &nameLists[static_cast<std::size_t>(i)], 0});
    nameTable.push_back(NameTree{});

    if (mode == kInput) openInput(name);
    else if (mode == kOutput) createOutput();
    if (!xref || (mode == kOutput && !stream)) opened = false;
}

// closeFile runs first so an output receives its closing objects; it normally leaves stream null,
// so the fclose here acts only on a stream it left open.
C_pdfFile::~C_pdfFile() {
    closeFile();
    // Node by node: a deep tree must not be freed by recursion.
    freePageTree();
    if (stream) std::fclose(stream);
    stream = nullptr;
}

// Only for inputs; returns the end position from readWholeObject, or -1 with text cleared. A
// /Length given as a reference is resolved through the lambda, which reads the number held by that
// object.
std::int32_t C_pdfFile::readObject(std::int32_t objectNumber, std::string& text) const {
    if (!xref || mode != kInput) {
        text.clear();
        return -1;
    }
    // An indirect stream length is the number its own object holds.
    return readWholeObject(fileBytes, xref->getOffset(objectNumber), text, [this](std::int32_t lengthObject) {
        return numberObjectValue(fileBytes, xref->getOffset(lengthObject));
    });
}

// Cuts the text at end, then decrypts it in place when the file is protected and authenticates.
// Returns the size after decryption, or -1.
std::int32_t C_pdfFile::readInputObject(std::int32_t objectNumber, std::string& text) {
    std::int32_t end = readObject(objectNumber, text);
    if (end < 0) return -1;
    text.resize(static_cast<std::size_t>(end));
    if (decryptsObjects()) encrypt->cryptObjectText(text, false);
    return static_cast<std::int32_t>(text.size());
}

bool C_pdfFile::decryptsObjects() const {
    // authenticate is called on every check.
    return xref && xref->encryptObject != 0 && encrypt && encrypt->authenticate();
}

// A file whose cross-reference has no entries leaves xref null, so the constructor marks it not
// open. A handler is made for every input, but decryptsObjects uses it only when encryptObject is
// set. A root without an offset only produces a diagnostic; reading is still attempted.
void C_pdfFile::openInput(const std::string& name) {
    // The whole file is read at once; every object is then read from memory.
    platform::readWholeFile(name, fileBytes);
    xref = std::make_unique<XrefTable>(XrefTable::readFrom(fileBytes));
    if (xref->entryCount == 0) {
        xref.reset();
        return;
    }
    encrypt = std::make_unique<SecurityHandler>(xref.get(), fileBytes);

    const std::int32_t root = xref->rootObject;
    if (xref->getOffset(root) == 0) diagnostic(kDiagnosticRootWithoutOffset, root);
    std::string rootText;
    if (readInputObject(root, rootText) < 0) return;
    readCatalog(rootText);
}

// Reading stops at the first missing part. Without /Pages nothing else is read. A /Names
// dictionary that cannot be read leaves hasNames false and skips form, page count, information and
// outlines. A missing /Count skips information and outlines.
void C_pdfFile::readCatalog(std::string& rootText) {
    const std::string_view catalog = bodyOf(rootText);

    // The catalog's keys are read where their names first occur.
    const std::size_t pages = lexer::valueAfterKey(catalog, "/Pages");
    if (pages == npos) return;
    pagesObject = lexer::readObjectNumber(catalog.substr(pages));
    if (const std::size_t at = lexer::valueAfterKey(catalog, "/Outlines"); at != npos)
        outlinesObject = lexer::readObjectNumber(catalog.substr(at));
    if (const std::size_t at = lexer::valueAfterKey(catalog, "/Names"); at != npos) {
        namesObject = lexer::readObjectNumber(catalog.substr(at));
        readNamesDictionary();
        if (!hasNames) return;
    }
    if (const std::size_t at = lexer::valueAfterKey(catalog, "/AcroForm"); at != npos) readAcroFormOf(catalog, at);
    if (!readPageCount()) return;
    readInfo();
    if (outlinesObject != 0) readOutlineRoot();
}

// For each category, finds the first occurrence of its name, then reads the number after the next
// space: "/Dests 12 0 R" gives 12. currentNameList must point at that category's list before
// readNameTree, which appends to it. hasNames becomes true even when no category is found.
void C_pdfFile::readNamesDictionary() {
    std::string text;
    std::int32_t end = readObject(namesObject, text);
    if (end < 0) return;
    std::string_view names = std::string_view(text).substr(0, static_cast<std::size_t>(end));
    for (NameTree& row : nameTable) {
        if (!row.category || !*row.category) break;
        // The category's name, then the number after the blanks that follow it.
        const std::size_t found = lexer::firstOccurrence(names, row.category);
        if (found == npos) continue;
        std::size_t pos = names.find(' ', found);
        pos = lexer::skipSpaces(names, pos == npos ? names.size() : pos);
        if (pos >= names.size()) continue;
        const std::int32_t tree = lexer::readObjectNumber(names.substr(pos));
        currentNameList = row.list;
        readNameTree(tree);
        row.treeObject = tree;
    }
    hasNames = true;
}

void C_pdfFile::readAcroFormOf(std::string_view catalog, std::size_t afterKey) {
    // The value decides: an object number, or a dictionary written in place.
    std::size_t valuePos = lexer::skipWhiteSpace(catalog, afterKey);
    if (valuePos < catalog.size() && isDigit(catalog[valuePos])) {
        // An object number without an offset stays in acroFormObject, but no fields are read from
        // it.
        acroFormObject = lexer::readObjectNumber(catalog.substr(valuePos));
        if (xref->getOffset(acroFormObject) == 0) return;
        std::string text;
        if (readInputObject(acroFormObject, text) < 0) return;
        std::size_t open = text.find('<');
        if (open != std::string::npos) readAcroForm(std::string_view(text).substr(open));
        return;
    }
    // Any other value (null, a name) is no form: the next "<" would belong to another key.
    if (catalog.compare(std::min(valuePos, catalog.size()), 2, "<<") != 0) return;
    // -1 stands for a form written in place; it is non-zero, so insertFile treats the input as
    // having a form.
    acroFormObject = -1;
    readAcroForm(catalog.substr(valuePos));
}

// Each run of digits in /Fields starts a reference, and scanning resumes after the next 'R'. For
// example, "[ 5 0 R 9 0 R ]" appends 5, then 9, and stops at ']'. Returns -1 when text does not
// start with "<<", otherwise 0.
std::int32_t C_pdfFile::readAcroForm(std::string_view text) {
    if (text.substr(0, 2) != "<<") return -1;
    // The dictionary as far as the first ">" of the ">>" that closes it.
    const std::size_t end = lexer::plainDictionaryEnd(text.substr(2));
    const std::string_view form = text.substr(0, end == npos ? text.size() : end);

    if (std::size_t scan = lexer::valueAfterKey(form, "/Fields"); scan != npos) {
        while (scan < form.size()) {
            while (scan < form.size() && !isDigit(form[scan]) && form[scan] != ']') ++scan;
            if (scan >= form.size() || form[scan] == ']') break;
            appendField(lexer::readObjectNumber(form.substr(scan)));
            std::size_t r = form.find('R', scan);
            scan = r == npos ? form.size() : r + 1;
        }
    }
    if (const std::size_t at = lexer::valueAfterKey(form, "/DA"); at != npos) {
        std::size_t valuePos = lexer::skipWhiteSpace(form, at);
        defaultAppearance.parseString(form.substr(std::min(valuePos, form.size())));
    }
    if (const std::size_t at = lexer::valueAfterKey(form, "/DR"); at != npos)
        defaultResources = lexer::readObjectNumber(form.substr(at));
    return 0;
}

// On a negative end the whole text is searched. Returns false when /Count is absent. The clamp
// turns a count of 5000 in a file of 300 entries into 300, and a negative count into 0.
bool C_pdfFile::readPageCount() {
    std::string text;
    std::int32_t end = readObject(pagesObject, text);
    std::string_view pages = end < 0 ? std::string_view(text) : std::string_view(text).substr(0, static_cast<std::size_t>(end));
    const lexer::KeyLookup lookup = lexer::findKey(pages, "/Count");
    if (!lookup.found()) return false;
    const std::int64_t count = lexer::readInteger(pages.substr(lookup.valuePos));
    // A file cannot hold more pages than objects.
    pageCount = static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, xref->entryCount));
    return true;
}

// Each information key is looked up in the body before "endobj", and its value is parsed from the
// first non-blank character after the key.
void C_pdfFile::readInfo() {
    if (xref->infoObject == 0) return;
    std::string text;
    if (readInputObject(xref->infoObject, text) < 0) return;
    const std::size_t limit = lexer::firstOccurrence(text, "endobj");
    if (limit == npos) return;
    std::string_view values = std::string_view(text).substr(0, limit);
    for (std::size_t i = 0; i < kInformationKeyCount; ++i) {
        const std::size_t at = lexer::valueAfterKey(values, kInformationKeys[i]);
        if (at == npos) continue;
        std::size_t valuePos = lexer::skipWhiteSpace(values, at);
        if (valuePos < values.size()) info[i].parseString(values.substr(valuePos));
    }
}

// The first entry added here is the object that pagesObject = 1 names; writePageTreeRoot sets its
// offset at close. "wb+" lets copyFile seek back to rewrite the header. If fopen fails, stream
// stays null and the constructor marks the output not open.
void C_pdfFile::createOutput() {
    kids.reserve(kKidGrowth);
    kidCapacity = kKidGrowth;
    xref = std::make_unique<XrefTable>();
    stream = std::fopen(path.c_str(), "wb+");
    if (!stream) return;
    std::setvbuf(stream, nullptr, _IOFBF, kOutputBufferSize);
    xref->setVersion(1, 4);
    writeText(headerText(xref->version));
    xref->addObject(0, 0, 'n');
    pagesObject = 1;
}

std::string C_pdfFile::headerText(const char* version) {
    // The version line, then a comment of four bytes above 127 that marks
    // the file as binary: 17 bytes for a version of three characters.
    return std::string("%PDF-") + version + "\r\n%\xE9\xE0\xE8\xF9\r\n";
}

// Cuts the list to fieldIndex entries, adds the field and a new 0, then moves fieldIndex onto that
// 0. For example, [5, 0] with fieldIndex 1 becomes [5, 9, 0] with fieldIndex 2.
void C_pdfFile::appendField(std::int32_t field) {
    // The list stays ended by a 0 entry, on which fieldIndex stands.
    fieldList.resize(static_cast<std::size_t>(fieldIndex));
    fieldList.push_back(field);
    fieldList.push_back(0);
    ++fieldIndex;
    fieldCapacity = std::max<std::int32_t>(fieldCapacity, static_cast<std::int32_t>(fieldList.size()));
}

void C_pdfFile::writeText(std::string_view text) {
    // Does nothing for an input, which has no stream, or for empty text.
    if (stream && !text.empty()) std::fwrite(text.data(), 1, text.size(), stream);
}

// Returns 0 when there is no stream or ftello fails.
std::int64_t C_pdfFile::position() const {
    if (!stream) return 0;
    off_t offset = ftello(stream);
    return offset < 0 ? 0 : static_cast<std::int64_t>(offset);
}

// Returns the index of the key in kInformationKeys, or -1 when the key is unknown; the bytes are
// stored as a literal string.
std::int32_t C_pdfFile::setInfo(std::string_view key, const void* data, std::int32_t length) {
    for (std::size_t i = 0; i < kInformationKeyCount; ++i) {
        if (key == kInformationKeys[i]) {
            info[i].setBytes(data, length, PdfString::Kind::literal);
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// Returns what renderString writes into buffer, or 0 for an unknown key.
std::int32_t C_pdfFile::getInfo(char* buffer, std::int32_t size, std::string_view key) const {
    for (std::size_t i = 0; i < kInformationKeyCount; ++i) {
        if (key == kInformationKeys[i]) return info[i].renderString(buffer, size, false);
    }
    return 0;
}

std::string C_pdfFile::getInfoText(std::string_view key) const {
    for (std::size_t i = 0; i < kInformationKeyCount; ++i) {
        if (key == kInformationKeys[i]) return info[i].render(false);
    }
    return {};
}

std::int32_t C_pdfFile::fieldCount() const {
    std::int32_t count = 0;
    while (static_cast<std::size_t>(count) < fieldList.size() && fieldList[static_cast<std::size_t>(count)] != 0) ++count;
    return count;
}

// fieldIndex then stands on the entry nextField returns next. Once it reaches the closing 0,
// nextField keeps returning 0.
std::int32_t C_pdfFile::firstField() {
    fieldIndex = 0;
    if (fieldList.empty() || fieldList[0] == 0) return 0;
    fieldIndex = 1;
    return fieldList[0];
}

std::int32_t C_pdfFile::nextField() {
    if (static_cast<std::size_t>(fieldIndex) >= fieldList.size()) return 0;
    std::int32_t field = fieldList[static_cast<std::size_t>(fieldIndex)];
    if (field != 0) ++fieldIndex;
    return field;
}
