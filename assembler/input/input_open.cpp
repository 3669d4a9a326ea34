// Opening an input: its bytes, table and security handler, then the catalog
// as far as the pages, form fields, document information, bookmarks and
// name trees.
#include <algorithm>
#include <array>
#include <set>

#include "common/messages.h"
#include "input/pdf_input.h"
#include "lexer/pdf_lexer.h"
#include "objects/object_reader.h"
#include "platform/platform.h"

namespace folvane {

namespace {

using lexer::isDigit;
using lexer::npos;

// The bytes of the input released last: their room serves the next input,
// so that reading many files one after another does not take fresh memory
// from the system (and fault its pages in) for every file.
platform::FileBytes& spareBytes() {
    static platform::FileBytes spare;
    return spare;
}

// Whether a names dictionary gives the root of one of its trees in place.
bool holdsTreeInPlace(std::string_view dictionaryObject) {
    bool inPlace = false;
    lexer::forEachOwnKey(dictionaryObject, [&](std::size_t, std::string_view name, std::size_t valuePos, std::size_t) {
        const bool isCategory = std::any_of(kNameCategories.begin(), kNameCategories.end(),
                                            [&](const char* category) { return name.substr(1) == category; });
        inPlace = isCategory && dictionaryObject.compare(valuePos, 2, "<<") == 0;
        return !inPlace;
    });
    return inPlace;
}

// Text of an object up to (not including) its first "endobj"; empty when it has none.
std::string_view bodyOf(std::string_view text) {
    const std::size_t endobj = lexer::firstOccurrence(text, "endobj");
    return endobj == npos ? std::string_view() : text.substr(0, endobj);
}

}  // namespace

PdfInput::PdfInput(const std::string& name, Reading reading) : filePath(name) { open(name, reading); }

PdfInput::~PdfInput() {
    pageNodes.release();
    if (fileBytes.storageSize() > spareBytes().storageSize()) spareBytes().swap(fileBytes);
}

void PdfInput::open(const std::string& name, Reading reading) {
    if (reading == Reading::whole) {
        // The whole file is read at once; every object is then read from memory.
        fileBytes.swap(spareBytes());
        fileRead = platform::readWholeFile(name, fileBytes);
        source = FileSource(fileBytes.view());
    } else {
        source = FileSource::onDemand(name);
        fileRead = source.isOpen();
        readInWindows = true;
    }
    xref = std::make_unique<ReadXrefTable>(ReadXrefTable::readFrom(source));
    if (xref->entryCount() == 0) {
        tableFailure = xref->failure();
        xref.reset();
        return;
    }
    // The encryption dictionary is read where its header stands.
    if (xref->encryptObject() != 0) objectOffset(xref->encryptObject());
    encrypt = std::make_unique<SecurityHandler>(*xref, source);

    const std::int32_t root = xref->rootObject();
    if (objectOffset(root) == 0) diagnostic(kDiagnosticRootWithoutOffset, root);
    std::string rootText;
    if (!readDecryptedObject(root, rootText)) return;
    if (reading == Reading::listing)
        readListedCatalog(rootText);
    else
        readCatalog(rootText);
}

InputRefusal PdfInput::refusal() const {
    InputRefusal refusal;
    if (!fileRead) return refusal;
    if (!xref) {
        switch (tableFailure) {
            case ReadXrefTable::Failure::crossReferenceStream:
                refusal.reason = InputRefusal::crossReferenceStream;
                break;
            case ReadXrefTable::Failure::hybridCrossReference:
                refusal.reason = InputRefusal::hybridCrossReference;
                break;
            default: refusal.reason = InputRefusal::noTable; break;
        }
        return refusal;
    }
    if (!isProtected() || !encrypt) return refusal;
    refusal.handler = encrypt->filterName();
    refusal.version = encrypt->version();
    refusal.revision = encrypt->revision();
    refusal.keyBits = encrypt->keyBits();
    if (refusal.handler.empty())
        refusal.reason = InputRefusal::unreadableEncryption;
    else if (refusal.handler != "/Standard")
        refusal.reason = InputRefusal::unknownHandler;
    else if (encrypt->usesAes())
        refusal.reason = InputRefusal::aesEncryption;
    else if (!encrypt->isSupported())
        refusal.reason = InputRefusal::unsupportedEncryption;
    return refusal;
}

void PdfInput::readListedCatalog(std::string_view rootText) {
    const std::string_view catalog = bodyOf(rootText);
    const std::size_t pages = lexer::valueAfterKey(catalog, "/Pages");
    if (pages == npos) return;
    pagesRoot = lexer::readObjectNumber(catalog.substr(pages));
    // A names dictionary that does not end leaves the page count unread, as
    // a whole opening does; its trees are not needed.
    if (const std::size_t at = lexer::valueAfterKey(catalog, "/Names"); at != npos) {
        const std::size_t valuePos = lexer::skipWhiteSpaceAndComments(catalog, at);
        std::string_view names;
        if (catalog.compare(valuePos, 2, "<<") != 0 &&
            !objectTextView(source, objectOffset(lexer::readObjectNumber(catalog.substr(at))), names))
            return;
    }
    if (!readPageCount()) return;
    readInfo();
}

void PdfInput::readCatalog(std::string_view rootText) {
    const std::string_view catalog = bodyOf(rootText);

    // The catalog's keys are read where their names first occur.
    const std::size_t pages = lexer::valueAfterKey(catalog, "/Pages");
    if (pages == npos) return;
    pagesRoot = lexer::readObjectNumber(catalog.substr(pages));
    if (const std::size_t at = lexer::valueAfterKey(catalog, "/Outlines"); at != npos)
        bookmarks.root = lexer::readObjectNumber(catalog.substr(at));
    if (const std::size_t at = lexer::valueAfterKey(catalog, "/Names"); at != npos) {
        const std::size_t valuePos = lexer::skipWhiteSpaceAndComments(catalog, at);
        if (catalog.compare(valuePos, 2, "<<") == 0) {
            // Written in place, the names dictionary is read as one of its own.
            nameTrees.object = -1;
            readCategoriesByKey(catalog.substr(valuePos));
            nameTrees.present = true;
        } else {
            nameTrees.object = lexer::readObjectNumber(catalog.substr(at));
            readNamesDictionary();
            if (!nameTrees.present) return;
        }
    }
    readCatalogDestinations(catalog);
    readOptionalContent(catalog);
    if (const std::size_t at = lexer::valueAfterKey(catalog, "/AcroForm"); at != npos) readAcroForm(catalog, at);
    if (!readPageCount()) return;
    readInfo();
    if (bookmarks.root != 0) readOutlineRoot();
}

void PdfInput::readNamesDictionary() {
    std::string text;
    if (!readObject(nameTrees.object, text)) return;
    nameTrees.present = true;
    if (!holdsTreeInPlace(text)) {
        readCategoriesByScan(text);
        return;
    }
    // A tree written in place brings strings of its own, to be decrypted.
    std::string decrypted;
    readDecryptedObject(nameTrees.object, decrypted);
    const std::size_t value = lexer::objectValuePosition(decrypted);
    if (value != npos) readCategoriesByKey(std::string_view(decrypted).substr(value));
}

void PdfInput::readCategoriesByScan(std::string_view dictionary) {
    for (NameTree& tree : nameTrees.trees) {
        // The category's name, then the number after the blanks that follow it.
        const std::size_t found = lexer::firstOccurrence(dictionary, tree.category);
        if (found == npos) continue;
        std::size_t pos = dictionary.find(' ', found);
        pos = lexer::skipSpaces(dictionary, pos == npos ? dictionary.size() : pos);
        if (pos >= dictionary.size()) continue;
        const std::int32_t root = lexer::readObjectNumber(dictionary.substr(pos));
        readNameTree(root, tree.entries);
        tree.treeObject = root;
    }
}

// The dictionary's own keys name the categories: each tree is a reference to
// its root node, or the root node written in place.
void PdfInput::readCategoriesByKey(std::string_view dictionary) {
    for (NameTree& tree : nameTrees.trees) {
        const lexer::KeyLookup key = lexer::findOwnKey(dictionary, std::string("/") + tree.category);
        if (!key.found()) continue;
        const std::string_view value = key.value(dictionary);
        if (value.starts_with("<<")) {
            readNameTreeInPlace(value, tree.entries);
        } else if (const std::int32_t root = lexer::referenceAt(value, 0); root != 0) {
            tree.treeObject = root;
            readNameTree(root, tree.entries);
        }
    }
}

void PdfInput::readCatalogDestinations(std::string_view catalog) {
    const lexer::KeyLookup key = lexer::findOwnKey(catalog, "/Dests");
    if (!key.found()) return;
    std::string_view dictionary = key.value(catalog);
    std::string object;
    if (const std::int32_t dests = lexer::referenceAt(dictionary, 0); dests != 0) {
        if (!readDecryptedObject(dests, object)) return;
        const std::size_t value = lexer::objectValuePosition(object);
        dictionary = std::string_view(object).substr(value == npos ? object.size() : value);
    }
    if (!dictionary.starts_with("<<")) return;
    lexer::forEachOwnKey(dictionary,
                         [&](std::size_t, std::string_view name, std::size_t valuePos, std::size_t valueEnd) {
                             if (valueEnd == npos) return false;
                             CatalogDestination destination;
                             destination.token.assign(name);
                             destination.name = lexer::nameBytes(name);
                             const std::string_view value = dictionary.substr(valuePos, valueEnd - valuePos);
                             destination.objectNumber = lexer::referenceAt(value, 0);
                             if (destination.objectNumber == 0) destination.directValue.assign(value);
                             nameTrees.catalogDestinations.push_back(std::move(destination));
                             return true;
                         });
}

void PdfInput::readAcroForm(std::string_view catalog, std::size_t afterKey) {
    // The value decides: an object number, or a dictionary written in place.
    std::size_t valuePos = lexer::skipWhiteSpace(catalog, afterKey);
    if (valuePos < catalog.size() && isDigit(catalog[valuePos])) {
        formFields.object = lexer::readObjectNumber(catalog.substr(valuePos));
        if (objectOffset(formFields.object) == 0) return;
        std::string text;
        if (!readDecryptedObject(formFields.object, text)) return;
        std::size_t open = text.find('<');
        if (open != std::string::npos) readFormDictionary(std::string_view(text).substr(open));
        return;
    }
    // Any other value (null, a name) is no form: the next "<" would belong to another key.
    if (catalog.compare(std::min(valuePos, catalog.size()), 2, "<<") != 0) return;
    formFields.object = -1;
    readFormDictionary(catalog.substr(valuePos));
}

void PdfInput::readFormDictionary(std::string_view text) {
    if (text.substr(0, 2) != "<<") return;
    // The dictionary as far as the first ">" of the ">>" that closes it; its
    // keys are read where their names first occur.
    const std::size_t end = lexer::plainDictionaryEnd(text.substr(2));
    const std::string_view form = text.substr(0, end == npos ? text.size() : end);
    // A flag only the form's own key sets (a field may hold the same bytes).
    const lexer::KeyLookup needAppearances = lexer::findOwnKey(text, "/NeedAppearances");
    formFields.needAppearances = needAppearances.found() && needAppearances.value(text) == "true";

    // The array written in place or, as pdfTeX writes it, an array object:
    // only its own references are fields (not the fonts of a /DR after it).
    if (const std::size_t at = lexer::valueAfterKey(form, "/Fields"); at != npos)
        formFields.fields = arrayReferencesAt(form, at);
    if (const std::size_t at = lexer::valueAfterKey(form, "/DA"); at != npos) {
        std::size_t valuePos = lexer::skipWhiteSpace(form, at);
        formFields.appearance.parseString(form.substr(std::min(valuePos, form.size())));
    }
    if (const std::size_t at = lexer::valueAfterKey(form, "/DR"); at != npos) {
        const std::size_t valuePos = lexer::skipWhiteSpaceAndComments(form, at);
        if (form.compare(valuePos, 2, "<<") == 0) {
            const std::size_t resourcesEnd = lexer::valueEnd(form, valuePos);
            if (resourcesEnd != npos) formFields.resourcesText.assign(form.substr(valuePos, resourcesEnd - valuePos));
        } else {
            formFields.resources = lexer::readObjectNumber(form.substr(at));
        }
    }
}

PdfString PdfInput::fieldTitle(std::int32_t field) {
    PdfString title;
    std::string text;
    if (!readDecryptedObject(field, text)) return title;
    const std::size_t value = lexer::objectValuePosition(text);
    if (value == npos) return title;
    std::string_view dictionary = std::string_view(text).substr(value);
    const lexer::KeyLookup key = lexer::findOwnKey(dictionary, "/T");
    if (!key.found()) return title;
    std::string_view titleText = key.value(dictionary);
    std::string object;
    if (const std::int32_t titleObject = lexer::referenceAt(titleText, 0); titleObject != 0) {
        // A name kept in a string object of its own.
        if (!readDecryptedObject(titleObject, object)) return title;
        const std::size_t at = lexer::objectValuePosition(object);
        titleText = std::string_view(object).substr(at == npos ? object.size() : at);
    }
    if (lexer::isStringStart(titleText)) title.parseString(titleText);
    return title;
}

std::vector<std::int32_t> PdfInput::fields() const {
    // A field numbered 0 ends the list.
    const auto end = std::find(formFields.fields.begin(), formFields.fields.end(), 0);
    return std::vector<std::int32_t>(formFields.fields.begin(), end);
}

bool PdfInput::readPageCount() {
    std::string text;
    readObject(pagesRoot, text);  // the text to the end of the file when "endobj" is missing
    const std::string_view pages(text);
    const lexer::KeyLookup lookup = lexer::findKey(pages, "/Count");
    if (!lookup.found()) return false;
    const std::int64_t count = lexer::readInteger(pages.substr(lookup.valuePos));
    // A file cannot hold more pages than objects.
    declaredPages = static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, xref->entryCount()));
    return true;
}

void PdfInput::readInfo() {
    // The values of a file that cannot be decrypted are not known: its
    // strings are ciphertext.
    if (xref->infoObject() == 0 || (isProtected() && !decryptsObjects())) return;
    std::string text;
    if (!readDecryptedObject(xref->infoObject(), text)) return;
    const std::size_t limit = lexer::firstOccurrence(text, "endobj");
    if (limit == npos) return;
    const std::string_view object = std::string_view(text).substr(0, limit);
    const std::size_t valuePos = lexer::objectValuePosition(object);
    if (valuePos == npos) return;
    const std::string_view dictionary = object.substr(valuePos);
    if (!dictionary.starts_with("<<")) return;
    // The dictionary's own keys, a damaged token passed over; a key given
    // twice counts where it is first given. /Producer is every writer's own.
    std::array<bool, kInformationKeyCount> taken{};
    std::set<std::string, std::less<>> otherKeys;
    lexer::forEachKeyPassingDamage(dictionary, [&](std::string_view name, std::string_view value) {
        const std::int32_t index = DocumentInformation::indexOf(name);
        if (index >= 0) {
            const auto i = static_cast<std::size_t>(index);
            if (taken[i]) return;
            taken[i] = true;
            if (readInfoString(value, info.value(i))) return;
        }
        // A bare word other than true, false and null is a damaged value: not kept.
        const bool word = !value.empty() && lexer::isRegular(value[0]) && !lexer::isDigit(value[0]) &&
                          value[0] != '+' && value[0] != '-' && value[0] != '.';
        if (word && value != "true" && value != "false" && value != "null") return;
        if (name != "/Producer" && otherKeys.emplace(name).second)
            info.otherEntries().push_back(InformationPair{std::string(name), std::string(value)});
    });
}

// A string value, given in place or as a reference to a string object.
bool PdfInput::readInfoString(std::string_view value, PdfString& into) {
    std::string object;
    if (const std::int32_t number = lexer::referenceAt(value, 0); number != 0) {
        if (!readDecryptedObject(number, object)) return false;
        const std::size_t at = lexer::objectValuePosition(object);
        if (at == npos) return false;
        value = std::string_view(object).substr(at);
    }
    return lexer::isStringStart(value) && into.parseClosed(value, PdfString::kMaxInnerLength);
}

}  // namespace folvane
