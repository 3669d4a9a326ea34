// One PDF file of a run: an input opened for reading, or the output being
// written. Its operations are spread over several sources by concern:
// opening (pdf_file_open.cpp), the page tree (pdf_page_tree.cpp), page
// copying (pdf_page_copy.cpp), whole-file insertion (pdf_file_insert.cpp),
// closing (pdf_file_close.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "document_information.h"
#include "pdf_encrypt.h"
#include "pdf_string.h"
#include "xref_table.h"

struct PageNode {
    std::int32_t objectNumber = 0;
    std::int32_t kind = 0;  // 1 intermediate node, 2 page
    PageNode* parent = nullptr;
    std::int32_t childCount = 0;
    std::vector<std::unique_ptr<PageNode>> children;  // null where a kid was not read
};

struct OutlineItem {
    std::int32_t id = 0;
    std::int32_t parentId = 0;
    std::int32_t position = 0;
    std::int32_t objectNumber = 0;
    PdfString title;
    std::int32_t count = 0;
    std::int32_t parent = 0;
    std::int32_t prev = 0;
    std::int32_t next = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t destinationPage = 0;
    std::int32_t action = 0;
};

struct NameEntry {
    PdfString key;
    std::int32_t objectNumber = 0;
    std::int32_t generation = 0;
    // A value written in place (a destination array, say) instead of a
    // reference; in the output's lists its references are renumbered.
    std::string directValue;
};

using NameList = std::list<NameEntry>;

struct NameTree {
    const char* category = nullptr;
    NameList* list = nullptr;
    std::int32_t treeObject = 0;
};

class C_pdfFile {
public:
    static constexpr std::int32_t kInput = 0;
    static constexpr std::int32_t kOutput = 1;
    static constexpr std::size_t kPathLength = 254;
    static constexpr std::int32_t kNameCategoryCount = 7;
    static constexpr std::int32_t kKidGrowth = 50;

    // Result codes of insertPage.
    static constexpr std::int32_t kPageInserted = 0;
    static constexpr std::int32_t kOutputNotCreated = 4;
    static constexpr std::int32_t kNotAPage = 5;
    static constexpr std::int32_t kOutputClosed = 7;
    static constexpr std::int32_t kNoSuchPage = 8;
    static constexpr std::int32_t kNoOffset = 9;

    // Codes of lastError.
    static constexpr std::int32_t kErrorNotOutput = 1;
    static constexpr std::int32_t kErrorUnreadable = 2;
    static constexpr std::int32_t kErrorClosed = 6;
    static constexpr std::int32_t kErrorRestricted = 10;
    static constexpr std::int32_t kErrorCannotDecrypt = 11;

    C_pdfFile(const std::string& name, std::int32_t openMode);
    ~C_pdfFile();
    C_pdfFile(const C_pdfFile&) = delete;
    C_pdfFile& operator=(const C_pdfFile&) = delete;

    bool isOpen() const { return opened; }

    // Document information.
    std::int32_t setInfo(std::string_view key, const void* data, std::int32_t length);
    std::int32_t getInfo(char* buffer, std::int32_t size, std::string_view key) const;
    std::string getInfoText(std::string_view key) const;

    // Interactive form.
    std::int32_t readAcroForm(std::string_view text);
    std::int32_t fieldCount() const;
    std::int32_t firstField();
    std::int32_t nextField();

    // Page tree of an input.
    std::int32_t firstPage();
    std::int32_t nextPage();
    std::int32_t pageByIndex(std::int32_t n);
    bool isPageObject(std::int32_t objectNumber) const;
    std::int32_t readPageTree(std::int32_t objectNumber, std::unique_ptr<PageNode>& slot, PageNode* parent);
    void freePageTree();
    std::int32_t listedPageCount() const { return static_cast<std::int32_t>(pageList.size()); }

    // Output settings and closing.
    C_pdfFile* setSecurityAndInfo(const char* userPassword, const char* ownerPassword, bool neverEncrypt,
                                  const char* restrictionLetters, std::int32_t keyLength,
                                  const std::vector<InformationPair>& informationPairs);
    bool setNoEncryption(bool flag);
    std::int32_t addPageNumber(std::int32_t objectNumber);
    bool closeFile();

    // Page insertion and object copying.
    std::int32_t insertPage(C_pdfFile& input, std::int32_t pageIndex, std::int32_t parentObject);
    std::int32_t copyObject(C_pdfFile& input, std::int32_t objectNumber);
    std::int32_t copyReferences(C_pdfFile& input, std::string_view value, std::string& result);
    std::int32_t inheritedResources(C_pdfFile& input, std::string_view pageText, std::string& result);

    // Carries a protected input's restrictions into this output; false, with
    // lastError 11 or 10, when it does not open or may not be taken in.
    bool takeInputRestrictions(C_pdfFile& input);

    // Whole-file insertion and update copy.
    std::int32_t insertFile(const std::string& inputPath);
    std::int32_t copyFile(const std::string& inputPath);

    // Bookmarks.
    std::int32_t growOutlines(std::int32_t slots);
    std::int32_t readOutlineItem(std::int32_t objectNumber);
    bool importOutlines(C_pdfFile& input);
    bool loadOutlines(const std::string& name);
    bool writeOutlines();

    // Name trees.
    std::int32_t readNameTree(std::int32_t objectNumber);
    std::int32_t mergeNameTrees(C_pdfFile& input);
    std::int32_t writeNameTrees();

    // Reading objects of this file: through "endobj"; the second cuts the text
    // there and decrypts it when the file is protected and opens.
    std::int32_t readObject(std::int32_t objectNumber, std::string& text) const;
    std::int32_t readInputObject(std::int32_t objectNumber, std::string& text);

    std::unique_ptr<XrefTable> xref;
    std::int32_t mode = kInput;
    std::string path;
    std::string fileBytes;          // an input: the whole file
    std::FILE* stream = nullptr;    // the output
    bool opened = false;
    std::int32_t pagesObject = 0;
    std::int32_t pageCount = 0;
    bool carryOutlines = false;
    std::int32_t outlinesObject = 0;
    std::int32_t outlineFirst = 0;
    std::int32_t outlineLast = 0;
    std::int32_t outlineCount = 0;
    std::int32_t outlineItemCount = 0;
    bool outlinesLoaded = false;
    bool outlinesWritten = false;
    std::vector<OutlineItem> outlineItems;
    std::int32_t outlineCapacity = 0;
    std::vector<PageNode*> pageList;  // input: page nodes in document order
    std::unordered_set<std::int32_t> pageObjects;  // object numbers of pageList
    std::int32_t pageCursor = -1;  // -1 until the page list is built
    std::vector<std::int32_t> kids;
    std::int32_t kidCapacity = 0;
    std::int32_t kidCount = 0;
    std::unique_ptr<PageNode> pageTree;
    std::int32_t acroFormObject = 0;
    std::vector<std::int32_t> fieldList;  // field numbers, ended by a 0 entry
    std::int32_t fieldIndex = 0;
    std::int32_t fieldCapacity = 200;
    PdfString defaultAppearance;
    std::int32_t defaultResources = 0;
    bool closed = false;
    std::int32_t lastError = 0;
    std::array<PdfString, kInformationKeyCount> info;
    bool noEncryption = false;
    bool copyMode = false;
    std::array<NameList, kNameCategoryCount> nameLists;
    NameList* currentNameList = nullptr;
    std::vector<NameTree> nameTable;
    std::int32_t namesObject = 0;
    bool hasNames = false;
    std::unique_ptr<SecurityHandler> encrypt;
    std::string scratchPath;  // the encrypted copy while closing writes it

private:
    void readOutlineRoot();
    bool readOneOutlineItem(std::int32_t n, OutlineItem& item);
    std::int32_t destinationPage(std::int32_t objectNumber);
    void linkLoadedOutlines(std::int32_t first);
    struct NameTreeWalk;
    void readNameNode(std::int32_t objectNumber, NameTreeWalk& walk, int depth);
    std::size_t readNameKey(std::string_view view, std::size_t pos, PdfString& key);
    struct CopyFrame;
    std::int32_t beginCopy(C_pdfFile& input, std::int32_t k, std::vector<CopyFrame>& frames);
    void writeCopiedObject(const CopyFrame& frame);
    void copyPageKeysByScan(C_pdfFile& input, std::string_view body,
                            std::vector<std::pair<std::string, std::string>>& copiedKeys);
    void openInput(const std::string& name);
    void createOutput();
    void readCatalog(std::string& rootText);
    void readNamesDictionary();
    void readAcroFormOf(std::string_view catalog, std::size_t afterKey);
    bool readPageCount();
    void readInfo();
    bool decryptsObjects() const;
    void writeText(std::string_view text);
    static std::string headerText(const char* version);
    void appendField(std::int32_t field);
    std::int64_t position() const;
    void writeInfoObject();
    void writePageTreeRoot();
    void writeAcroForm();
    void writeCatalog();
    bool encryptOutput();
    std::int32_t openForInsertion(const std::string& inputPath, std::unique_ptr<C_pdfFile>& input);
    std::string mediaBoxOf(C_pdfFile& input, std::string_view pageText);
    std::vector<std::int32_t> kidsOf(std::string_view body, std::size_t valuePos);
};

// The name-tree categories, in order, ended by an empty name.
extern const char* const nameCategories[C_pdfFile::kNameCategoryCount + 1];
