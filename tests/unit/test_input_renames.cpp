// Names an input takes in the output where an earlier input took them: the
// copier writes every copied mention of a renamed destination, and the /T
// of a renamed root field, in its new form; nothing else changes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "input_renames.h"
#include "object_copier.h"
#include "object_writer.h"
#include "pdf_input.h"
#include "pdf_lexer.h"
#include "pdf_test_files.h"
#include "test_support.h"
#include "written_pdf.h"

namespace {

using pdf_test_files::PdfBuilder;
using testing_support::ScratchFolder;

TEST(UnusedName, FirstSuffixNothingHolds) {
    const std::set<std::string> taken = {"a", "a_2", "b"};
    auto isTaken = [&](const std::string& name) { return taken.contains(name); };
    EXPECT_EQ(unusedName("a", isTaken), "a_3");
    EXPECT_EQ(unusedName("b", isTaken), "b_2");
    // A UTF-16 text (byte-order mark FE FF) gets its suffix in UTF-16.
    const std::string wide("\xFE\xFF\0n", 4);
    EXPECT_EQ(unusedName(wide, isTaken), std::string("\xFE\xFF\0n\0_\0" "2", 8));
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
    [](const auto& info) { return std::string(info.param.name); });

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

}  // namespace
