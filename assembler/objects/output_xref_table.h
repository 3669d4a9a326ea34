// The cross-reference table of a new file: entry 0 free with generation
// 65535, then one entry per object in the order they are added; written as
// the file's one section, its trailer and "startxref" at its end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/pdf_string.h"
#include "objects/xref_table.h"

namespace folvane {

class OutputXrefTable : public XrefTable {
public:
    // Entries a new table reserves room for before its first objects are added.
    static constexpr std::int32_t kInitialRoom = 500;

    OutputXrefTable();

    // The number of the object it adds.
    std::int32_t addObject(std::int64_t offset, std::int32_t generation, char type);
    // Room for count objects more, so that adding them moves no entry. The
    // room grows at least by half at a time, so that making room input after
    // input stays linear.
    void reserveObjects(std::int32_t count);
    // The entry count after the last entry is taken back (0 when only
    // entry 0 is left).
    std::int32_t removeLastObject();
    void setRootObject(std::int32_t n) { root = n; }
    void setInfoObject(std::int32_t n) { info = n; }
    void setEncryptObject(std::int32_t n) { encrypt = n; }
    // Objects below entryCount only; the offset replaced is kept.
    void setOffset(std::int32_t n, std::int64_t offset);
    // The offset the last setOffset of n replaced, 0 for none.
    std::int64_t getPreviousOffset(std::int32_t n) const;
    void setType(std::int32_t n, char type);
    const std::string& setVersion(int major, int minor);
    // Makes the two file identifiers, once, from the time and a pseudo-random number.
    void makeId();
    // Takes the two identifiers of another file (an updated file keeps its own).
    void setIds(const PdfString& first, const PdfString& second);

    // The cross-reference section and trailer of the file, whose section
    // starts at startxref.
    std::string sectionText(std::int64_t startxref) const;
    // The same text handed to write in pieces of some kilobytes, so that a
    // table of many objects is never held whole a second time.
    void writeSection(std::int64_t startxref, const std::function<void(std::string_view)>& write) const;

private:
    void keepPreviousOffset(std::int32_t n, std::int64_t replaced);

    // The offsets setOffset replaced, by number. Made only when an offset
    // other than 0 is replaced (the encryption pass writes every object
    // again): a plain output's table holds none.
    std::vector<std::int64_t> previousOffsets;
};

}  // namespace folvane
