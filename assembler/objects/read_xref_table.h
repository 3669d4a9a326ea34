// The cross-reference table and trailer of an input, read from its file:
// its classic sections along the /Prev chain, newest first.
#pragma once

#include <cstdint>
#include <string_view>

#include "objects/file_source.h"
#include "objects/xref_table.h"

namespace folvane {

class ReadXrefTable : public XrefTable {
public:
    // Why a file's table could not be read: crossReferenceStream when a
    // section of its chain is a cross-reference stream, hybridCrossReference
    // when a trailer names one with /XRefStm beside its table.
    enum class Failure { none, noTable, crossReferenceStream, hybridCrossReference };

    // Reads the cross-reference sections and trailers of a file: its header,
    // its tail and each section as far as its trailer. A table whose reading
    // failed has entryCount 0, and failure() tells why.
    static ReadXrefTable readFrom(const FileSource& file);

    // The offsets are checked against the file as objects are asked for:
    // once checked, an entry holds where the object's header stands, or 0
    // when it stands nowhere. Nothing else of a read table changes.
    bool offsetChecked(std::int32_t n) const;
    void setCheckedOffset(std::int32_t n, std::int64_t offset);

    Failure failure() const { return readFailure; }

private:
    ReadXrefTable() = default;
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

    std::size_t linesListed = 0;
    bool sizeTaken = false;  // a trailer gave /Size
    Failure readFailure = Failure::none;
};

}  // namespace folvane
