// The cross-reference table and trailer of one PDF file: read from an input,
// or built for the output and written at its end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pdf_lexer.h"
#include "pdf_string.h"

struct XrefEntry {
    std::int64_t offset = 0;          // byte offset of the object in the file
    std::int64_t previousOffset = 0;  // new file: the offset the last setOffset replaced
    std::int32_t generation = 0;
    char type = 0;                    // 'n' in use, 'f' free
    std::int32_t newNumber = 0;       // input: number of this object in the current output
};

class XrefTable {
public:
    static constexpr std::int32_t kGrowthStep = 500;
    // Object numbers above this are not kept (the largest number a PDF may use).
    static constexpr std::int32_t kMaxObjectNumber = lexer::kMaxObjectNumber;

    // Reads the cross-reference sections and trailers of a file held whole
    // in memory. A table whose reading failed has entryCount 0.
    static XrefTable readFrom(std::string_view fileBytes);
    // The table of a new file: entry 0 free with generation 65535.
    XrefTable();

    std::int32_t addObject(std::int64_t offset, std::int32_t generation, char type);
    std::int32_t removeLastObject();
    void setRootObject(std::int32_t n);
    void setInfoObject(std::int32_t n);
    void setOffset(std::int32_t n, std::int64_t offset);
    void setType(std::int32_t n, char type);
    char getType(std::int32_t n) const;
    std::int64_t getOffset(std::int32_t n) const;
    std::int64_t getPreviousOffset(std::int32_t n) const;
    std::int32_t getNewNumber(std::int32_t n) const;
    std::int32_t setNewNumber(std::int32_t n, std::int32_t number);
    void clearNewNumbers();
    const char* setVersion(int major, int minor);
    void makeId();
    std::int32_t writeXref(std::FILE* stream);

    std::int32_t entryCount = 0;
    // A read table holds entries up to the last object its sections list;
    // numbers from there to entryCount read as offset 0.
    std::vector<XrefEntry> entries;
    std::int32_t capacity = 0;
    std::int32_t rootObject = 0;
    std::int32_t infoObject = 0;
    std::int32_t encryptObject = 0;
    std::int64_t tailLength = 0;
    bool writable = false;
    PdfString fileId[2];
    char version[4] = {0, 0, 0, 0};

private:
    struct ReadTable {};
    explicit XrefTable(ReadTable) {}
    void readFile(std::string_view file);
    void takeTailKeys(std::string_view tail);
    bool readSection(std::string_view file, std::int64_t sectionOffset, std::int64_t& prevOffset);
    void readSubsections(std::string_view section, std::size_t& pos);
    void takeTrailerKeys(std::string_view trailer);
    void growTo(std::int64_t needed, std::int64_t listed);
};
