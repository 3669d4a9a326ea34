// Names an input takes in the output where an earlier input took them: the
// copier writes every copied mention of a renamed destination, and the /T
// of a renamed root field, in its new form; nothing else changes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "copy/input_renames.h"
#include "copy/object_copier.h"
#include "input/pdf_input.h"
#include "lexer/pdf_lexer.h"
#include "objects/object_writer.h"
#include "output/pdf_output.h"
#include "pdf_test_files.h"
#include "test_support.h"
#include "whole_file_insertion.h"
#include "written_pdf.h"

using namespace folvane;

namespace {

using pdf_test_files::PdfBuilder;
using testing_support::ScratchFolder;

// Destination keys that cannot stand as a name, and the bytes they are made into.
TEST(NameSafeBytes, KeysMadeIntoNames) {
    using namespace std::string_literals;
    struct Case {
        std::string key;
        bool stands;
        std::string safe;
    };
    const std::vector<Case> cases = {
        {"ch1", true, "ch1"},
        {"", false, ""},
        {std::string(127, 'k'), true, std::string(100, 'k')},
        {std::string(128, 'k'), false, std::string(100, 'k')},
        {"\xFE\xFF\0c\0h\0\x31"s, false, "ch1"},
        // e with acute, a character beyond the basic plane, a lone surrogate, U+0000.
        {"\xFE\xFF\0\xE9\xD8\x3D\xDE\x00\xDC\x00\0\0"s, false, "\xC3\xA9\xF0\x9F\x98\x80__"s},
        {"\xFE\xFF\0a\0"s, false, "a_"},
        // A U+FFFD of the key is a character like any other.
        {"\xFE\xFF\xFF\xFD\xD8\x00"s, false, "\xEF\xBF\xBD_"s},
        {"a\0b"s, false, "a_b"},
        // Cut before the two bytes of a character that would stand across the 100th byte.
        {std::string(99, 'k') + "\xC3\xA9", true, std::string(99, 'k')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(standsAsName(c.key), c.stands) << c.key.size() << " bytes";
        const std::string safe = nameSafeBytes(c.key);
        EXPECT_EQ(safe, c.safe) << c.key.size() << " bytes";
        EXPECT_EQ(safe.find('\0'), std::string::npos);
    }
}

TEST(UnusedName, FirstSuffixNothingHolds) {
    const std::set<std::string> taken = {"a", "a_2", "b"};
    auto isTaken = [&](const std::string& name) { return taken.contains(name); };
    EXPECT_EQ(unusedName("a", isTaken), "a_3");
    EXPECT_EQ(unusedName("b", isTaken), "b_2");
    // A UTF-16 text (byte-order mark FE FF) gets its suffix in UTF-16.
    const std::string wide("\xFE\xFF\0n", 4);
    EXPECT_EQ(unusedName(wide, isTaken), std::string("\xFE\xFF\0n\0_\0"
                                                     "2",
                                                     8));
}

TEST(UnusedName, GoesOnFromTheNextNumberKept) {
    std::set<std::string> taken = {"a", "a_2"};
    auto isTaken = [&](const std::string& name) { return taken.contains(name); };
    int next = 2;
    std::vector<std::string> given;
    for (int k = 0; k < 3; ++k) {
        given.push_back(unusedName("a", isTaken, next));
        taken.insert(given.back());
    }
    EXPECT_EQ(given, (std::vector<std::string>{"a_3", "a_4", "a_5"})) << "as a search from _2 each time finds";
    EXPECT_EQ(next, 6);
    std::size_t tries = 0;
    auto counted = [&](const std::string& name) {
        ++tries;
        return taken.contains(name);
    };
    EXPECT_EQ(unusedName("a", counted, next), "a_6");
    EXPECT_EQ(tries, 1u) << "the numbers known to be taken are not tried again";
}

struct RenameCase {
    const char* name;
    const char* object;   // the object's value, as object 6 of the input
    const char* written;  // the copy's value; %n stands for the copy of object 5
};

void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }

class Renames : public ::testing::TestWithParam<RenameCase> {};

// Renames: the tree's (ch1) becomes (ch1_2), the catalog's /ch1 becomes
// /ch1_3 (another namespace), and root field 6 is named (name_2).
InputRenames renames() {
    InputRenames renames;
    renames.treeDestinations = {{"ch1", "ch1_2"}, {"a b", "a b_2"}, {"p 5 0 R", "p 5 0 R_2"}};
    renames.catalogDestinations = {{"ch1", "ch1_3"}, {"x y", "x y_2"}};
    PdfString title;
    title.setBytes("name_2", 6, PdfString::Kind::literal);
    renames.rootFieldTitles.emplace(6, title);
    return renames;
}

TEST_P(Renames, CopiedObjectsNameTheNewNames) {
    const RenameCase& c = GetParam();
    ScratchFolder folder;
    PdfBuilder pdf;
    pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.object(2, "<</Type/Pages/Count 1/Kids [3 0 R]>>");
    pdf.object(3, "<</Type/Page/Parent 2 0 R/MediaBox [0 0 10 10]>>");
    pdf.object(5, "<</Tag (five)>>");
    pdf.object(6, c.object);
    pdf.finish();
    testing_support::writeFile(folder / "in.pdf", pdf.text);
    PdfInput input((folder / "in.pdf").string());
    ASSERT_TRUE(input.isOpen());

    ObjectWriter output;
    ASSERT_TRUE(output.create((folder / "out.pdf").string()));
    ObjectCopier copier(input, output, ObjectCopier::PageReferences::reservePlaces);
    copier.setRenames(renames());
    const std::int32_t copy = copier.copyObject(6);
    // The same value copied in place (as a page key's value is) takes the same names.
    const std::string inPlace = copier.copyReferences(c.object);
    ASSERT_TRUE(output.close());

    std::string expected = c.written;
    if (const std::size_t at = expected.find("%n"); at != std::string::npos)
        expected.replace(at, 2, std::to_string(copier.numberFor(5)));
    written_pdf::WrittenPdf written(testing_support::readFile(folder / "out.pdf"));
    EXPECT_EQ(written.body(copy), "\r\n" + expected + "\r\n");
    // A value given on its own is no root field: its /T stays.
    if (std::string(c.name) != "RootFieldTitle") {
        EXPECT_EQ(inPlace, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Copier, Renames,
    ::testing::Values(
        RenameCase{"LinkDestString", "<</Subtype/Link/Dest (ch1)/P 5 0 R>>", "<</Subtype/Link/Dest (ch1_2)/P %n 0 R>>"},
        RenameCase{"LinkDestHexStringKeepsItsForm", "<</Dest <636831>>>", "<</Dest <6368315f32>>>"},
        RenameCase{"LinkDestName", "<</Dest /ch1>>", "<</Dest /ch1_3>>"},
        RenameCase{"EscapedNamesAndStrings", "<</A <</S/GoTo/D /x#20y>>/Dest (a\\040b)>>",
                   "<</A <</S/GoTo/D /x#20y_2>>/Dest (a b_2)>>"},
        RenameCase{"GoToInAnArrayOfActions", "<</A <</S/URI/URI (u)/Next [<</S /GoTo /D (ch1)>> 5 0 R]>>>>",
                   "<</A <</S/URI/URI (u)/Next [<</S /GoTo /D (ch1_2)>> %n 0 R]>>>>"},
        // Another file's destination, and a border's dash array, are no names of this file.
        RenameCase{"GoToRemoteKeepsItsName", "<</A <</S/GoToR/F (other.pdf)/D (ch1)>>>>",
                   "<</A <</S/GoToR/F (other.pdf)/D (ch1)>>>>"},
        RenameCase{"BorderDashIsNoDestination", "<</BS <</S/D/D [3 2]>>/Dest (kept)>>",
                   "<</BS <</S/D/D [3 2]>>/Dest (kept)>>"},
        RenameCase{"StringsElsewhereStay", "<</Title (ch1)/Names [(ch1) 5 0 R]/D (ch1)>>",
                   "<</Title (ch1)/Names [(ch1) %n 0 R]/D (ch1)>>"},
        // What looks like a reference inside a renamed string goes with the string.
        RenameCase{"ReferenceLookalikeInARenamedString", "<</Dest (p 5 0 R)/Next (x)>>",
                   "<</Dest (p 5 0 R_2)/Next (x)>>"},
        RenameCase{"RootFieldTitle", "<</FT/Tx/T (name)/Kids [5 0 R]/Dest (ch1)>>",
                   "<</FT/Tx/T (name_2)/Kids [%n 0 R]/Dest (ch1_2)>>"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(RenamedDestination, TokensOfEachForm) {
    const InputRenames r = renames();
    EXPECT_EQ(renamedDestination("(ch1)", r), "(ch1_2)");
    EXPECT_EQ(renamedDestination("<636831>", r), "<6368315f32>");
    EXPECT_EQ(renamedDestination("/ch1", r), "/ch1_3");
    EXPECT_EQ(renamedDestination("/x#20y", r), "/x#20y_2");
    EXPECT_EQ(renamedDestination("(other)", r), "");
    EXPECT_EQ(renamedDestination("(ch1", r), "") << "a string that does not close";
    EXPECT_EQ(renamedDestination("[3 0 R /Fit]", r), "");
}

TEST(NameTokens, BytesAndTokensBothWays) {
    EXPECT_EQ(nameToken("a(b)#\xE9 c"), "/a#28b#29#23#E9#20c");
    EXPECT_EQ(nameToken("pdf:bm1_2"), "/pdf:bm1_2");
    EXPECT_EQ(lexer::nameBytes("/a#28b#29#23#E9#20c"), "a(b)#\xE9 c");
    EXPECT_EQ(lexer::nameBytes("/a#2"), "a#2") << "a \"#\" without two hexadecimal digits stands for itself";
    EXPECT_EQ(lexer::nameBytes("/x#4a#4A"), "xJJ");
}

// A one-page file with two root fields: field 4, its own widget on the page,
// named title4, and field 5, named title5, with the widget 6; the form's /DR
// is given by resources (in place, or a reference to object 8).
std::string formFile(const std::string& title4, const std::string& title5, const std::string& resources) {
    PdfBuilder pdf;
    pdf.object(
        1, "<</Type/Catalog/Pages 2 0 R/AcroForm <</Fields [4 0 R 5 0 R]/DA (/Helv 0 Tf 0 g)/DR " + resources + ">>>>");
    pdf.object(2, "<</Type/Pages/Count 1/Kids [3 0 R]>>");
    pdf.object(3, "<</Type/Page/Parent 2 0 R/MediaBox [0 0 10 10]/Annots [4 0 R 6 0 R]>>");
    pdf.object(4, "<</Type/Annot/Subtype/Widget/FT/Tx/T " + title4 + "/P 3 0 R>>");
    pdf.object(5, "<</FT/Tx/T " + title5 + "/Kids [6 0 R]>>");
    pdf.object(6, "<</Type/Annot/Subtype/Widget/Parent 5 0 R/P 3 0 R>>");
    pdf.object(7, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    pdf.object(8, "<</Font <</Helv 7 0 R>>>>");
    pdf.object(9, "(indirect)");
    pdf.finish();
    return pdf.text;
}

TEST(FieldNames, RootFieldsOfALaterFileAreRenamed) {
    ScratchFolder folder;
    testing_support::writeFile(folder / "in1.pdf", formFile("(name)", "<FEFF0061>", "<</Font <</Helv 7 0 R>>>>"));
    testing_support::writeFile(folder / "in2.pdf", formFile("(name)", "<FEFF0061>", "8 0 R"));
    testing_support::writeFile(folder / "in3.pdf", formFile("(name_2)", "9 0 R", "8 0 R"));
    testing_support::writeFile(folder / "in4.pdf", formFile("(indirect)", "(other)", "8 0 R"));
    std::vector<std::int32_t> fields;
    std::vector<std::int32_t> pages;
    std::string resources;
    {
        PdfOutput out((folder / "out.pdf").string());
        for (const char* name : {"in1.pdf", "in2.pdf", "in3.pdf", "in4.pdf"})
            ASSERT_EQ(insertWholeFile(out, (folder / name).string()).pages, 1) << name;
        fields = out.form().fields;
        resources = out.form().resourcesText;
        EXPECT_EQ(out.form().resources, 0) << "the first file's /DR, in place, wins";
        ASSERT_TRUE(out.close());
    }
    pages = writtenPages((folder / "out.pdf").string());
    ASSERT_EQ(pages.size(), 4u);
    ASSERT_EQ(fields.size(), 8u);
    written_pdf::WrittenPdf written(testing_support::readFile(folder / "out.pdf"));
    auto title = [&](std::size_t k) {
        const std::string body = written.body(fields[k]);
        const std::size_t at = body.find("/T ");
        return at == std::string::npos ? std::string() : body.substr(at + 3, body.find('/', at + 3) - at - 3);
    };
    // Field 5 of in3.pdf names itself by a string object: not taken, it stays a
    // reference, and takes that name for the fields after it.
    const std::string reference = title(5);
    EXPECT_NE(written.body(std::atoi(reference.c_str())).find("(indirect)"), std::string::npos) << reference;
    const std::vector<std::string> expected = {"(name)",     "<FEFF0061>", "(name_2)",     "<feff0061005f0032>",
                                               "(name_2_2)", reference,    "(indirect_2)", "(other)"};
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(title(k), expected[k]) << "field " << k;
    // The renamed widget is the page's own annotation: one object, renamed once.
    EXPECT_NE(written.body(pages[1]).find(std::to_string(fields[2]) + " 0 R"), std::string::npos);
    // The /DR written in place, its font copied.
    ASSERT_EQ(resources.rfind("<</Font <</Helv ", 0), 0u) << resources;
    const int font = std::atoi(resources.c_str() + 16);
    EXPECT_NE(written.body(font).find("/BaseFont/Helvetica"), std::string::npos);
    EXPECT_NE(written.bytes.find("/DR " + resources + "\r\n"), std::string::npos);
    if (testing_support::toolAvailable("qpdf")) {
        const testing_support::ProcessResult check =
            testing_support::runProgram("qpdf", {"--check", (folder / "out.pdf").string()});
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    }
}

}  // namespace
