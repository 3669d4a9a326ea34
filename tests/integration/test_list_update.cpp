// List mode (-g) and update mode (-u) of the built program over folders of
// real PDF files (reportlab through make_pdf.py, qpdf for protected copies);
// rewritten files are read back with qpdf and pdftotext.
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "integration_preamble.h"

namespace {

// The producer every rewritten file is expected to carry; the update tests put it over /Producer
// in their expected maps, so the program's version string and this one must change together.
const std::string kProducer = "Folvane version 1.0.13";

// Each line of update mode ends in CRLF and names the file with the "./" the program prints, since
// runs take place inside the scratch folder.
std::string updated(const std::string& name) { return "file ./" + name + " updated\r\n"; }
std::string impossible(const std::string& name) { return "update of ./" + name + " impossible <---------\r\n"; }

// The information entries that reportlab writes, plus the given ones.
std::vector<std::string> infoOptions() {
    // Options for make_pdf.py. Later checks compare against "Alpha title" and "Ann (A.) Lee" as
    // written here; the parentheses in the author must survive as string characters.
    return {"--title", "Alpha title", "--author", "Ann (A.) Lee", "--subject",
            "Subj",    "--keywords",  "k1, k2",   "--creator",    "Maker"};
}

// ---------------------------------------------------------------------------
// List mode

class ListMode : public ::testing::Test {
protected:
    // a.pdf gets three pages and every information entry; b.pdf gets one page and only what
    // reportlab writes itself. Without make_pdf or qpdf the test is skipped before any file is
    // made.
    void SetUp() override {
        FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf");
        ASSERT_TRUE(fx::makePdf(folder / "a.pdf", 3, "Alpha", infoOptions()));
        ASSERT_TRUE(fx::makePdf(folder / "b.pdf", 1, "Beta"));
    }
    // Runs the built program inside the scratch folder, so listed names come out as "./a.pdf".
    ProcessResult list(const std::vector<std::string>& args) { return runFolvane(folder.path(), args); }
    ScratchFolder folder;
};

// One table case: the arguments and the whole standard output expected, byte for byte.
struct ListCase {
    const char* name;
    std::vector<std::string> args;
    std::string expected;
};

// Lets gtest print the case name instead of the struct's bytes when a case fails.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ListColumns : public ListMode, public ::testing::WithParamInterface<ListCase> {};

// The whole output is compared, so the header, the column order, the trailing ";" of each line and
// the CRLF all matter; the error stream must stay empty.
TEST_P(ListColumns, PrintsExactlyTheTable) {
    const ProcessResult result = list(GetParam().args);
    EXPECT_EQ(result.out, GetParam().expected);
    EXPECT_EQ(result.err, "");
}

// The order of the letters does not set the column order: "-gNF" and "-gFN" give the same table,
// and letters split over two -g options combine. With no matching file, the output is the header
// if H is asked, then "0" with no line end. C adds three columns; an unprotected file shows them
// as empty, 0, 0.
INSTANTIATE_TEST_SUITE_P(
    ListMode, ListColumns,
    ::testing::Values(
        ListCase{
            "HeaderNameAndPages", {"-gHFN", "-m\\.pdf$"}, "file name;number of pages;\r\n./a.pdf;3;\r\n./b.pdf;1;\r\n"},
        ListCase{"PagesThenName", {"-gNF", "-m\\.pdf$"}, "./a.pdf;3;\r\n./b.pdf;1;\r\n"},
        ListCase{"NameThenPages", {"-gFN", "-m\\.pdf$"}, "./a.pdf;3;\r\n./b.pdf;1;\r\n"},
        ListCase{"LettersGivenApart", {"-gN", "-m\\.pdf$", "-gF"}, "./a.pdf;3;\r\n./b.pdf;1;\r\n"},
        ListCase{"EveryHeader",
                 {"-gCTSKANFH", "-mnothing"},
                 "file name;number of pages;Author;keywords;Subject;Title;security handler;key length;user password;"
                 "\r\n0"},
        ListCase{"NoMatchingFile", {"-gNF", "-mnothing"}, "0"},
        ListCase{"NoMatchingFileAfterHeader", {"-gHN", "-mnothing"}, "number of pages;\r\n0"},
        ListCase{"UnprotectedSecurityFields", {"-gFC", "-m^a"}, "./a.pdf;;0;0;\r\n"},
        ListCase{"SilentPrintsNothing", {"-S", "-gHFN", "-m\\.pdf$"}, ""},
        // List mode wins over the join run that the other options make.
        ListCase{"ColumnsOverrideAJoin", {"-m^b", "-dout.pdf", "-gFN"}, "./b.pdf;1;\r\n"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The expected line is built from what qpdf reads in each file, so it holds whatever reportlab
// puts in b.pdf. The columns come as name, author, keywords, subject, title, whatever the order of
// the letters.
TEST_F(ListMode, InformationColumnsShowTheRawValues) {
    std::string expected;
    for (const char* name : {"a.pdf", "b.pdf"}) {
        const std::map<std::string, std::string> info = fx::qpdfInfo(folder / name);
        auto value = [&](const char* key) {
            auto found = info.find(key);
            return found == info.end() ? std::string() : found->second;
        };
        expected += std::string("./") + name + ";" + value("/Author") + ";" + value("/Keywords") + ";" +
                    value("/Subject") + ";" + value("/Title") + ";\r\n";
    }
    // Checks that the expected text really holds a.pdf's values, so the equality below cannot pass
    // with both sides empty.
    EXPECT_NE(expected.find("Ann (A.) Lee;k1, k2;Subj;Alpha title;"), std::string::npos) << expected;
    EXPECT_EQ(list({"-gTSKAF", "-m\\.pdf$"}).out, expected);
}

// Neither a long value nor a long table is cut.
TEST_F(ListMode, LongValuesAndLongTablesArePrintedWhole) {
    // A title of 3000 bytes, then 40 files whose titles are just over 200 bytes; the size
    // assertion below makes sure the table passes 10000 bytes.
    const std::string longTitle(3000, 't');
    ASSERT_TRUE(fx::makePdf(folder / "long.pdf", 1, "Long", {"--title", longTitle}));
    std::string expected = "./long.pdf;" + longTitle + ";\r\n";
    // Names m10.pdf to m49.pdf all have two digits, so they sort as k does, and all of them sort
    // after long.pdf, which matches the order of the expected lines.
    for (int k = 0; k < 40; ++k) {
        const std::string name = "m" + std::to_string(10 + k) + ".pdf";
        // For k = 27 this gives 200 copies of 'b' followed by "27", so titles stay distinct even
        // after the letters repeat.
        const std::string title = std::string(200, static_cast<char>('a' + k % 26)) + std::to_string(k);
        ASSERT_TRUE(fx::makePdf(folder / name, 1, "Many", {"--title", title}));
        expected += "./" + name + ";" + title + ";\r\n";
    }
    ASSERT_GT(expected.size(), 2 * 5000u);
    const ProcessResult result = list({"-gFT", "-m^(long|m\\d+)\\.pdf$"});
    // Comparing sizes first gives a short message when the output is cut, before the long
    // comparison of the full text.
    EXPECT_EQ(result.out.size(), expected.size());
    EXPECT_EQ(result.out, expected);
}

// Four protected copies of b.pdf, with 128- or 40-bit keys and with or without a user password.
// The table then shows /Standard, the key length, and 1 only where a user password is set.
TEST_F(ListMode, SecurityFieldsOfProtectedFiles) {
    struct Made {
        const char* name;
        int bits;
        const char* user;
    };
    for (const Made& m : {Made{"p128-empty.pdf", 128, ""}, Made{"p128-user.pdf", 128, "secret"},
                          Made{"p40-empty.pdf", 40, ""}, Made{"p40-user.pdf", 40, "pw"}}) {
        fx::Protection protection;
        protection.bits = m.bits;
        protection.user = m.user;
        ASSERT_TRUE(fx::protectPdf(folder / "b.pdf", folder / m.name, protection)) << m.name;
    }
    EXPECT_EQ(list({"-gFC", "-m^(b|p)"}).out,
              "./b.pdf;;0;0;\r\n"
              "./p128-empty.pdf;/Standard;128;0;\r\n"
              "./p128-user.pdf;/Standard;128;1;\r\n"
              "./p40-empty.pdf;/Standard;40;0;\r\n"
              "./p40-user.pdf;/Standard;40;1;\r\n");
    // The title of a copy with an empty user password is decrypted: it must equal the title qpdf
    // reads in the plain b.pdf.
    EXPECT_EQ(list({"-gHFNT", "-m^p128-empty"}).out, "file name;number of pages;Title;\r\n./p128-empty.pdf;1;" +
                                                         fx::qpdfInfoEntry(folder / "b.pdf", "/Title").value_or("?") +
                                                         ";\r\n")
        << "the information of a protected file is decrypted";
}

// A file of one page whose /Title and /Author are both the given string text.
std::string fileWithInformation(const std::string& value) {
    // The value is pasted into the dictionary as it is, so it can be a literal or a hex string.
    // The fourth object is the information dictionary; the last argument is 4 here where the other
    // files pass 0.
    return fx::buildPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>", "<< /Title " + value + " /Author " + value + " >>"},
        1, 4);
}

// The value after "Title:" in pdfinfo's report (UTF-8), empty when absent.
std::string pdfinfoTitle(const fs::path& file) {
    // With -enc UTF-8, pdfinfo prints text strings in UTF-8, the encoding the expected values are
    // written in.
    const ProcessResult info = runProgram("pdfinfo", {"-enc", "UTF-8", file.string()});
    const std::size_t at = info.out.find("Title:");
    if (at == std::string::npos) return "";
    // at + 6 is just past "Title:"; the padding spaces are skipped. If no newline follows, find
    // gives npos, and substr takes the rest of the output.
    const std::size_t start = info.out.find_first_not_of(' ', at + 6);
    return info.out.substr(start, info.out.find('\n', start) - start);
}

// Each information value keeps the table's lines whole: UTF-16 text shows
// as UTF-8, as pdfinfo shows it; control characters as \xNN; other bytes as
// they are. Every file after such a value still gets its line.
TEST_F(ListMode, InformationValuesNeverEndOrSplitTheTable) {
    FOLVANE_SKIP_WITHOUT("pdfinfo");
    struct Value {
        const char* file;
        std::string text;   // as written in the file
        std::string shown;  // in the table
        bool pdfinfoShowsIt;
    };
    // Each text is written into both /Title and /Author. Only the UTF-16 value is also checked
    // against pdfinfo, which confirms it is converted the way pdfinfo converts it.
    const Value values[] = {
        {"v1.pdf", "<FEFF005400690074007200E9D83DDE00>", "Titr\xC3\xA9\xF0\x9F\x98\x80", true},
        {"v2.pdf", "<FEFF0041000D000A0042>", "A\\x0d\\x0aB", false},
        {"v3.pdf", "<feff00000041>", "\\x00A", false},
        {"v4.pdf", "(a\\000b)", "a\\x00b", false},
        {"v5.pdf", "(one\\r\\ntwo\\tthree)", "one\\x0d\\x0atwo\\x09three", false},
        {"v6.pdf", "(caf\\351 \\\\ x)", "caf\xE9 \\ x", false},
        {"v7.pdf", "<00410042>", "\\x00A\\x00B", false},
    };
    std::string expected;
    for (const Value& v : values) {
        writeFile(folder / v.file, fileWithInformation(v.text));
        if (v.pdfinfoShowsIt) {
            EXPECT_EQ(pdfinfoTitle(folder / v.file), v.shown) << v.file;
        }
        // Both the author and the title columns show the same value, because the file sets both;
        // every file has one page.
        expected += std::string("./") + v.file + ";1;" + v.shown + ";" + v.shown + ";\r\n";
    }
    // z.pdf sorts after every v file, so its line coming out whole shows that no earlier value
    // ended or split the table.
    ASSERT_TRUE(fx::makePdf(folder / "z.pdf", 1, "Zed"));
    expected += "./z.pdf;1;" + fx::qpdfInfoEntry(folder / "z.pdf", "/Author").value_or("") + ";" +
                fx::qpdfInfoEntry(folder / "z.pdf", "/Title").value_or("") + ";\r\n";
    const ProcessResult result = list({"-gFNAT", "-m^(v\\d|z)\\.pdf$"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, expected);
}

// The values of a file that cannot be decrypted with the empty user
// password are not known: they are listed empty, never as ciphertext.
TEST_F(ListMode, ValuesThatCannotBeDecryptedAreEmpty) {
    // Gives a Protection with the given user password, key length and AES flag; the other fields
    // keep their defaults.
    auto protectedBy = [](const char* user, int bits, bool aes = false) {
        fx::Protection protection;
        protection.user = user;
        protection.bits = bits;
        protection.aes = aes;
        return protection;
    };
    const std::pair<const char*, fx::Protection> made[] = {
        {"p40-user.pdf", protectedBy("pw", 40)},
        {"p128-empty.pdf", protectedBy("", 128)},
        {"p128-user.pdf", protectedBy("secret", 128)},
        {"p128-aes.pdf", protectedBy("", 128, true)},
    };
    for (const auto& [name, protection] : made) {
        ASSERT_TRUE(fx::protectPdf(folder / "a.pdf", folder / name, protection)) << name;
        // qpdf with the right password reads the title, so an empty column below comes from the
        // program and not from a damaged copy.
        EXPECT_EQ(fx::qpdfInfoEntry(folder / name, "/Title", protection.user), "Alpha title") << name;
    }
    // Only p128-empty shows its values. The AES copy is listed empty even though its user password
    // is empty, and so are both copies that need a password; the page count of 3 still shows for
    // every copy.
    EXPECT_EQ(list({"-gFNAT", "-m^p"}).out,
              "./p128-aes.pdf;3;;;\r\n"
              "./p128-empty.pdf;3;Ann (A.) Lee;Alpha title;\r\n"
              "./p128-user.pdf;3;;;\r\n"
              "./p40-user.pdf;3;;;\r\n");
}

// A text file with a PDF header and an empty file each keep a line, with 0 pages and an empty
// title, in name order among the readable files.
TEST_F(ListMode, UnreadableFilesGetTheirLineWithNoPages) {
    writeFile(folder / "broken.pdf", "%PDF-1.4\nthis is not a PDF file at all\n");
    writeFile(folder / "empty.pdf", "");
    EXPECT_EQ(list({"-gFNT", "-m\\.pdf$"}).out, "./a.pdf;3;Alpha title;\r\n./b.pdf;1;" +
                                                    fx::qpdfInfoEntry(folder / "b.pdf", "/Title").value_or("?") +
                                                    ";\r\n./broken.pdf;0;;\r\n./empty.pdf;0;;\r\n");
}

// A file that cannot be read keeps its line of 0 pages, and the error
// stream tells why, as a join run does.
TEST_F(ListMode, UnreadableFilesAreToldWhyOnTheErrorStream) {
    // With --object-streams=generate, qpdf writes a cross-reference stream. The assertions confirm
    // there is no classic table and that qpdf still counts one page, so the refusal comes from the
    // program alone.
    ASSERT_EQ(
        fx::qpdf({"--object-streams=generate", (folder / "b.pdf").string(), (folder / "modern.pdf").string()}).exitCode,
        0);
    ASSERT_FALSE(fx::hasClassicXref(folder / "modern.pdf"));
    ASSERT_EQ(pageCountOf(folder / "modern.pdf"), 1) << "qpdf reads it";
    writeFile(folder / "broken.pdf", "%PDF-1.4\nthis is not a PDF file at all\n");
    const ProcessResult result = list({"-gFN", "-m^(a|broken|modern)"});
    EXPECT_EQ(result.out, "./a.pdf;3;\r\n./broken.pdf;0;\r\n./modern.pdf;0;\r\n");
    // Unreadable files give one error line each, in the order of the table, naming the file and
    // the reason.
    EXPECT_EQ(result.err,
              "./broken.pdf: it holds no cross-reference table that can be read\r\n"
              "./modern.pdf: cross-reference streams (PDF 1.5) are not supported\r\n");
    // A join run over the same file prints the same reason line among its other output.
    const ProcessResult join = runFolvane(folder.path(), {"-m^modern", "-dout.pdf"});
    EXPECT_NE(join.err.find("./modern.pdf: cross-reference streams (PDF 1.5) are not supported\r\n"), std::string::npos)
        << "the line a join prints";
}

// ---------------------------------------------------------------------------
// Update mode

class UpdateMode : public ::testing::Test {
protected:
    // Every update test reads pages back to compare them, so all three tools are required.
    void SetUp() override { FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext"); }

    ProcessResult update(const std::vector<std::string>& args) { return runFolvane(folder.path(), args); }

    // x.pdf of three pages with every information entry.
    void makeX(const std::vector<std::string>& extra = {}) {
        // Both copies are made with the same options, and the byte comparison confirms that
        // make_pdf is deterministic, so the reference copy matches the input exactly.
        std::vector<std::string> options = infoOptions();
        options.insert(options.end(), extra.begin(), extra.end());
        ASSERT_TRUE(fx::makePdf(folder / "x.pdf", 3, "Ex", options));
        ASSERT_TRUE(fx::makePdf(reference / "x.pdf", 3, "Ex", options));
        ASSERT_EQ(readFile(folder / "x.pdf"), readFile(reference / "x.pdf"));
    }

    // The rewritten file is sound and shows the pages of the old one.
    void expectSameDocument(const fs::path& file, const fs::path& old, const std::string& password = "") {
        // The password opens an encrypted result. The page count must be positive, so an empty
        // expectation cannot make the page comparison pass.
        EXPECT_TRUE(checksClean(file, password));
        const int pages = pageCountOf(old);
        ASSERT_GT(pages, 0);
        std::vector<SourcePage> expected = pagesOf(old, pageRange(1, pages));
        expectPages(file, expected, password);
    }

    ScratchFolder folder;
    // Holds the copies the run never touches, since the run rewrites x.pdf in folder and renames
    // the old one.
    ScratchFolder reference;  // untouched copies of the inputs
};

TEST_F(UpdateMode, RewritesTheFileAndKeepsTheOldOneAsBackup) {
    makeX();
    const std::string old = readFile(folder / "x.pdf");
    const ProcessResult result = update({"-u", "-m^x\\.pdf$"});
    EXPECT_EQ(result.out, updated("x.pdf"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(folder / "x.pdf.pdfbak"), old);
    EXPECT_NE(readFile(folder / "x.pdf"), old);
    expectSameDocument(folder / "x.pdf", reference / "x.pdf");
    // filesIn gives sorted names: the new file and its backup must be the only ones left.
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"x.pdf", "x.pdf.pdfbak"})) << "no scratch file left";

    // Every old value is carried, /Trapped too; the producer is this program.
    std::map<std::string, std::string> expected = fx::qpdfInfo(reference / "x.pdf");
    // The expected map is the reference's information with only /Producer replaced, so every other
    // key, dates and /Trapped included, must come through unchanged, and no key may be added.
    expected["/Producer"] = kProducer;
    std::map<std::string, std::string> got = fx::qpdfInfo(folder / "x.pdf");
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got["/Title"], "Alpha title");
    EXPECT_EQ(got["/Author"], "Ann (A.) Lee");
    // Both dates must be present in the rewritten information.
    EXPECT_EQ(got.count("/CreationDate"), 1u);
    EXPECT_EQ(got.count("/ModDate"), 1u);
}

TEST_F(UpdateMode, SecondUpdateReplacesTheBackup) {
    makeX();
    ASSERT_EQ(update({"-u", "-m^x\\.pdf$"}).out, updated("x.pdf"));
    const std::string first = readFile(folder / "x.pdf");
    // "Second_pass" reads back as "Second pass": underscores in an -s value become spaces. After
    // this second run the backup holds the first run's output, not the original file.
    const ProcessResult second = update({"-u", "-sTSecond_pass", "-m^x\\.pdf$"});
    EXPECT_EQ(second.out, updated("x.pdf"));
    EXPECT_EQ(readFile(folder / "x.pdf.pdfbak"), first) << "the backup holds the file as the first update left it";
    expectSameDocument(folder / "x.pdf", reference / "x.pdf");
    EXPECT_EQ(fx::qpdfInfoEntry(folder / "x.pdf", "/Title"), "Second pass");
    EXPECT_EQ(fx::qpdfInfoEntry(folder / "x.pdf", "/Author"), "Ann (A.) Lee");
}

TEST_F(UpdateMode, WithKNoBackupRemains) {
    makeX();
    // With K in the letters the backup is deleted after the rewrite, so x.pdf is the only file
    // left.
    EXPECT_EQ(update({"-uK", "-m^x\\.pdf$"}).out, updated("x.pdf"));
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"x.pdf"});
    expectSameDocument(folder / "x.pdf", reference / "x.pdf");
}

// Information after the update, by the options given.
struct InfoCase {
    const char* name;
    std::vector<std::string> options;             // besides -m^x\.pdf$
    std::map<std::string, std::string> replaced;  // entries with new values
    // When false, the expected map starts empty, so only the replaced entries and /Producer may
    // remain.
    bool keepsOld;                                // the other old entries stay
};

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class UpdateInformation : public UpdateMode, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(UpdateInformation, CommandLineValuesWinOldOnesFillTheRest) {
    const InfoCase& c = GetParam();
    makeX();
    std::vector<std::string> args = c.options;
    args.push_back("-m^x\\.pdf$");
    EXPECT_EQ(update(args).out, updated("x.pdf"));
    std::map<std::string, std::string> expected;
    if (c.keepsOld) {
        expected = fx::qpdfInfo(reference / "x.pdf");
    }
    // Command-line values are written over the old ones, whether or not the old entries were kept.
    for (const auto& [key, value] : c.replaced) expected[key] = value;
    expected["/Producer"] = kProducer;
    EXPECT_EQ(fx::qpdfInfo(folder / "x.pdf"), expected);
    expectSameDocument(folder / "x.pdf", reference / "x.pdf");
}

// The -s letters T, A, S and K set the title, author, subject and keywords. P drops every old
// entry and keeps only the producer and what is given; K and P can share one option.
INSTANTIATE_TEST_SUITE_P(
    UpdateMode, UpdateInformation,
    ::testing::Values(InfoCase{"NewTitle", {"-u", "-sTNew_title"}, {{"/Title", "New title"}}, true},
                      InfoCase{"EveryCommandLineKey",
                               {"-u", "-sTT2", "-sAA2", "-sSS2", "-sKK2"},
                               {{"/Title", "T2"}, {"/Author", "A2"}, {"/Subject", "S2"}, {"/Keywords", "K2"}},
                               true},
                      InfoCase{
                          "PKeepsOnlyTheCommandLine", {"-uP", "-sANew_author"}, {{"/Author", "New author"}}, false},
                      InfoCase{"PAloneKeepsOnlyTheProducer", {"-uP"}, {}, false},
                      InfoCase{"KAndPTogether", {"-uKP", "-sSOnly_subject"}, {{"/Subject", "Only subject"}}, false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Old values far beyond any fixed buffer are carried whole.
TEST_F(UpdateMode, LongOldValuesAreCarriedWhole) {
    const std::string longTitle(1200, 'T');
    // 300 bytes of 's' followed by parentheses and a backslash, which must be escaped again when
    // the string is written.
    const std::string longSubject = std::string(300, 's') + " (with) \\ escapes";
    makeX({"--title", longTitle, "--subject", longSubject});
    EXPECT_EQ(update({"-u", "-m^x\\.pdf$"}).out, updated("x.pdf"));
    EXPECT_EQ(fx::qpdfInfoEntry(folder / "x.pdf", "/Title"), longTitle);
    EXPECT_EQ(fx::qpdfInfoEntry(folder / "x.pdf", "/Subject"), longSubject);
    EXPECT_EQ(fx::qpdfInfoEntry(folder / "x.pdf", "/Author"), "Ann (A.) Lee");
}

TEST_F(UpdateMode, KeepsThePdfVersionOfTheOldFile) {
    for (const char* version : {"1.3", "1.5", "1.7"}) {
        SCOPED_TRACE(version);
        ScratchFolder here;
        ASSERT_TRUE(fx::makePdf(here / "v.pdf", 2, "Version"));
        std::string bytes = readFile(here / "v.pdf");
        ASSERT_EQ(bytes.compare(0, 8, "%PDF-1.3"), 0) << "reportlab writes 1.3";
        // In "%PDF-1.3" bytes 5 to 7 hold the version, and each version given has exactly three
        // characters, so the header keeps its length.
        bytes.replace(5, 3, version);
        writeFile(here / "v.pdf", bytes);
        // v-old.pdf does not match ^v\.pdf$, so it stays untouched as the reference for the pages.
        writeFile(here / "v-old.pdf", bytes);
        EXPECT_EQ(runFolvane(here.path(), {"-uK", "-m^v\\.pdf$"}).out, updated("v.pdf"));
        EXPECT_EQ(readFile(here / "v.pdf").substr(0, 8), std::string("%PDF-") + version);
        expectSameDocument(here / "v.pdf", here / "v-old.pdf");
    }
}

// Security of the rewritten file, by the options and the old file's own.
struct SecurityCase {
    const char* name;
    std::vector<std::string> options;             // besides -uK -m^x\.pdf$
    std::optional<fx::Protection> oldProtection;  // the old file made protected first
    // The /P value of the new file as a signed 32-bit number; nullopt means the new file must not
    // be encrypted.
    std::optional<std::int32_t> permissions;      // the new file's /P; none: not encrypted
    std::string password;                         // opens the new file
};

void PrintTo(const SecurityCase& c, std::ostream* os) { *os << c.name; }

class UpdateSecurity : public UpdateMode, public ::testing::WithParamInterface<SecurityCase> {};

TEST_P(UpdateSecurity, NewFileIsProtectedAsAsked) {
    const SecurityCase& c = GetParam();
    makeX();
    if (c.oldProtection) {
        // The protected copy is made from the plain reference and then renamed onto x.pdf, so the
        // file being updated is the protected one.
        ASSERT_TRUE(fx::protectPdf(reference / "x.pdf", folder / "locked.pdf", *c.oldProtection));
        fs::rename(folder / "locked.pdf", folder / "x.pdf");
    }
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-uK", "-m^x\\.pdf$"});
    EXPECT_EQ(update(args).out, updated("x.pdf"));
    // qpdf's report is kept for the failure messages; without encryption it holds "File is not
    // encrypted".
    const ProcessResult shown =
        fx::qpdf({"--show-encryption", "--password=" + c.password, (folder / "x.pdf").string()});
    if (c.permissions) {
        EXPECT_EQ(fx::qpdfPermissions(folder / "x.pdf", c.password), c.permissions) << shown.out;
    } else {
        EXPECT_NE(shown.out.find("File is not encrypted"), std::string::npos) << shown.out;
    }
    expectSameDocument(folder / "x.pdf", reference / "x.pdf", c.password);
    // Reading the title with the case's password shows the information was written under the new
    // security.
    EXPECT_EQ(fx::qpdfInfoEntry(folder / "x.pdf", "/Title", c.password), "Alpha title");
}

// A Protection with every field at its default except printing, which is refused.
fx::Protection noPrinting() {
    fx::Protection protection;
    protection.restrictions = {"--print=none"};
    return protection;
}

// -c options set the restrictions (R and its letters), the user password (U) and the key length
// (L). With no -c option and a plain old file the new file is not encrypted; a protected old file
// passes its restrictions on, and any new ones are added to them.
INSTANTIATE_TEST_SUITE_P(UpdateMode, UpdateSecurity,
                         ::testing::Values(SecurityCase{"NoPrinting", {"-cRp"}, std::nullopt, -8, ""},
                                           SecurityCase{"NothingAllowed", {"-cRpmsa"}, std::nullopt, -64, ""},
                                           SecurityCase{
                                               "UserPassword", {"-cUsecret", "-cL16"}, std::nullopt, -4, "secret"},
                                           SecurityCase{"NoOptionNoEncryption", {}, std::nullopt, std::nullopt, ""},
                                           // A protected old file passes on what it withholds.
                                           SecurityCase{"OldRestrictionsKept", {}, noPrinting(), -2056, ""},
                                           SecurityCase{"OldAndNewRestrictions", {"-cRs"}, noPrinting(), -2072, ""}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Names holding "pdfbak" in any case and at any place are never updated, even when the pattern
// matches them.
TEST_F(UpdateMode, NamesHoldingPdfbakAreNeverUpdated) {
    makeX();
    for (const char* name : {"a.PDFBAK.pdf", "b.pdfBak.pdf", "pdfbak-c.pdf", "d.pdf.pdfbak"})
        ASSERT_TRUE(fx::makePdf(folder / name, 1, name));
    std::map<std::string, std::string> before;
    for (const std::string& name : filesIn(folder.path())) before[name] = readFile(folder / name);

    // "pdf" takes every file but the scratch list of the run.
    EXPECT_EQ(update({"-uK", "-mpdf"}).out, updated("x.pdf"));
    // Every file except x.pdf is unchanged byte for byte, and -uK leaves no backup, so the count
    // of files stays the same.
    for (const auto& [name, bytes] : before) {
        if (name == "x.pdf") continue;
        EXPECT_EQ(readFile(folder / name), bytes) << name << " was touched";
    }
    EXPECT_EQ(filesIn(folder.path()).size(), before.size());

    // A pattern that matches only pdfbak names gives the same answer as one that matches nothing.
    EXPECT_EQ(update({"-u", "-mpdfbak"}).out, "no matching file <--------------\r\n");
    EXPECT_EQ(update({"-u", "-mnothing"}).out, "no matching file <--------------\r\n");
}

// A file that cannot be rewritten stays as it was under its own name, and
// the run goes on with the next file.
struct FailureCase {
    const char* name;
    std::vector<std::string> options;  // besides -m^(x|y)\.pdf$
    // A plain function pointer, so every case can pass a lambda with no captures that writes the
    // failing x.pdf, from the plain source where needed.
    void (*makeX)(const fs::path& file, const fs::path& source);
    std::string reason;  // the line after "update of ... impossible", as a join tells it
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class UpdateFailure : public UpdateMode, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpdateFailure, OldFileIsPutBack) {
    const FailureCase& c = GetParam();
    ASSERT_TRUE(fx::makePdf(reference / "plain.pdf", 2, "Plain"));
    c.makeX(folder / "x.pdf", reference / "plain.pdf");
    // An ASSERT inside makeX only returns from that lambda, so HasFailure is checked here before
    // the test goes on.
    if (HasFailure()) return;
    ASSERT_TRUE(fx::makePdf(folder / "y.pdf", 1, "Why"));
    ASSERT_TRUE(fx::makePdf(reference / "y.pdf", 1, "Why"));
    const std::string old = readFile(folder / "x.pdf");
    std::vector<std::string> args = c.options;
    args.push_back("-m^(x|y)\\.pdf$");
    const ProcessResult result = update(args);
    // x.pdf sorts first: its refusal line, then its reason (empty for files that cannot be read),
    // then y.pdf's update, which shows that the run went on.
    EXPECT_EQ(result.out, impossible("x.pdf") + c.reason + updated("y.pdf"));
    EXPECT_EQ(readFile(folder / "x.pdf"), old);
    std::vector<std::string> expected = {"x.pdf", "y.pdf"};
    // Only y.pdf can leave a backup, and only when the options lack the exact argument "-uK";
    // every case that asks for K spells it that way.
    const bool keepBackup = std::find(args.begin(), args.end(), "-uK") == args.end();
    if (keepBackup) expected.push_back("y.pdf.pdfbak");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(folder.path()), expected) << "no backup and no new file are left for x.pdf";
    expectSameDocument(folder / "y.pdf", reference / "y.pdf");
}

// An unreadable file gives no reason line. A user password the run does not know, or -x with an
// old file that has restrictions, gives a reason line.
INSTANTIATE_TEST_SUITE_P(
    UpdateMode, UpdateFailure,
    ::testing::Values(
        FailureCase{"NotAPdfFile",
                    {"-u"},
                    [](const fs::path& file, const fs::path&) { writeFile(file, "%PDF-1.4\nnot really\n"); },
                    ""},
        FailureCase{"EmptyFile", {"-uK"}, [](const fs::path& file, const fs::path&) { writeFile(file, ""); }, ""},
        FailureCase{"UserPasswordNotKnown",
                    {"-u"},
                    [](const fs::path& file, const fs::path& source) {
                        fx::Protection protection;
                        protection.user = "secret";
                        ASSERT_TRUE(fx::protectPdf(source, file, protection));
                    },
                    "can't handle encryption specifications <-----\r\n"},
        FailureCase{"RestrictedOldFileNeverEncrypted",
                    {"-uK", "-x"},
                    [](const fs::path& file, const fs::path& source) {
                        ASSERT_TRUE(fx::protectPdf(source, file, noPrinting()));
                    },
                    "can't insert a file having access restriction <---------\r\n"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// An update the system refuses says why on the error stream, after the
// line that refuses it; the file stays as it was.
TEST_F(UpdateMode, RefusalsGiveTheSystemsReason) {
    makeX();
    const std::string old = readFile(folder / "x.pdf");
    const std::string kept = "the file was changed";

    // A folder of the backup's name, empty or not, is neither replaced nor removed.
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty backup folder" : "backup folder with a file");
        fs::create_directory(folder / "x.pdf.pdfbak");
        if (!empty) writeFile(folder / "x.pdf.pdfbak" / "note.txt", "mine");
        const ProcessResult result = update({"-u", "-m^x\\.pdf$"});
        EXPECT_EQ(result.out, impossible("x.pdf"));
        EXPECT_EQ(result.err, "./x.pdf: it cannot be moved to its backup name ./x.pdf.pdfbak: Is a directory\r\n");
        EXPECT_EQ(readFile(folder / "x.pdf"), old) << kept;
        EXPECT_TRUE(fs::is_directory(folder / "x.pdf.pdfbak"));
        fs::remove_all(folder / "x.pdf.pdfbak");
    }

    // A name whose backup name is longer than a folder entry may be.
    const std::string longName = std::string(250, 'x') + ".pdf";
    fs::rename(folder / "x.pdf", folder / longName);
    // x+ matches the long name, which is the only file in the folder.
    const ProcessResult tooLong = update({"-u", "-m^x+\\.pdf$"});
    EXPECT_EQ(tooLong.out, impossible(longName));
    EXPECT_EQ(tooLong.err, "./" + longName + ": it cannot be moved to its backup name ./" + longName +
                               ".pdfbak: File name too long\r\n");
    EXPECT_EQ(readFile(folder / longName), old) << kept;
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{longName});
}

// A folder the run may not write: no new version can stand beside the file.
// Run as an unprivileged user, since the superuser writes into any folder.
TEST_F(UpdateMode, ReadOnlyFolderGivesTheSystemsReason) {
    // A superuser writes into any folder, so then the program runs through setpriv under another
    // user and group with no extra groups; otherwise it runs as the current user.
    const bool superuser = geteuid() == 0;
    if (superuser && !testing_support::toolAvailable("setpriv")) GTEST_SKIP() << "missing tool: setpriv";
    const fs::path inputs = folder / "inputs";
    fs::create_directory(inputs);
    ASSERT_TRUE(fx::makePdf(inputs / "x.pdf", 1, "Ex"));
    const std::string old = readFile(inputs / "x.pdf");
    // Others may search the scratch folder, so that user can reach inputs. x.pdf is readable by
    // all, and inputs can be read and searched but not written by anyone.
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(inputs / "x.pdf", fs::perms::all);
    fs::permissions(inputs, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string asUser = superuser ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const ProcessResult result = testing_support::runCommand(
        asUser + testing_support::shellQuote(FOLVANE_BINARY) + " -u " + testing_support::shellQuote("-m^x\\.pdf$"),
        inputs);
    // The owner gets write permission back right after the run, before any expectation, so a
    // failing check does not leave the folder read-only.
    fs::permissions(inputs, fs::perms::owner_all);
    EXPECT_EQ(result.out, impossible("x.pdf"));
    EXPECT_EQ(result.err, "./x.pdf: its new version cannot be written beside it: Permission denied\r\n");
    EXPECT_EQ(readFile(inputs / "x.pdf"), old);
    EXPECT_EQ(filesIn(inputs), std::vector<std::string>{"x.pdf"});
}

// A two-page file whose cross-reference table is damaged in one line:
// qpdf reads both pages, so an update either writes a copy that holds them
// or is refused and leaves the file byte for byte.
std::string twoPageFile() {
    // Closes the page dictionary as well, after the page's font resources.
    const std::string font = " /Resources << /Font << /F1 7 0 R >> >> >>";
    auto content = [](const char* text) {
        // /Length is counted from the exact text; "\nendstream" follows the stream's data.
        const std::string stream = std::string("BT /F1 24 Tf 72 720 Td (") + text + ") Tj ET";
        return "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream";
    };
    return fx::buildPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Contents 5 0 R" + font,
         "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Contents 6 0 R" + font, content("Table page 1"),
         content("Table page 2"), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        1, 0);
}

// Where the table's line of object n begins (every line is 20 bytes).
std::size_t tableLine(const std::string& pdf, int n) {
    // rfind takes the last table. The line after "0 N" is object 0's entry, so with the header
    // starting at xref + 5, object 1 begins 20 bytes past that line's end.
    const std::size_t xref = pdf.rfind("xref\n0 ");
    return pdf.find('\n', xref + 5) + 1 + 20 * static_cast<std::size_t>(n);
}

struct DamagedTableCase {
    const char* name;
    void (*damage)(std::string& pdf);
    // When false, the run must print the refusal and end its error output with reason.
    bool updated;        // the copy holds both pages; otherwise the update is refused
    std::string reason;  // the reason line that a refusal ends with
};

void PrintTo(const DamagedTableCase& c, std::ostream* os) { *os << c.name; }

// Reason shared by the cases that damage the catalog, a page or the table's own layout.
const std::string kTreeUnreadable = ": its catalog or page tree cannot be read whole; the file is left as it was\r\n";

class DamagedTable : public UpdateMode, public ::testing::WithParamInterface<DamagedTableCase> {};

TEST_P(DamagedTable, TheUpdateHoldsEveryPageOrLeavesTheFile) {
    const DamagedTableCase& c = GetParam();
    std::string pdf = twoPageFile();
    c.damage(pdf);
    writeFile(folder / "t.pdf", pdf);
    writeFile(reference / "t.pdf", pdf);
    ASSERT_EQ(pageCountOf(reference / "t.pdf"), 2) << "qpdf reads the damaged file";
    // Both with and without a backup; after a successful update the damaged bytes are written back
    // and the backup removed, so the second round starts from the same file.
    for (const char* letters : {"-u", "-uK"}) {
        SCOPED_TRACE(letters);
        const ProcessResult result = update({letters, "-m^t\\.pdf$"});
        EXPECT_EQ(result.exitCode, 0);
        if (c.updated) {
            EXPECT_EQ(result.out, updated("t.pdf"));
            EXPECT_TRUE(checksClean(folder / "t.pdf"));
            EXPECT_EQ(pageText(folder / "t.pdf", 1), pageText(reference / "t.pdf", 1));
            EXPECT_EQ(pageText(folder / "t.pdf", 2), pageText(reference / "t.pdf", 2));
            // When mutool is present, its page listing must name page 2, a second reader
            // confirming that the page tree is complete.
            if (testing_support::toolAvailable("mutool")) {
                const ProcessResult pages = runProgram("mutool", {"show", (folder / "t.pdf").string(), "pages"});
                EXPECT_NE(pages.out.find("page 2 = "), std::string::npos) << pages.out << pages.err;
            }
            writeFile(folder / "t.pdf", pdf);
        } else {
            EXPECT_EQ(result.out, impossible("t.pdf"));
            // Reason lines start with ": ", so together with "./t.pdf" they form the file's whole
            // error line.
            EXPECT_TRUE(result.err.ends_with("./t.pdf" + c.reason)) << result.err;
            EXPECT_TRUE(readFile(folder / "t.pdf") == pdf) << "the file is left byte for byte";
        }
        // The error_code form keeps remove from throwing when no backup exists, as after -uK or a
        // refusal.
        std::error_code ignored;
        fs::remove(folder / "t.pdf.pdfbak", ignored);
        EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"t.pdf"}) << "no scratch file is left";
    }
}

// A '-' at the start of the entry for object 1 or object 4, letters over five of the catalog
// entry's digits, a comment line inside the table, and a negative count in the header are refused.
// A /Prev pointing past the end of the file is still updated with both pages.
INSTANTIATE_TEST_SUITE_P(
    UpdateMode, DamagedTable,
    ::testing::Values(
        DamagedTableCase{"Undamaged", [](std::string&) {}, true, ""},
        DamagedTableCase{"CatalogOffsetNegative", [](std::string& pdf) { pdf[tableLine(pdf, 1)] = '-'; }, false,
                         kTreeUnreadable},
        DamagedTableCase{"CatalogOffsetNotANumber",
                         [](std::string& pdf) { pdf.replace(tableLine(pdf, 1) + 5, 5, "abcde"); }, false,
                         ": the new version would hold 0 of its 2 page(s); the file is left as it was\r\n"},
        DamagedTableCase{"PageOffsetNegative", [](std::string& pdf) { pdf[tableLine(pdf, 4)] = '-'; }, false,
                         kTreeUnreadable},
        DamagedTableCase{"CommentInsideTheTable", [](std::string& pdf) { pdf.insert(tableLine(pdf, 2), "% a note\n"); },
                         false, kTreeUnreadable},
        DamagedTableCase{"NegativeSubsectionHeader",
                         [](std::string& pdf) {
                             // header is where "0 N" begins; its first three characters, a zero, a
                             // space and a one-digit count, become "0 -1".
                             const std::size_t header = pdf.rfind("xref\n0 ") + 5;
                             pdf.replace(header, 3, "0 -1");
                         },
                         false, kTreeUnreadable},
        DamagedTableCase{"PrevLeadingNowhere",
                         [](std::string& pdf) { pdf.insert(pdf.rfind(" /Root"), " /Prev 999999"); }, true, ""}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A backup folder holding a file: x.pdf is refused, and both it and the folder's file stay as they
// were.
TEST_F(UpdateMode, FileThatCannotBeMovedToItsBackupIsLeftAlone) {
    makeX();
    fs::create_directory(folder / "x.pdf.pdfbak");
    writeFile(folder / "x.pdf.pdfbak" / "keep.txt", "kept");
    const std::string old = readFile(folder / "x.pdf");
    EXPECT_EQ(update({"-u", "-m^x\\.pdf$"}).out, impossible("x.pdf"));
    EXPECT_EQ(readFile(folder / "x.pdf"), old);
    EXPECT_EQ(readFile(folder / "x.pdf.pdfbak" / "keep.txt"), "kept");
}

}  // namespace
