// One input PDF file opened for reading: its whole bytes, cross-reference
// table, security handler, catalog, page tree, form fields, document
// information, bookmarks and name trees as read.
//
// Its sources: reading objects (input_objects.cpp), opening and the catalog
// (input_open.cpp), the page tree (page_tree.h, input_page_tree.cpp), bookmarks
// (input_outlines.cpp), name trees (input_name_trees.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "input/page_tree.h"
#include "lexer/pdf_lexer.h"
#include "lexer/pdf_string.h"
#include "objects/document_information.h"
#include "objects/file_source.h"
#include "objects/form_fields.h"
#include "objects/name_tree_set.h"
#include "objects/optional_content.h"
#include "objects/outline.h"
#include "objects/read_xref_table.h"
#include "platform/platform.h"
#include "security/security_handler.h"

namespace folvane {

// Why an input is refused for its form: a file that is no classic PDF file,
// or one protected in a way that cannot be read. none for every other input
// (one that opens, one that cannot be read at all, a password not accepted).
struct InputRefusal {
    enum Reason {
        none,
        crossReferenceStream,
        hybridCrossReference,
        noTable,
        unreadableEncryption,
        aesEncryption,
        unknownHandler,
        unsupportedEncryption
    };
    Reason reason = none;
    // The encryption that is not supported, as the file states it.
    std::string handler;
    std::int32_t version = 0;
    std::int32_t revision = 0;
    std::int32_t keyBits = 0;
};

class PdfInput {
public:
    // How much of the file an opening reads: the whole file into memory, for
    // inputs whose pages are copied; or, for a file that is only listed, its
    // table and the objects a listing prints (the catalog, the page tree's
    // root, the information and encryption dictionaries), read where they
    // lie, with nothing else of the catalog.
    enum class Reading { whole, listing };

    explicit PdfInput(const std::string& name, Reading reading = Reading::whole);
    ~PdfInput();
    PdfInput(const PdfInput&) = delete;
    PdfInput& operator=(const PdfInput&) = delete;

    // Open when its cross-reference table could be read.
    bool isOpen() const { return xref != nullptr; }
    // The name it was opened with.
    const std::string& path() const { return filePath; }
    // Bytes read from the file in windows (a listing's); 0 when it was read whole.
    std::uint64_t bytesRead() const { return source.bytesRead(); }
    const ReadXrefTable& table() const { return *xref; }
    // Where object n begins: the table's offset when the object's header
    // stands there, otherwise where the file holds that header (a damaged
    // table's offsets); 0 when the table gives none or no header is found.
    std::int64_t objectOffset(std::int32_t n) const;
    bool isProtected() const { return xref && xref->encryptObject() != 0; }
    InputRefusal refusal() const;
    // Every input that opens has one; it also tells that it is not protected.
    SecurityHandler* securityHandler() { return encrypt.get(); }
    const SecurityHandler* securityHandler() const { return encrypt.get(); }

    // Reading an object into text, through its "endobj", as the file holds
    // it; the second decrypts it when the file is protected and opens. False
    // when the file ends before "endobj" (text then holds the rest of the file).
    bool readObject(std::int32_t objectNumber, std::string& text) const;
    bool readDecryptedObject(std::int32_t objectNumber, std::string& text);
    // readDecryptedObject without a copy where none is needed: text views
    // the file's bytes, or, for a protected file, the decrypted text that
    // scratch then holds. streamless as wholeObjectView sets it.
    bool viewDecryptedObject(std::int32_t objectNumber, std::string& scratch, std::string_view& text,
                             bool* streamless = nullptr);

    // The page tree's root, the catalog's /Pages object.
    std::int32_t pagesObject() const { return pagesRoot; }
    // The page count the page tree's root declares, at most the object count.
    // The modes count the pages the tree holds instead (foundPageCount).
    std::int32_t declaredPageCount() const { return declaredPages; }

    // A document-information value's raw bytes; empty for none or another key.
    std::string getInfo(std::string_view key) const { return info.text(key); }
    // The information dictionary as read: the seven values and its other entries.
    const DocumentInformation& information() const { return info; }

    // Reads the page tree into a list of its pages in document order, once:
    // the calls below know the pages only after it. Nothing for an input
    // that is not open.
    void readPageTree();
    // The pages the tree holds, as object numbers in document order.
    // (A plain vector: clang 14, which builds the fuzz targets, cannot read
    // libstdc++ 12's range adaptors.)
    std::vector<std::int32_t> pages() const { return pageNodes.pages(); }
    // Page n (from 1), 0 when there is none.
    std::int32_t pageByIndex(std::int32_t n) const { return pageNodes.pageByIndex(n); }
    bool isPageObject(std::int32_t objectNumber) const { return pageNodes.isPageObject(objectNumber); }
    // The walk of page n's dictionary made when the tree was read: of the
    // text up to the first "endobj" of the object as the file holds it,
    // which is what a page's copy reads. Null when none was kept or the
    // input decrypts its objects (the copy then reads and walks the page).
    const lexer::OwnKeys* pageDictionary(std::int32_t n) const;
    // The pages the tree holds: pages 1 to this number can be inserted,
    // whatever /Count declares.
    std::int32_t foundPageCount() const { return pageNodes.foundPageCount(); }
    const PageNode* pageTree() const { return pageNodes.root(); }
    // Whether the tree was read whole: every node it lists could be read
    // (a node without an object, or an intermediate node without /Count or
    // /Kids, takes the pages below it out of the list).
    bool pageTreeReadWhole() const { return pageNodes.readWhole(); }

    // The interactive form as the catalog gives it.
    const FormFields& form() const { return formFields; }
    // Its fields up to the first number 0 of /Fields.
    std::vector<std::int32_t> fields() const;
    std::int32_t fieldCount() const { return static_cast<std::int32_t>(fields().size()); }
    // The name (/T) of a field, empty when it has none that is a string.
    PdfString fieldTitle(std::int32_t field);

    // Bookmarks, read depth first into one list.
    const Outline& outline() const { return bookmarks; }

    // Name trees, one flat list per category in file order, and the
    // catalog's /Dests.
    const NameTreeSet& names() const { return nameTrees; }
    // The entries of one tree, taken out of the input (which then holds none
    // in it), for an output to keep without copying each.
    NameList takeNameEntries(std::size_t category) { return std::exchange(nameTrees.trees[category].entries, {}); }

    // Optional content (layers) as the catalog's /OCProperties gives it.
    const OptionalContent& optionalContent() const { return layers; }

private:
    // The walk reads the tree's nodes as the input's own readings do.
    friend class PageTree;

    bool decryptsObjects() const;
    // The references of the array value at valuePos of text: an array
    // written there, or the array object a reference there names (/Kids,
    // /Fields).
    std::vector<std::int32_t> arrayReferencesAt(std::string_view text, std::size_t valuePos) const;
    // How the indirect /Length of a stream is read: at its object's offset.
    IndirectLength streamLengths() const;
    // A view of the object in the input's bytes, or in scratch when its
    // stream length had to be measured and its text rebuilt.
    bool viewObject(std::int32_t objectNumber, std::string& scratch, std::string_view& text,
                    bool* streamless = nullptr) const;
    void open(const std::string& name, Reading reading);
    void readCatalog(std::string_view rootText);
    void readListedCatalog(std::string_view rootText);
    void readNamesDictionary();
    void readCategoriesByScan(std::string_view dictionary);
    void readCategoriesByKey(std::string_view dictionary);
    void readCatalogDestinations(std::string_view catalog);
    void readAcroForm(std::string_view catalog, std::size_t afterKey);
    void readOptionalContent(std::string_view catalog);
    // value, or the value of the object it names when it is a reference
    // (read into scratch); empty when that object cannot be read.
    std::string_view valueThroughReference(std::string_view value, std::string& scratch);
    void readFormDictionary(std::string_view text);
    bool readPageCount();
    void readInfo();
    bool readInfoString(std::string_view value, PdfString& into);

    void readOutlineRoot();
    void readOutlineItems(std::int32_t objectNumber);
    bool readOutlineItem(std::int32_t n, OutlineItem& item);
    void readOutlineTitle(std::string_view value, OutlineItem& item);
    void readOutlineDestination(std::string_view value, OutlineItem& item);
    void readOutlineAction(std::string_view value, OutlineItem& item);
    std::string readOutlineLook(std::string_view value, bool wholeNumber);

    struct NameTreeWalk;
    void readNameTree(std::int32_t objectNumber, NameList& into);
    void readNameNode(std::int32_t objectNumber, NameTreeWalk& walk, int depth);
    void readNameNodeText(std::string& text, bool decrypted, NameTreeWalk& walk, int depth);
    void readNameTreeInPlace(std::string_view node, NameList& into);
    std::size_t readNameKey(std::string_view view, std::size_t pos, PdfString& key);

    std::string filePath;
    platform::FileBytes fileBytes;
    FileSource source;           // fileBytes, or the file read in windows
    bool fileRead = false;       // the file could be opened for reading
    bool readInWindows = false;  // a listing's opening: views of its bytes die with its windows
    ReadXrefTable::Failure tableFailure = ReadXrefTable::Failure::none;
    // Where each object header stands, made by one scan at the first offset
    // of the table that opens no header of the object asked for.
    mutable std::optional<std::unordered_map<std::int32_t, std::int64_t>> headerOffsets;
    std::unique_ptr<ReadXrefTable> xref;
    std::unique_ptr<SecurityHandler> encrypt;

    std::int32_t pagesRoot = 0;
    std::int32_t declaredPages = 0;
    DocumentInformation info;

    PageTree pageNodes;

    FormFields formFields;
    Outline bookmarks;

    NameTreeSet nameTrees;
    OptionalContent layers;
};

}  // namespace folvane
