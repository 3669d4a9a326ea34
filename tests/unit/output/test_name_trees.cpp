// Name trees: read from inputs built byte by byte, merged into an output by
// whole-file insertion, and written back as balanced trees; the written
// trees are walked again from the output's catalog.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "input/pdf_input.h"
#include "output/pdf_output.h"
#include "pdf_test_files.h"
#include "test_support.h"
#include "whole_file_insertion.h"
#include "written_pdf.h"

using namespace folvane;

namespace {

namespace fs = std::filesystem;
namespace fx = testing_support::fixtures;
using pdf_test_files::PdfBuilder;
using testing_support::readFile;
using testing_support::ScratchFolder;
using testing_support::writeFile;
using written_pdf::referenceAfter;
using written_pdf::referencesInArray;
using written_pdf::WrittenPdf;

// Index of the Dests list in names().trees, as the tests read it: CategoriesGoIntoTheirOwnLists
// checks that entries under /Dests land at this index, and join() takes it as its default
// category.
constexpr std::size_t kDests = 0;
// Index of the URLS list in names().trees; CategoriesGoIntoTheirOwnLists checks that entries under
// /URLS land here, and join() takes it to report the merged URLS list instead of Dests.
constexpr std::size_t kUrls = 6;

// An input of a few pages whose catalog names a names dictionary; the tree
// nodes are added by the test. Value objects carry a /Tag so that their
// copies in an output can be told apart.
class NamedInput {
public:
    // Numbers the objects so the catalog is 1, the Pages tree 2 and page k object k+2. Added
    // objects follow the last page: with the default three pages, the pages are 3, 4 and 5, and
    // next starts at 6. The catalog itself is only written by writeWithCatalogKeys.
    explicit NamedInput(int pages = 3) {
        std::string kids;
        for (int k = 1; k <= pages; ++k) kids += std::to_string(pageObject(k)) + " 0 R ";
        pdf.object(2, "<</Type/Pages/Count " + std::to_string(pages) + "/Kids [" + kids + "]>>");
        for (int k = 1; k <= pages; ++k)
            pdf.object(pageObject(k), "<</Type/Page/Parent 2 0 R/MediaBox [0 0 612 792]>>");
        next = pages + 3;
    }

    // Page 1 is object 3, page 3 is object 5; value() and the catalog Dests test use this to name
    // pages by number.
    static int pageObject(int page) { return 2 + page; }

    // Returns the number the body was given, so callers can build "n 0 R" text from it; each call
    // takes the next number, one above the last.
    int add(const std::string& body) {
        pdf.object(next, body);
        return next++;
    }

    // A value: a destination dictionary naming page, tagged.
    int value(int page, const std::string& tag) {
        // For page 2 and tag "x" this adds "<</D [4 0 R /Fit] /Tag (x)>>". The tag goes in
        // unescaped, so a tag must hold no parenthesis or dictionaryTag would cut it short.
        return add("<</D [" + std::to_string(pageObject(page)) + " 0 R /Fit] /Tag (" + tag + ")>>");
    }

    // "key n 0 R" with a new value; keyText is written as it stands.
    std::string entry(const std::string& keyText, int page, const std::string& tag) {
        // The value object is added before the text is returned, so a leaf built from entries
        // always gets a higher number than the values it names.
        return keyText + " " + std::to_string(value(page, tag)) + " 0 R";
    }

    // Entries are joined with spaces into one /Names array; no /Limits is written, so the reader
    // is tested on leaves without them.
    int leaf(const std::vector<std::string>& entries) {
        std::string body = "<</Names [";
        for (const std::string& e : entries) body += " " + e;
        return add(body + " ]>>");
    }

    // An inner node referencing each kid with generation 0, in the order given, which is the order
    // the reader must walk them.
    int node(const std::vector<int>& kids) {
        std::string body = "<</Kids [";
        for (int kid : kids) body += " " + std::to_string(kid) + " 0 R";
        return add(body + " ]>>");
    }

    // Writes the file; namesBody is the names dictionary, e.g. "<</Dests 9 0 R>>".
    void write(const fs::path& path, const std::string& namesBody) {
        // The names dictionary takes the next number after every tree node already added, so trees
        // must be built before write() is called.
        const int names = add(namesBody);
        writeWithCatalogKeys(path, "/Names " + std::to_string(names) + " 0 R");
    }

    // Writes the file with the given keys in the catalog (no names dictionary of its own).
    void writeWithCatalogKeys(const fs::path& path, const std::string& keys) {
        // The catalog is always object 1 with the fixed /Pages 2 0 R; keys are pasted as given, so
        // they may hold a /Names reference or a whole dictionary written in place.
        pdf.object(1, "<</Type/Catalog/Pages 2 0 R " + keys + ">>");
        pdf.finish();
        writeFile(path, pdf.text);
    }

    // One Dests leaf of plain literal keys, each tagged key@fileTag.
    static void writeDests(const fs::path& path, const std::vector<std::string>& keys, const std::string& fileTag) {
        // Key k names a value on page (k mod 3)+1, so keys cycle over the three pages; each value
        // is tagged key@fileTag. For keys {"A","C","E"} and file "1": A names page 1 with tag A@1,
        // C page 2, E page 3. Keys are wrapped in parentheses unescaped.
        NamedInput input;
        std::vector<std::string> entries;
        for (std::size_t k = 0; k < keys.size(); ++k)
            entries.push_back(input.entry("(" + keys[k] + ")", static_cast<int>(k % 3) + 1, keys[k] + "@" + fileTag));
        const int leaf = input.leaf(entries);
        input.write(path, "<</Dests " + std::to_string(leaf) + " 0 R>>");
    }

    PdfBuilder pdf;
    int next = 0;
};

// Copies each key's bytes in list order; a hex key comes back as its decoded bytes, as
// HexKeyKeepsItsKindAndBytes expects, not as its hex text.
std::vector<std::string> keysOf(const NameList& list) {
    std::vector<std::string> keys;
    for (const NameEntry& entry : list) keys.emplace_back(entry.key.view());
    return keys;
}

// Takes the text of the first "/Tag (...)"; the class [^)]* stops at the first ")". When no tag is
// found, "<no tag>" is returned so the mismatch shows in the compared vector instead of failing
// here.
std::string dictionaryTag(const std::string& text) {
    static const std::regex tag(R"(/Tag \(([^)]*)\))");
    std::smatch match;
    return std::regex_search(text, match, tag) ? match[1].str() : "<no tag>";
}

using Keys = std::vector<std::string>;

// Each test gets its own ScratchFolder, and path() names files inside it, so tests can reuse names
// like "in.pdf" and "out.pdf".
class NameTrees : public ::testing::Test {
protected:
    fs::path path(const std::string& name) const { return folder / name; }

    // Returns a PdfInput on the heap; tests check isOpen() before trusting its names.
    std::unique_ptr<PdfInput> open(const fs::path& file) { return std::make_unique<PdfInput>(file.string()); }

    // Joins the inputs whole into out.pdf and closes it; the output's Dests
    // list as keys and as the tags of the value objects the entries name.
    struct Joined {
        Keys keys;
        std::vector<std::string> tags;
        // Object numbers the output's list entries name, in the list's order; tags is kept
        // parallel to it, one tag per value.
        std::vector<std::int32_t> values;
        // Filled from the written file by writtenPages, used to check which output page a copied
        // value points at.
        std::vector<std::int32_t> pages;  // the output's page objects
        bool hadNames = false;
    };
    // The inner block scopes PdfOutput so it is closed and gone before out.pdf is read back. The
    // lists are taken after putNamesInKeyOrder and before close(), while the output still holds
    // them; Merge cases expect them in key order.
    Joined join(const std::vector<fs::path>& inputs, std::size_t category = kDests) {
        Joined joined;
        {
            PdfOutput out(path("out.pdf").string());
            // Each input must be inserted; on failure the path of the input is printed.
            for (const fs::path& input : inputs) EXPECT_TRUE(insertWholeFile(out, input.string()).inserted()) << input;
            out.putNamesInKeyOrder();
            joined.keys = keysOf(out.names().trees[category].entries);
            for (const NameEntry& entry : out.names().trees[category].entries)
                joined.values.push_back(entry.objectNumber);
            joined.hadNames = out.names().present;
            EXPECT_TRUE(out.close());
        }
        // The written file is read twice: once for its page objects and once as a PdfInput, to
        // read every value object the entries name.
        joined.pages = writtenPages(path("out.pdf").string());
        PdfInput written(path("out.pdf").string());
        for (std::int32_t n : joined.values) {
            std::string text;
            // A value that cannot be read gives "<unreadable>", so tags stays one-to-one with
            // values.
            joined.tags.push_back(written.readObject(n, text) ? dictionaryTag(text) : "<unreadable>");
        }
        return joined;
    }

    ScratchFolder folder;
};

// ---------------------------------------------------------------------------
// Reading an input's trees

TEST_F(NameTrees, LeafEntriesKeepTheFileOrderWithTheirReferences) {
    NamedInput input;
    // Mixes CRLF between entries, no space between (Mu) and 23, and a generation of 3, so the
    // reader must take tokens regardless of spacing and keep each generation. Objects 21 to 23 are
    // never added: only the references are recorded.
    const int leaf = input.add("<</Names [(Zeta) 21 0 R (Alpha) 22 3 R\r\n(Mu)23 0 R]>>");
    input.write(path("in.pdf"), "<</Dests " + std::to_string(leaf) + " 0 R>>");
    auto file = open(path("in.pdf"));
    ASSERT_TRUE(file->isOpen());
    EXPECT_EQ(keysOf(file->names().trees[kDests].entries), (Keys{"Zeta", "Alpha", "Mu"}))
        << "read in file order, not sorted";
    std::vector<std::pair<int, int>> references;
    for (const NameEntry& e : file->names().trees[kDests].entries)
        references.emplace_back(e.objectNumber, e.generation);
    EXPECT_EQ(references, (std::vector<std::pair<int, int>>{{21, 0}, {22, 3}, {23, 0}}));
    // treeObject is the root the tree was read from, here the leaf itself since there are no kids.
    EXPECT_EQ(file->names().trees[kDests].treeObject, leaf);
    // Every category but Dests must stay empty, starting at index 1.
    for (std::size_t c = 1; c < kNameCategoryCount; ++c) EXPECT_TRUE(file->names().trees[c].entries.empty()) << c;
}

TEST_F(NameTrees, KidsAreReadDepthFirstInArrayOrder) {
    NamedInput input;
    const int a = input.leaf({input.entry("(a)", 1, "a"), input.entry("(b)", 1, "b")});
    const int c = input.leaf({input.entry("(c)", 2, "c")});
    const int d = input.leaf({input.entry("(d)", 3, "d"), input.entry("(e)", 3, "e")});
    // The tree is root → [left → [a: a,b; c: c], d: d,e]; a depth-first walk in array order gives
    // a, b, c, d, e.
    const int left = input.node({a, c});
    // The root has a CRLF between its kids and a /Limits array, both of which the reader must pass
    // over.
    const int root =
        input.add("<</Kids [" + std::to_string(left) + " 0 R\r\n" + std::to_string(d) + " 0 R] /Limits [(a) (e)]>>");
    input.write(path("in.pdf"), "<</Dests " + std::to_string(root) + " 0 R>>");
    auto file = open(path("in.pdf"));
    EXPECT_EQ(keysOf(file->names().trees[kDests].entries), (Keys{"a", "b", "c", "d", "e"}));
}

TEST_F(NameTrees, KeyGivenAsAReferenceToAStringObject) {
    NamedInput input;
    // Keys given as references to string objects; the C++ text "\\(" becomes the PDF escape "\(",
    // so the key reads back as "Part (2)".
    const int chapter = input.add("(Chapter 1)");
    const int escaped = input.add("(Part \\(2\\))");
    const int leaf = input.leaf({std::to_string(chapter) + " 0 R " + std::to_string(input.value(1, "c")) + " 0 R",
                                 std::to_string(escaped) + " 0 R " + std::to_string(input.value(2, "p")) + " 0 R",
                                 input.entry("(Plain)", 3, "x")});
    input.write(path("in.pdf"), "<</Dests " + std::to_string(leaf) + " 0 R>>");
    auto file = open(path("in.pdf"));
    EXPECT_EQ(keysOf(file->names().trees[kDests].entries), (Keys{"Chapter 1", "Part (2)", "Plain"}));
}

TEST_F(NameTrees, HexKeyKeepsItsKindAndBytes) {
    NamedInput input;
    // The hex digits mix cases; the test expects the bytes "JK" and the kind hex kept, so the key
    // can be written back in the same form.
    const int leaf = input.leaf({input.entry("<4A4b>", 1, "h"), input.entry("(lit)", 2, "l")});
    input.write(path("in.pdf"), "<</Dests " + std::to_string(leaf) + " 0 R>>");
    auto file = open(path("in.pdf"));
    ASSERT_EQ(file->names().trees[kDests].entries.size(), 2u);
    EXPECT_EQ(file->names().trees[kDests].entries.front().key.view(), "JK");
    EXPECT_EQ(file->names().trees[kDests].entries.front().key.kind(), PdfString::Kind::hex);
    EXPECT_EQ(file->names().trees[kDests].entries.back().key.kind(), PdfString::Kind::literal);
}

// Empty arrays add nothing, and reading goes on with the next kid.
struct EmptyArrayCase {
    const char* name;
    // Body of the first kid of the root, added before the leaf holding "kept".
    const char* emptyNode;
};

// Makes gtest print a case by its name instead of the struct's bytes.
void PrintTo(const EmptyArrayCase& c, std::ostream* os) { *os << c.name; }

class EmptyArrays : public NameTrees, public ::testing::WithParamInterface<EmptyArrayCase> {};

// The empty node comes first under the root, so the entry of the second kid is only found if
// reading continues past it.
TEST_P(EmptyArrays, AddNoEntryAndTheNextKidIsRead) {
    NamedInput input;
    const int empty = input.add(GetParam().emptyNode);
    const int full = input.leaf({input.entry("(kept)", 1, "k")});
    const int root = input.node({empty, full});
    input.write(path("in.pdf"), "<</Dests " + std::to_string(root) + " 0 R>>");
    auto file = open(path("in.pdf"));
    ASSERT_TRUE(file->isOpen());
    EXPECT_EQ(keysOf(file->names().trees[kDests].entries), (Keys{"kept"}));
}

// Whitespace variants of empty /Names and /Kids arrays, plus a node with neither key; the lambda
// names each instance by its name field.
INSTANTIATE_TEST_SUITE_P(NameTrees, EmptyArrays,
                         ::testing::Values(EmptyArrayCase{"EmptyNames", "<</Names []>>"},
                                           EmptyArrayCase{"NamesWithBlanks", "<</Names [   ]>>"},
                                           EmptyArrayCase{"NamesWithLineEnds", "<</Names [\r\n \r\n\t]>>"},
                                           EmptyArrayCase{"EmptyKids", "<</Kids []>>"},
                                           EmptyArrayCase{"KidsWithLineEnds", "<</Kids [ \r\n ]>>"},
                                           EmptyArrayCase{"NeitherKey", "<</Limits [(a) (b)]>>"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(NameTrees, KidsCyclesEndTheWalk) {
    NamedInput input;
    // 10 -> {11, 12, 10}, 11 -> {10}, 12 a leaf: every node is read once.
    const int top = input.next;
    // Numbers are taken from next before anything is added, so the adds below must stay in this
    // order: top, then loop, then the leaf, then the value at leaf+1.
    const int loop = top + 1;
    const int leaf = top + 2;
    // The top node lists itself as its own kid, and loop lists top again, so a walk that kept no
    // record of visited nodes would not end.
    input.add("<</Kids [" + std::to_string(loop) + " 0 R " + std::to_string(leaf) + " 0 R " + std::to_string(top) +
              " 0 R]>>");
    input.add("<</Kids [" + std::to_string(top) + " 0 R]>>");
    input.add("<</Names [(only) " + std::to_string(leaf + 1) + " 0 R]>>");
    // Added last so it gets the number leaf+1 that the leaf already references.
    input.value(1, "only");
    input.write(path("in.pdf"), "<</Dests " + std::to_string(top) + " 0 R>>");
    auto file = open(path("in.pdf"));
    ASSERT_TRUE(file->isOpen());
    EXPECT_EQ(keysOf(file->names().trees[kDests].entries), (Keys{"only"}));
}

// A chain of single kids: a shallow one is read to its leaf; one thousands of
// levels deep stops without running out of stack, and the file still opens.
TEST_F(NameTrees, DeepChainsOfKids) {
    // Node first+k has the single kid first+k+1; the leaf is first+levels and its value
    // first+levels+1. The 50-level chain must yield "deep" and the 20000-level one nothing, so the
    // reader's depth bound falls between the two.
    for (int levels : {50, 20000}) {
        SCOPED_TRACE(levels);
        NamedInput input;
        const int first = input.next;
        for (int k = 0; k < levels; ++k) input.add("<</Kids [" + std::to_string(first + k + 1) + " 0 R]>>");
        input.add("<</Names [(deep) " + std::to_string(first + levels + 1) + " 0 R]>>");
        input.value(1, "deep");
        const fs::path file = path("chain" + std::to_string(levels) + ".pdf");
        input.write(file, "<</Dests " + std::to_string(first) + " 0 R>>");
        const auto start = std::chrono::steady_clock::now();
        auto opened = open(file);
        // A 20-second bound on opening the file catches a walk that blows up in time.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        ASSERT_TRUE(opened->isOpen());
        // Three pages still declared shows the rest of the catalog was read after the tree was
        // given up.
        EXPECT_EQ(opened->declaredPageCount(), 3);
        const Keys expected = levels == 50 ? Keys{"deep"} : Keys{};
        EXPECT_EQ(keysOf(opened->names().trees[kDests].entries), expected);
    }
}

TEST_F(NameTrees, CategoriesGoIntoTheirOwnLists) {
    NamedInput input;
    // The names dictionary lists URLS, JavaScript and Dests in that order; each must reach its own
    // list, with JavaScript read into index 2.
    const int urls = input.leaf({input.entry("(http://u)", 1, "u")});
    const int dests = input.leaf({input.entry("(d1)", 1, "d1"), input.entry("(d2)", 2, "d2")});
    const int scripts = input.leaf({input.entry("(js)", 1, "js")});
    input.write(path("in.pdf"), "<</URLS " + std::to_string(urls) + " 0 R /JavaScript " + std::to_string(scripts) +
                                    " 0 R /Dests " + std::to_string(dests) + " 0 R>>");
    auto file = open(path("in.pdf"));
    EXPECT_EQ(keysOf(file->names().trees[kDests].entries), (Keys{"d1", "d2"}));
    EXPECT_EQ(keysOf(file->names().trees[2].entries), (Keys{"js"}));
    EXPECT_EQ(keysOf(file->names().trees[kUrls].entries), (Keys{"http://u"}));
    EXPECT_EQ(file->names().trees[kUrls].treeObject, urls);
    EXPECT_EQ(file->names().trees[kDests].treeObject, dests);
}

// qpdf encrypts every string of the file; the reader decrypts a node's text,
// and the text of a key object, before it parses the keys.
TEST_F(NameTrees, KeysOfAProtectedInputAreDecrypted) {
    // Skipped when qpdf is absent, since the protected inputs are made with it.
    FOLVANE_SKIP_WITHOUT("qpdf");
    NamedInput input;
    const int leaf = input.leaf(
        {input.entry("(Alpha key)", 1, "a"), input.entry("(B\\(2\\))", 2, "b"), input.entry("<48657820>", 3, "h")});
    input.write(path("plain.pdf"), "<</Dests " + std::to_string(leaf) + " 0 R>>");
    for (int bits : {40, 128}) {
        SCOPED_TRACE(std::to_string(bits) + "-bit RC4");
        fx::Protection protection;
        protection.bits = bits;
        const fs::path locked = path("locked" + std::to_string(bits) + ".pdf");
        ASSERT_TRUE(fx::protectPdf(path("plain.pdf"), locked, protection));
        // Checks the file really is encrypted and the key is not left in the clear; otherwise the
        // test would pass without any decryption.
        ASSERT_NE(readFile(locked).find("/Encrypt"), std::string::npos);
        ASSERT_EQ(readFile(locked).find("Alpha key"), std::string::npos) << "qpdf left the key in the clear";
        auto file = open(locked);
        ASSERT_TRUE(file->isOpen());
        // The escaped literal reads as "B(2)" and the hex key as "Hex " with its trailing space,
        // in both key lengths.
        EXPECT_EQ(keysOf(file->names().trees[kDests].entries), (Keys{"Alpha key", "B(2)", "Hex "}));
    }
}

// A names dictionary, or the root of a tree, written in place is read like
// one of its own: in the catalog, in the names dictionary, or both; plain and
// protected by qpdf (whose strings are then decrypted with their object).
struct InPlaceCase {
    const char* name;
    bool namesInCatalog;  // the names dictionary written in the catalog
    bool rootInPlace;     // the Dests tree's root written in the names dictionary
    bool rootHasKids;     // that root is an inner node (else a leaf)
};

// Makes gtest print a case by its name.
void PrintTo(const InPlaceCase& c, std::ostream* os) { *os << c.name; }

class InPlace : public NameTrees, public ::testing::WithParamInterface<InPlaceCase> {};

// Builds the Dests root as an inner node of two leaves or as one leaf, then either keeps it in
// place or adds it as its own object; the names dictionary then goes into the catalog or into an
// object of its own.
TEST_P(InPlace, TreesAreReadWhereverWritten) {
    const InPlaceCase& c = GetParam();
    NamedInput input;
    const std::string urls = std::to_string(input.leaf({input.entry("(web)", 1, "w")})) + " 0 R";
    std::string root;
    if (c.rootHasKids) {
        const int left = input.leaf({input.entry("(Alpha key)", 1, "a"), input.entry("(B\\(2\\))", 2, "b")});
        const int right = input.leaf({input.entry("<48657820>", 3, "h")});
        root = "<</Kids [" + std::to_string(left) + " 0 R " + std::to_string(right) + " 0 R]>>";
    } else {
        root = "<</Names [" + input.entry("(Alpha key)", 1, "a") + " " + input.entry("(B\\(2\\))", 2, "b") + " " +
               input.entry("<48657820>", 3, "h") + "]>>";
    }
    // When the root is not in place, its text becomes an object and root is replaced by the
    // reference to it.
    if (!c.rootInPlace) root = std::to_string(input.add(root)) + " 0 R";
    const std::string dictionary = "<</URLS " + urls + " /Dests " + root + ">>";
    if (c.namesInCatalog)
        input.writeWithCatalogKeys(path("plain.pdf"), "/Names " + dictionary);
    else
        input.write(path("plain.pdf"), dictionary);

    std::vector<fs::path> files = {path("plain.pdf")};
    // The protected copy is only tried when qpdf is present; otherwise the plain file alone is
    // checked.
    if (testing_support::toolAvailable("qpdf")) {
        // Default protection settings; the check that follows makes sure the key no longer appears
        // in the clear.
        ASSERT_TRUE(fx::protectPdf(path("plain.pdf"), path("locked.pdf"), fx::Protection{}));
        ASSERT_EQ(readFile(path("locked.pdf")).find("Alpha key"), std::string::npos)
            << "qpdf left the key in the clear";
        files.push_back(path("locked.pdf"));
    }
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        auto opened = open(file);
        ASSERT_TRUE(opened->isOpen());
        EXPECT_EQ(keysOf(opened->names().trees[kDests].entries), (Keys{"Alpha key", "B(2)", "Hex "}));
        EXPECT_EQ(keysOf(opened->names().trees[kUrls].entries), (Keys{"web"}));
        EXPECT_EQ(opened->declaredPageCount(), 3) << "the rest of the catalog is read";
        // A names dictionary written in the catalog is read with object -1, one in an object of
        // its own with that object's number.
        EXPECT_EQ(opened->names().object == -1, c.namesInCatalog);
    }
}

// BothInTheCatalog is a leaf root written in a names dictionary that is itself written in the
// catalog.
INSTANTIATE_TEST_SUITE_P(NameTrees, InPlace,
                         ::testing::Values(InPlaceCase{"NamesDictionaryInTheCatalog", true, false, true},
                                           InPlaceCase{"LeafInTheNamesDictionary", false, true, false},
                                           InPlaceCase{"InnerNodeInTheNamesDictionary", false, true, true},
                                           InPlaceCase{"BothInTheCatalog", true, true, false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The catalog's older /Dests dictionary: names (with their escapes read) and
// values, by reference or written in place, and a dictionary of its own or in
// place. A /Dests of the names dictionary is no part of it.
TEST_F(NameTrees, CatalogDestsAreRead) {
    // Two runs: the catalog's /Dests dictionary written in place, then as an object of its own.
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "an object of its own");
        NamedInput input;
        const int value = input.value(2, "two");
        // "/One#20page" uses a #20 escape, read as "One page" while the token keeps its raw form;
        // /Two holds a direct array naming page 3, object 5.
        const std::string dests = "<</One#20page " + std::to_string(value) + " 0 R /Two [" +
                                  std::to_string(NamedInput::pageObject(3)) + " 0 R /XYZ 0 0 0]>>";
        const int leaf = input.leaf({input.entry("(tree)", 1, "t")});
        // A names dictionary with its own Dests tree, so the test can check the two kinds of
        // destinations are kept apart.
        const std::string names = "/Names <</Dests " + std::to_string(leaf) + " 0 R>>";
        const fs::path file = path(inPlace ? "in-place.pdf" : "object.pdf");
        input.writeWithCatalogKeys(file,
                                   names + " /Dests " + (inPlace ? dests : std::to_string(input.add(dests)) + " 0 R"));
        auto opened = open(file);
        ASSERT_TRUE(opened->isOpen());
        const CatalogDestinations& read = opened->names().catalogDestinations;
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0].name, "One page");
        EXPECT_EQ(read[0].token, "/One#20page");
        EXPECT_EQ(read[0].objectNumber, value);
        EXPECT_EQ(read[1].name, "Two");
        // A direct value is kept as its text; pageObject(3) gives the 5 in "5 0 R".
        EXPECT_EQ(read[1].directValue, "[5 0 R /XYZ 0 0 0]");
        // The names dictionary's tree still yields only "tree", not the catalog's entries.
        EXPECT_EQ(keysOf(opened->names().trees[kDests].entries), (Keys{"tree"}));
    }
}

// A key object written as a hex string (as qpdf writes every string) holds no
// "(": its key must come from that object alone, never from a string of an
// object that follows it in the file.
TEST_F(NameTrees, KeyObjectInHexFormTakesNothingFromOtherObjects) {
    NamedInput input;
    // The key object is a hex string; a later object "(Decoy)" is the first "(" after it in the
    // file, so a reader that scanned forward for a literal would pick up the wrong key.
    const int chapter = input.add("<43686170746572 2031>");
    const int value = input.value(1, "c");
    input.add("(Decoy)");
    const int leaf = input.leaf({std::to_string(chapter) + " 0 R " + std::to_string(value) + " 0 R"});
    input.write(path("plain.pdf"), "<</Dests " + std::to_string(leaf) + " 0 R>>");
    std::vector<fs::path> files = {path("plain.pdf")};
    if (testing_support::toolAvailable("qpdf")) {
        ASSERT_TRUE(fx::protectPdf(path("plain.pdf"), path("locked.pdf"), fx::Protection{}));
        files.push_back(path("locked.pdf"));
    }
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        auto opened = open(file);
        ASSERT_TRUE(opened->isOpen());
        // An empty key is accepted as well as "Chapter 1"; any other key means text was taken from
        // another object.
        for (const std::string& key : keysOf(opened->names().trees[kDests].entries))
            EXPECT_TRUE(key == "Chapter 1" || key.empty())
                << "the key is the hex string of its object (or left empty), not \"" << key << "\"";
    }
}

// ---------------------------------------------------------------------------
// Merging the lists of whole inputs

struct MergeCase {
    const char* name;
    std::vector<Keys> files;            // the Dests keys of each input, inserted in this order
    std::vector<std::string> expected;  // key@file of the output list: the value each entry names
    Keys renamedKeys = {};              // the output's keys where they are not those of expected
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

class Merge : public NameTrees, public ::testing::WithParamInterface<MergeCase> {};

// Input f+1 is written as in{f+1}.pdf with fileTag f+1, so every tag reads key@file, the file
// counted from 1.
TEST_P(Merge, KeyOrderAndOneCopiedValuePerEntry) {
    const MergeCase& c = GetParam();
    std::vector<fs::path> inputs;
    for (std::size_t f = 0; f < c.files.size(); ++f) {
        inputs.push_back(path("in" + std::to_string(f + 1) + ".pdf"));
        NamedInput::writeDests(inputs.back(), c.files[f], std::to_string(f + 1));
    }
    const Joined joined = join(inputs);
    EXPECT_EQ(joined.tags, c.expected) << "each entry names the copy of its own file's value";
    // When renamedKeys is empty the keys come from expected by cutting at '@': "A@1" gives "A".
    Keys keys = c.renamedKeys;
    if (keys.empty())
        for (const std::string& tagged : c.expected) keys.push_back(tagged.substr(0, tagged.find('@')));
    EXPECT_EQ(joined.keys, keys);
    // The set is as large as the vector only when no value object is named twice.
    EXPECT_EQ(std::set<std::int32_t>(joined.values.begin(), joined.values.end()).size(), joined.values.size())
        << "no two entries share a value object";
    // Every case brings Dests entries, so the output must mark its names as present.
    EXPECT_TRUE(joined.hadNames);
}

// A key a later file repeats gets "_N" with the lowest N from 2 that no key of either file holds.
// In RenamedKeyTakesItsPlaceInKeyOrder, '_' sorts after '2' byte by byte, so "10" comes before
// "12", and "12" before "1_2".
INSTANTIATE_TEST_SUITE_P(
    NameTrees, Merge,
    ::testing::Values(
        MergeCase{"Interleaved", {{"A", "C", "E"}, {"B", "D"}}, {"A@1", "B@2", "C@1", "D@2", "E@1"}},
        // A key an earlier file took is renamed in the later one, unique in the output.
        MergeCase{"SameKeyRenamedInTheLaterFile", {{"Intro"}, {"Intro"}}, {"Intro@1", "Intro@2"}, {"Intro", "Intro_2"}},
        MergeCase{"SharedKeysRenamedEachInItsPlace",
                  {{"A", "B"}, {"A", "B"}},
                  {"A@1", "A@2", "B@1", "B@2"},
                  {"A", "A_2", "B", "B_2"}},
        MergeCase{"EveryLaterFileGetsItsOwnSuffix", {{"A"}, {"A"}, {"A"}}, {"A@1", "A@2", "A@3"}, {"A", "A_2", "A_3"}},
        // The file's own names are taken too: its "A" cannot become its "A_2".
        MergeCase{
            "SuffixTheFileHoldsIsPassedOver", {{"A"}, {"A", "A_2"}}, {"A@1", "A_2@2", "A@2"}, {"A", "A_2", "A_3"}},
        // "1_2" sorts after "12": the renamed file is merged in key order.
        MergeCase{"RenamedKeyTakesItsPlaceInKeyOrder",
                  {{"1", "10"}, {"1", "12"}},
                  {"1@1", "10@1", "12@2", "1@2"},
                  {"1", "10", "12", "1_2"}},
        MergeCase{"InputAroundTheOutput", {{"M"}, {"A", "Z"}}, {"A@2", "M@1", "Z@2"}},
        // An input's tree out of key order is written in key order.
        MergeCase{"EmptyOutputTakesTheInputInKeyOrder", {{"Zeta", "Alpha", "Mu"}}, {"Alpha@1", "Mu@1", "Zeta@1"}},
        MergeCase{"UnsortedInputIsMergedInKeyOrder", {{"B"}, {"Z", "A"}}, {"A@2", "B@1", "Z@2"}},
        MergeCase{"ThreeFiles", {{"A", "D"}, {"C"}, {"B", "E"}}, {"A@1", "B@3", "C@2", "D@1", "E@3"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Only destination names are renamed: equal keys of the other categories
// stand side by side, the earlier file's first.
TEST_F(NameTrees, EqualKeysOfOtherCategoriesStaySideBySide) {
    // Two inputs each with one URLS key "u", tagged u@1 and u@2.
    for (int file = 1; file <= 2; ++file) {
        NamedInput input;
        const std::string tag = "u@" + std::to_string(file);
        const int urls = input.leaf({input.entry("(u)", 1, tag)});
        input.write(path("in" + std::to_string(file) + ".pdf"), "<</URLS " + std::to_string(urls) + " 0 R>>");
    }
    // The URLS index picks the merged URLS list instead of Dests.
    const Joined joined = join({path("in1.pdf"), path("in2.pdf")}, kUrls);
    // Both "u" keys stand unchanged, without the "_2" a Dests key would get.
    EXPECT_EQ(joined.keys, (Keys{"u", "u"}));
    EXPECT_EQ(joined.tags, (std::vector<std::string>{"u@1", "u@2"}));
}

TEST_F(NameTrees, CopiedValuesNameTheOutputPages) {
    // Each input has three pages; keys cycle pages 1, 2, 3.
    NamedInput::writeDests(path("one.pdf"), {"p1", "p2", "p3"}, "1");  // pages 1, 2, 3
    NamedInput::writeDests(path("two.pdf"), {"q1", "q2"}, "2");        // pages 1, 2
    // The output's pages follow insertion order, so file two's pages 1 and 2 become output pages 4
    // and 5, pages[3] and pages[4].
    const Joined joined = join({path("one.pdf"), path("two.pdf")});
    ASSERT_EQ(joined.pages.size(), 6u);
    WrittenPdf written(readFile(path("out.pdf")));
    const std::map<std::string, std::int32_t> expectedPage = {{"p1@1", joined.pages[0]},
                                                              {"p2@1", joined.pages[1]},
                                                              {"p3@1", joined.pages[2]},
                                                              {"q1@2", joined.pages[3]},
                                                              {"q2@2", joined.pages[4]}};
    ASSERT_EQ(joined.tags.size(), joined.values.size());
    for (std::size_t k = 0; k < joined.values.size(); ++k) {
        SCOPED_TRACE(joined.tags[k]);
        // The /D array of a written value must hold one reference, the output page the copied
        // value names.
        const std::vector<int> dest = referencesInArray(written.body(joined.values[k]), "/D");
        ASSERT_EQ(dest.size(), 1u);
        EXPECT_EQ(dest[0], expectedPage.at(joined.tags[k]));
    }
}

// Each join rewrites out.pdf, so the two checks read two separate outputs of the same inputs.
TEST_F(NameTrees, EachCategoryIsMergedOnItsOwn) {
    NamedInput first;
    const int urls = first.leaf({first.entry("(u2)", 1, "u2@1")});
    const int dests = first.leaf({first.entry("(d1)", 1, "d1@1")});
    first.write(path("one.pdf"), "<</URLS " + std::to_string(urls) + " 0 R /Dests " + std::to_string(dests) + " 0 R>>");
    NamedInput second;
    const int urls2 = second.leaf({second.entry("(u1)", 2, "u1@2"), second.entry("(u3)", 2, "u3@2")});
    second.write(path("two.pdf"), "<</URLS " + std::to_string(urls2) + " 0 R>>");
    // The URLS keys of both files merge in key order: u1 and u3 of file two around u2 of file one.
    EXPECT_EQ(join({path("one.pdf"), path("two.pdf")}, kUrls).tags, (std::vector<std::string>{"u1@2", "u2@1", "u3@2"}));
    // Only the first file has Dests, so the list holds its single entry and is not touched by the
    // URLS merge.
    EXPECT_EQ(join({path("one.pdf"), path("two.pdf")}, kDests).tags, (std::vector<std::string>{"d1@1"}));
}

// ---------------------------------------------------------------------------
// Writing the output's trees

// The Dests tree of a written output, walked from its catalog.
struct WalkedTree {
    // Counts the nodes met at each depth, the root at index 0.
    std::vector<int> nodesPerDepth;  // root first
    std::vector<int> leafDepths;
    // Number of entries of each leaf, in the order the walk meets them.
    std::vector<std::size_t> leafSizes;
    // The largest number of kids of any inner node.
    std::size_t widestNode = 0;
    Keys keys;  // in tree order
    std::vector<std::string> problems;
};

// Follows the catalog's /Names to its /Dests root and walks it depth first. A node with /Kids is
// inner, else a leaf whose "(key) n 0 R" entries are collected. Each node's /Limits must equal the
// first and last key collected beneath it, found by remembering where keys stood before the node
// was visited.
WalkedTree walkDests(const WrittenPdf& pdf) {
    WalkedTree tree;
    const int names = referenceAfter(pdf.body(pdf.root()), "/Names");
    const int root = referenceAfter(pdf.body(names), "/Dests");
    static const std::regex entry(R"(\(([^)]*)\) (\d+) 0 R)");
    static const std::regex limits(R"(/Limits \[\(([^)]*)\) \(([^)]*)\)\])");
    std::function<void(int, int)> walk = [&](int node, int depth) {
        // Stops at depth 20 and records a problem, so a cycle or runaway tree cannot recurse
        // forever.
        if (depth > 20) {
            tree.problems.push_back("tree too deep");
            return;
        }
        const std::string body = pdf.body(node);
        if (static_cast<int>(tree.nodesPerDepth.size()) <= depth) tree.nodesPerDepth.resize(depth + 1);
        ++tree.nodesPerDepth[depth];
        const std::size_t firstKey = tree.keys.size();
        if (body.find("/Kids") != std::string::npos) {
            const std::vector<int> kids = referencesInArray(body, "/Kids");
            tree.widestNode = std::max(tree.widestNode, kids.size());
            for (int kid : kids) walk(kid, depth + 1);
        } else {
            // The leaf text is cut at the first "]", which closes the /Names array, so keys in a
            // later /Limits are not counted.
            const std::string inside = body.substr(0, body.find("]"));
            std::size_t count = 0;
            for (std::sregex_iterator it(inside.begin(), inside.end(), entry), end; it != end; ++it, ++count)
                tree.keys.push_back((*it)[1]);
            tree.leafSizes.push_back(count);
            tree.leafDepths.push_back(depth);
        }
        std::smatch match;
        if (!std::regex_search(body, match, limits)) {
            tree.problems.push_back("node " + std::to_string(node) + " has no /Limits");
        } else if (tree.keys.size() == firstKey || match[1] != tree.keys[firstKey] || match[2] != tree.keys.back()) {
            tree.problems.push_back("node " + std::to_string(node) + " has wrong /Limits");
        }
    };
    // A root of 0 is taken as no /Dests reference found.
    if (root == 0)
        tree.problems.push_back("no /Dests tree");
    else
        walk(root, 0);
    return tree;
}

// Gives "k0001" to "kNNNN"; zero padding to four digits keeps byte order equal to numeric order up
// to 9999.
Keys numberedKeys(int n) {
    Keys keys;
    char key[16];
    for (int k = 1; k <= n; ++k) {
        std::snprintf(key, sizeof key, "k%04d", k);
        keys.push_back(key);
    }
    return keys;
}

struct ShapeCase {
    int names;
    std::vector<int> nodesPerDepth;  // root first
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.names << " names"; }

class TreeShape : public NameTrees, public ::testing::WithParamInterface<ShapeCase> {};

// Ten per node: 101 names fill 11 leaves, which need 2 nodes, then one root, giving {1, 2, 11}.
// 1001 names give 101 leaves, 11, 2, then the root.
TEST_P(TreeShape, BalancedTreeOfTenPerNode) {
    const ShapeCase& c = GetParam();
    NamedInput::writeDests(path("in.pdf"), numberedKeys(c.names), "1");
    join({path("in.pdf")});
    WrittenPdf written(readFile(path("out.pdf")));
    const WalkedTree tree = walkDests(written);
    EXPECT_EQ(tree.problems, std::vector<std::string>{});
    EXPECT_EQ(tree.nodesPerDepth, c.nodesPerDepth);
    EXPECT_EQ(tree.keys, numberedKeys(c.names)) << "every name is reachable from the root, in order";
    EXPECT_LE(tree.widestNode, 10u);
    const int depth = static_cast<int>(c.nodesPerDepth.size()) - 1;
    for (int d : tree.leafDepths) EXPECT_EQ(d, depth) << "all leaves on the lowest level";
    for (std::size_t k = 0; k < tree.leafSizes.size(); ++k) {
        // Every leaf but the last holds 10 and the last the rest: for 101 names, leaf 10 holds 101
        // - 100 = 1.
        const std::size_t expected = k + 1 < tree.leafSizes.size() ? 10u : c.names - 10u * k;
        EXPECT_EQ(tree.leafSizes[k], expected) << "leaf " << k;
    }
    if (c.names <= 10) {
        // Looks for the writer's exact text of an object whose dictionary starts with /Kids; none
        // with ten names or fewer means the single leaf is itself the root.
        EXPECT_EQ(written.bytes.find(" 0 obj \r\n<<\r\n/Kids"), std::string::npos) << "no node above a single leaf";
    }
    // When qpdf is present, its check of the output must exit with 0 and print no warning.
    if (testing_support::toolAvailable("qpdf")) {
        const testing_support::ProcessResult check =
            testing_support::runProgram("qpdf", {"--check", path("out.pdf").string()});
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        EXPECT_EQ((check.out + check.err).find("WARNING"), std::string::npos) << check.out << check.err;
    }
}

// Trees from one name to 1001, the widest checked by the four-level shape above.
INSTANTIATE_TEST_SUITE_P(NameTrees, TreeShape,
                         ::testing::Values(ShapeCase{1, {1}}, ShapeCase{10, {1}}, ShapeCase{11, {1, 2}},
                                           ShapeCase{100, {1, 10}}, ShapeCase{101, {1, 2, 11}},
                                           ShapeCase{1001, {1, 2, 11, 101}}),
                         [](const auto& paramInfo) { return std::to_string(paramInfo.param.names) + "Names"; });

// The exact bytes are checked: the leaf with CRLF line ends and /Limits after /Names, directly
// followed by the names dictionary numbered leaf+1.
TEST_F(NameTrees, SingleLeafTextAndNamesDictionary) {
    NamedInput::writeDests(path("in.pdf"), {"A", "B", "C"}, "1");
    const Joined joined = join({path("in.pdf")});
    ASSERT_EQ(joined.values.size(), 3u);
    WrittenPdf written(readFile(path("out.pdf")));
    const int names = referenceAfter(written.body(written.root()), "/Names");
    const int leaf = referenceAfter(written.body(names), "/Dests");
    ASSERT_NE(leaf, 0);
    const std::string leafText = std::to_string(leaf) + " 0 obj \r\n<<\r\n/Names [\r\n(A) " +
                                 std::to_string(joined.values[0]) + " 0 R\r\n(B) " + std::to_string(joined.values[1]) +
                                 " 0 R\r\n(C) " + std::to_string(joined.values[2]) +
                                 " 0 R\r\n]\r\n/Limits [(A) (C)]\r\n>>\r\nendobj\r\n";
    const std::string dictionaryText =
        std::to_string(leaf + 1) + " 0 obj \r\n<<\r\n/Dests " + std::to_string(leaf) + " 0 R\r\n>>\r\nendobj\r\n";
    EXPECT_EQ(names, leaf + 1);
    EXPECT_NE(written.bytes.find(leafText + dictionaryText), std::string::npos)
        << written.whole(leaf) << written.whole(names);
    // The catalog must reference that names dictionary, ending the line with CRLF.
    EXPECT_NE(written.body(written.root()).find("/Names " + std::to_string(names) + " 0 R\r\n"), std::string::npos);
}

TEST_F(NameTrees, HexAndEscapedKeysAreWrittenInTheirOwnForm) {
    NamedInput input;
    // Given out of order; written sorted by bytes: 0x01 first, then 'J' (0x4A) before 'a' (0x61),
    // so values[0], values[1] and values[2] follow that order.
    const int leaf =
        input.leaf({input.entry("<4A4b>", 1, "h"), input.entry("(a\\(b\\\\)", 2, "l"), input.entry("<01FF>", 3, "z")});
    input.write(path("in.pdf"), "<</Dests " + std::to_string(leaf) + " 0 R>>");
    const Joined joined = join({path("in.pdf")});
    ASSERT_EQ(joined.values.size(), 3u);
    WrittenPdf written(readFile(path("out.pdf")));
    const int tree = referenceAfter(written.body(referenceAfter(written.body(written.root()), "/Names")), "/Dests");
    const std::string body = written.body(tree);
    // Written in key order (the input's order is not), each in its own form
    // (a key holding a NUL byte would be renamed: none here).
    EXPECT_NE(body.find("<01ff> " + std::to_string(joined.values[0]) + " 0 R\r\n"), std::string::npos) << body;
    // Hex keys are written with lowercase digits, whatever the input's case.
    EXPECT_NE(body.find("<4a4b> " + std::to_string(joined.values[1]) + " 0 R\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("(a\\(b\\\\) " + std::to_string(joined.values[2]) + " 0 R\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("/Limits [<01ff> (a\\(b\\\\)]"), std::string::npos) << body;
    // Read back, the keys have their bytes and kinds again.
    auto reread = open(path("out.pdf"));
    ASSERT_EQ(reread->names().trees[kDests].entries.size(), 3u);
    // Reading the output back must give the same bytes for each key, and the hex kind again for
    // the first.
    EXPECT_EQ(keysOf(reread->names().trees[kDests].entries), (Keys{std::string("\x01\xFF", 2), "JK", "a(b\\"}));
    EXPECT_EQ(reread->names().trees[kDests].entries.front().key.kind(), PdfString::Kind::hex);
}

// The first file has URLS and Templates, the second AP and Dests; the output dictionary must list
// them in one fixed order whatever the inputs' order.
TEST_F(NameTrees, CategoriesStandInTableOrder) {
    NamedInput first;
    const int urls = first.leaf({first.entry("(u)", 1, "u")});
    const int templates = first.leaf({first.entry("(t)", 1, "t")});
    first.write(path("one.pdf"),
                "<</URLS " + std::to_string(urls) + " 0 R /Templates " + std::to_string(templates) + " 0 R>>");
    NamedInput second;
    const int dests = second.leaf({second.entry("(d)", 1, "d")});
    const int ap = second.leaf({second.entry("(ap)", 1, "ap")});
    second.write(path("two.pdf"), "<</AP " + std::to_string(ap) + " 0 R /Dests " + std::to_string(dests) + " 0 R>>");
    join({path("one.pdf"), path("two.pdf")});
    WrittenPdf written(readFile(path("out.pdf")));
    const std::string dictionary = written.body(referenceAfter(written.body(written.root()), "/Names"));
    // Takes each "/Name n 0 R" of the names dictionary in the order written.
    static const std::regex category(R"(/(\w+) \d+ 0 R)");
    Keys order;
    for (std::sregex_iterator it(dictionary.begin(), dictionary.end(), category), end; it != end; ++it)
        order.push_back((*it)[1]);
    EXPECT_EQ(order, (Keys{"Dests", "AP", "Templates", "URLS"})) << dictionary;
}

// Outputs without names: no tree, no names dictionary, no /Names in the catalog.
struct NoNamesCase {
    const char* name;
    // 6 below is the length of "%LEAF%", the text replaced with a reference to the empty leaf.
    const char* namesDictionary;  // of the input; %LEAF% stands for an empty leaf
    bool whole;                   // inserted whole (else one page at a time)
    bool hasNames;
};

void PrintTo(const NoNamesCase& c, std::ostream* os) { *os << c.name; }

class NoNames : public NameTrees, public ::testing::WithParamInterface<NoNamesCase> {};

// An empty leaf is added in every case so a placeholder has an object to name.
TEST_P(NoNames, CatalogHasNoNames) {
    const NoNamesCase& c = GetParam();
    NamedInput input;
    const int empty = input.add("<</Names [ ]>>");
    std::string dictionary = c.namesDictionary;
    const std::size_t at = dictionary.find("%LEAF%");
    if (at != std::string::npos) dictionary.replace(at, 6, std::to_string(empty) + " 0 R");
    // For page-wise insertion the dictionary is replaced with a real Dests leaf, so the input does
    // have names that must not come along.
    if (!c.whole) {
        // The input has names that page-wise insertion must not bring.
        const int leaf = input.leaf({input.entry("(x)", 1, "x")});
        dictionary = "<</Dests " + std::to_string(leaf) + " 0 R>>";
    }
    input.write(path("in.pdf"), dictionary);
    {
        PdfOutput out(path("out.pdf").string());
        if (c.whole) {
            // The whole input is inserted, all three of its pages.
            EXPECT_EQ(insertWholeFile(out, path("in.pdf").string()).pages, 3);
        } else {
            // The page tree is read before a copier is made and page 1 is inserted.
            PdfInput in(path("in.pdf").string());
            ASSERT_EQ(in.names().trees[kDests].entries.size(), 1u);
            in.readPageTree();
            ObjectCopier copier = out.copierFor(in);
            EXPECT_EQ(out.insertPage(copier, 1), PageInsertion::inserted);
        }
        // Whole insertion marks names present even with only empty trees; page-wise insertion
        // marks none.
        EXPECT_EQ(out.names().present, c.hasNames);
        EXPECT_TRUE(out.close());
        // After close() the names object is 0: no names dictionary was written.
        EXPECT_EQ(out.names().object, 0);
    }
    WrittenPdf written(readFile(path("out.pdf")));
    EXPECT_EQ(written.body(written.root()).find("/Names"), std::string::npos) << written.body(written.root());
    // Neither a Dests key nor a /Limits array appears anywhere in the file.
    EXPECT_EQ(written.bytes.find("/Dests"), std::string::npos);
    EXPECT_EQ(written.bytes.find("/Limits"), std::string::npos);
}

// Empty leaves, an empty dictionary, and page-wise insertion of an input that has names.
INSTANTIATE_TEST_SUITE_P(NameTrees, NoNames,
                         ::testing::Values(NoNamesCase{"EmptyLeaf", "<</Dests %LEAF%>>", true, true},
                                           NoNamesCase{"EmptyLeavesInTwoCategories", "<</Dests %LEAF% /URLS %LEAF%>>",
                                                       true, true},
                                           NoNamesCase{"NoCategory", "<< >>", true, true},
                                           NoNamesCase{"PagesInsertedOneByOne", "", false, false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
