// A file opened for a listing is read in windows: its header, tail, table
// and the few objects listed, never its whole bytes; what it lists is what a
// whole opening reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "input/pdf_input.h"
#include "objects/object_reader.h"
#include "test_support.h"

using namespace folvane;

namespace {

namespace fx = testing_support::fixtures;
using testing_support::ScratchFolder;
using testing_support::writeFile;

// One page whose content stream carries size bytes of data, a title, and
// the object of each header at its own offset.
std::string largeFile(std::size_t size) {
    const std::string data(size, 'x');
    return fx::buildPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Contents 4 0 R >>",
         "<< /Length " + std::to_string(size) + " >>\nstream\n" + data + "\nendstream", "<< /Title (Large) >>"},
        1, 5);
}

TEST(ListingReads, ReadsTheTableAndTheListedObjectsOnly) {
    ScratchFolder folder;
    const std::string path = (folder / "large.pdf").string();
    const std::size_t size = 8 << 20;
    writeFile(path, largeFile(size));

    const PdfInput listed(path, PdfInput::Reading::listing);
    ASSERT_TRUE(listed.isOpen());
    EXPECT_EQ(listed.declaredPageCount(), 1);
    EXPECT_EQ(listed.getInfo("/Title"), "Large");
    EXPECT_GT(listed.bytesRead(), 0u);
    EXPECT_LT(listed.bytesRead(), 64u * 1024) << "of a file of " << size << " bytes";

    const PdfInput whole(path);
    EXPECT_EQ(whole.declaredPageCount(), listed.declaredPageCount());
    EXPECT_EQ(whole.getInfo("/Title"), listed.getInfo("/Title"));
    EXPECT_EQ(whole.bytesRead(), 0u);
}

// A table far larger than the first window is read once, not again from
// its start each time the window grows: the listing reads the table, the
// tail and the few objects it lists, no more.
TEST(ListingReads, ReadsALargeTableOnce) {
    ScratchFolder folder;
    const std::string path = (folder / "many.pdf").string();
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>", "<< /Title (Many) >>"};
    bodies.resize(60000, "null");
    const std::string pdf = fx::buildPdf(bodies, 1, 4);
    writeFile(path, pdf);
    const std::size_t table = pdf.size() - (pdf.rfind("\nxref") + 1);
    ASSERT_GT(table, 1000000u);

    PdfInput listed(path, PdfInput::Reading::listing);
    ASSERT_TRUE(listed.isOpen());
    listed.readPageTree();
    EXPECT_EQ(listed.foundPageCount(), 1);
    EXPECT_EQ(listed.getInfo("/Title"), "Many");
    // The tail, the trailer's window and a window of each object listed.
    const std::size_t listedObjects = 32 * 1024;
    EXPECT_LE(listed.bytesRead(), table + listedObjects);
    EXPECT_EQ(listed.table().entryCount(), 60001);
    EXPECT_EQ(listed.objectOffset(59999), PdfInput(path).objectOffset(59999));
}

// Counting the pages of a listing walks every page object: a page object
// is read in a small window, objects that lie close together come from one
// window, and the large streams between pages are never read.
TEST(ListingReads, APageTreeWalkReadsThePageObjectsOnce) {
    constexpr int kPages = 400;
    for (const std::size_t streamBytes : {std::size_t{0}, std::size_t{16 * 1024}}) {
        SCOPED_TRACE(streamBytes == 0 ? "page objects side by side" : "each page beside a large stream");
        // Object 3 + 2k is page k, 4 + 2k its content stream.
        std::string kids;
        std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
        for (int page = 0; page < kPages; ++page) {
            const int object = 3 + 2 * page;
            kids += std::to_string(object) + " 0 R ";
            bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Contents " +
                             std::to_string(object + 1) + " 0 R >>");
            const std::string data(streamBytes, 'x');
            bodies.push_back("<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
        }
        bodies[1] = "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(kPages) + " >>";
        const std::string pdf = fx::buildPdf(bodies, 1, 0);
        ScratchFolder folder;
        const std::string path = (folder / "pages.pdf").string();
        writeFile(path, pdf);

        PdfInput listed(path, PdfInput::Reading::listing);
        ASSERT_TRUE(listed.isOpen());
        listed.readPageTree();
        EXPECT_EQ(listed.foundPageCount(), kPages);
        if (streamBytes == 0) {
            EXPECT_LE(listed.bytesRead(), 2 * pdf.size()) << "of a file of " << pdf.size() << " bytes";
        } else {
            EXPECT_LT(listed.bytesRead(), pdf.size() / 8) << "of a file of " << pdf.size() << " bytes";
        }
    }
}

// Windows read on demand stop at the size the file had when it was opened.
TEST(ListingReads, WindowsEndAtTheSizeAtOpening) {
    ScratchFolder folder;
    const std::string path = (folder / "grows.pdf").string();
    writeFile(path, "0123456789");
    const FileSource source = FileSource::onDemand(path);
    ASSERT_TRUE(source.isOpen());
    writeFile(path, "0123456789 and more bytes written later");
    EXPECT_EQ(source.size(), 10);
    EXPECT_EQ(source.window(4, 100), "456789");
    EXPECT_EQ(source.window(10, 5), "");
    EXPECT_EQ(source.bytesRead(), 6u);
    bool found = false;
    EXPECT_EQ(viewThrough(source, 0, "789", 0, found), "0123456789");
    EXPECT_TRUE(found);
    EXPECT_EQ(viewThrough(source, 0, "and", 0, found), "0123456789");
    EXPECT_FALSE(found);
}

TEST(ListingReads, OnlyRegularFilesOpen) {
    ScratchFolder folder;
    EXPECT_FALSE(FileSource::onDemand(folder.path().string()).isOpen());
    EXPECT_FALSE(FileSource::onDemand("/dev/zero").isOpen());
    EXPECT_FALSE(FileSource::onDemand((folder / "missing.pdf").string()).isOpen());
}

}  // namespace
