// Opening real files written by independent tools (reportlab through
// make_pdf.py, qpdf, pdfunite), checked against what qpdf reads in them; and
// creating an output.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "fixtures.h"
#include "input/pdf_input.h"
#include "objects/output_xref_table.h"
#include "output/pdf_output.h"
#include "pdf_test_files.h"

using namespace folvane;

namespace {

namespace fs = std::filesystem;
namespace fx = testing_support::fixtures;
using fx::buildPdf;
using testing_support::readFile;
using testing_support::ScratchFolder;
using testing_support::writeFile;

// The title holds parentheses and the author a backslash, characters that a literal string must
// escape, so both must survive writing and reading; the title is 20 characters long.
const char* const kAlphaTitle = "Alpha (first) report";
const char* const kAlphaAuthor = "Ann \\ Lee";

// The input files, made once for the whole program.
class Inputs {
public:
    // A function-local static, so the files are built once, by the first test that asks, and the
    // external tools run at most once per program.
    static Inputs& get() {
        static Inputs inputs;
        return inputs;
    }
    bool ready() const { return ready_; }
    // Path of a fixture file inside the scratch folder.
    fs::path operator/(const std::string& name) const { return folder_ / name; }
    // Every file to open, each with a classic cross-reference table.
    const std::vector<std::string>& names() const { return names_; }

private:
    Inputs() {
        // The && chain stops at the first step that fails, leaving ready_ false and later files
        // unmade. The joined file is made after alpha and beta, its inputs. updated.pdf gets a
        // later section that changes its title.
        ready_ = fx::makePdf(folder_ / "alpha.pdf", 4, "Alpha",
                             {"--title", kAlphaTitle, "--author", kAlphaAuthor, "--subject", "Opening", "--keywords",
                              "pdf, tests", "--creator", "make_pdf", "--form-fields", "3"}) &&
                 fx::makePdf(folder_ / "beta.pdf", 5, "Beta",
                             {"--title", "Beta", "--tree-fanout", "2", "--inline-acroform", "--form-fields", "2",
                              "--outlines", "--link", "1:5"}) &&
                 fx::makePdf(folder_ / "updated.pdf", 2, "Gamma", {"--title", "Old", "--update-title", "New title"}) &&
                 fx::makePdf(folder_ / "many-fields.pdf", 8, "Delta", {"--form-fields", "230"}) &&
                 fx::joinWithQpdf({folder_ / "alpha.pdf", folder_ / "beta.pdf"}, folder_ / "qpdf-joined.pdf");
        // names_ is set even when ready_ is false; tests stop at REQUIRE_INPUTS before using it.
        names_ = {"alpha.pdf", "beta.pdf", "updated.pdf", "many-fields.pdf", "qpdf-joined.pdf"};
        // The last joining tool is optional: without it the list keeps five files. With it, a
        // failed join turns ready_ false even though the other files exist.
        if (ready_ && testing_support::toolAvailable("pdfunite")) {
            ready_ =
                fx::joinWithPdfunite({folder_ / "beta.pdf", folder_ / "alpha.pdf"}, folder_ / "pdfunite-joined.pdf");
            names_.push_back("pdfunite-joined.pdf");
        }
    }
    ScratchFolder folder_;
    std::vector<std::string> names_;
    bool ready_ = false;
};

// Skips the test when the generator or the reference tool is absent, and fails it when both exist
// but a fixture could not be made.
#define REQUIRE_INPUTS()                      \
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf"); \
    ASSERT_TRUE(Inputs::get().ready()) << "fixtures not made"

// Walks the page tree first, then copies the listed object numbers in order.
std::vector<std::int32_t> listedPages(PdfInput& file) {
    std::vector<std::int32_t> pages;
    file.readPageTree();
    for (std::int32_t page : file.pages()) pages.push_back(page);
    return pages;
}

std::vector<std::int32_t> listedFields(const PdfInput& file) { return file.fields(); }

TEST(OpenInputTest, PagesInTheOrderQpdfListsThem) {
    REQUIRE_INPUTS();
    for (const std::string& name : Inputs::get().names()) {
        SCOPED_TRACE(name);
        const fs::path path = Inputs::get() / name;
        // Asserted first, so a file written with another table kind fails here rather than in the
        // comparisons.
        ASSERT_TRUE(fx::hasClassicXref(path));
        PdfInput file(path.string());
        ASSERT_TRUE(file.isOpen());
        const std::vector<std::int32_t> expected = fx::qpdfPageObjects(path);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(file.declaredPageCount(), static_cast<std::int32_t>(expected.size()));
        EXPECT_EQ(listedPages(file), expected);
        // Index declaredPageCount must name the last page, so indices here count from 1: for
        // alpha's 4 pages, pageByIndex(4) is the fourth page.
        EXPECT_EQ(file.pageByIndex(file.declaredPageCount()), expected.back());
    }
}

TEST(OpenInputTest, JoinedFilesKeepThePagesOfTheirInputs) {
    REQUIRE_INPUTS();
    // Page identities come from each page's text, so this test also needs a text extractor.
    FOLVANE_SKIP_WITHOUT("pdftotext");
    const std::vector<std::string> alpha = {"Alpha page 1", "Alpha page 2", "Alpha page 3", "Alpha page 4"};
    const std::vector<std::string> beta = {"Beta page 1", "Beta page 2", "Beta page 3", "Beta page 4", "Beta page 5"};
    std::vector<std::string> joined = alpha;
    joined.insert(joined.end(), beta.begin(), beta.end());
    // Alpha's four pages, then beta's five, in the order the inputs were joined; hence 9 declared
    // pages.
    EXPECT_EQ(fx::pageIdentities(Inputs::get() / "qpdf-joined.pdf"), joined);
    PdfInput file((Inputs::get() / "qpdf-joined.pdf").string());
    EXPECT_EQ(file.declaredPageCount(), 9);
}

TEST(OpenInputTest, DocumentInformationAsQpdfReadsIt) {
    REQUIRE_INPUTS();
    for (const std::string& name : Inputs::get().names()) {
        SCOPED_TRACE(name);
        const fs::path path = Inputs::get() / name;
        PdfInput file(path.string());
        ASSERT_TRUE(file.isOpen());
        // operator[] gives an empty string for a key the tool did not report, which matches
        // getInfo's empty result for an absent entry.
        std::map<std::string, std::string> expected = fx::qpdfInfo(path);
        for (std::size_t i = 0; i < kInformationKeyCount; ++i) {
            const std::string key = kInformationKeys[i];
            EXPECT_EQ(file.getInfo(key), expected[key]) << key;
        }
    }
    PdfInput alpha((Inputs::get() / "alpha.pdf").string());
    EXPECT_EQ(alpha.getInfo("/Title"), kAlphaTitle);
    // 20 bytes, the title's length, so the parentheses come back without escapes.
    EXPECT_EQ(alpha.getInfo("/Title").size(), 20u);
    EXPECT_EQ(alpha.getInfo("/Author"), kAlphaAuthor);
    EXPECT_EQ(alpha.getInfo("/Producer"), "");
    // The title of the newest section of an updated file.
    PdfInput updated((Inputs::get() / "updated.pdf").string());
    EXPECT_EQ(updated.getInfo("/Title"), "New title");
}

TEST(OpenInputTest, FormFieldsAsQpdfReadsThem) {
    REQUIRE_INPUTS();
    for (const std::string& name : Inputs::get().names()) {
        SCOPED_TRACE(name);
        const fs::path path = Inputs::get() / name;
        PdfInput file(path.string());
        ASSERT_TRUE(file.isOpen());
        const std::vector<std::int32_t> expected = fx::qpdfFormFields(path);
        EXPECT_EQ(listedFields(file), expected);
        EXPECT_EQ(file.fieldCount(), static_cast<std::int32_t>(expected.size()));
    }
    PdfInput alpha((Inputs::get() / "alpha.pdf").string());
    // Alpha's form is an object of its own, so its number is positive; beta's form is written
    // inline and reads -1 below.
    EXPECT_GT(alpha.form().object, 0);
    EXPECT_EQ(alpha.fieldCount(), 3);
    EXPECT_EQ(alpha.form().appearance.render(false), "/Helv 0 Tf 0 g");
    EXPECT_EQ(alpha.form().resources, 0);  // a dictionary written in place, kept as text
    // rfind with position 0 only tests for a prefix: the text must start with "<<".
    EXPECT_EQ(alpha.form().resourcesText.rfind("<<", 0), 0u) << alpha.form().resourcesText;
    EXPECT_NE(alpha.form().resourcesText.find("/Font"), std::string::npos) << alpha.form().resourcesText;
    std::string form;
    // readObject returns the object's whole text, up to and including endobj.
    ASSERT_TRUE(alpha.readObject(alpha.form().object, form));
    EXPECT_EQ(form.substr(form.size() - 6), "endobj");
    EXPECT_NE(form.find("/Fields"), std::string::npos);

    // More fields than the list's first room: none is lost.
    PdfInput many((Inputs::get() / "many-fields.pdf").string());
    // All 230 must be counted.
    EXPECT_EQ(many.fieldCount(), 230);

    PdfInput beta((Inputs::get() / "beta.pdf").string());
    // -1 marks a form written inside the catalog, which has no object number of its own.
    EXPECT_EQ(beta.form().object, -1);
    EXPECT_EQ(beta.fieldCount(), 2);
}

TEST(OpenInputTest, MissingInputIsNotOpen) {
    ScratchFolder folder;
    PdfInput file((folder / "absent.pdf").string());
    EXPECT_FALSE(file.isOpen());
    // A file that does not open has no security handler and no declared pages, and readPageTree
    // finds none.
    EXPECT_EQ(file.securityHandler(), nullptr);
    EXPECT_EQ(file.declaredPageCount(), 0);
    file.readPageTree();
    EXPECT_EQ(file.foundPageCount(), 0);
}

TEST(OpenInputTest, InformationValuesThatAreNotStringsStayEmpty) {
    // An indirect value is resolved; a value that is no string is kept
    // among the other entries, and so is every key of another name.
    ScratchFolder folder;
    const fs::path path = folder / "info.pdf";
    // The bodies are numbered from 1; the catalog is object 1 and the information object 4, whose
    // title is a reference to object 5.
    writeFile(path, buildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] >>",
                              "<< /Title 5 0 R /Author (Ann) /Subject <48656C6C6F> /Keywords /Name >>", "(Report)"},
                             1, 4));
    // When the tool exists, the handwritten file must first pass its check, so a failure below
    // belongs to the reader.
    if (testing_support::toolAvailable("qpdf")) {
        ASSERT_EQ(testing_support::runProgram("qpdf", {"--check", path.string()}).exitCode, 0)
            << "the file written here is not valid";
    }
    PdfInput file(path.string());
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.declaredPageCount(), 1);
    EXPECT_EQ(file.getInfo("/Title"), "Report");
    EXPECT_EQ(file.getInfo("/Author"), "Ann");
    // The hex string is read to its bytes.
    EXPECT_EQ(file.getInfo("/Subject"), "Hello");
    EXPECT_EQ(file.getInfo("/Keywords"), "");
    const std::vector<InformationPair>& others = file.information().otherEntries();
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].key, "/Keywords");
    EXPECT_EQ(others[0].value, "/Name");
}

// An object number of 0 means none was found, and an acroFormObject of -1 means a form written
// inline; root is the catalog number given to buildPdf and may name an object with no body.
struct SmallFileCase {
    const char* name;
    std::vector<std::string> bodies;  // objects 1, 2, ...
    int root;
    std::int32_t pagesObject;
    std::int32_t pageCount;
    std::int32_t acroFormObject;
    std::vector<std::int32_t> fields;
    std::string title;
    std::string message;  // on standard error
};

const std::string kPages = "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>";
const std::string kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] >>";
const std::string kInfo = "<< /Title (Report) >>";
const std::string kForm = "<< /Fields [ 4 0 R 7 0 R ] >>";

// Root 7 has no body, so its entry has no offset; the message must appear on standard error and
// the catalog is still read. In the null-form case, /Fields under /ViewerPreferences must not be
// taken for the form's. In the 12000-byte case, /Fields comes after the padding.
const std::vector<SmallFileCase>& smallFileCases() {
    static const std::vector<SmallFileCase> cases = {
        {"everything",
         {"<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>", kPages, kPage, kInfo, kForm},
         1,
         2,
         1,
         5,
         {4, 7},
         "Report",
         ""},
        {"root without offset: read from the start of the file",
         {"<< /Type /Catalog /Pages 2 0 R >>", kPages, kPage, kInfo},
         7,
         2,
         1,
         0,
         {},
         "Report",
         "offset null, objet 7\r\n"},
        {"catalog without /Pages",
         {"<< /Type /Catalog /AcroForm 5 0 R >>", kPages, kPage, kInfo, kForm},
         1,
         0,
         0,
         0,
         {},
         "",
         ""},
        {"pages without /Count: the form is read, not the information",
         {"<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] >>", kPage, kInfo,
          kForm},
         1,
         2,
         0,
         5,
         {4, 7},
         "",
         ""},
        {"direct form",
         {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ 3 0 R ] /DA (x) >> >>", kPages, kPage, kInfo},
         1,
         2,
         1,
         -1,
         {3},
         "Report",
         ""},
        {"form of 12000 bytes",
         {"<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>", kPages, kPage, kInfo,
          "<< /Padding [ " + std::string(12000, '0') + " ] /Fields [ 9 0 R ] >>"},
         1,
         2,
         1,
         5,
         {9},
         "Report",
         ""},
        {"form that is null",
         {"<< /Type /Catalog /AcroForm null /Pages 2 0 R /ViewerPreferences << /Fields [ 3 0 R ] >> >>", kPages, kPage,
          kInfo},
         1,
         2,
         1,
         0,
         {},
         "Report",
         ""},
        // As pdfTeX writes it: the fonts of /DR are no fields.
        {"fields an array object, /DR after them",
         {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields 6 0 R /DR << /Font << /Helv 8 0 R >> >> "
          "/DA (/Helv 0 Tf 0 g) >> >>",
          kPages, kPage, kInfo, "<< /Type /Font >>", "[ 7 0 R 3 0 R ]"},
         1,
         2,
         1,
         -1,
         {7, 3},
         "Report",
         ""},
        {"fields an array object that is missing",
         {"<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>", kPages, kPage, kInfo,
          "<< /Fields 9 0 R /DR << /Font << /Helv 8 0 R >> >> >>"},
         1,
         2,
         1,
         5,
         {},
         "Report",
         ""},
        {"form without fields",
         {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /DA (x) >> >>", kPages, kPage, kInfo},
         1,
         2,
         1,
         -1,
         {},
         "Report",
         ""},
    };
    return cases;
}

TEST(OpenInputTest, SmallFilesWrittenHere) {
    for (const SmallFileCase& c : smallFileCases()) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const fs::path path = folder / "small.pdf";
        writeFile(path, buildPdf(c.bodies, c.root, 4));
        // Only the constructor's output is captured, so message must equal exactly what opening
        // printed; that is empty in most cases.
        testing::internal::CaptureStderr();
        PdfInput file(path.string());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        ASSERT_TRUE(file.isOpen());
        EXPECT_EQ(file.pagesObject(), c.pagesObject);
        EXPECT_EQ(file.declaredPageCount(), c.pageCount);
        EXPECT_EQ(file.form().object, c.acroFormObject);
        EXPECT_EQ(listedFields(file), c.fields);
        EXPECT_EQ(file.fieldCount(), static_cast<std::int32_t>(c.fields.size()));
        EXPECT_EQ(file.getInfo("/Title"), c.title);
    }
}

TEST(OpenInputTest, FieldsEndAtTheFirstNumberZero) {
    struct Case {
        const char* form;
        std::vector<std::int32_t> fields;
    };
    // [4 0 R 0 0 R 7 0 R] yields only 4, a list that starts with 0 0 R yields none, and an object
    // number beyond int32 yields none.
    for (const Case& c : {Case{kForm.c_str(), {4, 7}}, Case{"<< /Fields [ 4 0 R 0 0 R 7 0 R ] >>", {4}},
                          Case{"<< /Fields [ 0 0 R 7 0 R ] >>", {}}, Case{"<< /Fields [ 99999999999 0 R ] >>", {}}}) {
        SCOPED_TRACE(c.form);
        ScratchFolder folder;
        const fs::path path = folder / "form.pdf";
        writeFile(path,
                  buildPdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>", kPages, kPage, kInfo, c.form}, 1, 4));
        PdfInput file(path.string());
        ASSERT_TRUE(file.isOpen());
        EXPECT_EQ(file.fieldCount(), static_cast<std::int32_t>(c.fields.size()));
        EXPECT_EQ(file.fields(), c.fields);
        EXPECT_EQ(file.fields(), c.fields) << "the list is the same each time";
    }
}

TEST(OpenInputTest, RootWithoutEndobjGivesAnOpenFileWithoutPages) {
    ScratchFolder folder;
    const fs::path path = folder / "cut.pdf";
    // The root is the last object; blanking its "endobj" keeps every offset.
    std::string pdf = buildPdf({kPages, kPage, kInfo, "<< /Type /Catalog /Pages 1 0 R >>"}, 4, 3);
    pdf.replace(pdf.rfind("endobj"), 6, "      ");
    writeFile(path, pdf);
    PdfInput file(path.string());
    ASSERT_TRUE(file.isOpen());
    // With the catalog unreadable, neither /Pages nor /Info is reached: no tree object, no
    // declared pages, no title.
    EXPECT_EQ(file.pagesObject(), 0);
    EXPECT_EQ(file.declaredPageCount(), 0);
    EXPECT_EQ(file.getInfo("/Title"), "");
}

// ---------------------------------------------------------------------------
// Creating an output.

TEST(CreateOutputTest, HeaderAndTableOfANewOutput) {
    ScratchFolder folder;
    const fs::path path = folder / "out.pdf";
    PdfOutput output(path.string());
    ASSERT_TRUE(output.isOpen());
    PdfInput missing((folder / "absent.pdf").string());
    // A missing input is refused as unreadable while the output is open; after close the same call
    // reports closed instead, as tested below.
    EXPECT_EQ(output.insertFile(missing).error, FileError::unreadable) << "open, not closed";
    EXPECT_EQ(output.pageCount(), 0);
    ASSERT_TRUE(output.close());
    // Compares the 17 bytes of the header's two CR LF lines: 8 + 2 for the version line, 5 + 2 for
    // the second.
    EXPECT_EQ(readFile(path).substr(0, 17), std::string("%PDF-1.4\r\n%\xE9\xE0\xE8\xF9\r\n", 17));

    // The file written: object 1, reserved at the start, is its page tree.
    PdfInput written(path.string());
    ASSERT_TRUE(written.isOpen());
    EXPECT_EQ(written.pagesObject(), 1);
    EXPECT_EQ(written.declaredPageCount(), 0);
    EXPECT_FALSE(written.isProtected());
    EXPECT_EQ(readFile(path).find("/Encrypt"), std::string::npos) << "no security handler";
    // Entry 0 is free; object 1 is in use with generation 0.
    EXPECT_EQ(written.table().getType(0), 'f');
    EXPECT_EQ(written.table().getType(1), 'n');
    EXPECT_EQ(written.table().getGeneration(1), 0);
    EXPECT_EQ(written.table().version(), "1.4");
}

// The name is taken whole, however long; a name the system refuses (a file
// name longer than it takes) creates nothing, under no shorter name either.
TEST(CreateOutputTest, NameIsTakenWhole) {
    ScratchFolder folder;
    const std::string prefix = folder.path().string() + "/";
    // Keeps the prefix short, so the lengths below are set by the 200- and 300-character
    // components.
    ASSERT_LT(prefix.size(), 40u);
    const std::string sub(200, 'd');
    fs::create_directory(folder / sub);
    // A path of over 400 characters built from components the system accepts: a 200-character
    // folder and a 204-character file name.
    const std::string name = prefix + sub + "/" + std::string(200, 'n') + ".pdf";
    ASSERT_GT(name.size(), 400u);
    {
        PdfOutput output(name);
        ASSERT_TRUE(output.isOpen());
        EXPECT_EQ(output.path(), name);
        EXPECT_TRUE(output.close());
    }
    EXPECT_TRUE(fs::exists(name));
    // Exactly one entry in the sub-folder: the file under its whole name, with no scratch file or
    // shortened copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / sub), fs::directory_iterator()), 1);

    // A single 300-character component; opening fails, and path() still reports the name whole.
    const std::string tooLong = prefix + std::string(300, 'n');
    {
        PdfOutput output(tooLong);
        EXPECT_FALSE(output.isOpen());
        EXPECT_EQ(output.path(), tooLong);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "only the sub-folder";
}

TEST(CreateOutputTest, OutputInAMissingFolderIsNotOpenAndCreatesNothing) {
    ScratchFolder folder;
    const fs::path path = folder / "missing" / "out.pdf";
    {
        PdfOutput output(path.string());
        EXPECT_FALSE(output.isOpen());
        // close on an output that never opened returns false.
        EXPECT_FALSE(output.close()) << "there is nothing to close";
    }
    // Opening does not create the missing folder.
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(CreateOutputTest, AnInputThatIsMissingCreatesNothing) {
    ScratchFolder folder;
    PdfInput file((folder / "x.pdf").string());
    EXPECT_FALSE(file.isOpen());
    // Opening an input never creates its file.
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// Inserting a whole file says what came of it: its pages, or why it was
// not taken in, with nothing inserted.
TEST(CreateOutputTest, WholeFileInsertionTellsItsPagesOrWhyNot) {
    ScratchFolder folder;
    writeFile(folder / "two.pdf", pdf_test_files::flatPdf(2));
    PdfOutput output((folder / "out.pdf").string());
    ASSERT_TRUE(output.isOpen());
    PdfInput missing((folder / "absent.pdf").string());
    // A refused insertion is not inserted, carries the reason and counts zero pages.
    const FileInsertion refused = output.insertFile(missing);
    EXPECT_FALSE(refused.inserted());
    EXPECT_EQ(refused.error, FileError::unreadable);
    EXPECT_EQ(refused.pages, 0);
    EXPECT_EQ(output.pageCount(), 0);

    PdfInput two((folder / "two.pdf").string());
    const FileInsertion taken = output.insertFile(two);
    EXPECT_TRUE(taken.inserted());
    EXPECT_EQ(taken.pages, 2);
    EXPECT_EQ(output.pageCount(), 2);

    ASSERT_TRUE(output.close());
    PdfInput late((folder / "two.pdf").string());
    // After close, insertion is refused as closed, even for a readable input.
    EXPECT_EQ(output.insertFile(late).error, FileError::closed);
}

// The update copy tells whether the input was taken in and whether closing
// gave the file its name; an input not taken in leaves the output open.
TEST(CreateOutputTest, UpdateCopyTellsWhatCameOfIt) {
    ScratchFolder folder;
    const fs::path path = folder / "file.pdf";
    writeFile(path, pdf_test_files::flatPdf(2));
    // Opened with a second name; the input and the output share one path, and a successful copy
    // leaves a file under the second name.
    PdfOutput output(path.string(), path.string() + ".pdfbak");
    ASSERT_TRUE(output.isOpen());
    PdfInput missing((folder / "absent.pdf").string());
    const FileCopy refused = output.copyFile(missing);
    EXPECT_FALSE(refused.copied);
    EXPECT_EQ(refused.inputError, FileError::unreadable);
    EXPECT_EQ(refused.closeFailure, CloseFailure::none);
    // A refused copy leaves the output open, so the second name does not exist yet.
    EXPECT_FALSE(fs::exists(path.string() + ".pdfbak")) << "not closed";
    EXPECT_EQ(output.insertFile(missing).error, FileError::unreadable) << "still open";

    PdfInput file(path.string());
    const FileCopy copy = output.copyFile(file);
    EXPECT_TRUE(copy.copied);
    EXPECT_EQ(copy.inputError, FileError::none);
    EXPECT_EQ(copy.closeFailure, CloseFailure::none);
    // The successful copy has closed the output, so a later insertion reports closed.
    EXPECT_EQ(output.insertFile(file).error, FileError::closed);
    EXPECT_TRUE(fs::exists(path.string() + ".pdfbak"));
}

// An output that an exception (a failed allocation) leaves is discarded:
// nothing new under its name, no scratch file, the file an update would
// replace untouched. So is one that leaves its scope without close(), which
// alone writes it.
TEST(CreateOutputTest, AnOutputLeftByAnExceptionIsDiscarded) {
    // Both ways of opening, with and without the second name; the path already holds bytes that
    // must survive unchanged.
    for (const bool updating : {false, true}) {
        SCOPED_TRACE(updating ? "update" : "join");
        ScratchFolder folder;
        const fs::path source = folder / "in.pdf";
        const fs::path path = folder / "file.pdf";
        writeFile(source, pdf_test_files::flatPdf(2));
        writeFile(path, updating ? pdf_test_files::flatPdf(3) : "an older output");
        const std::string before = readFile(path);
        try {
            std::unique_ptr<PdfOutput> output =
                updating ? std::make_unique<PdfOutput>(path.string(), path.string() + ".pdfbak")
                         : std::make_unique<PdfOutput>(path.string());
            ASSERT_TRUE(output->isOpen());
            PdfInput input(source.string());
            ASSERT_EQ(output->insertFile(input).pages, 2);
            // Thrown while the output is alive, so it leaves through its destructor without
            // close().
            throw std::bad_alloc();
        } catch (const std::bad_alloc&) {}
        // Same bytes as before, and only the two files the test wrote remain.
        EXPECT_EQ(readFile(path), before);
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            ++files;
            EXPECT_TRUE(entry.path() == source || entry.path() == path) << entry.path();
        }
        EXPECT_EQ(files, 2u);
    }
    ScratchFolder folder;
    const fs::path path = folder / "out.pdf";
    writeFile(folder / "in.pdf", pdf_test_files::flatPdf(2));
    // One path serves both passes: the pass left open must not create it, while the closing pass
    // does; the folder then holds in.pdf and out.pdf.
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closed" : "left open");
        {
            PdfOutput output(path.string());
            PdfInput input((folder / "in.pdf").string());
            ASSERT_EQ(output.insertFile(input).pages, 2);
            if (closing) {
                EXPECT_TRUE(output.close());
            }
        }
        EXPECT_EQ(fs::exists(path), closing);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), closing ? 2 : 1)
            << "no scratch file is left";
    }
    // Reads the file written by the closing pass.
    PdfInput written(path.string());
    written.readPageTree();
    EXPECT_EQ(written.foundPageCount(), 2) << "written by close()";
}

TEST(DocumentInformationTest, SetAndGetByTheKeysOfTheTable) {
    ScratchFolder folder;
    PdfOutput output((folder / "out.pdf").string());
    ASSERT_TRUE(output.isOpen());
    // setInfo returns each key's index in kInformationKeys, 0 through 6, or -1 for any other key.
    EXPECT_EQ(kInformationKeyCount, 7u);
    for (std::size_t i = 0; i < kInformationKeyCount; ++i) {
        const std::string value = std::string("value ") + kInformationKeys[i];
        EXPECT_EQ(output.setInfo(kInformationKeys[i], value), static_cast<std::int32_t>(i));
    }
    // render(false) returns the stored value without escapes.
    const auto rawValue = [&output](std::size_t index) { return output.info(index).render(false); };
    EXPECT_EQ(output.setInfo("/Title", "Report"), 0);
    EXPECT_EQ(rawValue(0), "Report");

    // Keys outside the table, or written otherwise, change nothing.
    for (const char* key : {"/Producer", "/title", "Title", "/Title ", "/Titl", ""}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(output.setInfo(key, "other"), -1);
        EXPECT_EQ(rawValue(0), "Report");
        for (std::size_t i = 1; i < kInformationKeyCount; ++i) {
            EXPECT_EQ(rawValue(i), std::string("value ") + kInformationKeys[i]) << kInformationKeys[i];
        }
    }

    // Kept raw, without escapes.
    EXPECT_EQ(output.setInfo("/Subject", "a(b)\\c"), 2);
    EXPECT_EQ(rawValue(2), "a(b)\\c");
}

// A value's raw text, as written; another key has none.
TEST(DocumentInformationTest, RawTextOfAKey) {
    DocumentInformation information;
    // set takes the value's length explicitly, 6 here.
    ASSERT_EQ(information.set("/Subject", "a(b)\\c", 6), 2);
    EXPECT_EQ(information.text("/Subject"), "a(b)\\c");
    EXPECT_EQ(information.text("/Subject").size(), 6u);
    // render(true) escapes both parentheses and the backslash, so 6 raw bytes become 9.
    EXPECT_EQ(information.value(2).render(true), "a\\(b\\)\\\\c") << "the escaped form";
    // A key with no value set reads as empty.
    EXPECT_EQ(information.text("/Producer"), "");
}

}  // namespace
