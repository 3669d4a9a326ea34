// Bookmarks: an input's outline read into its flat array, carried into an
// output by whole-file insertion, loaded from a bookmark text file, and
// written once as the output's document outline.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "input/pdf_input.h"
#include "output/pdf_output.h"
#include "pdf_test_files.h"
#include "test_support.h"
#include "whole_file_insertion.h"
#include "written_pdf.h"

using namespace folvane;

namespace {

namespace fs = std::filesystem;
using pdf_test_files::PdfBuilder;
using testing_support::readFile;
using testing_support::ScratchFolder;
using testing_support::writeFile;
using written_pdf::WrittenPdf;

// Decimal text of a number, used to build object numbers, references and counts inside the PDF
// bodies and the expected text.
std::string n(int number) { return std::to_string(number); }

// A file whose catalog (1) names the outline root 10; pages 3 to 2 + pages
// under the Pages node 2; the test gives the outline objects.
std::string outlineFile(const std::map<int, std::string>& objects, int pages = 5) {
    // Objects are added in this order: the catalog, the Pages node, the pages, then the test's
    // objects. With the default five pages the pages take numbers 3 to 7, so outline objects
    // numbered from 10 upward stay clear of them.
    PdfBuilder pdf;
    pdf.object(1, "<</Type/Catalog/Pages 2 0 R/Outlines 10 0 R>>");
    std::string kids;
    // For pages = 3 this gives "3 0 R 4 0 R 5 0 R " with a trailing blank, and the Pages /Count
    // says 3.
    for (int k = 0; k < pages; ++k) kids += n(3 + k) + " 0 R ";
    pdf.object(2, "<</Type/Pages/Count " + n(pages) + "/Kids [" + kids + "]>>");
    for (int k = 0; k < pages; ++k) pdf.object(3 + k, "<</Type/Page/Parent 2 0 R/MediaBox [0 0 612 792]>>");
    // A std::map iterates by ascending key, so the test's objects are added in numeric order
    // whatever order their initializer lists them in.
    for (const auto& [number, body] : objects) pdf.object(number, body);
    pdf.finish();
    return pdf.text;
}

// Three top-level bookmarks, the first with two children; every kind of
// destination that the reader takes.
const std::map<int, std::string> kThreeTopLevel = {
    {10, "<</Type /Outlines /First 11 0 R /Last 15 0 R /Count 5>>"},
    {11, "<</Title (First) /Parent 10 0 R /Next 14 0 R /First 12 0 R /Last 13 0 R /Count 2 /Dest [3 0 R /Fit]>>"},
    {12, "<</Title (Child A) /Parent 11 0 R /Next 13 0 R /Dest [ 4 0 R /XYZ 0 792 0 ]>>"},
    {13, "<</Title (Child B) /Parent 11 0 R /Prev 12 0 R /Dest 20 0 R>>"},
    {14, "<</Title (Second) /Parent 10 0 R /Prev 11 0 R /Next 15 0 R /A 21 0 R>>"},
    {15, "<</Title (Third) /Parent 10 0 R /Prev 14 0 R /Count -1 /First 16 0 R /Last 16 0 R /Dest [7 0 R /Fit]>>"},
    {16, "<</Title (Below third) /Parent 15 0 R /Dest [6 0 R /Fit]>>"},
    {20, "[5 0 R /Fit]"},
    {21, "<</S /GoTo /D [6 0 R /Fit]>>"},
};

// Each test gets its own ScratchFolder, and every input, output and bookmark file of the test is
// written under it by name.
class Outlines : public ::testing::Test {
protected:
    fs::path path(const std::string& name) const { return folder / name; }

    // Writing under a name already used replaces that file's bytes before the new PdfInput opens
    // it.
    std::unique_ptr<PdfInput> openBytes(const std::string& bytes, const std::string& name = "in.pdf") {
        writeFile(path(name), bytes);
        return std::make_unique<PdfInput>(path(name).string());
    }

    ScratchFolder folder;
};

// The bookmarks of an input or an output.
template <typename File>
std::vector<std::int32_t> itemNumbers(const File& file) {
    // Works for both PdfInput and PdfOutput, since it needs only outline().items; the numbers come
    // back in the order of the flat array.
    std::vector<std::int32_t> numbers;
    for (const OutlineItem& item : file.outline().items) numbers.push_back(item.objectNumber);
    return numbers;
}

template <typename File>
std::vector<std::string> itemTitles(const File& file) {
    std::vector<std::string> titles;
    // Titles are copied out of their views as std::string so the vectors can be compared by value;
    // they hold the decoded text, with escapes already resolved.
    for (const OutlineItem& item : file.outline().items) titles.emplace_back(item.title.view());
    return titles;
}

// ---------------------------------------------------------------------------
// Reading an input's outline

TEST_F(Outlines, InputOutlineIsReadDepthFirst) {
    auto file = openBytes(outlineFile(kThreeTopLevel));
    ASSERT_TRUE(file->isOpen());
    EXPECT_EQ(file->outline().root, 10);
    EXPECT_EQ(file->outline().first, 11);
    EXPECT_EQ(file->outline().last, 15);
    // The root's /Count is kept as written (5), not recomputed from the six bookmarks actually
    // read.
    EXPECT_EQ(file->outline().count, 5);
    EXPECT_EQ(itemNumbers(*file), (std::vector<std::int32_t>{11, 12, 13, 14, 15, 16}))
        << "each bookmark, then the bookmarks below it, then its next sibling";
    EXPECT_EQ(itemTitles(*file),
              (std::vector<std::string>{"First", "Child A", "Child B", "Second", "Third", "Below third"}));

    // Gathers the eight link fields of one bookmark so a single defaulted, member-wise comparison
    // checks a whole row.
    struct Links {
        std::int32_t parent, prev, next, first, last, count, destinationPage, action;
        bool operator==(const Links&) const = default;
    };
    // Rows follow items in reading order. Row 0 (object 11) has parent 10, next 14, children 12
    // and 13, count 2, and page 3 from its inline array. Row 2 (object 13) gets page 5 through the
    // indirect array 20. Row 3 (object 14) keeps the action object number 21 and no page, so the
    // GoTo inside it is not followed. Row 4 keeps its /Count of -1.
    const std::vector<Links> expected = {
        {10, 0, 14, 12, 13, 2, 3, 0}, {11, 0, 13, 0, 0, 0, 4, 0},    {11, 12, 0, 0, 0, 0, 5, 0},
        {10, 11, 15, 0, 0, 0, 0, 21}, {10, 14, 0, 16, 16, -1, 7, 0}, {15, 0, 0, 0, 0, 0, 6, 0},
    };
    // This must hold before the loop, which indexes items[k] for every row of expected.
    ASSERT_EQ(file->outline().items.size(), static_cast<std::size_t>(6));
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const OutlineItem& item = file->outline().items[k];
        const Links got{item.parent,          item.prev,  item.next, item.first, item.last, item.count,
                        item.destinationPage, item.action};
        EXPECT_TRUE(got == expected[k]) << "bookmark " << item.objectNumber;
        // For bookmarks read from an input's outline, id, parentId and position all stay 0.
        EXPECT_EQ(item.id, 0);
        EXPECT_EQ(item.parentId, 0);
        EXPECT_EQ(item.position, 0);
    }
}

// One bookmark whose dictionary holds the given keys after its /Parent.
struct ItemCase {
    // name is printed by PrintTo and becomes the test's name suffix; keys is spliced into the
    // bookmark dictionary right after "/Parent 10 0 R ".
    const char* name;
    const char* keys;
    std::string title;
    std::int32_t destinationPage;
    const char* view;  // what follows the page in an explicit destination ("/Fit" left out)
    // Expected named destination, kept raw with its delimiters, as "(chapter1)", "<63>" or
    // "/chapter1".
    const char* destinationName;
    std::int32_t action;
    // Expected in-place action dictionary, kept verbatim from its opening "<<" to its closing
    // ">>".
    const char* actionText;
};

// Lets gtest print a failing parameter by its case name rather than as the raw bytes of the
// struct.
void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class OneItem : public Outlines, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(OneItem, TitleAndTargetOfEveryForm) {
    const ItemCase& c = GetParam();
    // Objects 20 to 25 are in every case's file, but only those that the case's keys reference
    // take part. 20 is an array destination on page 5, 21 a GoTo action, 22 and 23 indirect
    // titles, 24 an array with a /FitH view, and 25 a string used as a destination name.
    const std::string bytes = outlineFile({
        {10, "<</Type /Outlines /First 11 0 R /Last 11 0 R /Count 1>>"},
        {11, std::string("<</Parent 10 0 R ") + c.keys + ">>"},
        {20, "[5 0 R /Fit]"},
        {21, "<</S /GoTo /D [6 0 R /Fit]>>"},
        {22, "(Indirect \\(title\\))"},
        {23, "<FEFF0041>"},
        {24, "[ 4 0 R /FitH 700 ]"},
        {25, "(named)"},
    });
    // Output is captured only around the opening, and GetCapturedStdout runs before any ASSERT. A
    // failed assertion therefore cannot leave stdout redirected.
    testing::internal::CaptureStdout();
    auto file = openBytes(bytes);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(file->isOpen());
    ASSERT_EQ(file->outline().items.size(), static_cast<std::size_t>(1)) << "the bookmark is read whatever its target";
    const OutlineItem& item = file->outline().items[0];
    EXPECT_EQ(item.title.view(), c.title);
    EXPECT_EQ(item.destinationPage, c.destinationPage);
    EXPECT_EQ(item.destinationView, c.view);
    EXPECT_EQ(item.destinationName, c.destinationName);
    EXPECT_EQ(item.action, c.action);
    EXPECT_EQ(item.actionText, c.actionText);
    EXPECT_EQ(printed, "") << "every target is carried: nothing to tell";
}

// Some cases pin down the rules. A view is the text after the page reference with the surrounding
// blanks and line ends trimmed. A /Dest naming a page object gives that page directly. An action
// reference keeps its object number, while an action in place is kept as text. When both /Dest and
// /A are present, only the destination is taken. Hex and indirect hex titles keep their bytes as
// given, a byte-order mark included. A bookmark with no title and no target is still read.
INSTANTIATE_TEST_SUITE_P(
    Outlines, OneItem,
    ::testing::Values(
        ItemCase{"DestArray", "/Title (T) /Dest [3 0 R /Fit]", "T", 3, "", "", 0, ""},
        ItemCase{"DestArrayWithItsView", "/Title (T) /Dest [\r\n  4 0 R /XYZ 0 0 0 ]", "T", 4, "/XYZ 0 0 0", "", 0, ""},
        ItemCase{"DestArrayWithoutView", "/Title (T) /Dest [4 0 R]", "T", 4, "", "", 0, ""},
        ItemCase{"DestReference", "/Title (T) /Dest 20 0 R", "T", 5, "", "", 0, ""},
        ItemCase{"DestReferenceWithItsView", "/Title (T) /Dest 24 0 R", "T", 4, "/FitH 700", "", 0, ""},
        ItemCase{"DestReferenceToThePage", "/Title (T) /Dest 6 0 R", "T", 6, "", "", 0, ""},
        ItemCase{"NamedDestString", "/Title (T) /Dest (chapter1)", "T", 0, "", "(chapter1)", 0, ""},
        ItemCase{"NamedDestHexString", "/Title (T) /Dest <63>", "T", 0, "", "<63>", 0, ""},
        ItemCase{"NamedDestName", "/Title (T) /Dest /chapter1", "T", 0, "", "/chapter1", 0, ""},
        ItemCase{"NamedDestInAStringObject", "/Title (T) /Dest 25 0 R", "T", 0, "", "(named)", 0, ""},
        ItemCase{"ActionReference", "/Title (T) /A 21 0 R", "T", 0, "", "", 21, ""},
        ItemCase{"ActionInPlace", "/Title (T) /A << /S /URI /URI (http://example.invalid/) >>", "T", 0, "", "", 0,
                 "<< /S /URI /URI (http://example.invalid/) >>"},
        ItemCase{"ActionInPlaceNoBlank", "/Title (T) /A<</S/GoTo/D[3 0 R/Fit]>>", "T", 0, "", "", 0,
                 "<</S/GoTo/D[3 0 R/Fit]>>"},
        ItemCase{"DestWinsOverAction", "/Title (T) /Dest [3 0 R /Fit] /A << /S /URI >>", "T", 3, "", "", 0, ""},
        ItemCase{"HexTitleIsKept", "/Title <48657820> /Dest [3 0 R /Fit]", "Hex ", 3, "", "", 0, ""},
        ItemCase{"EscapedTitle", "/Title (a\\(b\\) \\134 c) /Dest [3 0 R /Fit]", "a(b) \\ c", 3, "", "", 0, ""},
        ItemCase{"IndirectTitle", "/Title 22 0 R", "Indirect (title)", 0, "", "", 0, ""},
        ItemCase{"IndirectHexTitle", "/Title 23 0 R", std::string("\xFE\xFF\0A", 4), 0, "", "", 0, ""},
        ItemCase{"TitleAfterLineEnd", "/Title\r\n(Spaced)", "Spaced", 0, "", "", 0, ""},
        ItemCase{"NoTitleNoTarget", "/Count 0", "", 0, "", "", 0, ""}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Object 11 claims root 10 as its parent but is never found, because the walk starts from the
// root's /First and does not search parent links.
TEST_F(Outlines, RootWithoutFirstHasNoBookmarks) {
    auto file =
        openBytes(outlineFile({{10, "<</Type /Outlines /Count 0>>"}, {11, "<</Title (Orphan) /Parent 10 0 R>>"}}));
    ASSERT_TRUE(file->isOpen());
    EXPECT_TRUE(file->outline().items.empty());
}

// Links that lead back to a bookmark already read end the walk; every
// bookmark is read once.
struct CycleCase {
    // read lists the object numbers expected in items, in reading order.
    const char* name;
    std::map<int, std::string> objects;
    std::vector<std::int32_t> read;
};

void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.name; }

class Cycles : public Outlines, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(Cycles, EveryBookmarkReadOnce) {
    const CycleCase& c = GetParam();
    // The elapsed time must stay under ten seconds, so a walk that keeps following links shows up
    // as a failure here.
    const auto start = std::chrono::steady_clock::now();
    auto file = openBytes(outlineFile(c.objects));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_TRUE(file->isOpen());
    EXPECT_EQ(itemNumbers(*file), c.read);
    // The Pages node's /Count of 5 is still reported, so the file opens fully despite the looping
    // or broken links.
    EXPECT_EQ(file->declaredPageCount(), 5) << "the rest of the file is still read";
}

// A shared root naming 11 and 12 as first and last, with no /Count.
const std::string kRoot = "<</Type /Outlines /First 11 0 R /Last 12 0 R>>";

// In ChildLeadsBackToParent, 11 leads to its child 12, whose /Next and /First both lead back to
// 11, already read. Then 11's /Next gives 13, whose /Next leads back to 12, also already read: the
// result is 11, 12, 13. In LinkToAMissingObject, the links to 98 and 99 name objects the file does
// not define and add nothing.
INSTANTIATE_TEST_SUITE_P(
    Outlines, Cycles,
    ::testing::Values(
        CycleCase{"NextBackToFirst",
                  {{10, kRoot},
                   {11, "<</Title (a) /Parent 10 0 R /Next 12 0 R>>"},
                   {12, "<</Title (b) /Parent 10 0 R /Next 11 0 R>>"}},
                  {11, 12}},
        CycleCase{"NextToItself", {{10, kRoot}, {11, "<</Title (a) /Parent 10 0 R /Next 11 0 R>>"}}, {11}},
        CycleCase{"FirstToItself", {{10, kRoot}, {11, "<</Title (a) /Parent 10 0 R /First 11 0 R /Count 1>>"}}, {11}},
        CycleCase{"ChildLeadsBackToParent",
                  {{10, kRoot},
                   {11, "<</Title (a) /Parent 10 0 R /First 12 0 R /Next 13 0 R>>"},
                   {12, "<</Title (b) /Parent 11 0 R /Next 11 0 R /First 11 0 R>>"},
                   {13, "<</Title (c) /Parent 10 0 R /Next 12 0 R>>"}},
                  {11, 12, 13}},
        CycleCase{"LinkToAMissingObject",
                  {{10, kRoot}, {11, "<</Title (a) /Parent 10 0 R /Next 99 0 R /First 98 0 R>>"}},
                  {11}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Outlines far longer or deeper than a call stack could follow one bookmark
// per call are read whole, in order.
TEST_F(Outlines, LongChainsAreReadWhole) {
    // There are 20000 bookmarks numbered 11 to 20010. Both as a chain of siblings and as a chain
    // of children, the depth-first order equals object order, so item k must be object 11 + k.
    constexpr int kCount = 20000;
    for (bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "each bookmark below the one before" : "siblings");
        std::map<int, std::string> objects;
        // Nested, only bookmark 11 sits at the top level, so it is both the root's first and last;
        // as siblings, the last is 10 + kCount.
        objects[10] = "<</Type /Outlines /First 11 0 R /Last " + n(nested ? 11 : 10 + kCount) + " 0 R>>";
        for (int k = 1; k <= kCount; ++k) {
            const int number = 10 + k;
            // The last bookmark ends the chain with no /First or /Next; the others point at the
            // next object number.
            const std::string link = k == kCount ? "" : (nested ? " /First " : " /Next ") + n(number + 1) + " 0 R";
            // Nested, every bookmark after the first has the one before it as parent; as siblings,
            // all of them hang under root 10.
            const int parent = nested && k > 1 ? number - 1 : 10;
            objects[number] = "<</Title (b" + n(k) + ") /Parent " + n(parent) + " 0 R" + link + " /Dest [3 0 R /Fit]>>";
        }
        auto file = openBytes(outlineFile(objects), nested ? "nested.pdf" : "siblings.pdf");
        ASSERT_TRUE(file->isOpen());
        ASSERT_EQ(file->outline().items.size(), static_cast<std::size_t>(kCount));
        // Samples every 997th index (0, 997, ..., 19940: 21 samples) rather than all 20000; the
        // last item is checked separately below.
        for (int k = 0; k < kCount; k += 997) {
            EXPECT_EQ(file->outline().items[k].objectNumber, 11 + k);
            EXPECT_EQ(file->outline().items[k].title.view(), std::string("b").append(n(k + 1)));
        }
        EXPECT_EQ(file->outline().items[kCount - 1].objectNumber, 10 + kCount);
    }
}

// ---------------------------------------------------------------------------
// Carrying inputs' outlines into an output

template <typename File>
std::int32_t numberOf(const File& file, const std::string& title) {
    // The first bookmark with that exact title wins, so titles must be unique within a test. The
    // result -1 matches no object number, so any check against it fails visibly.
    for (const OutlineItem& item : file.outline().items)
        if (item.title.view() == title) return item.objectNumber;
    return -1;
}

template <typename File>
const OutlineItem& itemOf(const File& file, const std::string& title) {
    // Fatal ASSERTs need a void function, so a miss records a non-fatal failure and returns a
    // static empty OutlineItem whose fields the caller can still read.
    for (const OutlineItem& item : file.outline().items)
        if (item.title.view() == title) return item;
    static const OutlineItem none;
    ADD_FAILURE() << "no bookmark " << title;
    return none;
}

// Two top-level bookmarks "<prefix> A" (page 1, with a child on page 2) and
// "<prefix> B" (page 3, through a GoTo action object).
std::string twoTopLevel(const std::string& prefix) {
    // The file has 3 pages, objects 3 to 5. The action 21 carries a /Tag with the prefix so its
    // copy can be told apart in the output.
    return outlineFile(
        {
            {10, "<</Type /Outlines /First 11 0 R /Last 12 0 R /Count 2>>"},
            {11, "<</Title (" + prefix +
                     " A) /Parent 10 0 R /Next 12 0 R /First 13 0 R /Last 13 0 R /Count 1 "
                     "/Dest [3 0 R /Fit]>>"},
            {12, "<</Title (" + prefix + " B) /Parent 10 0 R /Prev 11 0 R /A 21 0 R>>"},
            {13, "<</Title (" + prefix + " child) /Parent 11 0 R /Dest [4 0 R /Fit]>>"},
            {21, "<</S /GoTo /D [5 0 R /Fit] /Tag (" + prefix + ")>>"},
        },
        3);
}

// Two inputs with the same object numbers and structure must be renumbered apart and chained into
// one top-level sibling list under a single output root.
TEST_F(Outlines, ImportChainsTheTopLevelBookmarksOfTheInputs) {
    writeFile(path("one.pdf"), twoTopLevel("One"));
    writeFile(path("two.pdf"), twoTopLevel("Two"));
    std::vector<std::int32_t> pages;
    std::int32_t root = 0;
    {
        PdfOutput out(path("out.pdf").string());
        out.setCarryOutlines(true);
        ASSERT_EQ(insertWholeFile(out, path("one.pdf").string()).pages, 3);
        ASSERT_EQ(insertWholeFile(out, path("two.pdf").string()).pages, 3);
        ASSERT_EQ(out.outline().items.size(), static_cast<std::size_t>(6));
        EXPECT_NE(out.outline().root, 0);
        root = out.outline().root;
        // Bookmarks of the first input come first, then those of the second, each in depth-first
        // order.
        EXPECT_EQ(itemTitles(out),
                  (std::vector<std::string>{"One A", "One child", "One B", "Two A", "Two child", "Two B"}));
        EXPECT_EQ(out.outline().first, numberOf(out, "One A"));
        EXPECT_EQ(out.outline().last, numberOf(out, "Two B"));
        // After the import alone, the output root's count stays 0, although each input root says
        // /Count 2.
        EXPECT_EQ(out.outline().count, 0);
        // The chaining step: the last top-level bookmark of the first input links by /Next to the
        // first top-level bookmark of the second, and /Prev links back.
        EXPECT_EQ(itemOf(out, "One B").next, numberOf(out, "Two A"));
        EXPECT_EQ(itemOf(out, "Two A").prev, numberOf(out, "One B"));
        EXPECT_EQ(itemOf(out, "One A").next, numberOf(out, "One B"));
        EXPECT_EQ(itemOf(out, "Two B").next, 0);
        for (const char* top : {"One A", "One B", "Two A", "Two B"})
            EXPECT_EQ(itemOf(out, top).parent, out.outline().root) << top;
        // A child keeps its own parent, renumbered, rather than the output root.
        EXPECT_EQ(itemOf(out, "Two child").parent, numberOf(out, "Two A"));
        EXPECT_EQ(itemOf(out, "Two A").first, numberOf(out, "Two child"));
        EXPECT_EQ(itemOf(out, "Two A").count, 1);
        EXPECT_NE(itemOf(out, "One B").action, 0);
        // Each input's action object is copied under its own new number, so the two B bookmarks
        // point at different actions.
        EXPECT_NE(itemOf(out, "One B").action, itemOf(out, "Two B").action);
        EXPECT_TRUE(out.close());
        // writtenPages gives the output page objects in order: pages[0..2] come from one.pdf and
        // pages[3..5] from two.pdf.
        pages = writtenPages(path("out.pdf").string());
        ASSERT_EQ(pages.size(), 6u);
        EXPECT_EQ(itemOf(out, "One A").destinationPage, pages[0]);
        EXPECT_EQ(itemOf(out, "One child").destinationPage, pages[1]);
        EXPECT_EQ(itemOf(out, "Two A").destinationPage, pages[3]);
        EXPECT_EQ(itemOf(out, "Two child").destinationPage, pages[4]);
    }
    // The written file is parsed again from its bytes to check the catalog and the copied objects.
    WrittenPdf written(readFile(path("out.pdf")));
    // Imported bookmarks are written by the closing, and the catalog names them.
    EXPECT_NE(written.body(written.root()).find("/PageMode /UseOutlines\r\n/Outlines " + n(root) + " 0 R\r\n"),
              std::string::npos);
    // The actions were copied with the pages they name.
    PdfInput reread(path("out.pdf").string());
    ASSERT_EQ(reread.outline().items.size(), static_cast<std::size_t>(6));
    const std::vector<std::string> tags = {"One", "Two"};
    for (int f = 0; f < 2; ++f) {
        const std::int32_t action = itemOf(reread, tags[f] + " B").action;
        const std::string body = written.body(action);
        EXPECT_NE(body.find("/Tag (" + tags[f] + ")"), std::string::npos) << body;
        // The GoTo of each B bookmark names input page 5, the third page of its file: pages[2] for
        // f = 0 and pages[5] for f = 1.
        EXPECT_NE(body.find("[" + n(pages[2 + 3 * f]) + " 0 R /Fit]"), std::string::npos) << body;
    }
    EXPECT_NE(
        written.body(written.root()).find("/PageMode /UseOutlines\r\n/Outlines " + n(reread.outline().root) + " 0 R"),
        std::string::npos);
    // copies counts how often an object number is defined in the written bytes; each bookmark must
    // be written exactly once.
    for (const OutlineItem& item : reread.outline().items) EXPECT_EQ(written.copies(item.objectNumber), 1u);
}

// Each form of target is written as the input gives it, its references
// renumbered: a view, a name, an action in place or by reference.
TEST_F(Outlines, ImportWritesEveryTargetForm) {
    // With five pages, input pages 4, 5 and 6 become pages[1], pages[2] and pages[3] of the
    // output, which is what the renumbered references below expect.
    writeFile(path("in.pdf"),
              outlineFile({
                  {10, "<</Type /Outlines /First 11 0 R /Last 16 0 R /Count 6>>"},
                  {11, "<</Title (View) /Parent 10 0 R /Next 12 0 R /Dest [4 0 R /XYZ 0 792 1.5]>>"},
                  {12, "<</Title (Named) /Parent 10 0 R /Prev 11 0 R /Next 13 0 R /Dest (chapter1)>>"},
                  {13, "<</Title (Name) /Parent 10 0 R /Prev 12 0 R /Next 14 0 R /Dest /chapter2>>"},
                  {14, "<</Title (Web) /Parent 10 0 R /Prev 13 0 R /Next 15 0 R /A << /S /URI /URI (http://x/) >>>>"},
                  {15, "<</Title (GoTo) /Parent 10 0 R /Prev 14 0 R /Next 16 0 R /A <</S /GoTo /D [5 0 R /FitH 9]>>>>"},
                  {16, "<</Title (Object) /Parent 10 0 R /Prev 15 0 R /A 21 0 R>>"},
                  {21, "<</S /GoTo /D [6 0 R /Fit]>>"},
              }));
    std::map<std::string, std::int32_t> numbers;
    {
        PdfOutput out(path("out.pdf").string());
        out.setCarryOutlines(true);
        ASSERT_EQ(insertWholeFile(out, path("in.pdf").string()).pages, 5);
        for (const char* title : {"View", "Named", "Name", "Web", "GoTo", "Object"})
            numbers[title] = numberOf(out, title);
        EXPECT_TRUE(out.close());
    }
    const std::vector<std::int32_t> pages = writtenPages(path("out.pdf").string());
    ASSERT_EQ(pages.size(), 5u);
    WrittenPdf written(readFile(path("out.pdf")));
    // Each expected key must stand on a line of its own, bounded by CRLF on both sides, inside the
    // bookmark's written object.
    auto has = [&](const std::string& title, const std::string& line) {
        const std::string body = written.body(numbers.at(title));
        EXPECT_NE(body.find("\r\n" + line + "\r\n"), std::string::npos) << title << ":" << body;
    };
    has("View", "/Dest [" + n(pages[1]) + " 0 R /XYZ 0 792 1.5]");
    has("Named", "/Dest (chapter1)");
    has("Name", "/Dest /chapter2");
    has("Web", "/A << /S /URI /URI (http://x/) >>");
    has("GoTo", "/A <</S /GoTo /D [" + n(pages[2]) + " 0 R /FitH 9]>>");
    const std::string object = written.body(numbers.at("Object"));
    ASSERT_NE(object.find("/A "), std::string::npos) << object;
    // An action by reference is written as "/A n 0 R", so atoi reads the action's object number
    // just after "/A ".
    const int action = std::atoi(object.c_str() + object.find("/A ") + 3);
    EXPECT_NE(written.body(action).find("[" + n(pages[3]) + " 0 R /Fit]"), std::string::npos) << written.body(action);
    // The structural check runs only when the qpdf tool is installed; otherwise the test rests on
    // the checks above.
    if (testing_support::toolAvailable("qpdf")) {
        const testing_support::ProcessResult check =
            testing_support::runProgram("qpdf", {"--check", path("out.pdf").string()});
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    }
}

// Without setCarryOutlines(true), inserting a file carries no bookmarks and there is nothing for
// writeOutlines to write.
TEST_F(Outlines, NoImportWithoutTheFlag) {
    writeFile(path("one.pdf"), twoTopLevel("One"));
    {
        PdfOutput out(path("out.pdf").string());
        ASSERT_EQ(insertWholeFile(out, path("one.pdf").string()).pages, 3);
        EXPECT_EQ(out.outline().items.size(), static_cast<std::size_t>(0));
        EXPECT_FALSE(out.writeOutlines());
        EXPECT_TRUE(out.close());
    }
    WrittenPdf written(readFile(path("out.pdf")));
    // No "/Outlines" anywhere means neither a catalog key nor an outline root object was written.
    EXPECT_EQ(written.bytes.find("/Outlines"), std::string::npos);
    EXPECT_EQ(written.bytes.find("/Title (One A)"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The bookmark text file

// Expected objects of the loaded bookmarks: "{k}" stands for the number of
// the k-th bookmark of the file, "{R}" for the outline root, "{pN}" for page N
// of the output.
struct LoadCase {
    // Judging by the cases, each line of the file reads "id parent position page title". Parent 0
    // means top level, siblings are ordered by position, and page is the 1-based page of the
    // output.
    const char* name;
    std::string file;
    std::string root;                // the root's lines
    std::vector<std::string> items;  // each bookmark's lines, in file order
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class BookmarkFile : public Outlines, public ::testing::WithParamInterface<LoadCase> {
protected:
    // An output holding the four pages of one input.
    std::unique_ptr<PdfOutput> outputOfFourPages() {
        // EXPECT rather than ASSERT, because this function returns a value and fatal assertions
        // need a void function.
        writeFile(path("four.pdf"), pdf_test_files::flatPdf(4));
        auto out = std::make_unique<PdfOutput>(path("out.pdf").string());
        EXPECT_EQ(insertWholeFile(*out, path("four.pdf").string()).pages, 4);
        return out;
    }
};

// Replaces each mark with its number. With items {41, 42}, root 40 and pages {3, 5, 7, 9},
// "/Parent {R} 0 R /Next {1} 0 R /Dest [{p2} 0 R /Fit]" becomes "/Parent 40 0 R /Next 42 0 R /Dest
// [5 0 R /Fit]". A replacement is all digits and cannot hold a mark, so searching again from the
// same offset cannot loop.
std::string substitute(std::string text, const std::vector<std::int32_t>& items, std::int32_t root,
                       const std::vector<std::int32_t>& pages) {
    std::map<std::string, std::int32_t> values = {{"{R}", root}};
    for (std::size_t k = 0; k < items.size(); ++k)
        values[std::string("{").append(n(static_cast<int>(k))).append("}")] = items[k];
    for (std::size_t k = 0; k < pages.size(); ++k) values["{p" + n(static_cast<int>(k + 1)) + "}"] = pages[k];
    for (const auto& [mark, value] : values) {
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
            text.replace(at, mark.size(), n(value));
    }
    return text;
}

TEST_P(BookmarkFile, LoadedLinkedAndWrittenOnce) {
    const LoadCase& c = GetParam();
    writeFile(path("marks.txt"), c.file);
    std::vector<std::int32_t> items;
    std::int32_t root = 0;
    {
        auto out = outputOfFourPages();
        ASSERT_TRUE(out->loadOutlines(path("marks.txt").string()));
        ASSERT_EQ(out->outline().items.size(), c.items.size());
        items = itemNumbers(*out);
        root = out->outline().root;
        // The first call writes the loaded outline and returns true; a second call finds it
        // already written and returns false.
        EXPECT_TRUE(out->writeOutlines()) << "loaded, so written";
        EXPECT_FALSE(out->writeOutlines()) << "written once";
        EXPECT_TRUE(out->close());
    }
    const std::vector<std::int32_t> pages = writtenPages(path("out.pdf").string());
    ASSERT_EQ(pages.size(), 4u);
    WrittenPdf written(readFile(path("out.pdf")));
    // whole() returns the entire object text, so the key order and the CRLF line ends must match
    // exactly. The order is Title, Parent, Count, Prev, Next, First, Last, Dest.
    EXPECT_EQ(
        written.whole(root),
        substitute(n(root) + " 0 obj\r\n<<\r\n/Type /Outlines\r\n" + c.root + ">>\r\nendobj\r\n", items, root, pages));
    EXPECT_EQ(written.copies(root), 1u);
    for (std::size_t k = 0; k < items.size(); ++k) {
        EXPECT_EQ(written.whole(items[k]),
                  substitute(n(items[k]) + " 0 obj\r\n<<\r\n" + c.items[k] + ">>\r\nendobj\r\n", items, root, pages))
            << "bookmark " << k;
        EXPECT_EQ(written.copies(items[k]), 1u) << "bookmark " << k;
    }
    EXPECT_NE(written.body(written.root()).find("/PageMode /UseOutlines\r\n/Outlines " + n(root) + " 0 R\r\n"),
              std::string::npos);
    if (!items.empty() && testing_support::toolAvailable("qpdf")) {
        const testing_support::ProcessResult check =
            testing_support::runProgram("qpdf", {"--check", path("out.pdf").string()});
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        // Besides a zero exit code, the check must print no warning about the written outline.
        EXPECT_EQ((check.out + check.err).find("WARNING"), std::string::npos) << check.out << check.err;
    }
}

// 120 bytes, used to show that a title is cut to its first 99 bytes.
const std::string kLongTitle(120, 'x');

// Across the cases, the root's /Count is the number of top-level bookmarks. A bookmark with
// children gets a negative /Count of its direct children only, so Top is -1 while Mid, with two
// children, is -2. A page beyond the output's four pages drops the /Dest. A last line shorter than
// ten bytes is dropped. Lines whose id repeats, is not above 0, or whose parent chain is broken or
// loops are dropped together with everything below them. Siblings sort by position, and equal
// positions keep their line order.
INSTANTIATE_TEST_SUITE_P(
    Outlines, BookmarkFile,
    ::testing::Values(
        LoadCase{
            "IntroBodyDetail",
            "1 0 1 1 Intro\r\n2 0 2 3 Body\r\n3 2 1 4 Detail\r\n",
            "/Count 2\r\n/First {0} 0 R\r\n/Last {1} 0 R\r\n",
            {"/Title (Intro)\r\n/Parent {R} 0 R\r\n/Next {1} 0 R\r\n/Dest [{p1} 0 R /Fit]\r\n",
             "/Title (Body)\r\n/Parent {R} 0 R\r\n/Count -1\r\n/Prev {0} 0 R\r\n/First {2} 0 R\r\n/Last {2} 0 R\r\n"
             "/Dest [{p3} 0 R /Fit]\r\n",
             "/Title (Detail)\r\n/Parent {1} 0 R\r\n/Dest [{p4} 0 R /Fit]\r\n"}},
        LoadCase{"PageAboveThePageCountHasNoDest",
                 "1 0 1 4 Last page\r\n2 0 2 5 Beyond\r\n",
                 "/Count 2\r\n/First {0} 0 R\r\n/Last {1} 0 R\r\n",
                 {"/Title (Last page)\r\n/Parent {R} 0 R\r\n/Next {1} 0 R\r\n/Dest [{p4} 0 R /Fit]\r\n",
                  "/Title (Beyond)\r\n/Parent {R} 0 R\r\n/Prev {0} 0 R\r\n"}},
        LoadCase{
            "TitleCutAt99Bytes",
            "1 0 1 1 " + kLongTitle + "\r\n2 0 2 2 Next\r\n",
            "/Count 2\r\n/First {0} 0 R\r\n/Last {1} 0 R\r\n",
            {"/Title (" + std::string(99, 'x') + ")\r\n/Parent {R} 0 R\r\n/Next {1} 0 R\r\n/Dest [{p1} 0 R /Fit]\r\n",
             "/Title (Next)\r\n/Parent {R} 0 R\r\n/Prev {0} 0 R\r\n/Dest [{p2} 0 R /Fit]\r\n"}},
        LoadCase{"LastLineUnderTenBytesIgnored",
                 "1 0 1 1 Intro\r\n9 1 1 2 A",
                 "/Count 1\r\n/First {0} 0 R\r\n/Last {0} 0 R\r\n",
                 {"/Title (Intro)\r\n/Parent {R} 0 R\r\n/Dest [{p1} 0 R /Fit]\r\n"}},
        LoadCase{"LastLineWithoutLineEnd",
                 "1 0 1 1 Intro\n2 0 2 2 Tail line",
                 "/Count 2\r\n/First {0} 0 R\r\n/Last {1} 0 R\r\n",
                 {"/Title (Intro)\r\n/Parent {R} 0 R\r\n/Next {1} 0 R\r\n/Dest [{p1} 0 R /Fit]\r\n",
                  "/Title (Tail line)\r\n/Parent {R} 0 R\r\n/Prev {0} 0 R\r\n/Dest [{p2} 0 R /Fit]\r\n"}},
        LoadCase{"BlankLinesAndLineFeeds",
                 "\n\r\n1 0 1 2 A\n\n\n2 0 2 1 B\n\n",
                 "/Count 2\r\n/First {0} 0 R\r\n/Last {1} 0 R\r\n",
                 {"/Title (A)\r\n/Parent {R} 0 R\r\n/Next {1} 0 R\r\n/Dest [{p2} 0 R /Fit]\r\n",
                  "/Title (B)\r\n/Parent {R} 0 R\r\n/Prev {0} 0 R\r\n/Dest [{p1} 0 R /Fit]\r\n"}},
        LoadCase{"ThreeLevelsAndEscapedTitle",
                 "1 0 1 1 Top (a)\r\n2 1 1 2 Mid\\dle\r\n3 2 1 3 Low\r\n4 2 2 4 Low two\r\n",
                 "/Count 1\r\n/First {0} 0 R\r\n/Last {0} 0 R\r\n",
                 {"/Title (Top \\(a\\))\r\n/Parent {R} 0 R\r\n/Count -1\r\n/First {1} 0 R\r\n/Last {1} 0 R\r\n"
                  "/Dest [{p1} 0 R /Fit]\r\n",
                  "/Title (Mid\\\\dle)\r\n/Parent {0} 0 R\r\n/Count -2\r\n/First {2} 0 R\r\n/Last {3} 0 R\r\n"
                  "/Dest [{p2} 0 R /Fit]\r\n",
                  "/Title (Low)\r\n/Parent {1} 0 R\r\n/Next {3} 0 R\r\n/Dest [{p3} 0 R /Fit]\r\n",
                  "/Title (Low two)\r\n/Parent {1} 0 R\r\n/Prev {2} 0 R\r\n/Dest [{p4} 0 R /Fit]\r\n"}},
        // Lines that make no place in the tree are left out; the rest is linked.
        LoadCase{"RepeatedIdLeftOut",
                 "1 0 1 1 A\r\n1 0 2 2 B\r\n2 1 1 3 C\r\n",
                 "/Count 1\r\n/First {0} 0 R\r\n/Last {0} 0 R\r\n",
                 {"/Title (A)\r\n/Parent {R} 0 R\r\n/Count -1\r\n/First {1} 0 R\r\n/Last {1} 0 R\r\n"
                  "/Dest [{p1} 0 R /Fit]\r\n",
                  "/Title (C)\r\n/Parent {0} 0 R\r\n/Dest [{p3} 0 R /Fit]\r\n"}},
        LoadCase{"ParentCycleLeftOutWithWhatHangsBelowIt",
                 "1 0 1 1 A\r\n2 3 1 2 B\r\n3 2 1 3 C\r\n4 2 2 4 D\r\n5 5 1 1 Self\r\n",
                 "/Count 1\r\n/First {0} 0 R\r\n/Last {0} 0 R\r\n",
                 {"/Title (A)\r\n/Parent {R} 0 R\r\n/Dest [{p1} 0 R /Fit]\r\n"}},
        LoadCase{"MissingParentLeftOut",
                 "1 0 1 1 A\r\n2 7 1 2 B\r\n3 2 1 3 C\r\n",
                 "/Count 1\r\n/First {0} 0 R\r\n/Last {0} 0 R\r\n",
                 {"/Title (A)\r\n/Parent {R} 0 R\r\n/Dest [{p1} 0 R /Fit]\r\n"}},
        LoadCase{"IdsNotAboveZeroLeftOut",
                 "0 0 1 1 Zero\r\n2 0 2 2 B\r\n-1 0 3 3 Minus\r\n",
                 "/Count 1\r\n/First {0} 0 R\r\n/Last {0} 0 R\r\n",
                 {"/Title (B)\r\n/Parent {R} 0 R\r\n/Dest [{p2} 0 R /Fit]\r\n"}},
        // Siblings follow their positions, whatever the order of the lines.
        LoadCase{"LinesOutOfOrder",
                 "2 0 2 3 Body\r\n3 2 1 4 Detail\r\n1 0 1 1 Intro\r\n",
                 "/Count 2\r\n/First {2} 0 R\r\n/Last {0} 0 R\r\n",
                 {"/Title (Body)\r\n/Parent {R} 0 R\r\n/Count -1\r\n/Prev {2} 0 R\r\n/First {1} 0 R\r\n"
                  "/Last {1} 0 R\r\n/Dest [{p3} 0 R /Fit]\r\n",
                  "/Title (Detail)\r\n/Parent {0} 0 R\r\n/Dest [{p4} 0 R /Fit]\r\n",
                  "/Title (Intro)\r\n/Parent {R} 0 R\r\n/Next {0} 0 R\r\n/Dest [{p1} 0 R /Fit]\r\n"}},
        LoadCase{"PositionGapsAndTies",
                 "1 0 3 1 A\r\n2 0 7 2 B\r\n3 0 3 3 C\r\n",
                 "/Count 3\r\n/First {0} 0 R\r\n/Last {1} 0 R\r\n",
                 {"/Title (A)\r\n/Parent {R} 0 R\r\n/Next {2} 0 R\r\n/Dest [{p1} 0 R /Fit]\r\n",
                  "/Title (B)\r\n/Parent {R} 0 R\r\n/Prev {2} 0 R\r\n/Dest [{p2} 0 R /Fit]\r\n",
                  "/Title (C)\r\n/Parent {R} 0 R\r\n/Prev {0} 0 R\r\n/Next {1} 0 R\r\n/Dest [{p3} 0 R /Fit]\r\n"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A file of which no line makes a top-level bookmark gives no outline (no
// root without bookmarks) and says so; bookmarks carried before stay.
TEST_F(Outlines, BookmarkFilesThatMakeNoTree) {
    // notices is the exact text printed to stdout for the case, CRLF-ended, with the bookmark
    // file's path in place of "{F}".
    struct Case {
        const char* name;
        std::string file;
        std::string notices;  // "{F}" stands for the file's name
    };
    const std::string noTree =
        "{F}: no line makes a top-level bookmark (parent 0); no bookmark is taken from the file\r\n";
    const std::vector<Case> cases = {
        {"empty", "", noTree},
        {"only a short line", "1 0 1 1 A", noTree},
        {"a parent cycle and no top level", "1 2 1 1 A\r\n\r\n2 1 1 2 B\r\n",
         "{F}, line 1: bookmark 1 is among its own parents; the line is left out\r\n"
         "{F}, line 3: bookmark 2 is among its own parents; the line is left out\r\n" +
             noTree},
        {"a missing parent, a repeated id", "3 9 1 1 A\n4 3 1 2 B\n3 0 1 1 C\n",
         "{F}, line 1: the parent 9 of bookmark 3 is the id of no line; the line is left out\r\n"
         "{F}, line 2: the parent 3 of bookmark 4 is left out; the line is left out too\r\n"
         "{F}, line 3: bookmark id 3 is already the id of line 1; the line is left out\r\n" +
             noTree},
        {"ids not above zero", "0 0 1 1 Zero\r-2 0 1 1 Minus\r",
         "{F}, line 1: bookmark id 0 is not above 0; the line is left out\r\n"
         "{F}, line 2: bookmark id -2 is not above 0; the line is left out\r\n" +
             noTree},
    };
    writeFile(path("four.pdf"), pdf_test_files::flatPdf(4));
    writeFile(path("one.pdf"), twoTopLevel("One"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path("marks.txt"), c.file);
        std::string expected = c.notices;
        // Each search starts again from the start of the text, after the previous replacement.
        for (std::size_t at = expected.find("{F}"); at != std::string::npos; at = expected.find("{F}"))
            expected.replace(at, 3, path("marks.txt").string());
        // Each file is loaded once into an output with no earlier bookmarks and once after
        // bookmarks carried from an input, which must survive the failed load unchanged.
        for (const bool carried : {false, true}) {
            PdfOutput out(path("out.pdf").string());
            out.setCarryOutlines(carried);
            ASSERT_TRUE(insertWholeFile(out, path(carried ? "one.pdf" : "four.pdf").string()).inserted());
            const std::vector<std::string> before = itemTitles(out);
            ::testing::internal::CaptureStdout();
            EXPECT_TRUE(out.loadOutlines(path("marks.txt").string())) << "the file was read";
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected);
            EXPECT_EQ(itemTitles(out), before) << "nothing taken from the file";
            // writeOutlines returns true only when bookmarks carried from the input are there to
            // write.
            EXPECT_EQ(out.writeOutlines(), carried) << "only the imported bookmarks are there to write";
            EXPECT_TRUE(out.close());
            WrittenPdf written(readFile(path("out.pdf")));
            EXPECT_EQ(written.bytes.find("/Outlines") != std::string::npos, carried);
            // No root may be written with an empty first or last link.
            EXPECT_EQ(written.bytes.find("/First 0 0 R"), std::string::npos);
            EXPECT_EQ(written.bytes.find("/Last 0 0 R"), std::string::npos);
        }
    }
}

// Bookmarks loaded from the text file are appended as top-level siblings after the imported ones,
// under the same root.
TEST_F(Outlines, BookmarkFileFollowsImportedBookmarks) {
    writeFile(path("one.pdf"), twoTopLevel("One"));
    writeFile(path("marks.txt"), "1 0 1 1 Intro\r\n2 0 2 3 Body\r\n3 2 1 2 Detail\r\n");
    PdfOutput out(path("out.pdf").string());
    out.setCarryOutlines(true);
    ASSERT_EQ(insertWholeFile(out, path("one.pdf").string()).pages, 3);
    const std::int32_t root = out.outline().root;
    ASSERT_TRUE(out.loadOutlines(path("marks.txt").string()));
    EXPECT_EQ(out.outline().root, root) << "the root reserved by the import is kept";
    EXPECT_EQ(itemTitles(out), (std::vector<std::string>{"One A", "One child", "One B", "Intro", "Body", "Detail"}));
    EXPECT_EQ(out.outline().first, numberOf(out, "One A"));
    EXPECT_EQ(out.outline().last, numberOf(out, "Body"));
    // After the load, the count is 2, the top-level lines of the file, even though four top-level
    // bookmarks now exist.
    EXPECT_EQ(out.outline().count, 2);
    EXPECT_EQ(itemOf(out, "Intro").prev, numberOf(out, "One B"));
    EXPECT_EQ(itemOf(out, "One B").next, numberOf(out, "Intro"));
    EXPECT_EQ(itemOf(out, "Intro").next, numberOf(out, "Body"));
    EXPECT_EQ(itemOf(out, "Intro").parent, root);
    EXPECT_EQ(itemOf(out, "Detail").parent, numberOf(out, "Body"));
    EXPECT_TRUE(out.writeOutlines());
    EXPECT_TRUE(out.close());
    const std::vector<std::int32_t> pages = writtenPages(path("out.pdf").string());
    ASSERT_EQ(pages.size(), 3u);
    // Detail's page 2 of the text file becomes the second output page.
    EXPECT_EQ(itemOf(out, "Detail").destinationPage, pages[1]);
}

// An empty path or an absent file makes loadOutlines return false and leaves no root and no
// bookmarks behind.
TEST_F(Outlines, LoadRefusals) {
    writeFile(path("marks.txt"), "1 0 1 1 Intro\r\n");
    PdfOutput out(path("out.pdf").string());
    EXPECT_FALSE(out.loadOutlines(""));
    EXPECT_FALSE(out.loadOutlines(path("missing.txt").string()));
    EXPECT_EQ(out.outline().root, 0);
    EXPECT_EQ(out.outline().items.size(), static_cast<std::size_t>(0));
    EXPECT_FALSE(out.writeOutlines()) << "nothing loaded";
    EXPECT_TRUE(out.close());
    // Because && short-circuits, writeOutlines runs only if loading after close succeeded; the
    // whole expression must still be false.
    EXPECT_FALSE(out.loadOutlines(path("marks.txt").string()) && out.writeOutlines()) << "closed";
}

}  // namespace
