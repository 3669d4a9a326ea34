// Copying objects of one input into an output: each input object copied once
// per copier, its references renumbered; a copier for another output starts
// its numbering afresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "copy/object_copier.h"
#include "input/pdf_input.h"
#include "objects/object_writer.h"
#include "pdf_test_files.h"
#include "test_support.h"
#include "written_pdf.h"

using namespace folvane;

namespace {

using pdf_test_files::PdfBuilder;
using testing_support::ScratchFolder;
namespace fs = std::filesystem;

// A catalog (1), pages node (2), one page (3) and objects 4 -> 5 -> 4 that
// refer to each other and to the page.
std::string inputFile() {
    // The cycle 4 -> 5 -> 4 means copying either object reaches the other again; object 4 also
    // names the page, which the tests use to see how page references are handled.
    PdfBuilder pdf;
    pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.object(2, "<</Type/Pages/Count 1/Kids [3 0 R]>>");
    pdf.object(3, "<</Type/Page/Parent 2 0 R/MediaBox [0 0 10 10]>>");
    pdf.object(4, "<</Next 5 0 R/Page 3 0 R>>");
    pdf.object(5, "<</Back 4 0 R/Text (x)>>");
    pdf.finish();
    return pdf.text;
}

// Members are destroyed in reverse order, so the input is closed before the scratch folder holding
// in.pdf is removed.
class Copier : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::writeFile(folder / "in.pdf", inputFile());
        input = std::make_unique<PdfInput>((folder / "in.pdf").string());
        ASSERT_TRUE(input->isOpen());
        input->readPageTree();  // the page list, so that page 3 is known as a page
    }
    ScratchFolder folder;
    std::unique_ptr<PdfInput> input;
};

// Worked numbers: the output reserves 1, so object 4 becomes 2, object 5 (reached from it) 3, and
// page 3 (met through 4's /Page) 4.
TEST_F(Copier, EachObjectOnceWithItsReferencesRenumbered) {
    ObjectWriter output;
    ASSERT_TRUE(output.create((folder / "out.pdf").string()));
    output.reserveObject();  // object 1, as an output's page tree root
    ObjectCopier copier(*input, output, ObjectCopier::PageReferences::reservePlaces);
    const std::int32_t first = copier.copyObject(4);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(copier.copyObject(4), first) << "copied once";
    EXPECT_EQ(copier.numberFor(4), first);
    const std::int32_t next = copier.numberFor(5);
    const std::int32_t page = copier.numberFor(3);
    EXPECT_EQ(next, 3);
    EXPECT_EQ(page, 4) << "the page is given a number when first met";
    // In reservePlaces mode the page gets only a free table entry; its body is written only by
    // copyPage, which this test never calls, so the output holds no copy of it.
    EXPECT_EQ(output.table().getType(page), 'f') << "a place kept for the page, written later";
    EXPECT_EQ(copier.copyObject(40), 0) << "an object the input does not hold";
    // An unknown number is written as 0, the same value copyObject returns for it.
    EXPECT_EQ(copier.copyReferences("[4 0 R 40 0 R (5 0 R)]"), "[2 0 R 0 0 R (5 0 R)]")
        << "every reference rewritten; a string's bytes stay as they are";
    ASSERT_TRUE(output.close());

    written_pdf::WrittenPdf written(testing_support::readFile(folder / "out.pdf"));
    EXPECT_EQ(written.body(first), "\r\n<</Next 3 0 R/Page 4 0 R>>\r\n");
    EXPECT_EQ(written.body(next), "\r\n<</Back 2 0 R/Text (x)>>\r\n");
    EXPECT_EQ(written.copies(page), 0u);
}

// Nothing is reserved in these outputs, so the first copied object takes number 1 in each.
TEST_F(Copier, AnotherOutputNumbersAfresh) {
    for (const char* name : {"one.pdf", "two.pdf"}) {
        SCOPED_TRACE(name);
        ObjectWriter output;
        ASSERT_TRUE(output.create((folder / name).string()));
        ObjectCopier copier(*input, output, ObjectCopier::PageReferences::reservePlaces);
        EXPECT_EQ(copier.numberFor(4), 0);
        EXPECT_EQ(copier.copyObject(4), 1);
    }
}

// A split run's rollover: the copier lets go of the full part before that
// part is closed, copies nothing while it has no output, and numbers afresh
// in the next part.
TEST_F(Copier, ALeftOutputTakesNothingUntilTheNextOne) {
    // The writer is held by pointer so that it can be destroyed while the copier lives on;
    // leaveOutput comes first, so the copier no longer refers to the writer once it is gone.
    auto first = std::make_unique<ObjectWriter>();
    ASSERT_TRUE(first->create((folder / "one.pdf").string()));
    // The root takes 1, so the copy of object 4 becomes 2.
    const std::int32_t root = first->reserveObject();
    ObjectCopier copier(*input, *first, ObjectCopier::PageReferences::reservePlaces);
    EXPECT_EQ(copier.copyObject(4), 2);
    copier.leaveOutput();
    first.reset();
    EXPECT_EQ(copier.copyObject(5), 0);
    EXPECT_EQ(copier.copyPage(1, root).result, PageInsertion::outputNotOpen);
    EXPECT_EQ(copier.numberFor(4), 0) << "the numbers of the part left are forgotten";

    ObjectWriter second;
    ASSERT_TRUE(second.create((folder / "two.pdf").string()));
    // The new output reserves nothing, so object 4 is numbered 1 here, as in a copier made fresh
    // for it.
    copier.copyInto(second);
    EXPECT_EQ(copier.copyObject(4), 1);
}

// In copyPages mode, copying the catalog follows /Pages and /Kids, so the pages node and the page
// are written ('n' entries); object 4 is reached only from outside the page tree.
TEST_F(Copier, AWholeFileCopyCopiesThePagesToo) {
    ObjectWriter output;
    ASSERT_TRUE(output.create((folder / "copy.pdf").string()));
    ObjectCopier copier(*input, output, ObjectCopier::PageReferences::copyPages);
    EXPECT_EQ(copier.copyObject(1), 1);
    for (std::int32_t n : {2, 3}) EXPECT_EQ(output.table().getType(copier.numberFor(n)), 'n') << n;
    EXPECT_EQ(copier.numberFor(4), 0) << "not reached from the catalog";
}

// The page's number is first reserved through object 4's reference; copyPage then writes the page
// into that same place, with /Parent set to root and an empty /Resources added, as the written
// body shows.
TEST_F(Copier, PagesTakeOverTheirReservedPlace) {
    ObjectWriter output;
    ASSERT_TRUE(output.create((folder / "out.pdf").string()));
    const std::int32_t root = output.reserveObject();
    ObjectCopier copier(*input, output, ObjectCopier::PageReferences::reservePlaces);
    copier.copyObject(4);
    const std::int32_t reserved = copier.numberFor(3);
    const ObjectCopier::CopiedPage page = copier.copyPage(1, root);
    EXPECT_EQ(page.result, PageInsertion::inserted);
    EXPECT_EQ(page.objectNumber, reserved);
    EXPECT_EQ(output.table().getType(reserved), 'n');
    const ObjectCopier::CopiedPage again = copier.copyPage(1, root);
    EXPECT_NE(again.objectNumber, reserved) << "a page inserted again is an object of its own";
    // The input has a single page, so page 2 is refused.
    EXPECT_EQ(copier.copyPage(2, root).result, PageInsertion::noSuchPage);
    ASSERT_TRUE(output.close());
    written_pdf::WrittenPdf written(testing_support::readFile(folder / "out.pdf"));
    EXPECT_EQ(written.body(reserved),
              "\r\n<<\r\n/Type /Page\r\n/Parent 1 0 R\r\n/Resources <<>>\r\n/MediaBox [0 0 10 10]\r\n>>\r\n");
}

// Header: "%PDF-1.4\r\n" (10 bytes) plus a comment line of 7 bytes gives 17. Object 3 starts
// there, and "3 0 obj" (7) plus "\r\nnull\r\n" (8) plus "endobj\r\n" (8) is 23 bytes, so the
// reserved object starts at 40.
TEST(ObjectWriterTest, FramesObjectsAndRecordsTheirOffsets) {
    ScratchFolder folder;
    const std::string path = (folder / "out.pdf").string();
    // The name already holds a file; the checks below show it keeps these bytes until close.
    testing_support::writeFile(path, "what stood there");
    ObjectWriter file;
    ASSERT_TRUE(file.create(path));
    file.table().setVersion(1, 4);
    file.writeHeader();
    EXPECT_EQ(file.position(), 17);
    const std::int32_t reserved = file.reserveObject();
    const std::int32_t placeholder = file.reserveFreeObject();
    EXPECT_EQ(reserved, 1);
    EXPECT_EQ(placeholder, 2);
    EXPECT_EQ(file.table().getType(placeholder), 'f');
    const std::int32_t written = file.beginNewObject();
    EXPECT_EQ(written, 3);
    EXPECT_EQ(file.table().getOffset(written), 17);
    file.write("\r\nnull\r\n");
    file.endObject();
    file.beginObject(reserved);
    EXPECT_EQ(file.table().getOffset(reserved), 40);
    file.write(" true ");
    file.endObject();
    file.table().setVersion(1, 7);
    // The header is rewritten from 1.4 to 1.7; both take the same bytes, so no offset moves.
    file.rewriteHeader();
    const std::string plainBytes =
        std::string("%PDF-1.7\r\n%\xE9\xE0\xE8\xF9\r\n", 17) + "3 0 obj\r\nnull\r\nendobj\r\n1 0 obj true endobj\r\n";

    // The bytes go on in a second file; the first keeps what it was given.
    ASSERT_TRUE(file.startSecondCopy());
    EXPECT_EQ(file.position(), 0);
    EXPECT_EQ(testing_support::readFile(file.firstCopyPath()), plainBytes);
    file.writeObject(written, "3 0 obj false endobj\r\n");
    EXPECT_EQ(file.table().getOffset(written), 0);
    EXPECT_EQ(file.table().getPreviousOffset(written), 17);
    EXPECT_EQ(testing_support::readFile(path), "what stood there") << "the name waits for the whole file";
    // Three entries: the old file under the name and two other files holding the copies.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3);
    // Close puts the second copy under the name and removes the rest; a second close returns
    // false.
    ASSERT_TRUE(file.close());
    EXPECT_FALSE(file.close()) << "closed once";
    EXPECT_EQ(testing_support::readFile(path), "3 0 obj false endobj\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "no scratch file is left";
}

// Pieces larger than the buffer and many small ones arrive in order.
TEST(ObjectWriterTest, LargeAndSmallPiecesKeepTheirOrder) {
    ScratchFolder folder;
    const std::string path = (folder / "out.bin").string();
    ObjectWriter file;
    ASSERT_TRUE(file.create(path));
    std::string expected;
    for (int k = 0; k < 40; ++k) {
        // Every third piece is larger than the buffer (kBufferSize + 7k); the others are small,
        // e.g. k = 1 gives 98 bytes. The letter changes with each piece, so a piece out of order
        // changes the bytes.
        const std::size_t size = k % 3 == 0 ? ObjectWriter::kBufferSize + 7 * k : 1 + 97 * k;
        const std::string piece(size, static_cast<char>('a' + k % 26));
        file.write(piece);
        expected += piece;
        ASSERT_EQ(file.position(), static_cast<std::int64_t>(expected.size()));
    }
    ASSERT_TRUE(file.close());
    EXPECT_TRUE(testing_support::readFile(path) == expected);
}

// Neither a discarded writer nor one destroyed without close replaces the old file, and neither
// leaves another file in the folder.
TEST(ObjectWriterTest, ADiscardedFileLeavesTheNameAsItWas) {
    ScratchFolder folder;
    const std::string path = (folder / "out.pdf").string();
    testing_support::writeFile(path, "old");
    {
        ObjectWriter file;
        ASSERT_TRUE(file.create(path));
        file.write("new");
        file.discard();
    }
    {
        ObjectWriter file;
        ASSERT_TRUE(file.create(path));
        file.write("never committed");
    }
    EXPECT_EQ(testing_support::readFile(path), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    ObjectWriter intoFolder;
    // create fails when the path names a folder.
    EXPECT_FALSE(intoFolder.create(folder.path().string())) << "a folder is not replaced";
}

}  // namespace
