/*
 * Checks both cross-reference tables: the one a new file builds by adding, removing and
 * re-offsetting objects before writing it as a section, and the one read from an existing file's
 * bytes. The concepts below, checked with static_assert, pin that the read table offers none of
 * the building operations. The XrefReader fixture writes each test file to a scratch folder and
 * reads it back whole before parsing, so the reader meets bytes as an input would. Reader cases
 * follow startxref, /Prev chains, trailers and damaged entry lines, checking entry counts,
 * offsets, generations, types, trailer keys and failures.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "input/pdf_input.h"
#include "objects/object_writer.h"
#include "objects/output_xref_table.h"
#include "objects/read_xref_table.h"
#include "output/pdf_output.h"
#include "pdf_test_files.h"
#include "platform/platform.h"
#include "test_support.h"

using namespace folvane;

namespace {

using pdf_test_files::entryLine;
using pdf_test_files::PdfBuilder;
using testing_support::ScratchFolder;
using testing_support::writeFile;

// The operations that build a new file's table. A read table has none of
// them: nothing but the offsets checked against its file changes it.
template <typename Table>
concept AddsObjects = requires(Table& table) {
    // The arguments only make the expression well formed; a requires-expression is never
    // evaluated, so no table is changed by checking the concept.
    table.addObject(1, 0, 'n');
};
template <typename Table>
concept ReservesObjects = requires(Table& table) {
    table.reserveObjects(100);
};
template <typename Table>
concept RemovesObjects = requires(Table& table) {
    table.removeLastObject();
};
template <typename Table>
concept SetsOffsets = requires(Table& table) {
    table.setOffset(1, 77);
};
template <typename Table>
concept SetsTrailerObjects = requires(Table& table) {
    table.setRootObject(9);
    table.setInfoObject(9);
    table.setEncryptObject(9);
};
template <typename Table>
concept WritesSections = requires(const Table& table) {
    // Required on a const table, so a table that satisfies this concept must be able to write its
    // section without being changed.
    table.sectionText(100);
    table.writeSection(0, [](std::string_view) {});
};

// Gives each reader test a scratch folder of its own and a way to turn bytes into a heap-held read
// table that the test can replace with another file's table.
class XrefReader : public ::testing::Test {
protected:
    // Writes bytes to a file of the scratch folder and reads its table.
    // The table of a file written with bytes and read back whole, as an input is.
    std::unique_ptr<ReadXrefTable> read(const std::string& bytes) {
        // A fresh name for each call from fileCount, so a test that reads several files never
        // writes over one it read before.
        const std::string path = (folder / ("file" + std::to_string(fileCount++) + ".pdf")).string();
        writeFile(path, bytes);
        std::string read;
        // The round trip must succeed and give back exactly the bytes written, so any failure that
        // follows lies in the parsing and not in the file handling.
        EXPECT_TRUE(platform::readWholeFile(path, read));
        EXPECT_EQ(read, bytes);
        // readFrom returns the table by value; it is moved to the heap so a test can assign
        // another file's table to the same pointer.
        return std::make_unique<ReadXrefTable>(ReadXrefTable::readFrom(FileSource(read)));
    }
    ScratchFolder folder;
    // Counts the files written so far; it serves only to name them.
    int fileCount = 0;
};

// ---- the table of a new file ----

TEST(NewXrefTable, AddsObjectsAndGrowsKeepingEntries) {
    OutputXrefTable table;
    // A new table starts with object 0 alone: the free head entry of generation 65535 and type
    // 'f'.
    EXPECT_EQ(table.entryCount(), 1);
    EXPECT_EQ(table.storedEntryCount(), 1u);
    EXPECT_EQ(table.getGeneration(0), 65535);
    EXPECT_EQ(table.getType(0), 'f');

    // Arguments are offset, generation and type; the number returned counts up from 1, after
    // object 0.
    EXPECT_EQ(table.addObject(100, 0, 'n'), 1);
    for (std::int32_t n = 2; n < 500; ++n) EXPECT_EQ(table.addObject(100 * n, 0, 'n'), n);
    // 500 entries: object 0 plus the 499 objects added.
    EXPECT_EQ(table.entryCount(), 500);
    // The 500th call goes past the room a new table reserves.
    EXPECT_EQ(table.addObject(50000, 3, 'n'), OutputXrefTable::kInitialRoom);
    // The returned 500 ties kInitialRoom to 500; 501 entries are held now, and every earlier
    // offset survived the growth, as the loop below checks.
    EXPECT_EQ(table.storedEntryCount(), 501u);
    for (std::int32_t n = 1; n <= 500; ++n) ASSERT_EQ(table.getOffset(n), 100 * n) << n;
    EXPECT_EQ(table.getGeneration(500), 3);
    // Reading past entryCount gives offset 0 instead of failing.
    EXPECT_EQ(table.getOffset(501), 0);

    // The number taken back is returned, and its entry no longer reads.
    EXPECT_EQ(table.removeLastObject(), 500);
    EXPECT_EQ(table.getOffset(500), 0);  // beyond entryCount now
    // Number 500 is handed out again, and its new offset and type replace the old ones entirely.
    EXPECT_EQ(table.addObject(7, 0, 'f'), 500);
    EXPECT_EQ(table.getOffset(500), 7);
    EXPECT_EQ(table.getType(500), 'f');
}

// Room made ahead changes no number and no entry; a read table makes none.
TEST(NewXrefTable, RoomMadeAheadKeepsNumbersAndEntries) {
    OutputXrefTable table;
    // Making room changes neither count: entryCount and storedEntryCount are both still 1.
    table.reserveObjects(10000);
    EXPECT_EQ(table.entryCount(), 1);
    EXPECT_EQ(table.storedEntryCount(), 1u);
    // 3000 additions; every 700th asks again for less room than is already held, which must leave
    // every number and offset as it was.
    for (std::int32_t n = 1; n <= 3000; ++n) {
        ASSERT_EQ(table.addObject(10 * n, 0, 'n'), n);
        if (n % 700 == 0) table.reserveObjects(n);  // again, as each input does
    }
    EXPECT_EQ(table.entryCount(), 3001);
    for (std::int32_t n = 1; n <= 3000; ++n) ASSERT_EQ(table.getOffset(n), 10 * n) << n;
    EXPECT_EQ(table.getOffset(3001), 0);
    // Zero and negative requests are accepted and do nothing: the next number given is still 3001.
    table.reserveObjects(0);
    table.reserveObjects(-5);
    EXPECT_EQ(table.addObject(7, 0, 'f'), 3001);

    // The other side: a table read from a one-object file has entries, yet offers neither
    // reserveObjects nor addObject.
    PdfBuilder pdf;
    pdf.object(1, "<</Type/Catalog>>");
    pdf.finish();
    const FileSource source(pdf.text);
    const ReadXrefTable read = ReadXrefTable::readFrom(source);
    static_assert(ReservesObjects<OutputXrefTable> && !ReservesObjects<ReadXrefTable>);
    static_assert(AddsObjects<OutputXrefTable> && !AddsObjects<ReadXrefTable>);
    // Two entries: object 0 and the one object written.
    EXPECT_EQ(read.entryCount(), 2);
    EXPECT_EQ(read.getOffset(1), static_cast<std::int64_t>(pdf.offsetOf(1)));
}

// The section handed to the writer in pieces is the section text, whole and
// in order, and no piece holds much more than 16 KB of it.
TEST(NewXrefTable, SectionInPiecesIsTheSectionText) {
    OutputXrefTable table;
    // 2999 objects at offsets 1037, 1074, and so on, generations cycling 1, 2, 0, and every fifth
    // one freed.
    for (std::int32_t n = 1; n < 3000; ++n) table.addObject(1000 + 37 * n, n % 3, n % 5 == 0 ? 'f' : 'n');
    table.setRootObject(1);
    table.setInfoObject(2);
    // The argument is the number written after startxref, as the expected text below shows.
    const std::string whole = table.sectionText(123456789);
    std::vector<std::string> pieces;
    // The same section handed to the callback piece by piece instead of as one string.
    table.writeSection(123456789, [&](std::string_view piece) { pieces.emplace_back(piece); });
    // More than two pieces proves that the section of about 60000 bytes was actually split.
    ASSERT_GT(pieces.size(), 2u);
    std::string joined;
    for (const std::string& piece : pieces) {
        EXPECT_LE(piece.size(), std::size_t{16384} + 400);
        joined += piece;
    }
    EXPECT_EQ(joined, whole);
    // Every entry line is exactly 20 bytes: ten offset digits, a blank, five generation digits, a
    // blank, the type and CR LF; /Size 3000 counts object 0.
    EXPECT_EQ(whole.size(), std::string("xref\r\n0 3000\r\n").size() + 3000 * 20 +
                                std::string("trailer\r\n<<\r\n/Size 3000\r\n/Root 1 0 R\r\n/Info 2 0 R\r\n>>\r\n"
                                            "startxref\r\n123456789\r\n%%EOF")
                                    .size());
    // Object 1's line follows from n = 1: offset 1000 + 37 = 1037, generation 1 % 3 = 1, type 'n'.
    EXPECT_TRUE(whole.starts_with("xref\r\n0 3000\r\n0000000000 65535 f\r\n0000001037 00001 n\r\n"));

    static_assert(WritesSections<OutputXrefTable> && !WritesSections<ReadXrefTable>);
}

TEST(NewXrefTable, RemoveLastObjectKeepsObjectZero) {
    OutputXrefTable table;
    table.addObject(10, 0, 'n');
    EXPECT_EQ(table.removeLastObject(), 1);
    // The second call returns 0 yet entryCount stays 1, so the free head entry is never removed.
    EXPECT_EQ(table.removeLastObject(), 0);
    EXPECT_EQ(table.entryCount(), 1);
}

TEST(NewXrefTable, SetOffsetKeepsThePreviousOne) {
    OutputXrefTable table;
    // Three objects at offset 0, numbered 1 to 3.
    for (int i = 0; i < 3; ++i) table.addObject(0, 0, 'n');
    table.setOffset(3, 1234);
    // This second call replaces 1234, which is then kept as the previous offset.
    table.setOffset(3, 5678);
    EXPECT_EQ(table.getOffset(3), 5678);
    EXPECT_EQ(table.getPreviousOffset(3), 1234);
    // Object 2 never had its offset set, so it has no previous one.
    EXPECT_EQ(table.getPreviousOffset(2), 0);

    table.setOffset(4, 99);  // not below entryCount: nothing
    EXPECT_EQ(table.entryCount(), 4);
    EXPECT_EQ(table.getOffset(4), 0);
    EXPECT_EQ(table.getPreviousOffset(4), 0);
    // Numbers far beyond the table or below 0 read 0 instead of failing.
    EXPECT_EQ(table.getPreviousOffset(100000), 0);
    EXPECT_EQ(table.getPreviousOffset(-1), 0);
}

// The offsets setOffset replaced are kept only once one that is not 0 is
// replaced; before and after, every number reads the one its own entry had.
TEST(NewXrefTable, PreviousOffsetsOfObjectsWrittenAgain) {
    OutputXrefTable table;
    // Each setOffset here replaces the 0 that addObject gave, so no previous offset is kept for
    // any number, 0 and 5 included.
    for (std::int32_t n = 1; n <= 4; ++n) table.setOffset(table.addObject(0, 0, 'n'), 100 * n);
    for (std::int32_t n = 0; n <= 5; ++n) EXPECT_EQ(table.getPreviousOffset(n), 0) << n;

    table.setOffset(2, 2000);  // written again: the first offset is kept
    EXPECT_EQ(table.getPreviousOffset(2), 200);
    // Writing object 2 again leaves the other numbers without a previous offset.
    for (const std::int32_t n : {1, 3, 4}) EXPECT_EQ(table.getPreviousOffset(n), 0) << n;
    table.setOffset(4, 4000);
    table.setOffset(1, 1000);
    EXPECT_EQ(table.getPreviousOffset(4), 400);
    EXPECT_EQ(table.getPreviousOffset(1), 100);
    EXPECT_EQ(table.getPreviousOffset(3), 0);

    // A number taken back and given again starts without one.
    EXPECT_EQ(table.removeLastObject(), 4);
    // Taking object 4 back drops the 400 kept for it.
    EXPECT_EQ(table.getPreviousOffset(4), 0);
    EXPECT_EQ(table.addObject(0, 0, 'n'), 4);
    EXPECT_EQ(table.getPreviousOffset(4), 0);
    // Setting 450 over the fresh entry's 0 keeps nothing, just as a first write does.
    table.setOffset(4, 450);
    EXPECT_EQ(table.getPreviousOffset(4), 0);

    // Objects added past the kept ones, written once and then again.
    const std::int32_t added = table.addObject(0, 0, 'n');
    // added is 5, the next number after 4; its first setOffset replaces a 0 and so keeps nothing.
    table.setOffset(added, 600);
    EXPECT_EQ(table.getPreviousOffset(added), 0);
    table.setOffset(added, 6000);
    EXPECT_EQ(table.getPreviousOffset(added), 600);
    // Here addObject itself gives the nonzero offset 700, so the very first setOffset already
    // keeps it.
    const std::int32_t withOffset = table.addObject(700, 0, 'n');
    table.setOffset(withOffset, 7000);
    EXPECT_EQ(table.getPreviousOffset(withOffset), 700);
    EXPECT_EQ(table.getOffset(withOffset), 7000);
}

// Numbers wider than the section's fields are written with every digit.
TEST(NewXrefTable, NumbersWiderThanTheirFields) {
    OutputXrefTable table;
    // An offset of 11 digits, one more than the field's ten, and below it a generation of 99999
    // that fills its five digits exactly.
    table.addObject(12345678901, 0, 'n');
    table.addObject(9999999999, 99999, 'n');
    // A generation of six digits, above 65535, is written as given rather than cut or clamped.
    table.addObject(10, 123456, 'f');
    table.addObject(0, 0, 'n');
    // The argument 5 is only the startxref number; the check looks at the entry lines alone.
    const std::string text = table.sectionText(5);
    EXPECT_TRUE(
        text.starts_with("xref\r\n0 5\r\n"
                         "0000000000 65535 f\r\n"
                         "12345678901 00000 n\r\n"
                         "9999999999 99999 n\r\n"
                         "0000000010 123456 f\r\n"
                         "0000000000 00000 n\r\n"
                         "trailer\r\n"))
        << text;
}

// The writer owns the table of the file it writes; the section goes where the writer stands, after
// the 10-byte header, so startxref reads 10.
TEST(NewXrefTable, WriteXrefExactBytes) {
    ScratchFolder folder;
    const std::string path = (folder / "out.pdf").string();
    ObjectWriter file;
    ASSERT_TRUE(file.create(path));
    file.write("%PDF-1.4\r\n");

    OutputXrefTable& table = file.table();
    // setVersion returns the version as text, here "1.4".
    EXPECT_EQ(table.setVersion(1, 4), "1.4");
    table.addObject(10, 0, 'n');
    table.addObject(1234567, 2, 'n');
    // A free entry added with offset 0 and generation 0, written as such after the two in-use
    // ones.
    table.addObject(0, 0, 'f');
    table.setRootObject(2);
    table.setInfoObject(1);
    file.writeCrossReferenceSection();
    // close must succeed before the file is read back and compared byte for byte.
    ASSERT_TRUE(file.close());

    const std::string expected =
        "%PDF-1.4\r\n"
        "xref\r\n0 4\r\n"
        "0000000000 65535 f\r\n"
        "0000000010 00000 n\r\n"
        "0001234567 00002 n\r\n"
        "0000000000 00000 f\r\n"
        "trailer\r\n<<\r\n/Size 4\r\n/Root 2 0 R\r\n/Info 1 0 R\r\n>>\r\n"
        "startxref\r\n10\r\n%%EOF";
    EXPECT_EQ(testing_support::readFile(path), expected);
}

TEST(NewXrefTable, ProtectedOutputWritesTheSameIdTwice) {
    ScratchFolder folder;
    const std::string path = (folder / "out.pdf").string();
    OutputXrefTable table;
    table.addObject(10, 0, 'n');
    table.makeId();
    const std::string id = table.fileId(0).render(true);
    // The identifier is 16 bytes, and both halves start out the same.
    ASSERT_EQ(table.fileId(0).length(), 16);
    EXPECT_EQ(table.fileId(1).render(true), id);
    table.makeId();  // already has an identifier: unchanged
    EXPECT_EQ(table.fileId(0).render(true), id);
    EXPECT_EQ(table.fileId(1).render(true), id);

    // With /Encrypt set, the trailer ends with /Encrypt and then /ID, each half 32 hex digits
    // equal to the text render(true) gave.
    table.setEncryptObject(5);
    const std::string written = table.sectionText(0);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(written, match,
                                  std::regex("/Encrypt 5 0 R\r\n/ID \\[<([0-9a-f]{32})><([0-9a-f]{32})>\\]\r\n>>")))
        << written;
    EXPECT_EQ(match[1].str(), match[2].str());
    EXPECT_EQ(match[1].str(), id);
}

TEST(NewXrefTable, VersionDigits) {
    OutputXrefTable table;
    EXPECT_EQ(table.setVersion(1, 7), "1.7");
    EXPECT_EQ(table.version(), "1.7");
}

// ---- the reader ----

TEST_F(XrefReader, ReadsOneSection) {
    // Objects 1, 2 and 4 are written, leaving number 3 a gap between them.
    PdfBuilder pdf("%PDF-1.6\r\n");
    pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.object(2, "<</Type/Pages/Count 0/Kids []>>");
    pdf.object(4, "<</Producer (x)>>");
    pdf.finish("/Root 1 0 R /Info 4 0 R /ID [<00ff10><00ff10>]");
    auto table = read(pdf.text);
    EXPECT_EQ(table->version(), "1.6");
    // Five entries cover numbers 0 to 4; the gap at 3 reads as a free entry with offset 0.
    EXPECT_EQ(table->entryCount(), 5);
    EXPECT_EQ(table->getOffset(1), static_cast<std::int64_t>(pdf.offsetOf(1)));
    EXPECT_EQ(table->getOffset(2), static_cast<std::int64_t>(pdf.offsetOf(2)));
    EXPECT_EQ(table->getOffset(3), 0);
    EXPECT_EQ(table->getType(3), 'f');
    EXPECT_EQ(table->getOffset(4), static_cast<std::int64_t>(pdf.offsetOf(4)));
    EXPECT_EQ(table->getType(4), 'n');
    // Numbers past the table and below 0 both read offset 0.
    EXPECT_EQ(table->getOffset(5), 0);
    EXPECT_EQ(table->getOffset(-1), 0);
    EXPECT_EQ(table->rootObject(), 1);
    EXPECT_EQ(table->infoObject(), 4);
    EXPECT_EQ(table->encryptObject(), 0);
    // The first /ID half reads back as the hex digits the trailer gave; the second half is
    // expected to be empty.
    EXPECT_EQ(table->fileId(0).render(true), "00ff10");
    EXPECT_EQ(table->fileId(1).length(), 0);

    // A read table has none of the operations of a new file's table.
    static_assert(AddsObjects<OutputXrefTable> && !AddsObjects<ReadXrefTable>);
    static_assert(RemovesObjects<OutputXrefTable> && !RemovesObjects<ReadXrefTable>);
    static_assert(SetsOffsets<OutputXrefTable> && !SetsOffsets<ReadXrefTable>);
    static_assert(SetsTrailerObjects<OutputXrefTable> && !SetsTrailerObjects<ReadXrefTable>);
    static_assert(WritesSections<OutputXrefTable> && !WritesSections<ReadXrefTable>);
    EXPECT_EQ(table->getOffset(1), static_cast<std::int64_t>(pdf.offsetOf(1)));
    EXPECT_EQ(table->rootObject(), 1);
}

TEST_F(XrefReader, NotAPdfOrNoStartxref) {
    // readWholeFile of a missing file fails and clears the string it was handed, so no stale bytes
    // get parsed.
    std::string missing = "stale";
    EXPECT_FALSE(platform::readWholeFile((folder / "missing.pdf").string(), missing));
    EXPECT_TRUE(missing.empty());
    // Empty bytes, a cut header and a header not at offset 0 all give a table of no entries.
    EXPECT_EQ(ReadXrefTable::readFrom(FileSource(missing)).entryCount(), 0);
    EXPECT_EQ(read("")->entryCount(), 0);
    EXPECT_EQ(read("%PD")->entryCount(), 0);
    EXPECT_EQ(read(" %PDF-1.4\r\n" + pdf_test_files::flatPdf(1))->entryCount(), 0);  // header not at offset 0

    std::string noStartxref = pdf_test_files::flatPdf(1);
    // Changing the case of startxref hides it; the table stays empty, yet the version is still
    // read from the header at offset 0.
    noStartxref.replace(noStartxref.rfind("startxref"), 9, "startXref");
    noStartxref.replace(0, 8, "%PDF-1.3");
    auto table = read(noStartxref);
    EXPECT_EQ(table->entryCount(), 0);
    EXPECT_EQ(table->version(), "1.3");
}

// A file of exactly size bytes whose last bytes are ending (after "%%EOF").
std::string fileOfSize(std::size_t size, const std::string& ending) {
    // pad is the length of a comment line's filler; each attempt builds the file whole and
    // corrects pad by how far its size missed.
    std::size_t pad = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        PdfBuilder pdf;
        std::string comment = "%";
        comment.append(pad, 'x');
        comment += "\r\n";
        pdf.raw(comment);
        pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>");
        pdf.object(2, "<</Type/Pages/Count 0/Kids []>>");
        pdf.finish();
        pdf.raw(ending);
        if (pdf.text.size() == size) return pdf.text;
        const std::size_t excess = pdf.text.size() > size ? pdf.text.size() - size : 0;
        // The file is too long even with less filler than pad holds, so no size can be reached.
        if (excess > pad) return {};
        // One of excess and shortfall is always 0, so pad moves by exactly the miss: pad 0 giving
        // 380 bytes when 400 are asked sets pad to 20.
        pad = pad - excess + (size > pdf.text.size() ? size - pdf.text.size() : 0);
    }
    // Eight attempts leave room for the startxref number gaining a digit as offsets grow; an empty
    // result fails the caller's size assertion.
    return {};
}

TEST_F(XrefReader, KeysAfterTheTrailerAreNeverTaken) {
    // "/Info 9\r\n" as the last 9 bytes, after "%%EOF": no trailer holds it,
    // whether the file is read whole as its tail or not.
    struct Case {
        std::size_t size;
        std::int32_t info;
    };
    // Sizes on either side of 1050, the bound other trailer tests keep their small files under,
    // plus one small and one large file; every case expects /Info 0.
    for (const Case& c : {Case{400, 0}, Case{1041, 0}, Case{1049, 0}, Case{1050, 0}, Case{1051, 0}, Case{4000, 0}}) {
        const std::string bytes = fileOfSize(c.size, "/Info 9\r\n");
        ASSERT_EQ(bytes.size(), c.size);
        auto table = read(bytes);
        // Three entries: object 0 and the two objects written.
        EXPECT_EQ(table->entryCount(), 3) << c.size;
        EXPECT_EQ(table->rootObject(), 1) << c.size;
        EXPECT_EQ(table->infoObject(), c.info) << c.size;
    }
}

TEST_F(XrefReader, LastStartxrefWins) {
    PdfBuilder pdf;
    pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>");
    const std::size_t first = pdf.offsetOf(1);
    // The first section lists object 1 at its first offset.
    pdf.section("0 2\r\n" + entryLine(0, 65535, 'f') + entryLine(static_cast<std::int64_t>(first), 0, 'n'),
                "<</Size 2/Root 1 0 R>>");
    // Object 1 written again; offsetOf now gives its newer offset.
    pdf.object(1, "<</Type/Catalog/Pages 2 0 R/PageMode/UseNone>>");
    pdf.section("0 2\r\n" + entryLine(0, 65535, 'f') + entryLine(static_cast<std::int64_t>(pdf.offsetOf(1)), 0, 'n'),
                "<</Size 2/Root 1 0 R>>");
    // Only the last startxref is followed; the second section has no /Prev, so the older one is
    // never read.
    auto table = read(pdf.text);
    EXPECT_NE(pdf.offsetOf(1), first);
    EXPECT_EQ(table->getOffset(1), static_cast<std::int64_t>(pdf.offsetOf(1)));
}

TEST_F(XrefReader, IncrementalUpdateTakesNewerEntries) {
    PdfBuilder pdf;
    for (int n = 1; n <= 4; ++n) pdf.object(n, "<</N " + std::to_string(n) + ">>");
    // A copy of the offsets before the update, since writing objects 3 and 5 again changes what
    // offsetOf gives.
    const auto old = pdf.offsets;
    std::string older = "0 5\r\n" + entryLine(0, 65535, 'f');
    for (int n = 1; n <= 4; ++n) older += entryLine(static_cast<std::int64_t>(old.at(n)), 0, 'n');
    // section returns where the section begins, used below as the newer trailer's /Prev.
    const std::size_t olderAt = pdf.section(older, "<</Size 5/Root 1 0 R>>");

    pdf.object(3, "<</N 33>>");
    pdf.object(5, "<</N 5>>");
    std::string newer = "0 1\r\n" + entryLine(0, 7, 'f');  // object 0: the newer line
    newer += "2 4\r\n";
    newer += entryLine(0, 1, 'f');                                           // 2: freed for good
    newer += entryLine(static_cast<std::int64_t>(pdf.offsetOf(3)), 1, 'n');  // 3: newer values
    newer += entryLine(9, 2, 'f');                                           // 4: freed, no offset
    newer += entryLine(static_cast<std::int64_t>(pdf.offsetOf(5)), 0, 'n');  // 5: only here
    // The newer section, last in the file, is read first; /Prev then brings in the older one for
    // the numbers the newer does not list.
    pdf.section(newer, "<</Size 6/Root 1 0 R/Prev " + std::to_string(olderAt) + ">>");

    auto table = read(pdf.text);
    ASSERT_EQ(table->entryCount(), 6);
    EXPECT_EQ(table->getOffset(0), 0);
    EXPECT_EQ(table->getGeneration(0), 7);
    EXPECT_EQ(table->getType(0), 'f');
    // Object 1 is listed only in the older section.
    EXPECT_EQ(table->getOffset(1), static_cast<std::int64_t>(old.at(1)));
    // A free entry of the newer section frees the object: the older line
    // that gives it an offset is not taken.
    EXPECT_EQ(table->getOffset(2), 0);
    EXPECT_EQ(table->getGeneration(2), 1);
    EXPECT_EQ(table->getType(2), 'f');
    EXPECT_EQ(table->getOffset(3), static_cast<std::int64_t>(pdf.offsetOf(3)));
    EXPECT_EQ(table->getGeneration(3), 1);
    EXPECT_EQ(table->getOffset(4), 0);
    EXPECT_EQ(table->getGeneration(4), 2);
    EXPECT_EQ(table->getType(4), 'f');
    EXPECT_EQ(table->getOffset(5), static_cast<std::int64_t>(pdf.offsetOf(5)));
}

// Subsection 0 2: object 0's free head entry and object 1 at the given offset.
std::string oneEntrySubsection(std::size_t offsetOfObject1) {
    return "0 2\r\n" + entryLine(0, 65535, 'f') + entryLine(static_cast<std::int64_t>(offsetOfObject1), 0, 'n');
}

TEST_F(XrefReader, TrailerKeysComeFromTheNewestTrailerFirst) {
    // Both trailers in the tail: each key from the newest trailer that gives
    // it, never from the older one that comes first in the file.
    PdfBuilder small;
    small.object(1, "<</Type/Catalog>>");
    // The older trailer gives /Root 2, /Info 5 and /ID aa, all of which the newer one overrides.
    const std::size_t olderAt =
        small.section(oneEntrySubsection(small.offsetOf(1)), "<</Size 2/Root 2 0 R/Info 5 0 R/ID [<aa><aa>]>>");
    small.section(oneEntrySubsection(small.offsetOf(1)),
                  "<</Size 2/Root 1 0 R/Info 6 0 R/Encrypt 7 0 R/ID [<bb><bb>]/Prev " + std::to_string(olderAt) + ">>");
    ASSERT_LT(small.text.size(), 1050u);
    auto table = read(small.text);
    // Every key comes from the newer trailer: /Root 1, /Info 6, /Encrypt 7 that only it gives, and
    // /ID bb.
    EXPECT_EQ(table->rootObject(), 1);
    EXPECT_EQ(table->infoObject(), 6);
    EXPECT_EQ(table->encryptObject(), 7);
    EXPECT_EQ(table->fileId(0).render(true), "bb");

    // Older trailers outside the tail: the chain's, newest first.
    PdfBuilder large;
    large.object(1, "<</Type/Catalog>>");
    const std::size_t oldestAt = large.section(oneEntrySubsection(large.offsetOf(1)),
                                               "<</Size 2/Root 2 0 R/Info 5 0 R/Encrypt 8 0 R/ID [<aa><aa>]>>");
    // 2000 bytes of comment between sections push each older trailer far from the file's end.
    large.raw("%" + std::string(2000, 'x') + "\r\n");
    const std::size_t middleAt =
        large.section(oneEntrySubsection(large.offsetOf(1)),
                      "<</Size 2/Info 6 0 R/ID [<bb><bb>]/Prev " + std::to_string(oldestAt) + ">>");
    large.raw("%" + std::string(2000, 'x') + "\r\n");
    large.section(oneEntrySubsection(large.offsetOf(1)),
                  "<</Size 2/Root 1 0 R/Prev " + std::to_string(middleAt) + ">>");
    table = read(large.text);
    // The newest has no /Info, /ID or /Encrypt; /Info 6 and /ID bb come from the middle one, and
    // /Encrypt 8 from the oldest, the only one giving it.
    EXPECT_EQ(table->rootObject(), 1);
    EXPECT_EQ(table->infoObject(), 6);
    EXPECT_EQ(table->encryptObject(), 8);
    EXPECT_EQ(table->fileId(0).render(true), "bb");
}

TEST_F(XrefReader, ATrailerLongerThanTheTailIsReadWhole) {
    // A trailer longer than the tail: its keys, /Size 100 among them, come
    // from the section's own trailer.
    PdfBuilder pdf;
    pdf.object(1, "<</Type/Catalog>>");
    pdf.object(2, "<</N 2>>");
    // A /Pad string of 1200 bytes makes the trailer longer than the tail; /Size 100 outruns the
    // three listed lines, so entryCount is 100.
    pdf.section(pdf.wholeSubsection(), "<</Size 100/Root 1 0 R/Info 2 0 R/Pad (" + std::string(1200, 'p') + ")>>");
    auto table = read(pdf.text);
    EXPECT_EQ(table->entryCount(), 100);
    EXPECT_EQ(table->rootObject(), 1);
    EXPECT_EQ(table->infoObject(), 2);
    EXPECT_EQ(table->getOffset(2), static_cast<std::int64_t>(pdf.offsetOf(2)));
}

TEST_F(XrefReader, SectionLargerThanTheFirstRead) {
    PdfBuilder pdf;
    pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>");
    // 598 null objects give about 12000 bytes of entry lines, and /Info 599 names the very last
    // entry.
    for (int n = 2; n < 600; ++n) pdf.object(n, "null");
    pdf.finish("/Root 1 0 R/Info 599 0 R");
    auto table = read(pdf.text);
    ASSERT_EQ(table->entryCount(), 600);
    for (int n = 1; n < 600; ++n) ASSERT_EQ(table->getOffset(n), static_cast<std::int64_t>(pdf.offsetOf(n))) << n;
    EXPECT_EQ(table->infoObject(), 599);
}

TEST_F(XrefReader, SizeSmallerOrLargerThanTheListedObjects) {
    PdfBuilder pdf;
    for (int n = 1; n <= 5; ++n) pdf.object(n, "null");
    const std::string subsection = pdf.wholeSubsection();  // 0 6

    // Each copy keeps the five objects and gets a section of its own.
    PdfBuilder smaller = pdf;
    smaller.section(subsection, "<</Size 3/Root 1 0 R>>");
    auto table = read(smaller.text);
    // /Size 3 is below the six lines listed, and the count follows the lines: object 5 still
    // reads.
    EXPECT_EQ(table->entryCount(), 6);
    EXPECT_EQ(table->getOffset(5), static_cast<std::int64_t>(pdf.offsetOf(5)));

    PdfBuilder larger = pdf;
    larger.section(subsection, "<</Size 50/Root 1 0 R>>");
    table = read(larger.text);
    // /Size 50 above the lines raises the count to 50; unlisted numbers read offset 0, and type 0
    // rather than 'f'.
    EXPECT_EQ(table->entryCount(), 50);
    EXPECT_EQ(table->getOffset(5), static_cast<std::int64_t>(pdf.offsetOf(5)));
    for (int n : {6, 20, 49, 50, 1000}) EXPECT_EQ(table->getOffset(n), 0) << n;
    EXPECT_EQ(table->getType(49), 0);
    EXPECT_EQ(table->getGeneration(49), 0);
}

TEST_F(XrefReader, EntryLinesWithAnyLineEnd) {
    // Every line end used both on the subsection header and on each entry line, the one-byte ends
    // alongside the two-byte ones.
    for (const char* lineEnd : {"\r\n", " \n", " \r", "\n", "\r"}) {
        PdfBuilder pdf;
        pdf.object(1, "<</Type/Catalog>>");
        pdf.object(2, "null");
        pdf.section("0 3" + std::string(lineEnd) + entryLine(0, 65535, 'f', lineEnd) +
                        entryLine(static_cast<std::int64_t>(pdf.offsetOf(1)), 0, 'n', lineEnd) +
                        entryLine(static_cast<std::int64_t>(pdf.offsetOf(2)), 4, 'n', lineEnd),
                    "<</Size 3/Root 1 0 R>>");
        auto table = read(pdf.text);
        ASSERT_EQ(table->entryCount(), 3);
        EXPECT_EQ(table->getOffset(1), static_cast<std::int64_t>(pdf.offsetOf(1)));
        EXPECT_EQ(table->getOffset(2), static_cast<std::int64_t>(pdf.offsetOf(2)));
        // Generation 4 proves the field after the offset is found under every line end.
        EXPECT_EQ(table->getGeneration(2), 4);
        EXPECT_EQ(table->getType(2), 'n');
    }
}

// Entry lines whose fields are not written at their widths read as their
// numbers read from where each field begins.
TEST_F(XrefReader, EntryFieldsOfOtherWidths) {
    struct Case {
        const char* line;  // object 2's line, 18 bytes before its line end
        std::int64_t offset;
        std::int32_t generation;
        char type;
    };
    // Generations clamp to the range 0 to 65535, as 99999 and -0003 show; the offset takes every
    // digit up to a non-digit, so with no blanks the two fields run together.
    const Case cases[] = {
        {"0000000077 00003 n", 77, 3, 'n'},         // as written by the format
        {"000000077  00003 n", 77, 3, 'n'},         // a digit short, a blank more
        {"00000000077 0003 n", 77, 3, 'n'},         // a digit more
        {"0000000077 3     n", 77, 3, 'n'},         // generation unpadded
        {"0000000077 000031n", 77, 31, 'n'},        // generation runs into the type
        {"0000000077 99999 n", 77, 65535, 'n'},     // generation above the largest one
        {"0000000077 -0003 n", 77, 0, 'n'},         // below 0
        {"00000000770000003n", 770000003, 3, 'n'},  // no blanks: the digits run on
        {"0000000077 00003 f", 0, 3, 'f'},          // a free entry's offset is not read
    };
    for (const Case& c : cases) {
        PdfBuilder pdf;
        pdf.object(1, "<</Type/Catalog>>");
        pdf.section("0 3\r\n" + entryLine(0, 65535, 'f') +
                        entryLine(static_cast<std::int64_t>(pdf.offsetOf(1)), 0, 'n') + c.line + "\r\n",
                    "<</Size 3/Root 1 0 R>>");
        auto table = read(pdf.text);
        ASSERT_EQ(table->entryCount(), 3) << c.line;
        EXPECT_EQ(table->getOffset(1), static_cast<std::int64_t>(pdf.offsetOf(1))) << c.line;
        EXPECT_EQ(table->getOffset(2), c.offset) << c.line;
        EXPECT_EQ(table->getGeneration(2), c.generation) << c.line;
        EXPECT_EQ(table->getType(2), c.type) << c.line;
    }
}

TEST_F(XrefReader, DamagedSectionsKeepWhatWasRead) {
    struct Case {
        const char* name;
        std::string subsections;      // after "xref\r\n"
        std::string trailerAndAfter;  // replaces "trailer<<...>>"; empty: the usual one
        std::int32_t entryCount;      // -1: at least 3
        std::int64_t offsetOf1;       // expected getOffset(1); -1: the real offset
    };
    const std::string good1 = entryLine(0, 65535, 'f') + entryLine(0, 0, 'n');  // patched below
    // Where no line can be read, the count comes from /Size 3 and object 1 reads 0; where no
    // trailer dictionary is read, the count is the two lines read.
    const std::vector<Case> cases = {
        {"no digits", "abc\r\n", "", 3, 0},
        {"short line after a good one", "0 3\r\n" + good1 + "000000010 0 n\r\n", "", 3, -1},
        {"lines cut by the trailer", "0 5\r\n" + good1, "", 5, -1},
        {"huge count", "1 99999999999999999999\r\n" + entryLine(0, 0, 'n') + entryLine(10, 0, 'n'), "", -1, -1},
        {"huge first", "99999999999999999999 2\r\n" + entryLine(10, 0, 'n') + entryLine(10, 0, 'n'), "", 3, 0},
        {"object number above the largest", "8388608 1\r\n" + entryLine(10, 0, 'n'), "", 3, 0},
        {"count 0 subsection", "0 0\r\n1 1\r\n" + entryLine(0, 0, 'n'), "", 3, -1},
        {"no trailer", "0 2\r\n" + good1, "startxref\r\n", 2, -1},
        {"damaged last line end before the trailer", "0 3\r\n" + good1 + "0000000010 00000 n3\r\n",
         "trailer\r\n<</Size 9 /Root 1 0 R>>\r\nstartxref\r\n", 9, -1},
        {"trailer without dictionary", "0 2\r\n" + good1, "trailer\r\n/Size 3 /Root 1 0 R\r\n", 2, -1},
        {"unclosed trailer", "0 2\r\n" + good1, "trailer\r\n<</Size 3 /Root 1 0 R /ID [<aa", 3, -1},
        {"nothing after xref", "", "", 3, 0},
    };
    for (const Case& c : cases) {
        PdfBuilder pdf;
        pdf.object(1, "<</Type/Catalog>>");
        pdf.object(2, "null");
        std::string subsections = c.subsections;
        // The entry line of object 1 that the cases mark with offset 0 and 'n'.
        const std::string placeholder = entryLine(0, 0, 'n');
        // Only the first placeholder is patched; cases without one keep their lines exactly as
        // written.
        const std::size_t at = subsections.find(placeholder);
        if (at != std::string::npos)
            subsections.replace(at, placeholder.size(), entryLine(static_cast<std::int64_t>(pdf.offsetOf(1)), 0, 'n'));
        // The section begins at the file's present end, and that offset is what startxref names
        // below.
        const std::size_t xrefAt = pdf.text.size();
        pdf.raw("xref\r\n" + subsections);
        pdf.raw(c.trailerAndAfter.empty() ? std::string("trailer\r\n<</Size 3/Root 1 0 R>>\r\nstartxref\r\n")
                                          : c.trailerAndAfter);
        // A case whose replacement lacks startxref gets one, so every file still points at its
        // section.
        if (pdf.text.find("startxref", xrefAt) == std::string::npos) pdf.raw("\r\nstartxref\r\n");
        pdf.raw(std::to_string(xrefAt) + "\r\n%%EOF\r\n");
        auto table = read(pdf.text);
        // For the huge count only at least 3 entries is required; how many such a header yields is
        // left open.
        if (c.entryCount < 0)
            EXPECT_GE(table->entryCount(), 3) << c.name;
        else
            EXPECT_EQ(table->entryCount(), c.entryCount) << c.name;
        const std::int64_t expected = c.offsetOf1 < 0 ? static_cast<std::int64_t>(pdf.offsetOf(1)) : c.offsetOf1;
        EXPECT_EQ(table->getOffset(1), expected) << c.name;
    }
}

TEST_F(XrefReader, StartxrefNotAtAClassicTableIsUnreadable) {
    PdfBuilder body;
    body.object(1, "<</Type/Catalog/Pages 2 0 R>>");
    body.object(2, "<</Type/Pages/Count 0/Kids []>>");
    const std::size_t streamAt = body.text.size();
    // A cross-reference stream object with 12 bytes of data, which no classic section lists.
    body.raw("3 0 obj\r\n<</Type/XRef/Size 4/W [1 2 1]/Root 1 0 R/Length 12>>\r\nstream\r\n");
    body.raw(std::string(12, '\x01') + "\r\nendstream\r\nendobj\r\n");

    struct Case {
        const char* name;
        std::string startxref;
    };
    // Each startxref names something other than a classic section, or nothing that can be read;
    // every case must leave the table empty.
    const std::vector<Case> cases = {
        {"cross-reference stream", std::to_string(streamAt)},
        {"an object", std::to_string(body.offsetOf(1))},
        {"the header", "0"},
        {"beyond the end", "99999999"},
        {"negative", "-20"},
        {"no digits", "none"},
        {"huge", "99999999999999999999999"},
    };
    for (const Case& c : cases) {
        const std::string bytes = body.text + "startxref\r\n" + c.startxref + "\r\n%%EOF\r\n";
        auto table = read(bytes);
        EXPECT_EQ(table->entryCount(), 0) << c.name;
        // No room is held either: storedEntryCount is 0 as well.
        EXPECT_TRUE(table->storedEntryCount() == 0u) << c.name;
        const std::string path = (folder / "input.pdf").string();
        writeFile(path, bytes);
        // An input on the same bytes must refuse to open, and reading its page tree anyway finds
        // no pages.
        PdfInput input(path);
        EXPECT_FALSE(input.isOpen()) << c.name;
        input.readPageTree();
        EXPECT_EQ(input.foundPageCount(), 0) << c.name;
    }
}

TEST_F(XrefReader, PrevChainThatReturnsEnds) {
    // Two sections whose /Prev name each other, and one that names itself.
    PdfBuilder pdf;
    pdf.object(1, "<</Type/Catalog>>");
    pdf.object(2, "null");
    const std::size_t firstAt = pdf.text.size();
    // The older section's /Prev is patched once the newer one's offset is known.
    pdf.section("0 2\r\n" + entryLine(0, 65535, 'f') + entryLine(static_cast<std::int64_t>(pdf.offsetOf(1)), 0, 'n'),
                "<</Size 2/Root 1 0 R/Prev 0000000000>>");
    const std::size_t secondAt = pdf.section("2 1\r\n" + entryLine(static_cast<std::int64_t>(pdf.offsetOf(2)), 0, 'n'),
                                             "<</Size 3/Root 1 0 R/Prev " + std::to_string(firstAt) + ">>");
    char prev[16];
    // %010zu writes secondAt in the same ten digits.
    std::snprintf(prev, sizeof prev, "%010zu", secondAt);
    pdf.text.replace(pdf.text.find("/Prev 0000000000") + 6, 10, prev);
    // Each section is read once: objects 1 and 2 come from the two sections, and the chain ends
    // when /Prev returns to the newer one.
    auto table = read(pdf.text);
    EXPECT_EQ(table->entryCount(), 3);
    EXPECT_EQ(table->getOffset(1), static_cast<std::int64_t>(pdf.offsetOf(1)));
    EXPECT_EQ(table->getOffset(2), static_cast<std::int64_t>(pdf.offsetOf(2)));

    PdfBuilder self;
    self.object(1, "<</Type/Catalog>>");
    const std::size_t at = self.text.size();
    // /Prev names the section's own offset.
    self.section(oneEntrySubsection(self.offsetOf(1)), "<</Size 2/Root 1 0 R/Prev " + std::to_string(at) + ">>");
    table = read(self.text);
    EXPECT_EQ(table->entryCount(), 2);
    EXPECT_EQ(table->getOffset(1), static_cast<std::int64_t>(self.offsetOf(1)));
}

// A section of many one-line subsections, each reaching a little further,
// and a subsection header that promises far more lines than follow: every
// entry listed is read, and the entries held follow the lines, not the
// numbers promised.
TEST_F(XrefReader, SubsectionsReachingFurtherAndCountsPromisingMore) {
    PdfBuilder pdf;
    pdf.object(1, "<</Type/Catalog>>");
    for (int n = 2; n <= 3000; ++n) pdf.object(n, "null");
    std::string subsections = "0 2\r\n" + entryLine(0, 65535, 'f') + entryLine(pdf.offsetOf(1), 0, 'n');
    // One subsection per object from 2 to 3000, each a header "n 1" and a single line.
    for (int n = 2; n <= 3000; ++n) subsections += std::to_string(n) + " 1\r\n" + entryLine(pdf.offsetOf(n), 0, 'n');
    PdfBuilder many = pdf;
    many.section(subsections, "<</Size 3001/Root 1 0 R>>");
    auto table = read(many.text);
    ASSERT_EQ(table->entryCount(), 3001);
    for (int n = 1; n <= 3000; ++n) ASSERT_EQ(table->getOffset(n), static_cast<std::int64_t>(pdf.offsetOf(n))) << n;

    PdfBuilder promising = pdf;
    // The header promises 4000000 lines, but only three follow before the trailer.
    promising.section("0 4000000\r\n" + entryLine(0, 65535, 'f') + entryLine(pdf.offsetOf(1), 0, 'n') +
                          entryLine(pdf.offsetOf(2), 0, 'n'),
                      "<</Size 4000000/Root 1 0 R>>");
    table = read(promising.text);
    // The count follows the promised header and /Size, while fewer than 4096 entries are actually
    // held.
    EXPECT_EQ(table->entryCount(), 4000000);
    EXPECT_LT(table->storedEntryCount(), 4096u);
    EXPECT_EQ(table->getOffset(2), static_cast<std::int64_t>(pdf.offsetOf(2)));
    // Object 3 was promised but never listed, so it reads 0.
    EXPECT_EQ(table->getOffset(3), 0);
}

// The trailer is read by its own keys: bytes of the same keys in a string,
// a comment or a nested dictionary of the trailer, or in an object before it,
// never count.
TEST_F(XrefReader, TrailerKeysAreItsOwnKeys) {
    struct Case {
        const char* name;
        std::string lastObject;  // object 3, just before the section
        std::string trailerKeys;
        std::int32_t root;
        std::int32_t info;
        std::string id;
    };
    // A key given twice keeps its first value, /Root 1; in the comment and nested cases no /Info
    // of the trailer's own is given, so /Info reads 0.
    const std::vector<Case> cases = {
        {"keys in a string of the last object", "<</Contents (/Root 3 0 R /Info 3 0 R /Size 9)>>",
         "/Root 1 0 R/Info 2 0 R", 1, 2, ""},
        {"keys in a string of the trailer", "null", "/Note (/Root 3 0 R/Info 3 0 R)/Root 1 0 R/Info 2 0 R", 1, 2, ""},
        {"keys in a comment", "null", "%/Root 3 0 R /Info 3 0 R\r\n/Root 1 0 R", 1, 0, ""},
        {"keys in a nested dictionary", "null", "/X <</Root 3 0 R/Info 3 0 R/ID [<aa><aa>]>>/Root 1 0 R", 1, 0, ""},
        {"a longer name", "null", "/RootX 3 0 R/InfoX 3 0 R/Root 1 0 R", 1, 0, ""},
        {"a key given twice", "null", "/Root 1 0 R/Root 3 0 R/Info 2 0 R", 1, 2, ""},
        {"a literal identifier", "null", "/Root 1 0 R/ID [(ab)(ab)]", 1, 0, "ab"},
        {"a string holding >>", "null", "/Note (>>)/Root 1 0 R/Info 2 0 R", 1, 2, ""},
        // A damaged byte spoils its own token only.
        {"a damaged reference before a key", "null", "/Info 2 0 Rt/Root 1 0 R", 1, 2, ""},
        {"a stray token before a key", "null", "/Info 2 0 R 7 ) /Root 1 0 R", 1, 2, ""},
    };
    for (const Case& c : cases) {
        PdfBuilder pdf;
        pdf.object(1, "<</Type/Catalog>>");
        pdf.object(2, "<</Title (t)>>");
        pdf.object(3, c.lastObject);
        pdf.finish(c.trailerKeys);
        // Kept under 1050 bytes, as the other trailer tests keep their small files.
        ASSERT_LT(pdf.text.size(), 1050u) << c.name;
        auto table = read(pdf.text);
        // Four entries: object 0 and the three objects written.
        EXPECT_EQ(table->entryCount(), 4) << c.name;
        EXPECT_EQ(table->rootObject(), c.root) << c.name;
        EXPECT_EQ(table->infoObject(), c.info) << c.name;
        EXPECT_EQ(table->fileId(0).render(true), c.id) << c.name;
    }
}

// A trailer naming a cross-reference stream (a hybrid file), or a /Prev that
// leads to one, refuses the whole file: its tables alone lack objects.
TEST_F(XrefReader, ACrossReferenceStreamAnywhereInTheChainRefusesTheFile) {
    PdfBuilder pdf;
    pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.object(2, "<</Type/Pages/Count 0/Kids []>>");
    // object returns where the object begins, used below as the stream's offset.
    const std::size_t streamAt = pdf.object(3,
                                            "<</Type/XRef/Size 4/W [1 2 1]/Root 1 0 R/Length 4>>\r\nstream\r\n"
                                            "\x01\x00\x09\x00\r\nendstream");
    const std::string at = std::to_string(streamAt);

    PdfBuilder hybrid = pdf;
    // /XRefStm in the trailer makes a hybrid file: the table comes back empty and failure tells
    // which refusal it was.
    hybrid.finish("/Root 1 0 R/XRefStm " + at);
    auto table = read(hybrid.text);
    EXPECT_EQ(table->entryCount(), 0);
    EXPECT_EQ(table->failure(), ReadXrefTable::Failure::hybridCrossReference);

    // The stream's own section first, then a classic update over it.
    PdfBuilder updated = pdf;
    // A startxref naming the stream, as the stream's own section would stand in the file.
    updated.raw("startxref\r\n" + at + "\r\n%%EOF\r\n");
    updated.object(4, "<</Title (new)>>");
    // The classic update's /Prev names the stream, so reaching it through the chain refuses the
    // file with a failure of its own.
    updated.section("0 1\r\n" + entryLine(0, 65535, 'f') + "4 1\r\n" +
                        entryLine(static_cast<std::int64_t>(updated.offsetOf(4)), 0, 'n'),
                    "<</Size 5/Root 1 0 R/Info 4 0 R/Prev " + at + ">>");
    table = read(updated.text);
    EXPECT_EQ(table->entryCount(), 0);
    EXPECT_EQ(table->failure(), ReadXrefTable::Failure::crossReferenceStream);

    // An older section that is damaged (no table, no stream) still ends the
    // chain quietly, with what the newer ones list.
    PdfBuilder damaged = pdf;
    // /Prev names object 1's offset, where neither a section nor a stream stands.
    damaged.section(damaged.wholeSubsection(),
                    "<</Size 4/Root 1 0 R/Prev " + std::to_string(damaged.offsetOf(1)) + ">>");
    table = read(damaged.text);
    // Four entries from the newer section alone, and no failure recorded.
    EXPECT_EQ(table->entryCount(), 4);
    EXPECT_EQ(table->failure(), ReadXrefTable::Failure::none);
}

// One entry naming the largest object numbers of a tiny file takes one
// entry's room, not millions, and reads as listed.
TEST_F(XrefReader, AFarNumberTakesTheRoomOfOneEntry) {
    // Object 1 sits at offset 9, just after the 9-byte header; object 8388600 is below 8388608,
    // the number the damaged-section cases treat as above the largest.
    std::string file = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n8388600 0 obj\nnull\nendobj\n";
    const std::size_t far = file.find("8388600 0 obj");
    const std::size_t xref = file.size();
    // Entry lines end in a blank and LF, keeping 20 bytes each; the second subsection lists
    // 8388600 alone.
    file += "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n8388600 1\n" + entryLine(far, 0, 'n') +
            "trailer\n<< /Size 8388601 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    const auto table = read(file);
    // The count comes from /Size 8388601, while fewer than 4096 entries are held.
    EXPECT_EQ(table->entryCount(), 8388601);
    EXPECT_LT(table->storedEntryCount(), 4096u);
    EXPECT_EQ(table->getOffset(1), 9);
    EXPECT_EQ(table->getOffset(8388600), static_cast<std::int64_t>(far));
    EXPECT_EQ(table->getType(8388600), 'n');
    // Numbers between the two listed ranges read offset 0.
    EXPECT_EQ(table->getOffset(8388599), 0);
    EXPECT_EQ(table->getOffset(4000000), 0);
}

}  // namespace
