// What the two kinds of cross-reference table share: one entry per object
// number, the trailer's /Root, /Info and /Encrypt objects, the file
// identifiers and the version. An input's table is read from its file
// (ReadXrefTable, objects/read_xref_table.h); the output's is built as its
// objects are written and written at its end (OutputXrefTable,
// objects/output_xref_table.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lexer/pdf_lexer.h"
#include "lexer/pdf_string.h"

namespace folvane {

// 16 bytes: a table holds one per object, read and written alike.
struct XrefEntry {
    std::int64_t offset = 0;  // byte offset of the object in the file
    std::int32_t generation = 0;
    char type = 0;               // 'n' in use, 'f' free
    bool offsetChecked = false;  // read table: the offset was checked against the file
};
static_assert(sizeof(XrefEntry) == 16, "an entry per object: keep it small");

class XrefTable {
public:
    // Object numbers above this are not kept (the largest number a PDF may use).
    static constexpr std::int32_t kMaxObjectNumber = lexer::kMaxObjectNumber;

    // Entries: 0 and 'f' (type) for numbers the table does not hold.
    char getType(std::int32_t n) const;
    std::int64_t getOffset(std::int32_t n) const;
    std::int32_t getGeneration(std::int32_t n) const;

    std::int32_t entryCount() const { return objectCount; }
    // The entries held in order of number, from 0. A read table holds them
    // up to the last object its sections list, as far as the numbers listed
    // are dense (at most about twice as many as the lines that list them);
    // entries of numbers beyond are held apart, and numbers no section lists
    // read as offset 0. A new file's table still holds the entries that
    // removeLastObject took back.
    std::size_t storedEntryCount() const { return entries.size(); }
    std::int32_t rootObject() const { return root; }
    std::int32_t infoObject() const { return info; }
    std::int32_t encryptObject() const { return encrypt; }
    const PdfString& fileId(int which) const { return fileIds[which == 0 ? 0 : 1]; }
    // "major.minor": as the header of a read file gives it (its bytes as they
    // stand, a NUL among them), empty before a header is read; as set for a
    // new file.
    const std::string& version() const { return versionText; }

protected:
    // Only a read or a new file's table is ever made.
    XrefTable() = default;
    ~XrefTable() = default;
    XrefTable(const XrefTable&) = default;
    XrefTable(XrefTable&&) = default;
    XrefTable& operator=(const XrefTable&) = default;
    XrefTable& operator=(XrefTable&&) = default;

    // The entry of object n below entryCount, wherever it is held; nullptr
    // for a number the table does not hold.
    const XrefEntry* entryOf(std::int32_t n) const;
    XrefEntry* entryOf(std::int32_t n);

    std::int32_t objectCount = 0;
    std::vector<XrefEntry> entries;
    // A read table's entries of numbers far beyond its dense ones: a file
    // listing object 8,388,600 alone takes one entry, not millions.
    std::map<std::int32_t, XrefEntry> sparseEntries;
    std::int32_t root = 0;
    std::int32_t info = 0;
    std::int32_t encrypt = 0;
    PdfString fileIds[2];
    std::string versionText;
};

}  // namespace folvane
