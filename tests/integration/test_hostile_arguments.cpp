// Command lines and folders that cannot work, told before any work or on one
// line of their own; references in copied text read only where the lexer
// sees them; inputs whose numbers or page counts are far beyond their size.
#include "integration_preamble.h"

namespace {

// Counts overlapping matches, since each search restarts one byte after the last hit: "aa" is
// found twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

// ---------------------------------------------------------------------------
// Arguments told before any work

struct UnusableScript {
    // Passed right after -s and repeated word for word in the expected message, so a directory, a
    // directory with a trailing slash and an absent file each get the same treatment.
    const char* name;
    bool withPattern;  // a name pattern beside the script: its inputs still go in
};

class ScriptThatCannotBeRead : public ::testing::TestWithParam<UnusableScript> {};

// With no name pattern the unreadable script leaves nothing to do. With one, the inputs the
// pattern takes are still joined after the message.
TEST_P(ScriptThatCannotBeRead, IsToldBeforeAnyWork) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    ASSERT_TRUE(fx::makePdf(folder / "y.pdf", 2, "Why"));
    fs::create_directory(folder / "scripts");
    const UnusableScript& script = GetParam();
    std::vector<std::string> args = {std::string("-s") + script.name, "-dout.pdf"};
    if (script.withPattern) args.push_back("-my\\.pdf");
    const ProcessResult run = runFolvane(folder.path(), args);
    // The message is the line's whole text, arrow and CRLF included, because run.out is compared
    // byte for byte.
    const std::string told = std::string("can't open script file ") + script.name + " <--------------\r\n";
    // The script-only case ends at once: empty end line, exit code 0, and the folder holds exactly
    // what the test made.
    if (!script.withPattern) {
        EXPECT_EQ(run.out, kRunHeader + told + endLine(0));
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_FALSE(fs::exists(folder / "out.pdf")) << "no output written";
        EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"scripts", "y.pdf"}));
        return;
    }
    // Exit code 2 matches the two pages inserted, as 1 and 3 do in the tests below for one- and
    // three-page runs.
    EXPECT_EQ(run.out, kRunHeader + told + "./y.pdf inserted (2 page(s)).\r\n" + endLine(2));
    EXPECT_EQ(run.exitCode, 2);
    expectPages(folder / "out.pdf", pagesOf(folder / "y.pdf", {1, 2}));
}

// Cases are named by index because "scripts/" holds a slash, which gtest does not accept in a test
// name. This gives Case0 to Case3.
INSTANTIATE_TEST_SUITE_P(Scripts, ScriptThatCannotBeRead,
                         ::testing::Values(UnusableScript{"scripts", false}, UnusableScript{"scripts/", false},
                                           UnusableScript{"missing.txt", false}, UnusableScript{"scripts", true}),
                         [](const auto& paramInfo) { return "Case" + std::to_string(paramInfo.index); });

TEST(OutputWithoutName, IsToldBeforeAnyInputIsRead) {
    FOLVANE_SKIP_WITHOUT("make_pdf");
    ScratchFolder folder;
    ASSERT_TRUE(fx::makePdf(folder / "y.pdf", 2, "Why"));
    // "-d" names no file and "-dsub/" names only a folder. substr(2) drops the "-d", so the
    // expected message ends in "" or "sub/".
    for (const char* output : {"-d", "-dsub/"}) {
        SCOPED_TRACE(output);
        const ProcessResult run = runFolvane(folder.path(), {"-my\\.pdf", output});
        const std::string name = std::string(output).substr(2);
        EXPECT_EQ(run.out, kRunHeader + ("can't initialize <--------------" + name + "\r\n") + endLine(0));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exitCode, 0);
        // Only the input may remain, which shows the refusal came before any output or scratch
        // file was opened.
        EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"y.pdf"}) << "no scratch file either";
    }
}

// ---------------------------------------------------------------------------
// One line for what the run leaves out

TEST(NameWithControlCharacter, GetsOneLineAndIsLeftOut) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    ASSERT_TRUE(fx::makePdf(folder / "a.pdf", 1, "Alpha"));
    // A copy whose name holds a newline matches \.pdf$. The .txt copy with a newline does not
    // match, so it must get no line at all.
    fs::copy_file(folder / "a.pdf", folder / "b\nc.pdf");
    fs::copy_file(folder / "a.pdf", folder / "unlisted\n.txt");
    const ProcessResult run = runFolvane(folder.path(), {"-m\\.pdf$", "-dout.pdf"});
    // The newline shows as \x0a in the message, and the message goes to err while the joined
    // file's lines go to out.
    EXPECT_EQ(run.err, "the name of ./b\\x0ac.pdf holds a control character: the file is left out <--------------\r\n")
        << "one line, for the name the pattern takes only";
    EXPECT_EQ(run.out, kRunHeader + std::string("./a.pdf inserted (1 page(s)).\r\n") + endLine(1));
    expectPages(folder / "out.pdf", pagesOf(folder / "a.pdf", {1}));
}

// One page object listed 100,001 times: the page-wise limit of one input.
TEST(PageWiseLimit, PagesBeyondItGetOneLine) {
    FOLVANE_SKIP_WITHOUT("qpdf");
    ScratchFolder folder;
    // The same page object 3 is listed 100,001 times. "3 0 R " is 6 bytes, hence the reserve of
    // kListed * 6.
    constexpr int kListed = 100001;
    std::string kids;
    kids.reserve(kListed * 6);
    for (int k = 0; k < kListed; ++k) kids += "3 0 R ";
    writeFile(folder / "many.pdf",
              fx::buildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(kListed) + " >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Resources << >> >>"},
                           1, 0));
    // The range asks for one page more than the limit, so exactly one page (the 100,001st) falls
    // beyond it.
    const ProcessResult run = runFolvane(folder.path(), {"-mmany\\.pdf", "-p1-100001", "-dout.pdf"});
    EXPECT_EQ(run.exitCode, exitStatusFor(100000));
    const std::string line =
        "can't insert more than 100000 pages of file ./many.pdf: the pages after them are left out <--------------\r\n";
    EXPECT_EQ(occurrences(run.out, line), 1u);
    EXPECT_EQ(occurrences(run.out, " inserted...\r\n"), 100000u);
    // The order is fixed: the last progress line, then the one limit line, then the end line for
    // 100000 pages.
    EXPECT_TRUE(run.out.ends_with("page 100000 of file ./many.pdf inserted...\r\n" + line + endLine(100000)));
    EXPECT_EQ(pageCountOf(folder / "out.pdf"), 100000);
}

// ---------------------------------------------------------------------------
// References only outside strings and comments

// An annotation whose text reads like references, beside a comment that does.
std::string annotatedPdf() {
    // The annotation holds a literal string, a % comment and a hex string, each reading like or
    // sitting beside references. Only the literal holds "4 0 R" and "1 0 R", which would name real
    // objects if read as references.
    const std::string content = "BT /F1 12 Tf 20 100 Td (Annotated) Tj ET";
    return fx::buildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Contents 4 0 R /Annots [ 5 0 R ] "
                         "/Resources << /Font << /F1 6 0 R >> >> >>",
                         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                         "<< /Type /Annot /Subtype /Text /Rect [ 10 10 50 50 ] /Contents (see object 4 0 R and 1 0 R) "
                         "% not 2 0 R either\n/NM <41 20 52> >>",
                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                        1, 0);
}

TEST(ReferencesInStrings, AreCarriedAsTextAndNameNoObject) {
    FOLVANE_SKIP_WITHOUT("qpdf");
    ScratchFolder folder;
    writeFile(folder / "a.pdf", annotatedPdf());
    // Each case runs twice: once over the whole file with no -p argument, and once with the page
    // range -p1, since "" adds nothing.
    for (const char* pages : {"", "-p1"}) {
        SCOPED_TRACE(pages);
        std::vector<std::string> args = {"-ma\\.pdf", "-dout.pdf"};
        if (*pages != '\0') args.push_back(pages);
        const ProcessResult run = runFolvane(folder.path(), args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "");
        const std::string out = readFile(folder / "out.pdf");
        EXPECT_EQ(occurrences(out, "(see object 4 0 R and 1 0 R)"), 1u) << "the string byte for byte";
        EXPECT_EQ(occurrences(out, "% not 2 0 R either"), 1u) << "the comment as it was";
        EXPECT_EQ(occurrences(out, "<41 20 52>"), 1u);
        // Exactly one /Catalog and one /Type /Pages means the output's own. Following "1 0 R" or
        // "2 0 R" out of the string or comment would have copied the input's.
        EXPECT_EQ(occurrences(out, "/Catalog"), 1u) << "the input's catalog is not copied";
        EXPECT_EQ(occurrences(out, "/Type /Pages"), 1u) << "nor its page tree";
        EXPECT_TRUE(checksClean(folder / "out.pdf"));
    }
}

TEST(ReferencesInStrings, OfAProtectedInputAreDecryptedAndEncryptedAsTheyAre) {
    FOLVANE_SKIP_WITHOUT("qpdf");
    ScratchFolder folder;
    writeFile(folder / "plain.pdf", annotatedPdf());
    // Default protection encrypts the strings, so the text can only be checked after decrypting
    // the output.
    ASSERT_TRUE(fx::protectPdf(folder / "plain.pdf", folder / "a.pdf", fx::Protection{}));
    const ProcessResult run = runFolvane(folder.path(), {"-ma\\.pdf", "-dout.pdf"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(checksClean(folder / "out.pdf"));
    EXPECT_EQ(occurrences(readFile(folder / "out.pdf"), "see object"), 0u) << "the output is encrypted";
    ASSERT_TRUE(fx::decryptPdf(folder / "out.pdf", folder / "clear.pdf"));
    const std::string clear = readFile(folder / "clear.pdf");
    EXPECT_EQ(occurrences(clear, "(see object 4 0 R and 1 0 R)"), 1u);
    EXPECT_EQ(occurrences(clear, "/Catalog"), 1u);
}

// ---------------------------------------------------------------------------
// Numbers far beyond the file's size

// A three-page file whose table also lists object 8,388,600, which holds
// the page tree's root.
std::string farNumberedPdf() {
    // The offsets are taken before each object is appended, so each entry points at the object's
    // "N 0 obj" line.
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    const std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 8388600 0 R >>",
        "<< /Type /Page /Parent 8388600 0 R /MediaBox [ 0 0 200 200 ] /Resources << >> >>",
        "<< /Type /Page /Parent 8388600 0 R /MediaBox [ 0 0 300 300 ] /Resources << >> >>",
        "<< /Type /Page /Parent 8388600 0 R /MediaBox [ 0 0 400 400 ] /Resources << >> >>"};
    for (std::size_t k = 0; k < bodies.size(); ++k) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(k + 1) + " 0 obj\n" + bodies[k] + "\nendobj\n";
    }
    const std::size_t root = pdf.size();
    pdf += "8388600 0 obj\n<< /Type /Pages /Kids [ 2 0 R 3 0 R 4 0 R ] /Count 3 >>\nendobj\n";
    const std::size_t xref = pdf.size();
    // The first subsection lists objects 0 to 4. Object 8,388,600 gets a one-entry subsection of
    // its own, and /Size is one beyond it.
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    char row[32];
    for (std::size_t offset : offsets) {
        // Each row is 20 bytes: a 10-digit offset, a 5-digit generation, "n" and a two-byte line
        // end. It fits the 32-byte buffer with its NUL.
        std::snprintf(row, sizeof row, "%010zu 00000 n \n", offset);
        pdf += row;
    }
    std::snprintf(row, sizeof row, "%010zu 00000 n \n", root);
    pdf += "8388600 1\n" + std::string(row);
    pdf += "trailer\n<< /Size 8388601 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

TEST(FarNumberedObject, IsReadAndCopiedInEveryRun) {
    FOLVANE_SKIP_WITHOUT("qpdf");
    ScratchFolder folder;
    writeFile(folder / "far.pdf", farNumberedPdf());
    const ProcessResult join = runFolvane(folder.path(), {"-mfar\\.pdf", "-dout.pdf"});
    EXPECT_EQ(join.exitCode, 3);
    EXPECT_TRUE(checksClean(folder / "out.pdf"));
    EXPECT_EQ(pageCountOf(folder / "out.pdf"), 3);

    // -lP1 writes one file per page, named part_01 to part_03.
    const ProcessResult split = runFolvane(folder.path(), {"-mfar\\.pdf", "-dpart.pdf", "-lP1"});
    EXPECT_EQ(split.exitCode, 3);
    for (int part = 1; part <= 3; ++part) {
        const fs::path file = folder / ("part_0" + std::to_string(part) + ".pdf");
        EXPECT_TRUE(checksClean(file));
        // Part 1 holds the first page, object 2 with its 200 box, so 100 + 100 * 1 = 200, then 300
        // and 400 follow.
        const std::string side = std::to_string(100 + 100 * part);
        EXPECT_EQ(qpdfPageValue(file, 1, "/MediaBox"), "[0, 0, " + side + ", " + side + "]");
    }
}

}  // namespace
