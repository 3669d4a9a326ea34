// Protected inputs (made with qpdf --encrypt) and protected outputs (-c
// options) of join runs, read back with qpdf and pdftotext.
#include <ctime>
#include <optional>
#include <regex>

#include "integration_preamble.h"
#include "limited_process.h"

namespace {

using testing_support::fixtures::makePdf;
using testing_support::fixtures::Protection;
using testing_support::fixtures::protectPdf;
using testing_support::fixtures::qpdf;
using testing_support::fixtures::qpdfJsonQuery;

// The encryption parameters qpdf reads, as "V R bits P", or "" when the file
// is not encrypted (or does not open with the password).
std::string encryptionOf(const fs::path& path, const std::string& password = "") {
    ProcessResult result = qpdfJsonQuery("encryption", path, password);
    std::string out = result.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool notEncrypted(const fs::path& path) {
    ProcessResult result = qpdf({"--show-encryption", path.string()});
    return result.exitCode == 0 && result.out.find("File is not encrypted") != std::string::npos;
}

// ---------------------------------------------------------------------------
// Protected inputs: a plain file a.pdf and a protected file b.pdf, joined.

struct InputCase {
    const char* name;
    Protection protection;
    std::vector<std::string> options;  // further folvane options
    std::string outcome;               // the line about b.pdf; empty: inserted
    std::string encryption;            // "V R bits P" of the output; empty: not encrypted
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

Protection protection(const std::string& user, int bits, std::vector<std::string> restrictions = {}, bool aes = false) {
    Protection p;
    p.user = user;
    p.owner = "owner";
    p.bits = bits;
    p.aes = aes;
    p.restrictions = std::move(restrictions);
    return p;
}

const std::string kRestricted = "can't insert a file having access restriction <---------\r\n";
const std::string kUndecryptable = "can't handle encryption specifications <-----\r\n";

class ProtectedInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(ProtectedInput, JoinedWithItsRestrictionsOrRefused) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    const InputCase& c = GetParam();
    ScratchFolder sources;
    ScratchFolder folder;
    ASSERT_TRUE(makePdf(folder / "a.pdf", 1, "Plain"));
    ASSERT_TRUE(makePdf(sources / "b.pdf", 2, "Protected"));
    ASSERT_TRUE(protectPdf(sources / "b.pdf", folder / "b.pdf", c.protection));
    ASSERT_TRUE(testing_support::fixtures::hasClassicXref(folder / "b.pdf"));

    std::vector<std::string> args = {"-m^[ab]\\.pdf", "-dout.pdf"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const bool pageWise = !c.options.empty() && c.options.back().rfind("-p", 0) == 0;
    const ProcessResult result = runFolvane(folder.path(), args);

    const bool inserted = c.outcome.empty();
    std::string expected = kRunHeader;
    if (pageWise) {
        expected += "begining of insertion of ./a.pdf...\r\npage 1 of file ./a.pdf inserted...\r\n";
        expected += "begining of insertion of ./b.pdf...\r\n";
        expected +=
            inserted ? "page 1 of file ./b.pdf inserted...\r\npage 2 of file ./b.pdf inserted...\r\n" : c.outcome;
    } else {
        expected += "./a.pdf inserted (1 page(s)).\r\n";
        expected += inserted ? "./b.pdf inserted (2 page(s)).\r\n" : c.outcome;
    }
    const int pages = inserted ? 3 : 1;
    EXPECT_EQ(result.out, expected + endLine(pages));
    EXPECT_EQ(result.exitCode, pages);

    const fs::path out = folder / "out.pdf";
    EXPECT_TRUE(checksClean(out));
    std::vector<SourcePage> expectedPages = pagesOf(folder / "a.pdf", {1});
    if (inserted) expectedPages = expectedPages + pagesOf(sources / "b.pdf", {1, 2});
    expectPages(out, expectedPages);
    if (c.encryption.empty()) {
        EXPECT_TRUE(notEncrypted(out));
    } else {
        EXPECT_EQ(encryptionOf(out), c.encryption);
        EXPECT_NE(qpdf({"--show-encryption", out.string()}).out.find("print low resolution: not allowed"),
                  std::string::npos);
    }
}

const std::vector<InputCase> kInputCases = {
    {"Rc40OwnerPasswordOnly", protection("", 40), {}, "", ""},
    {"Rc128OwnerPasswordOnly", protection("", 128), {}, "", ""},
    {"Rc40WithoutPrinting", protection("", 40, {"--print=n"}), {}, "", "1 2 40 -8"},
    // 128-bit files withhold high-quality printing (bit 12) as well.
    // A carried 128-bit key stays 128 bits long.
    {"Rc128WithoutPrinting", protection("", 128, {"--print=none"}), {}, "", "2 3 128 -2056"},
    {"Rc128WithoutPrintingPageWise", protection("", 128, {"--print=none"}), {"-p*"}, "", "2 3 128 -2056"},
    {"UserPasswordNotGiven", protection("secret", 128), {}, kUndecryptable, ""},
    {"Aes128", protection("", 128, {}, true), {}, kUndecryptable, ""},
    {"Aes256", protection("", 256, {}, true), {}, kUndecryptable, ""},
    {"NeverEncryptRefusesRestricted", protection("", 40, {"--print=n"}), {"-x"}, kRestricted, ""},
    {"NeverEncryptRefusesRestrictedPageWise", protection("", 128, {"--print=none"}), {"-x", "-p*"}, kRestricted, ""},
    {"NeverEncryptTakesUnrestricted", protection("", 128), {"-x"}, "", ""},
    {"NeverEncryptTakesUnrestrictedPageWise", protection("", 40), {"-x", "-p*"}, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Encryption, ProtectedInput, ::testing::ValuesIn(kInputCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---------------------------------------------------------------------------
// Outputs protected by the -c options.

struct OutputCase {
    const char* name;
    std::vector<std::string> options;
    std::string password;                        // opens the output
    std::string encryption;                      // "V R bits P"; empty: not encrypted
    bool ownerPassword = false;                  // the password is the owner's
    std::string ignoredLetters = std::string();  // the -cR letters named as ignored
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class ProtectedOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ProtectedOutput, QpdfReadsTheSettings) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    const OutputCase& c = GetParam();
    ScratchFolder folder;
    ASSERT_TRUE(makePdf(folder / "a.pdf", 2, "Alpha", {"--compress"}));
    ASSERT_TRUE(makePdf(folder / "b.pdf", 1, "Beta", {"--title", "Beta (report)"}));
    std::vector<std::string> args = {"-m^[ab]\\.pdf", "-dout.pdf", "-sTSecret_(title)"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProcessResult result = runFolvane(folder.path(), args);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.err, c.ignoredLetters.empty() ? std::string()
                                                   : "the letters " + c.ignoredLetters +
                                                         " of -cR are ignored: only a, m, p and s withhold "
                                                         "permissions <--------------\r\n");
    const fs::path out = folder / "out.pdf";
    const std::string bytes = readFile(out);
    EXPECT_EQ(bytes.substr(0, 17), "%PDF-1.4\r\n%\xE9\xE0\xE8\xF9\r\n");
    const std::vector<SourcePage> pages = pagesOf(folder / "a.pdf", {1, 2}) + pagesOf(folder / "b.pdf", {1});

    if (c.encryption.empty()) {
        EXPECT_TRUE(notEncrypted(out));
        EXPECT_TRUE(checksClean(out));
        EXPECT_EQ(bytes.find("/Encrypt"), std::string::npos);
        EXPECT_EQ(bytes.find("/ID"), std::string::npos);
        expectPages(out, pages);
        return;
    }

    const ProcessResult shown = qpdf({"--show-encryption", "--password=" + c.password, out.string()});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(
        shown.out.find(c.ownerPassword ? "Supplied password is owner password" : "Supplied password is user password"),
        std::string::npos)
        << shown.out;
    EXPECT_EQ(encryptionOf(out, c.password), c.encryption);
    EXPECT_TRUE(checksClean(out, c.password));
    if (!c.password.empty()) {
        EXPECT_NE(qpdf({"--check", "--password=wrong", out.string()}).exitCode, 0) << "a wrong password fails";
    }

    // The decrypted copy holds the pages and the information.
    const fs::path plain = folder / "plain.pdf";
    ASSERT_EQ(qpdf({"--password=" + c.password, "--decrypt", out.string(), plain.string()}).exitCode, 0);
    expectPages(plain, pages);
    EXPECT_EQ(testing_support::fixtures::qpdfInfoEntry(plain, "/Title"), "Secret (title)");
    EXPECT_EQ(testing_support::fixtures::qpdfInfoEntry(plain, "/Producer"), "Folvane version 1.0.13");

    // The /Encrypt object is the last object, named by the trailer with the /ID.
    const std::regex trailer(
        "trailer\r\n<<\r\n/Size (\\d+)\r\n/Root \\d+ 0 R\r\n/Info \\d+ 0 R\r\n/Encrypt (\\d+) 0 R\r\n"
        "/ID \\[<([0-9a-f]{32})><([0-9a-f]{32})>\\]\r\n>>\r\nstartxref\r\n\\d+\r\n%%EOF$");
    std::smatch match;
    const std::size_t at = bytes.rfind("trailer\r\n");
    ASSERT_NE(at, std::string::npos);
    const std::string tail = bytes.substr(at);
    ASSERT_TRUE(std::regex_match(tail, match, trailer)) << tail;
    EXPECT_EQ(std::stoi(match[2]), std::stoi(match[1]) - 1);
    EXPECT_EQ(match[3], match[4]);
    EXPECT_NE(bytes.find("\r\n" + std::string(match[2]) + " 0 obj\r\n<<\r\n/Filter /Standard\r\n"), std::string::npos);
}

const std::vector<OutputCase> kOutputCases = {
    {"UserPassword", {"-cUsecret"}, "secret", "1 2 40 -4"},
    {"OwnerPasswordAlone", {"-cOboss"}, "", ""},
    {"WithoutPrinting", {"-cRp"}, "", "1 2 40 -8"},
    {"WithholdingEverything", {"-cRpmsa"}, "", "1 2 40 -64"},
    {"UnknownLettersWithholdNothing", {"-cRxyz"}, "", "", false, "xyz"},
    {"KeyLength16", {"-cL16", "-cUsecret"}, "secret", "2 3 128 -4"},
    {"KeyLength7", {"-cL7", "-cRs"}, "", "2 3 56 -20"},
    {"KeyLengthBelowFive", {"-cL4", "-cUsecret"}, "secret", "1 2 40 -4"},
    {"KeyLengthAlone", {"-cL16"}, "", ""},
    {"OwnerAndUserPasswords", {"-cUuser", "-cOboss", "-cRm", "-cL16"}, "boss", "2 3 128 -12", true},
    {"NeverEncrypt", {"-cUsecret", "-cRp", "-x"}, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Encryption, ProtectedOutput, ::testing::ValuesIn(kOutputCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Letters of -cR that withhold nothing are named on the error stream, once a
// run; the others withhold their permissions as ever.
TEST(ProtectedOutputLetters, IgnoredLettersAreNamed) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf");
    struct Case {
        std::vector<std::string> options;
        std::string ignored;     // the letters named; empty: no line
        std::string encryption;  // "V R bits P"; empty: not encrypted
    };
    const std::vector<Case> cases = {
        {{"-cRxyz"}, "xyz", ""},           {{"-cRP"}, "P", ""},                   // letters are case-sensitive
        {{"-cRPpxPx"}, "Px", "1 2 40 -8"}, {{"-cRx", "-cRs"}, "", "1 2 40 -20"},  // the last restriction text counts
        {{"-cRpmsa"}, "", "1 2 40 -64"},   {{"-cRP", "-lP1"}, "P", ""},  // one line for the run, not one per part
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.front() + (c.options.size() > 1 ? " " + c.options.back() : ""));
        ScratchFolder folder;
        ASSERT_TRUE(makePdf(folder / "a.pdf", 2, "Alpha"));
        std::vector<std::string> args = {"-m^a\\.pdf", "-dout.pdf"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProcessResult result = runFolvane(folder.path(), args);
        EXPECT_EQ(result.exitCode, 2);
        const std::string line =
            c.ignored.empty() ? ""
                              : "the letters " + c.ignored +
                                    " of -cR are ignored: only a, m, p and s withhold permissions <--------------\r\n";
        EXPECT_EQ(result.err, line);
        const fs::path out = folder / (c.options.back() == "-lP1" ? "out_01.pdf" : "out.pdf");
        if (c.encryption.empty())
            EXPECT_TRUE(notEncrypted(out));
        else
            EXPECT_EQ(encryptionOf(out), c.encryption);

        // An update run names them too.
        std::vector<std::string> update = {"-uK", "-m^a\\.pdf$"};
        for (const std::string& option : c.options)
            if (option != "-lP1") update.push_back(option);
        EXPECT_EQ(runFolvane(folder.path(), update).err, line) << "update";
    }
}

// ---------------------------------------------------------------------------
// Protection kept by an update, and carried restrictions that hold.

bool pikepdfAvailable() { return testing_support::fixtures::pythonHasModules({"pikepdf"}); }

// How pikepdf opens path with password: "refused", or "owner"/"user" followed
// by the key bits, /P, /R, /V and the first file identifier in hexadecimal.
std::string openedBy(const fs::path& path, const std::string& password) {
    ProcessResult result = testing_support::fixtures::runOracle("pikepdf_opened.py", {path.string(), password});
    std::string out = result.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// What qpdf says the password is: "owner", "user", or "refused".
std::string qpdfPasswordKind(const fs::path& path, const std::string& password) {
    const ProcessResult shown = qpdf({"--show-encryption", "--password=" + password, path.string()});
    if (shown.out.find("Supplied password is owner password") != std::string::npos) return "owner";
    if (shown.out.find("Supplied password is user password") != std::string::npos) return "user";
    return "refused";
}

// The pikepdf line of a file opened with password, as "kind bits P R V id".
std::string withKind(const std::string& line, const std::string& kind) {
    const std::size_t blank = line.find(' ');
    return blank == std::string::npos ? kind : kind + line.substr(blank);
}

struct UpdateCase {
    const char* name;
    Protection protection;             // of the file updated (user password empty)
    std::vector<std::string> options;  // of the update, -u and -m aside
    // Each password tried on the new file, and what it opens it as
    // ("owner", "user", "refused").
    std::vector<std::pair<std::string, std::string>> passwords;
    std::string encryption;  // "V R bits P" of the new file; empty: as the file's
};

void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class UpdatedProtection : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdatedProtection, SamePasswordsSameRightsUnlessSetAnew) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    if (!pikepdfAvailable()) GTEST_SKIP() << "missing tool: python3-pikepdf";
    const UpdateCase& c = GetParam();
    ScratchFolder sources;
    ScratchFolder folder;
    ASSERT_TRUE(makePdf(sources / "x.pdf", 2, "Kept", {"--title", "Old"}));
    ASSERT_TRUE(protectPdf(sources / "x.pdf", folder / "x.pdf", c.protection));
    const std::string before = openedBy(folder / "x.pdf", "");
    ASSERT_EQ(before.rfind("user ", 0), 0u) << before;
    const std::string original = readFile(folder / "x.pdf");

    std::vector<std::string> args = {"-u", "-m^x\\.pdf$", "-sTNew"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProcessResult result = runFolvane(folder.path(), args);
    EXPECT_EQ(result.out, "file ./x.pdf updated\r\n");
    EXPECT_EQ(result.err, "");
    const fs::path updated = folder / "x.pdf";
    EXPECT_EQ(readFile(folder / "x.pdf.pdfbak"), original) << "the old file is its backup";

    if (c.encryption.empty()) {
        // Revision, key length, permissions and identifier as they were.
        EXPECT_EQ(encryptionOf(updated), encryptionOf(folder / "x.pdf.pdfbak"));
        EXPECT_EQ(openedBy(updated, ""), before);
        EXPECT_EQ(openedBy(updated, c.protection.owner), withKind(before, "owner"));
    } else {
        const std::string opener = c.passwords.front().first;
        EXPECT_EQ(encryptionOf(updated, opener), c.encryption);
    }
    for (const auto& [password, kind] : c.passwords) {
        SCOPED_TRACE("password \"" + password + "\"");
        EXPECT_EQ(qpdfPasswordKind(updated, password), kind);
        const std::string seen = openedBy(updated, password);
        EXPECT_EQ(seen.substr(0, seen.find(' ')), kind);
        if (kind != "refused") {
            EXPECT_TRUE(checksClean(updated, password));
        }
        // pdftotext takes the password as a user password.
        if (kind == "user") expectPages(updated, pagesOf(sources / "x.pdf", {1, 2}), password);
    }
    const std::string& opener = c.passwords.front().first;
    const fs::path plain = folder / "plain.pdf";
    ASSERT_EQ(qpdf({"--password=" + opener, "--decrypt", updated.string(), plain.string()}).exitCode, 0);
    EXPECT_EQ(testing_support::fixtures::qpdfInfoEntry(plain, "/Title"), "New");
}

const std::vector<UpdateCase> kUpdateCases = {
    {"Rc128OwnerPasswordAndRestrictions",
     protection("", 128, {"--print=none", "--modify=none"}),
     {},
     {{"", "user"}, {"owner", "owner"}, {"wrong", "refused"}},
     ""},
    {"Rc40WithoutPrinting", protection("", 40, {"--print=n"}), {}, {{"", "user"}, {"owner", "owner"}}, ""},
    {"Rc128NothingWithheld", protection("", 128), {}, {{"", "user"}, {"owner", "owner"}}, ""},
    // New settings replace the old ones; the file's withheld permissions and
    // key length stay, behind an owner password nobody is given.
    {"NewUserPassword",
     protection("", 128, {"--print=none"}),
     {"-cUnew"},
     {{"new", "user"}, {"", "refused"}, {"owner", "refused"}},
     "2 3 128 -2056"},
    {"NewOwnerPassword",
     protection("", 40, {"--print=n"}),
     {"-cOknown"},
     {{"", "user"}, {"known", "owner"}, {"owner", "refused"}},
     "1 2 40 -8"},
    {"NewKeyLength",
     protection("", 40, {"--print=n"}),
     {"-cL16", "-cUnew"},
     {{"new", "user"}, {"", "refused"}},
     "2 3 128 -8"},
};

INSTANTIATE_TEST_SUITE_P(Encryption, UpdatedProtection, ::testing::ValuesIn(kUpdateCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A join that carries an input's withheld permissions, with no owner password
// given, gets an owner password of its own that nobody knows: the empty or
// the user's password opens it as a user, with the restrictions; the key is
// as long as the longest key carried. -cO gives a known one.
TEST(CarriedRestrictions, HoldBehindAnUnknownOwnerPassword) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    if (!pikepdfAvailable()) GTEST_SKIP() << "missing tool: python3-pikepdf";
    struct Case {
        const char* name;
        std::vector<Protection> inputs;  // b.pdf, c.pdf, ... (a.pdf is plain)
        std::vector<std::string> options;
        std::vector<std::pair<std::string, std::string>> passwords;  // password, kind
        std::string encryption;
    };
    const std::vector<Case> cases = {
        {"Rc128Restricted",
         {protection("", 128, {"--print=none"})},
         {},
         {{"", "user"}, {"owner", "refused"}},
         "2 3 128 -2056"},
        {"Rc40Restricted",
         {protection("", 40, {"--extract=n"})},
         {},
         {{"", "user"}, {"owner", "refused"}},
         "1 2 40 -20"},
        {"LongestKeyOfTwo", {protection("", 40, {"--print=n"}), protection("", 128)}, {}, {{"", "user"}}, "2 3 128 -8"},
        {"UserPasswordGiven",
         {protection("", 40, {"--print=n"})},
         {"-cUpw"},
         {{"pw", "user"}, {"", "refused"}},
         "1 2 40 -8"},
        {"OwnerPasswordGiven",
         {protection("", 128, {"--modify=none"})},
         {"-cOboss"},
         {{"", "user"}, {"boss", "owner"}},
         "2 3 128 -1324"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder sources;
        ScratchFolder folder;
        ASSERT_TRUE(makePdf(folder / "a.pdf", 1, "Plain"));
        std::vector<SourcePage> pages = pagesOf(folder / "a.pdf", {1});
        for (std::size_t i = 0; i < c.inputs.size(); ++i) {
            const std::string name = std::string(1, static_cast<char>('b' + i)) + ".pdf";
            ASSERT_TRUE(makePdf(sources / name, 1, "Input " + name));
            ASSERT_TRUE(protectPdf(sources / name, folder / name, c.inputs[i]));
            pages = pages + pagesOf(sources / name, {1});
        }
        std::vector<std::string> args = {"-m^[a-d]\\.pdf", "-dout.pdf"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProcessResult result = runFolvane(folder.path(), args);
        EXPECT_EQ(result.exitCode, static_cast<int>(pages.size()));
        EXPECT_EQ(result.err, "");
        const fs::path out = folder / "out.pdf";
        EXPECT_EQ(encryptionOf(out, c.passwords.front().first), c.encryption);
        for (const auto& [password, kind] : c.passwords) {
            SCOPED_TRACE("password \"" + password + "\"");
            EXPECT_EQ(qpdfPasswordKind(out, password), kind);
            const std::string seen = openedBy(out, password);
            EXPECT_EQ(seen.substr(0, seen.find(' ')), kind);
            // pdftotext takes the password as a user password.
            if (kind == "user") expectPages(out, pages, password);
        }
        // Drawn afresh each run: a second run's /O differs.
        const std::string first = readFile(out);
        ASSERT_EQ(runFolvane(folder.path(), args).exitCode, static_cast<int>(pages.size()));
        const std::string second = readFile(out);
        const auto ownerEntry = [](const std::string& bytes) {
            const std::size_t at = bytes.rfind("/O (");
            return at == std::string::npos ? std::string() : bytes.substr(at, 40);
        };
        if (c.options.empty() || c.options.front() != "-cOboss") {
            EXPECT_NE(ownerEntry(first), ownerEntry(second));
        }
    }
}

// Rendered pages of one file (pdftoppm, PPM bytes per page).
std::vector<std::string> renderedPages(const fs::path& path, const fs::path& folder, const std::string& password) {
    std::vector<std::string> args = {"-r", "20"};
    if (!password.empty()) args.insert(args.end(), {"-upw", password});
    const fs::path prefix = folder / path.stem();
    args.insert(args.end(), {path.string(), prefix.string()});
    std::vector<std::string> pages;
    if (testing_support::runProgram("pdftoppm", args).exitCode != 0) return pages;
    for (const std::string& name : filesIn(folder)) {
        if (name.rfind(path.stem().string() + "-", 0) == 0) pages.push_back(readFile(folder / name));
    }
    return pages;
}

// Large compressed image streams of a protected input are decrypted and
// encrypted again with the output's own key.
TEST(EncryptedOutput, ImagesOfAProtectedInputSurviveReencryption) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext", "pdftoppm");
    ScratchFolder sources;
    ScratchFolder folder;
    ScratchFolder renders;
    ASSERT_TRUE(makePdf(sources / "image.pdf", 2, "Picture", {"--image-kb", "300", "--compress"}));
    ASSERT_TRUE(protectPdf(sources / "image.pdf", folder / "in.pdf", protection("", 40, {"--print=n"})));
    const ProcessResult result = runFolvane(folder.path(), {"-min\\.pdf", "-dout.pdf", "-cL16", "-cUpw"});
    EXPECT_EQ(result.exitCode, 2);
    const fs::path out = folder / "out.pdf";
    EXPECT_TRUE(checksClean(out, "pw"));
    EXPECT_EQ(encryptionOf(out, "pw"), "2 3 128 -8") << "the input's restriction, the output's key length";
    expectPages(out, pagesOf(sources / "image.pdf", {1, 2}), "pw");
    const std::vector<std::string> expected = renderedPages(sources / "image.pdf", renders.path(), "");
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_TRUE(renderedPages(out, renders.path(), "pw") == expected) << "the pages look the same";
}

// When the encrypted copy cannot be written (a file-size limit that the
// plain copy fits under, and the encrypted one, holding more, does not),
// the run says so on stderr, fails, and leaves no file under the output's
// name nor any scratch file.
TEST(EncryptedOutput, NoPlainOutputWhenTheEncryptedCopyFails) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf");
    ScratchFolder folder;
    ASSERT_TRUE(makePdf(folder / "a.pdf", 2, "Alpha"));
    // The whole unencrypted output is larger than the plain copy written
    // before the encryption pass (it has its table) and smaller than the
    // encrypted copy (that has the /Encrypt dictionary and the identifier too).
    ASSERT_EQ(runFolvane(folder.path(), {"-ma\\.pdf", "-dplain.pdf", "-cUsecret", "-x"}).exitCode, 2);
    const std::uintmax_t limit = fs::file_size(folder / "plain.pdf");
    fs::remove(folder / "plain.pdf");
    testing_support::Limits limits;
    limits.fileSize = limit;
    const testing_support::LimitedRun result =
        testing_support::runLimited(FOLVANE_BINARY, {"-ma\\.pdf", "-dout.pdf", "-cUsecret"}, folder.path(), limits);
    EXPECT_EQ(result.err, "can't write out.pdf: File too large\r\n");
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"a.pdf"});
    EXPECT_TRUE(result.out.ends_with(endLine(2))) << result.out;
}

}  // namespace
