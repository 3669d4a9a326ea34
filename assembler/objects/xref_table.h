// The cross-reference table and trailer of one PDF file: read from an input,
// or built for the output and written at its end.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/pdf_lexer.h"
#include "lexer/pdf_string.h"
#include "objects/file_source.h"

namespace folvane {

struct XrefEntry {
    std::int64_t offset = 0;          // byte offset of the object in the file
    std::int64_t previousOffset = 0;  // new file: the offset the last setOffset replaced
    std::int32_t generation = 0;
    char type = 0;               // 'n' in use, 'f' free
    bool offsetChecked = false;  // read table: the offset was checked against the file
};

class XrefTable {
public:
    // Why a file's table could not be read: crossReferenceStream when a
    // section of its chain is a cross-reference stream, hybridCrossReference
    // when a trailer names one with /XRefStm beside its table.
    enum class Failure { none, noTable, crossReferenceStream, hybridCrossReference };

    // Entries a new table reserves room for before its first objects are added.
    static constexpr std::int32_t kInitialRoom = 500;
    // Object numbers above this are not kept (the largest number a PDF may use).
    static constexpr std::int32_t kMaxObjectNumber = lexer::kMaxObjectNumber;

    // Reads the cross-reference sections and trailers of a file: its header,
    // its tail and each section as far as its trailer. A table whose reading
    // failed has entryCount 0, and failure() tells why.
    static XrefTable readFrom(const FileSource& file);
    // The table of a new file: entry 0 free with generation 65535.
    XrefTable();

    // Building a new file's table; a read table is not changed by these.
    // addObject returns the number of the object it adds (0 on a read table).
    std::int32_t addObject(std::int64_t offset, std::int32_t generation, char type);
    // Room for count objects more, so that adding them moves no entry (no
    // effect on a read table). The room grows at least by half at a time,
    // so that making room input after input stays linear.
    void reserveObjects(std::int32_t count);
    // The entry count after the last entry is taken back (0 on a read table).
    std::int32_t removeLastObject();
    void setRootObject(std::int32_t n);
    void setInfoObject(std::int32_t n);
    void setEncryptObject(std::int32_t n);
    void setOffset(std::int32_t n, std::int64_t offset);
    void setType(std::int32_t n, char type);
    const std::string& setVersion(int major, int minor);
    // Makes the two file identifiers, once, from the time and a pseudo-random number.
    void makeId();
    // Takes the two identifiers of another file (an updated file keeps its own).
    void setIds(const PdfString& first, const PdfString& second);
    // The cross-reference section and trailer of a new file whose section
    // starts at startxref; empty for a read table.
    std::string sectionText(std::int64_t startxref) const;
    // The same text handed to write in pieces of some kilobytes, so that a
    // table of many objects is never held whole a second time.
    void writeSection(std::int64_t startxref, const std::function<void(std::string_view)>& write) const;

    // Entries: 0 and 'f' (type) for numbers the table does not hold.
    char getType(std::int32_t n) const;
    std::int64_t getOffset(std::int32_t n) const;
    std::int64_t getPreviousOffset(std::int32_t n) const;
    std::int32_t getGeneration(std::int32_t n) const;

    // A read table's offsets are checked against the file as objects are
    // asked for: once checked, an entry holds where the object's header
    // stands, or 0 when it stands nowhere.
    bool offsetChecked(std::int32_t n) const;
    void setCheckedOffset(std::int32_t n, std::int64_t offset);

    std::int32_t entryCount() const { return objectCount; }
    // The entries a read table holds in order of number, from 0: up to the
    // last object its sections list, as far as the numbers listed are dense
    // (at most about twice as many as the lines that list them). Entries of
    // numbers beyond are held apart; numbers no section lists read as offset 0.
    std::size_t storedEntryCount() const { return entries.size(); }
    std::int32_t rootObject() const { return root; }
    std::int32_t infoObject() const { return info; }
    std::int32_t encryptObject() const { return encrypt; }
    const PdfString& fileId(int which) const { return fileIds[which == 0 ? 0 : 1]; }
    // "major.minor" as the header gives it (its bytes as they stand, a NUL
    // among them), empty before a header is read.
    const std::string& version() const { return versionText; }
    Failure failure() const { return readFailure; }

private:
    struct ReadTable {};
    explicit XrefTable(ReadTable) {}
    void readFile(const FileSource& file);
    // What a section's trailer says of the chain.
    struct SectionTrailer {
        std::int64_t prevOffset = -1;  // its /Prev, -1 for none
        bool namesStream = false;      // it has /XRefStm
    };
    bool readSection(const FileSource& file, std::int64_t sectionOffset, SectionTrailer& trailer);
    void readSubsections(std::string_view section, std::size_t& pos);
    void takeTrailerKeys(std::string_view dictionary, SectionTrailer& trailer);
    void growTo(std::int64_t needed, std::int64_t listed);
    // Room for the entries up to listed that a subsection of linesLeft
    // lines at most can list, as far as the dense entries may reach.
    void reserveListed(std::int64_t listed, std::size_t linesLeft);
    // The entry of object n that a section line lists, listed the number
    // past the last one its subsection lists.
    XrefEntry& listedEntry(std::int32_t n, std::int64_t listed);
    void clearEntries();
    const XrefEntry* entryOf(std::int32_t n) const;

    std::int32_t objectCount = 0;
    std::vector<XrefEntry> entries;
    // A read table's entries of numbers far beyond its dense ones: a file
    // listing object 8,388,600 alone takes one entry, not millions.
    std::map<std::int32_t, XrefEntry> sparseEntries;
    std::size_t linesListed = 0;
    std::int32_t root = 0;
    std::int32_t info = 0;
    std::int32_t encrypt = 0;
    bool sizeTaken = false;  // a trailer gave /Size
    std::int64_t tailBytes = 0;
    bool writable = false;
    Failure readFailure = Failure::none;
    PdfString fileIds[2];
    std::string versionText;
};

}  // namespace folvane
