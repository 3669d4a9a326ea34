// Creating a PDF file object: opening an input far enough to reach its pages,
// form fields and document information, or creating an empty output.
#include <algorithm>
#include <cstring>

#include "object_reader.h"
#include "pdf_file.h"
#include "pdf_syntax.h"
#include "text_scan.h"

const char* const nameCategories[C_pdfFile::kNameCategoryCount + 1] = {
    "Dests", "AP", "JavaScript", "Pages", "Templates", "IDS", "URLS", ""};

namespace {

constexpr std::size_t kOutputBufferSize = 1 << 20;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The object number after the key found at keyPos.
std::int32_t objectAfterKey(std::string_view text, std::int32_t keyPos, std::size_t keyLength) {
    return objectNumberFrom(numberAfterKey(text, keyPos, keyLength));
}

// Text of an object up to (not including) its "endobj"; empty when absent.
std::string_view bodyOf(const std::string& text, std::int32_t end) {
    if (end < 6) return {};
    return std::string_view(text).substr(0, static_cast<std::size_t>(end) - 6);
}

std::size_t skipWhiteSpace(std::string_view text, std::size_t pos) {
    while (pos < text.size() && pdfsyntax::isWhiteSpace(text[pos])) ++pos;
    return pos;
}

}  // namespace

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
    if (!xref || !stream) opened = false;
}

C_pdfFile::~C_pdfFile() {
    closeFile();
    // Node by node: a deep tree must not be freed by recursion.
    freePageTree();
    if (stream) std::fclose(stream);
    stream = nullptr;
}

std::int32_t C_pdfFile::readObject(std::int32_t objectNumber, std::string& text) const {
    if (!xref || !stream) {
        text.clear();
        return -1;
    }
    // An indirect stream length is the number its own object holds.
    return readWholeObject(stream, xref->getOffset(objectNumber), text, [this](std::int32_t lengthObject) {
        return numberObjectValue(stream, xref->getOffset(lengthObject));
    });
}

std::int32_t C_pdfFile::readInputObject(std::int32_t objectNumber, std::string& text) {
    std::int32_t end = readObject(objectNumber, text);
    if (end < 0) return -1;
    text.resize(static_cast<std::size_t>(end));
    if (decryptsObjects()) encrypt->cryptObjectText(text, false);
    return static_cast<std::int32_t>(text.size());
}

bool C_pdfFile::decryptsObjects() const {
    return xref && xref->encryptObject != 0 && encrypt && encrypt->authenticate();
}

void C_pdfFile::openInput(const std::string& name) {
    xref = std::make_unique<XrefTable>(name);
    if (xref->entryCount == 0) {
        xref.reset();
        return;
    }
    stream = std::fopen(name.c_str(), "rb");
    if (!stream) return;
    encrypt = std::make_unique<SecurityHandler>(xref.get(), stream);

    const std::int32_t root = xref->rootObject;
    if (xref->getOffset(root) == 0) std::fprintf(stderr, "offset null, objet %i\r\n", root);
    std::string rootText;
    if (readInputObject(root, rootText) < 0) return;
    readCatalog(rootText);
}

void C_pdfFile::readCatalog(std::string& rootText) {
    const std::int32_t endobj = findInBuffer("endobj", rootText);
    std::string_view catalog = bodyOf(rootText, endobj < 0 ? 0 : endobj + 6);

    std::int32_t pos = findInBuffer("/Pages", catalog);
    if (pos < 0) return;
    pagesObject = objectAfterKey(catalog, pos, 6);
    if ((pos = findInBuffer("/Outlines", catalog)) >= 0) outlinesObject = objectAfterKey(catalog, pos, 9);
    if ((pos = findInBuffer("/Names", catalog)) >= 0) {
        namesObject = objectAfterKey(catalog, pos, 6);
        readNamesDictionary();
        if (!hasNames) return;
    }
    if ((pos = findInBuffer("/AcroForm", catalog)) >= 0) readAcroFormOf(catalog, pos);
    if (!readPageCount()) return;
    readInfo();
    if (outlinesObject != 0) readOutlineRoot();
}

void C_pdfFile::readNamesDictionary() {
    std::string text;
    std::int32_t end = readObject(namesObject, text);
    if (end < 0) return;
    std::string_view names = std::string_view(text).substr(0, static_cast<std::size_t>(end));
    for (NameTree& row : nameTable) {
        if (!row.category || !*row.category) break;
        std::int32_t found = findInBuffer(row.category, names);
        if (found < 0) continue;
        std::size_t pos = static_cast<std::size_t>(found);
        while (pos < names.size() && names[pos] != ' ') ++pos;
        while (pos < names.size() && names[pos] == ' ') ++pos;
        if (pos >= names.size()) continue;
        const std::int32_t tree = objectNumberFrom(readInteger(names.substr(pos)));
        currentNameList = row.list;
        readNameTree(tree);
        row.treeObject = tree;
    }
    hasNames = true;
}

void C_pdfFile::readAcroFormOf(std::string_view catalog, std::int32_t keyPos) {
    // The value decides: an object number, or a dictionary written in place.
    std::size_t valuePos = skipWhiteSpace(catalog, static_cast<std::size_t>(keyPos) + 9);
    if (valuePos < catalog.size() && isDigit(catalog[valuePos])) {
        acroFormObject = objectNumberFrom(readInteger(catalog.substr(valuePos)));
        if (xref->getOffset(acroFormObject) == 0) return;
        std::string text;
        if (readInputObject(acroFormObject, text) < 0) return;
        std::size_t open = text.find('<');
        if (open != std::string::npos) readAcroForm(std::string_view(text).substr(open));
        return;
    }
    // Any other value (null, a name) is no form: the next "<" would belong to another key.
    if (catalog.compare(std::min(valuePos, catalog.size()), 2, "<<") != 0) return;
    acroFormObject = -1;
    readAcroForm(catalog.substr(valuePos));
}

std::int32_t C_pdfFile::readAcroForm(std::string_view text) {
    if (text.substr(0, 2) != "<<") return -1;
    // Extent of the dictionary: "<<" and ">>" counted, strings not recognised.
    std::size_t pos = 0;
    long depth = 0;
    std::size_t extent = text.size();
    while (pos + 1 < text.size()) {
        if (text[pos] == '<' && text[pos + 1] == '<') {
            ++depth;
            pos += 2;
        } else if (text[pos] == '>' && text[pos + 1] == '>') {
            if (--depth == 0) {
                extent = pos;
                break;
            }
            pos += 2;
        } else {
            ++pos;
        }
    }
    std::string_view form = text.substr(0, extent);

    std::int32_t key = findInBuffer("/Fields", form);
    if (key >= 0) {
        std::size_t scan = static_cast<std::size_t>(key) + 7;
        while (scan < form.size()) {
            while (scan < form.size() && !isDigit(form[scan]) && form[scan] != ']') ++scan;
            if (scan >= form.size() || form[scan] == ']') break;
            appendField(objectNumberFrom(readInteger(form.substr(scan))));
            std::size_t r = form.find('R', scan);
            scan = r == std::string_view::npos ? form.size() : r + 1;
        }
    }
    if ((key = findInBuffer("/DA", form)) >= 0) {
        std::size_t valuePos = skipWhiteSpace(form, static_cast<std::size_t>(key) + 3);
        defaultAppearance.parseString(form.substr(std::min(valuePos, form.size())));
    }
    if ((key = findInBuffer("/DR", form)) >= 0) defaultResources = objectAfterKey(form, key, 3);
    return 0;
}

bool C_pdfFile::readPageCount() {
    std::string text;
    std::int32_t end = readObject(pagesObject, text);
    std::string_view pages = end < 0 ? std::string_view(text) : std::string_view(text).substr(0, static_cast<std::size_t>(end));
    const pdfsyntax::KeyLookup lookup = pdfsyntax::findKey(pages, "/Count");
    if (lookup.result != pdfsyntax::KeyLookup::kFound) return false;
    const std::int64_t count = readInteger(pages.substr(lookup.valuePos));
    // A file cannot hold more pages than objects.
    pageCount = static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, xref->entryCount));
    return true;
}

void C_pdfFile::readInfo() {
    if (xref->infoObject == 0) return;
    std::string text;
    if (readInputObject(xref->infoObject, text) < 0) return;
    std::int32_t limit = findInBuffer("endobj", text);
    if (limit < 0) return;
    std::string_view values = std::string_view(text).substr(0, static_cast<std::size_t>(limit));
    for (std::size_t i = 0; i < kInformationKeyCount; ++i) {
        std::string_view key = kInformationKeys[i];
        std::int32_t pos = findInBuffer(key, values);
        if (pos < 0) continue;
        std::size_t valuePos = skipWhiteSpace(values, static_cast<std::size_t>(pos) + key.size());
        if (valuePos < values.size()) info[i].parseString(values.substr(valuePos));
    }
}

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

void C_pdfFile::appendField(std::int32_t field) {
    // The list stays ended by a 0 entry, on which fieldIndex stands.
    fieldList.resize(static_cast<std::size_t>(fieldIndex));
    fieldList.push_back(field);
    fieldList.push_back(0);
    ++fieldIndex;
    fieldCapacity = std::max<std::int32_t>(fieldCapacity, static_cast<std::int32_t>(fieldList.size()));
}

void C_pdfFile::writeText(std::string_view text) {
    if (stream && !text.empty()) std::fwrite(text.data(), 1, text.size(), stream);
}

std::int64_t C_pdfFile::position() const {
    if (!stream) return 0;
    off_t offset = ftello(stream);
    return offset < 0 ? 0 : static_cast<std::int64_t>(offset);
}

std::int32_t C_pdfFile::setInfo(std::string_view key, const void* data, std::int32_t length) {
    for (std::size_t i = 0; i < kInformationKeyCount; ++i) {
        if (key == kInformationKeys[i]) {
            info[i].setBytes(data, length, PdfString::Kind::literal);
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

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
