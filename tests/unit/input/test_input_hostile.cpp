// Damaged and hostile inputs: each must open or fail cleanly, serve its
// pages without reading outside what it read, and be destroyed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "input/pdf_input.h"
#include "output/pdf_output.h"
#include "pdf_test_files.h"
#include "test_support.h"

using namespace folvane;

namespace {

using pdf_test_files::entryLine;
using pdf_test_files::PdfBuilder;
using testing_support::ScratchFolder;

// What exercise saw: whether the file opened, its declared page count, and the page numbers the
// tree listed, in order.
struct Outcome {
    bool open = false;
    std::int32_t pageCount = 0;
    std::vector<std::int32_t> pages;
};

// Opens, walks every page both ways, asks for the information entries, and
// destroys the input.
Outcome exercise(const std::string& path) {
    Outcome outcome;
    PdfInput input(path);
    outcome.open = input.isOpen();
    outcome.pageCount = input.declaredPageCount();
    input.readPageTree();
    for (std::int32_t page : input.pages()) {
        outcome.pages.push_back(page);
        // Stops collecting after 100000 entries, so a listing that never ends cannot stall the
        // test.
        if (outcome.pages.size() > 100000) break;
    }
    // Asks for indices 0 through size + 1, which reaches index 0 and indices past the listed
    // pages; the results are ignored, and the test only needs every call to return.
    for (std::int32_t n = 0; n <= static_cast<std::int32_t>(outcome.pages.size()) + 1; ++n) input.pageByIndex(n);
    // Object 3 is a page in the sample; in a damaged file it may be missing or be something else.
    input.isPageObject(3);
    for (const char* key : kInformationKeys) input.getInfo(key);
    input.fields();
    return outcome;
}

class HostileInput : public ::testing::Test {
protected:
    Outcome run(const std::string& bytes) {
        // Every run rewrites the same path in the fixture's folder, so each case reads only its
        // own bytes.
        const std::string path = (folder / "input.pdf").string();
        testing_support::writeFile(path, bytes);
        testing::internal::CaptureStderr();  // the diagnostics of broken objects
        Outcome outcome = exercise(path);
        // The captured text is thrown away, because the diagnostics differ by case and only the
        // Outcome is checked.
        testing::internal::GetCapturedStderr();
        return outcome;
    }
    ScratchFolder folder;
};

// A small file with the parts the opening reads: catalog, names, form,
// outlines, information and a two-level page tree.
std::string sampleFile() {
    PdfBuilder pdf;
    // The form is written inline in the catalog and lists field 10; object 4 is an inner node
    // whose /Kids is a reference to the array object 5, so reading the tree takes one more
    // indirection. The expected order is 3, 7, 9.
    pdf.object(1, "<</Type/Catalog/Pages 2 0 R/Names 8 0 R/AcroForm <</Fields [10 0 R]/DA (/Helv 0 Tf)>>>>");
    pdf.object(2, "<</Type/Pages/Count 3/Kids [3 0 R 4 0 R]>>");
    pdf.object(3, "<</Type/Page/Parent 2 0 R/Contents 6 0 R>>");
    pdf.object(4, "<</Type/Pages/Parent 2 0 R/Count 2/Kids 5 0 R>>");
    pdf.object(5, "[7 0 R 9 0 R]");
    // /Length 5 counts the bytes "q Q\r\n" that follow the stream line.
    pdf.object(6, "<</Length 5>>\r\nstream\r\nq Q\r\n\r\nendstream");
    pdf.object(7, "<</Type/Page/Parent 4 0 R/Group <</Type/Group/S/Transparency>>>>");
    pdf.object(8, "<</Dests 11 0 R>>");
    pdf.object(9, "<</Type/Page/Parent 4 0 R>>");
    pdf.object(10, "<</FT/Tx/T (name)>>");
    pdf.object(11, "<</Names [(a) [3 0 R /Fit]]>>");
    pdf.object(12, "<</Title (Report)/Author <414243>>>");
    // The /ID pair holds two strings of 32 hex digits, 16 bytes each.
    pdf.finish("/Root 1 0 R/Info 12 0 R/ID [<0123456789abcdef0123456789abcdef><0123456789abcdef0123456789abcdef>]");
    return pdf.text;
}

TEST_F(HostileInput, SampleFileOpens) {
    const Outcome outcome = run(sampleFile());
    EXPECT_TRUE(outcome.open);
    EXPECT_EQ(outcome.pageCount, 3);
    EXPECT_EQ(outcome.pages, (std::vector<std::int32_t>{3, 7, 9}));
}

TEST_F(HostileInput, EveryTruncation) {
    const std::string whole = sampleFile();
    // rfind returns the last startxref, the one a reader starts from.
    const std::size_t startxref = whole.rfind("startxref");
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const Outcome outcome = run(whole.substr(0, length));
        // Any prefix shorter than the end of the 9-character keyword lacks the complete last
        // startxref, so opening must fail. Longer prefixes may open or not, but none may list more
        // than the three pages.
        if (length < startxref + 9) {
            EXPECT_FALSE(outcome.open) << length;
        }
        EXPECT_LE(outcome.pages.size(), 3u) << length;
    }
}

// The file of pdf with object number appended at its very end, after the
// section, without "endobj".
std::string withUnfinishedObject(PdfBuilder pdf, int number, const std::string& text) {
    // A ten-digit value stands as the object's offset so that its text can be found in the
    // finished table. It is then overwritten with exactly ten characters holding the real offset,
    // which is known only once the table has been written.
    constexpr std::size_t kPlaceholder = 1234567890;
    pdf.offsets[number] = kPlaceholder;
    pdf.finish("/Root 1 0 R/Info 12 0 R");
    std::string bytes = pdf.text;
    // The object is appended right after the trailer section, at the current end of the bytes.
    const std::size_t at = bytes.size();
    bytes.replace(bytes.find(std::to_string(kPlaceholder)), 10,
                  entryLine(static_cast<std::int64_t>(at), 0, 'n').substr(0, 10));
    // No endobj follows, so reading the object runs to the end of the file.
    return bytes + std::to_string(number) + " 0 obj\r\n" + text;
}

TEST_F(HostileInput, ObjectsWithoutEndobj) {
    struct Case {
        int number;
        const char* text;
        std::vector<std::int32_t> pages;
    };
    // An unfinished catalog, tree node or page leaves no pages, while an unfinished kids array,
    // names object or information object still lets page 3 be listed. Each case leaves out the
    // object that its unfinished text replaces.
    const std::vector<Case> cases = {
        {1, "<</Type/Catalog/Pages 2 0 R", {}},
        {2, "<</Type/Pages/Count 1/Kids [3 0 R", {}},
        {3, "<</Type/Page/Parent 2 0 R", {}},
        {5, "[3 0 R", {3}},
        {8, "<</Dests 11 0 R", {3}},
        {12, "<</Title (Report", {3}},
    };
    for (const Case& c : cases) {
        PdfBuilder pdf;
        if (c.number != 1) pdf.object(1, "<</Type/Catalog/Pages 2 0 R/Names 8 0 R>>");
        // Only the case for object 5 makes /Kids a reference, so that the unfinished array is the
        // one read.
        if (c.number != 2)
            pdf.object(2,
                       c.number == 5 ? "<</Type/Pages/Count 1/Kids 5 0 R>>" : "<</Type/Pages/Count 1/Kids [3 0 R]>>");
        if (c.number != 3) pdf.object(3, "<</Type/Page/Parent 2 0 R>>");
        if (c.number != 8) pdf.object(8, "<</Dests 11 0 R>>");
        if (c.number != 12) pdf.object(12, "<</Title (Report)>>");
        const Outcome outcome = run(withUnfinishedObject(pdf, c.number, c.text));
        EXPECT_TRUE(outcome.open) << c.number;
        EXPECT_EQ(outcome.pages, c.pages) << c.number;
    }
}

// An offset that points anywhere but at its object (into the header, past
// the end, at the table itself) is checked and the object found where it
// stands: the file reads as the sample does.
TEST_F(HostileInput, GarbageOffsets) {
    const std::string whole = sampleFile();
    // The 12 bytes skipped are "xref\r\n" and "0 13\r\n", so firstLine is object 0's entry.
    // Entries are 20 bytes each, so object n's entry starts at firstLine + 20 * n.
    const std::size_t firstLine = whole.rfind("xref\r\n0 13\r\n") + 12;
    for (std::int64_t offset : {std::int64_t{1}, std::int64_t{5}, std::int64_t{9999999999}, std::int64_t{99999},
                                static_cast<std::int64_t>(whole.size() - 1), static_cast<std::int64_t>(firstLine)}) {
        for (int object = 1; object <= 12; ++object) {
            std::string bytes = whole;
            bytes.replace(firstLine + 20 * static_cast<std::size_t>(object), 10,
                          entryLine(offset, 0, 'n').substr(0, 10));
            // Guards that the replacement changed something, which it would not if the new offset
            // equalled the real one.
            ASSERT_NE(bytes, whole) << "object " << object << " at " << offset;
            const Outcome outcome = run(bytes);
            EXPECT_TRUE(outcome.open) << "object " << object << " at " << offset;
            EXPECT_EQ(outcome.pageCount, 3) << "object " << object << " at " << offset;
            EXPECT_EQ(outcome.pages, (std::vector<std::int32_t>{3, 7, 9})) << "object " << object << " at " << offset;
        }
    }
}

TEST_F(HostileInput, HugeAndNegativeNumbers) {
    struct Case {
        const char* name;
        std::string catalog, pages, trailerKeys;
    };
    const std::string catalog = "<</Type/Catalog/Pages 2 0 R>>";
    const std::string pages = "<</Type/Pages/Count 1/Kids [3 0 R]>>";
    // Each case changes one number or value in the catalog, the tree node or the trailer. Whether
    // the file opens differs by case, so only the bound on listed pages is checked.
    const std::vector<Case> cases = {
        {"huge /Size", catalog, pages, "/Root 1 0 R/Size 2147483647"},
        {"huge /Size beyond int32", catalog, pages, "/Root 1 0 R/Size 99999999999999999999"},
        {"huge /Count", catalog, "<</Type/Pages/Count 2147483647/Kids [3 0 R]>>", "/Root 1 0 R"},
        {"huge /Root", catalog, pages, "/Root 2147483647 0 R"},
        {"huge /Info", catalog, pages, "/Root 1 0 R/Info 99999999999 0 R"},
        {"huge /Pages", "<</Type/Catalog/Pages 2147483647 0 R>>", pages, "/Root 1 0 R"},
        {"huge kid", catalog, "<</Type/Pages/Count 1/Kids [2147483647 0 R 99999999999999999999 0 R]>>", "/Root 1 0 R"},
        {"huge /Kids reference", catalog, "<</Type/Pages/Count 1/Kids 99999999999 0 R>>", "/Root 1 0 R"},
        {"huge /Prev", catalog, pages, "/Root 1 0 R/Prev 99999999999999999999"},
        {"negative /Size", catalog, pages, "/Root 1 0 R/Size -5"},
        {"negative /Root", catalog, pages, "/Root -1 0 R"},
        {"negative /Info", catalog, pages, "/Root 1 0 R/Info -4 0 R"},
        {"negative /Prev", catalog, pages, "/Root 1 0 R/Prev -100"},
        {"negative /Count", catalog, "<</Type/Pages/Count -3/Kids [3 0 R]>>", "/Root 1 0 R"},
        {"negative /Pages", "<</Type/Catalog/Pages -2 0 R>>", pages, "/Root 1 0 R"},
        {"negative kid", catalog, "<</Type/Pages/Count 1/Kids [-3 0 R 3 0 R]>>", "/Root 1 0 R"},
        {"/Encrypt with no object", catalog, pages, "/Root 1 0 R/Encrypt 40 0 R"},
        {"/Encrypt at the catalog", catalog, pages, "/Root 1 0 R/Encrypt 1 0 R"},
        {"unclosed /ID string", catalog, pages, "/Root 1 0 R/ID [<0123456789abcdef"},
        {"unclosed /ID literal", catalog, pages, "/Root 1 0 R/ID [(0123456789abcdef"},
        {"/ID at the end", catalog, pages, "/Root 1 0 R/ID"},
    };
    for (const Case& c : cases) {
        PdfBuilder pdf;
        pdf.object(1, c.catalog);
        pdf.object(2, c.pages);
        pdf.object(3, "<</Type/Page/Parent 2 0 R>>");
        pdf.finish(c.trailerKeys);
        const Outcome outcome = run(pdf.text);
        EXPECT_LE(outcome.pages.size(), 2u) << c.name;
    }
}

TEST_F(HostileInput, UnclosedStringsInTheInformation) {
    // Each information object ends inside a string, or before its first value; page 3 must still
    // be listed.
    for (const std::string info : {"<</Title (Report/Author (x)>>", "<</Title <414243/Author (x>>", "<</Title (",
                                   "<</Title", "<</Title (Rep\\"}) {
        PdfBuilder pdf;
        pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>");
        pdf.object(2, "<</Type/Pages/Count 1/Kids [3 0 R]>>");
        pdf.object(3, "<</Type/Page/Parent 2 0 R>>");
        pdf.object(4, info);
        pdf.finish("/Root 1 0 R/Info 4 0 R");
        const Outcome outcome = run(pdf.text);
        EXPECT_TRUE(outcome.open) << info;
        EXPECT_EQ(outcome.pages, (std::vector<std::int32_t>{3})) << info;
    }
}

TEST_F(HostileInput, RandomByteFlips) {
    const std::string whole = sampleFile();
    // A fixed seed, so every run makes the same flips and a failing round can be replayed.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> position(0, whole.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> flips(1, 4);
    const std::string interesting = "0123456789 []<>()/\\Rn\r\n";
    std::uniform_int_distribution<std::size_t> pick(0, interesting.size() - 1);
    // 400 rounds of one to four overwritten bytes. Only the bound on listed pages is checked,
    // while run still makes every other query on each damaged file.
    for (int round = 0; round < 400; ++round) {
        std::string bytes = whole;
        for (int i = flips(random); i > 0; --i) {
            // Half the flips write a byte that means something to the scans.
            const char value = round % 2 ? static_cast<char>(byte(random)) : interesting[pick(random)];
            bytes[position(random)] = value;
        }
        const Outcome outcome = run(bytes);
        EXPECT_LE(outcome.pages.size(), 1000u) << round;
    }
}

}  // namespace
