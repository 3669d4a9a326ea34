/*
 * Tests how PdfInput reads a document's page tree. Each test builds PDF text with PdfBuilder or
 * flatPdf, writes it to a scratch file, opens it, and calls readPageTree through walk before
 * reading pages, pageByIndex, foundPageCount and isPageObject. Until that walk, the found list is
 * empty. pageByIndex counts from 1 and returns 0 for any index outside the list. The cases cover
 * nesting, kids with no offset, kids that lead back, malformed /Kids, how nodes are classified,
 * broken intermediate nodes, a /Count that disagrees, a very deep chain, and objects larger than a
 * small read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input/pdf_input.h"
#include "output/pdf_output.h"
#include "pdf_test_files.h"
#include "test_support.h"

using namespace folvane;

namespace {

using pdf_test_files::PdfBuilder;
using testing_support::ScratchFolder;

// Each test gets its own scratch folder. Every open call writes a new numbered file, so a test
// that opens several documents never rewrites a file that an earlier PdfInput still has open.
class PageTree : public ::testing::Test {
protected:
    // Files are named in0.pdf, in1.pdf and so on. The one-argument constructor opens each file as
    // a whole opening.
    std::unique_ptr<PdfInput> open(const std::string& bytes) {
        const std::string path = (folder / ("in" + std::to_string(fileCount++) + ".pdf")).string();
        testing_support::writeFile(path, bytes);
        return std::make_unique<PdfInput>(path);
    }

    // A catalog (1) whose Pages object is 2, with the given objects.
    static PdfBuilder withCatalog() {
        // Callers still add object 2 and their other objects, then call finish before passing
        // pdf.text to open.
        PdfBuilder pdf;
        pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>");
        return pdf;
    }

    // Copies pages() into a plain vector so results compare directly with Pages. Calling walk
    // twice on one input checks that a second readPageTree leaves the list as it was.
    static std::vector<std::int32_t> walk(PdfInput& input) {
        input.readPageTree();
        std::vector<std::int32_t> pages;
        for (std::int32_t page : input.pages()) pages.push_back(page);
        return pages;
    }

    // A minimal leaf with its own /Type/Page and a parent of object 2. It is shared by every test
    // that needs an ordinary page.
    static const std::string& page() {
        static const std::string text = "<</Type/Page/Parent 2 0 R/MediaBox [0 0 612 792]>>";
        return text;
    }

    ScratchFolder folder;
    // Counts the files opened so far, giving each one its own name.
    int fileCount = 0;
};

using Pages = std::vector<std::int32_t>;

// flatPdf(3) yields pages 3, 4 and 5. declaredPageCount is already 3 at opening, before any walk,
// while foundPageCount is still 0.
TEST_F(PageTree, ThreeKidsReadOnce) {
    auto input = open(pdf_test_files::flatPdf(3));
    ASSERT_TRUE(input->isOpen());
    EXPECT_EQ(input->declaredPageCount(), 3);
    EXPECT_FALSE(input->isPageObject(3));  // list not built yet
    EXPECT_EQ(input->foundPageCount(), 0);
    // Before the walk, even an index inside the declared count gives 0.
    EXPECT_EQ(input->pageByIndex(1), 0);
    EXPECT_EQ(walk(*input), (Pages{3, 4, 5}));
    EXPECT_EQ(walk(*input), (Pages{3, 4, 5}));  // a second reading changes nothing
    EXPECT_EQ(input->foundPageCount(), 3);
    EXPECT_TRUE(input->isPageObject(5));
    EXPECT_FALSE(input->isPageObject(2));
    // Indices 1 to 3 map to objects 3 to 5; 0, 4 and -1 fall outside and give 0.
    EXPECT_EQ(input->pageByIndex(0), 0);
    EXPECT_EQ(input->pageByIndex(1), 3);
    EXPECT_EQ(input->pageByIndex(3), 5);
    EXPECT_EQ(input->pageByIndex(4), 0);
    EXPECT_EQ(input->pageByIndex(-1), 0);
}

// A single readPageTree call, without walk, is enough to fill the list that pageByIndex reads.
TEST_F(PageTree, ReadingBuildsTheListThatPageByIndexReads) {
    auto input = open(pdf_test_files::flatPdf(2));
    input->readPageTree();
    EXPECT_EQ(input->pageByIndex(2), 4);
    EXPECT_EQ(input->pageByIndex(1), 3);
    EXPECT_EQ(input->foundPageCount(), 2);
}

// The root lists node 9 before page 8, and node 9 lists 6 and 7. The result 6, 7, 8 follows the
// /Kids order depth-first, not object numbers. The tree keeps node 9 as the root's first child,
// with a parent pointer back to the root.
TEST_F(PageTree, NestedKidsInDocumentOrder) {
    PdfBuilder pdf = withCatalog();
    pdf.object(2, "<</Type/Pages/Count 3/Kids [9 0 R 8 0 R]>>");
    pdf.object(9, "<</Type/Pages/Parent 2 0 R/Count 2/Kids [6 0 R 7 0 R]>>");
    for (int n : {6, 7, 8}) pdf.object(n, page());
    pdf.finish();
    auto input = open(pdf.text);
    EXPECT_EQ(walk(*input), (Pages{6, 7, 8}));
    EXPECT_EQ(input->pageByIndex(3), 8);
    EXPECT_EQ(input->pageByIndex(4), 0);
    ASSERT_NE(input->pageTree(), nullptr);
    EXPECT_EQ(input->pageTree()->kind, PageNodeKind::intermediate);
    ASSERT_EQ(input->pageTree()->childCount, 2);
    const PageNode* first = input->pageTree()->children[0].get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectNumber, 9);
    EXPECT_EQ(first->parent, input->pageTree());
    EXPECT_EQ(first->childCount, 2);
}

// Object 40 has no entry in the table. It is dropped from the page list, but its child slot stays
// as nullptr, so childCount stays 3 and positions in children still match /Kids.
TEST_F(PageTree, KidWithoutOffsetIsLeftOut) {
    PdfBuilder pdf = withCatalog();
    pdf.object(2, "<</Type/Pages/Count 3/Kids [3 0 R 40 0 R 5 0 R]>>");
    pdf.object(3, page());
    pdf.object(5, page());
    pdf.finish();
    auto input = open(pdf.text);
    testing::internal::CaptureStderr();
    const Pages pages = walk(*input);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "offset null 4 !!\r\n");
    EXPECT_EQ(pages, (Pages{3, 5}));
    EXPECT_EQ(input->pageTree()->childCount, 3);
    EXPECT_EQ(input->pageTree()->children[1], nullptr);
}

// Object 2 exists but the catalog never names it, so pagesObject and declaredPageCount are 0. The
// captured text holds the message once across two walks, showing the tree is read only once.
TEST_F(PageTree, CatalogWithoutPages) {
    PdfBuilder pdf;
    pdf.object(1, "<</Type/Catalog>>");
    pdf.object(2, "<</Type/Pages/Count 1/Kids [3 0 R]>>");
    pdf.object(3, page());
    pdf.finish();
    auto input = open(pdf.text);
    ASSERT_TRUE(input->isOpen());
    EXPECT_EQ(input->pagesObject(), 0);
    EXPECT_EQ(input->declaredPageCount(), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(walk(*input), Pages{});
    EXPECT_EQ(walk(*input), Pages{});  // the tree is read once
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "offset null 4 !!\r\n");
    EXPECT_EQ(input->pageByIndex(1), 0);
}

// Object 7 is written raw with its offset recorded first, so the table points at text the builder
// did not format. An array resolves whether or not it shares the header line or lacks endobj; a
// dictionary yields no pages.
TEST_F(PageTree, KidsAsAReferenceToAnArrayObject) {
    struct Case {
        const char* name;
        std::string arrayObject;  // the whole text of object 7
        Pages pages;
    };
    const std::vector<Case> cases = {
        {"array on its own line", "7 0 obj\r\n[3 0 R 4 0 R]\r\nendobj\r\n", {3, 4}},
        {"array on the header line", "7 0 obj [3 0 R 4 0 R] endobj\r\n", {3, 4}},
        {"not an array", "7 0 obj\r\n<</Kids [3 0 R]>>\r\nendobj\r\n", {}},
        {"no endobj", "7 0 obj\r\n[3 0 R 4 0 R]\r\n", {3, 4}},
    };
    for (const Case& c : cases) {
        PdfBuilder pdf = withCatalog();
        pdf.object(2, "<</Type/Pages/Count 2/Kids 7 0 R>>");
        pdf.object(3, page());
        pdf.object(4, page());
        // Recording the offset before raw appends the text makes the offset point at the start of
        // object 7.
        pdf.offsets[7] = pdf.text.size();
        pdf.raw(c.arrayObject);
        pdf.finish();
        auto input = open(pdf.text);
        EXPECT_EQ(walk(*input), c.pages) << c.name;
    }
}

// A kid numbered 0 stops the list, so 4 after it is lost. A page listed twice is kept twice. An
// unclosed array still yields both kids, and a name or a reference to a missing object yields
// nothing.
TEST_F(PageTree, KidsValues) {
    struct Case {
        const char* name;
        std::string kids;
        Pages pages;
    };
    const std::vector<Case> cases = {
        {"a kid numbered 0 ends the list", "[3 0 R 0 0 R 4 0 R]", {3}},
        {"empty", "[]", {}},
        {"a name", "/None", {}},
        {"reference to a missing object", "70 0 R", {}},
        {"no blanks", "[3 0 R 4 0 R]", {3, 4}},
        {"a kid listed twice", "[3 0 R 3 0 R]", {3, 3}},
        {"unclosed", "[3 0 R 4 0 R", {3, 4}},
    };
    for (const Case& c : cases) {
        PdfBuilder pdf = withCatalog();
        pdf.object(2, "<</Type/Pages/Count 2/Kids " + c.kids + ">>");
        pdf.object(3, page());
        pdf.object(4, page());
        pdf.finish();
        auto input = open(pdf.text);
        EXPECT_EQ(walk(*input), c.pages) << c.name;
    }
}

// Only the node's own top-level /Type counts, with or without blanks around it. A /Type inside a
// nested dictionary, an array or a string is ignored, even when it comes first. isPageObject
// agrees with the walk in every case.
TEST_F(PageTree, NodesAreClassifiedByTheirOwnKeys) {
    struct Case {
        const char* name;
        std::string body;  // object 3, the only kid
        bool isPage;
    };
    const std::vector<Case> cases = {
        {"no blank", "<</Type/Page/Parent 2 0 R>>", true},
        {"blank then >>", "<</Parent 2 0 R/Type /Page>>", true},
        {"blank then /", "<</Type /Page /Parent 2 0 R>>", true},
        {"nested /Group first", "<</Group <</Type/Group/S/Transparency>> /Type /Page /Parent 2 0 R>>", true},
        {"direct /Resources first",
         "<</Resources <</Font <</F1 <</Type/Font/Subtype/Type1/BaseFont/Helvetica>> >> >> /Type/Page>>", true},
        {"annotation array first", "<</Annots [<</Type/Annot/Subtype/Link>>]/Type/Page>>", true},
        {"a string holding /Type", "<</Title (a /Type /Pages here)/Type/Page>>", true},
        {"only a nested /Type", "<</Group <</Type/Group>> /Parent 2 0 R>>", false},
        {"another type", "<</Type/Font/Subtype/Type1>>", false},
        {"empty dictionary", "<<>>", false},
        {"not a dictionary", "null", false},
    };
    for (const Case& c : cases) {
        PdfBuilder pdf = withCatalog();
        pdf.object(2, "<</Type/Pages/Count 1/Kids [3 0 R]>>");
        pdf.object(3, c.body);
        pdf.finish();
        auto input = open(pdf.text);
        EXPECT_EQ(walk(*input), c.isPage ? Pages{3} : Pages{}) << c.name;
        EXPECT_EQ(input->isPageObject(3), c.isPage) << c.name;
    }
}

// Node 9 joins the tree only when /Type/Pages, /Count and /Kids all sit at its own top level. When
// it fails, node 9 and its kids 6 and 7 are left out, but the sibling page 8 is still found.
TEST_F(PageTree, BrokenIntermediateNodesAreLeftOut) {
    struct Case {
        const char* name;
        std::string node;  // object 9, the first kid of the root; page 8 follows it
        Pages pages;
    };
    const std::vector<Case> cases = {
        {"complete", "<</Type/Pages/Count 2/Kids [6 0 R 7 0 R]>>", {6, 7, 8}},
        {"no /Count", "<</Type/Pages/Kids [6 0 R 7 0 R]>>", {8}},
        {"no /Kids", "<</Type/Pages/Count 2>>", {8}},
        {"/Count and /Kids only nested", "<</Type/Pages/Resources <</Count 2/Kids [6 0 R 7 0 R]>> >>", {8}},
        {"nested /Type before its own",
         "<</Resources <</Type/Font>> /Type/Pages/Count 2/Kids [6 0 R 7 0 R]>>",
         {6, 7, 8}},
        {"no /Type", "<</Count 2/Kids [6 0 R 7 0 R]>>", {8}},
    };
    for (const Case& c : cases) {
        PdfBuilder pdf = withCatalog();
        pdf.object(2, "<</Type/Pages/Count 3/Kids [9 0 R 8 0 R]>>");
        pdf.object(9, c.node);
        for (int n : {6, 7, 8}) pdf.object(n, page());
        pdf.finish();
        auto input = open(pdf.text);
        EXPECT_EQ(walk(*input), c.pages) << c.name;
    }
}

// The root lists itself, and node 9 lists the root and itself. Those kids are skipped instead of
// walked again, leaving only pages 3 and 6, with 6 at index 2.
TEST_F(PageTree, KidsThatLeadBackEnd) {
    PdfBuilder pdf = withCatalog();
    pdf.object(2, "<</Type/Pages/Count 2/Kids [3 0 R 2 0 R 9 0 R]>>");  // itself
    pdf.object(9, "<</Type/Pages/Count 1/Kids [6 0 R 2 0 R 9 0 R]>>");  // an ancestor, itself
    pdf.object(3, page());
    pdf.object(6, page());
    pdf.finish();
    auto input = open(pdf.text);
    EXPECT_EQ(walk(*input), (Pages{3, 6}));
    EXPECT_EQ(input->pageByIndex(2), 6);
}

// /Count is only declared: three kids are listed despite a /Count of 1. A /Count of 2147483647 is
// clamped to the table's entry count, yet the walk still finds only page 3, and index 2 gives 0.
TEST_F(PageTree, CountDoesNotLimitTheList) {
    PdfBuilder pdf = withCatalog();
    pdf.object(2, "<</Type/Pages/Count 1/Kids [3 0 R 4 0 R 5 0 R]>>");
    for (int n : {3, 4, 5}) pdf.object(n, page());
    pdf.finish();
    auto input = open(pdf.text);
    EXPECT_EQ(input->declaredPageCount(), 1);
    EXPECT_EQ(walk(*input), (Pages{3, 4, 5}));
    EXPECT_EQ(input->pageByIndex(3), 5);

    PdfBuilder huge = withCatalog();
    huge.object(2, "<</Type/Pages/Count 2147483647/Kids [3 0 R]>>");
    huge.object(3, page());
    huge.finish();
    input = open(huge.text);
    EXPECT_EQ(input->declaredPageCount(), input->table().entryCount());  // clamped
    EXPECT_EQ(walk(*input), (Pages{3}));
    EXPECT_EQ(input->pageByIndex(2), 0);
}

// A chain of 100000 intermediate nodes, each with one kid, ends in a single page. The walk must
// follow every level to find it.
TEST_F(PageTree, DeepChainOfNodes) {
    constexpr int kDepth = 100000;
    PdfBuilder pdf = withCatalog();
    pdf.object(2, "<</Type/Pages/Count 1/Kids [3 0 R]>>");
    for (int n = 3; n < 3 + kDepth; ++n)
        pdf.object(n, "<</Type/Pages/Count 1/Kids [" + std::to_string(n + 1) + " 0 R]>>");
    pdf.object(3 + kDepth, page());
    pdf.finish();
    auto input = open(pdf.text);
    ASSERT_TRUE(input->isOpen());
    EXPECT_EQ(walk(*input), (Pages{3 + kDepth}));
    // Destroying the file frees the tree without recursing once per level.
    input.reset();
}

// Each key the test checks sits after a long pad: /Pages and /Names in the catalog, /Count and
// /Kids in object 2, /Type in page 3, /Dests in object 5 and /Title in the info object. So each
// check passes only if the whole object is read.
TEST_F(PageTree, LargeObjectsAreReadWhole) {
    const std::string pad(7950, 'x');
    PdfBuilder pdf;
    pdf.object(1, "<</Type/Catalog/Pad (" + pad + ")/Pages 2 0 R/Names 5 0 R>>");  // 8000 bytes
    pdf.object(2, "<</Type/Pages/Pad (" + pad + ")/Count 2/Kids [3 0 R 4 0 R]>>");
    pdf.object(3, "<</Pad (" + std::string(19960, 'y') + ")/Type/Page/Parent 2 0 R>>");  // 20000 bytes
    pdf.object(4, page());
    pdf.object(5, "<</Pad (" + std::string(600, 'z') + ")/Dests 6 0 R>>");
    pdf.object(6, "<</Names [(a) [4 0 R /Fit]]>>");
    pdf.object(7, "<</Pad (" + pad + ")/Title (Report)>>");
    pdf.finish("/Root 1 0 R/Info 7 0 R");
    // Confirms the builder really placed the padded objects more than 8000 and 20000 bytes apart.
    ASSERT_GT(pdf.offsetOf(2) - pdf.offsetOf(1), 8000u);
    ASSERT_GT(pdf.offsetOf(4) - pdf.offsetOf(3), 20000u);
    auto input = open(pdf.text);
    ASSERT_TRUE(input->isOpen());
    EXPECT_EQ(input->pagesObject(), 2);
    EXPECT_TRUE(input->names().present);
    EXPECT_EQ(input->declaredPageCount(), 2);
    EXPECT_EQ(input->getInfo("/Title"), "Report");
    EXPECT_EQ(walk(*input), (Pages{3, 4}));
}

}  // namespace
