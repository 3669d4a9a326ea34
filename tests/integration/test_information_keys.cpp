// The information dictionary read by its own keys in list and update mode:
// never a key's bytes inside another value, a comment or a nested
// dictionary; indirect values resolved; every entry an update does not set
// kept. Checked against qpdf and pikepdf.
#include "integration_preamble.h"

namespace {

struct InformationShape {
    const char* name;
    std::string dictionary;  // object 4; object 5 is the string "(Indirect title)"
    std::string listed;      // the title column of list mode
};

void PrintTo(const InformationShape& shape, std::ostream* os) { *os << shape.name; }

const InformationShape kInformationShapes[] = {
    {"KeyInsideAnotherValue", "<< /Subject (see /Title here) /Title (Real title) >>", "Real title"},
    {"LongerNameFirst", "<< /TitleX (fake) /Title (Real) /Creator (Maker) >>", "Real"},
    {"NestedDictionaryFirst", "<< /X << /Title (nested) >> /Title (Real) >>", "Real"},
    {"CommentedKeyFirst", "<< %/Title (commented)\n/Title (Real) /Custom (kept) >>", "Real"},
    {"IndirectValue", "<< /Title 5 0 R /Trapped /False /Count 3 >>", "Indirect title"},
    {"LineEndsInALiteral", "<< /Title (one\r\ntwo\rthree\nfour \\\r\nfive) >>", "one\\x0atwo\\x0athree\\x0afour five"},
    {"SemicolonsInAValue", "<< /Title (a;b;;c) /Keywords (x;y) >>", "a\\x3bb\\x3b\\x3bc"},
};

std::string fileWith(const std::string& dictionary) {
    return fx::buildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>", dictionary, "(Indirect title)"},
                        1, 4);
}

// The information dictionary as pikepdf reads it, one "key=value" line per
// entry in key order, /Producer left out: strings as their text, other
// values as pikepdf shows them, references resolved. author, when given,
// stands for the /Author entry.
std::string pikepdfInformation(const fs::path& file, const std::string& author = "") {
    std::vector<std::string> args = {file.string()};
    if (!author.empty()) args.push_back(author);
    return fx::runOracle("pikepdf_information.py", args).out;
}

class InformationKeys : public ::testing::TestWithParam<InformationShape> {
protected:
    void SetUp() override {
        FOLVANE_SKIP_WITHOUT("qpdf");
        writeFile(folder / "in.pdf", fileWith(GetParam().dictionary));
    }
    ProcessResult run(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"-m^in\\.pdf$"};
        all.insert(all.end(), args.begin(), args.end());
        return runFolvane(folder.path(), all);
    }
    ScratchFolder folder;
};

// The title column shows what pikepdf (qpdf) reads, a line end and a ";" escaped.
TEST_P(InformationKeys, ListModeShowsTheOwnValue) {
    const ProcessResult read = fx::runOracle("pikepdf_title_bytes.py", {(folder / "in.pdf").string()});
    std::string escaped;
    for (std::size_t i = 0; i + 1 < read.out.size(); i += 2) {
        const char c = static_cast<char>(std::stoi(read.out.substr(i, 2), nullptr, 16));
        escaped += c == '\n' ? "\\x0a" : c == ';' ? "\\x3b" : std::string(1, c);
    }
    EXPECT_EQ(escaped, GetParam().listed);
    const ProcessResult listed = run({"-gNT"});
    EXPECT_EQ(listed.out, "1;" + GetParam().listed + ";\r\n");
}

// An update sets what the command line gives and keeps every other entry
// as readers read it; -uP keeps none of them.
TEST_P(InformationKeys, UpdateKeepsEveryEntryItDoesNotSet) {
    FOLVANE_SKIP_WITHOUT("make_pdf");  // python3 with pikepdf, as the generator's
    const std::string expected = pikepdfInformation(folder / "in.pdf", "Updater");
    ASSERT_NE(expected, "");
    for (const char* letters : {"-u", "-uK"}) {
        writeFile(folder / "in.pdf", fileWith(GetParam().dictionary));
        const ProcessResult updated = run({letters, "-sAUpdater"});
        EXPECT_EQ(updated.out, "file ./in.pdf updated\r\n") << letters;
        EXPECT_TRUE(checksClean(folder / "in.pdf")) << letters;
        EXPECT_EQ(pikepdfInformation(folder / "in.pdf"), expected) << letters;
    }
    writeFile(folder / "in.pdf", fileWith(GetParam().dictionary));
    EXPECT_EQ(run({"-uKP", "-sAUpdater"}).out, "file ./in.pdf updated\r\n");
    EXPECT_EQ(pikepdfInformation(folder / "in.pdf"), "/Author='Updater'\n");
}

INSTANTIATE_TEST_SUITE_P(Shapes, InformationKeys, ::testing::ValuesIn(kInformationShapes),
                         [](const ::testing::TestParamInfo<InformationShape>& shape) { return shape.param.name; });

// A value that refers to an object of its own keeps it: the object comes
// along into the update, renumbered.
TEST(InformationKeysUpdate, ReferencesOfOtherEntriesAreCopied) {
    FOLVANE_SKIP_WITHOUT("qpdf", "make_pdf");
    ScratchFolder folder;
    writeFile(folder / "in.pdf", fileWith("<< /Title (T) /Extra [5 0 R 1] /Note 5 0 R >>"));
    const std::string expected = pikepdfInformation(folder / "in.pdf");
    const ProcessResult updated = runFolvane(folder.path(), {"-m^in\\.pdf$", "-uK"});
    EXPECT_EQ(updated.out, "file ./in.pdf updated\r\n");
    EXPECT_TRUE(checksClean(folder / "in.pdf"));
    EXPECT_EQ(pikepdfInformation(folder / "in.pdf"), expected);
}

}  // namespace
