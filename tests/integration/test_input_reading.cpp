// How inputs are read: objects found where their headers stand when the
// table's offsets are wrong, /Prev chains that come back, inputs refused for
// their form with the reason, and only regular files read, never waited on.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <regex>

#include "integration_preamble.h"

namespace {

// folvane under a time limit, so that a run that waits for ever fails the
// test instead of hanging it (status 124).
ProcessResult runFolvaneBriefly(const fs::path& folder, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"20", FOLVANE_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram("timeout", all, folder);
}

// The entry lines of the file's last cross-reference section: where each
// starts, in object-number order from object 0.
std::vector<std::size_t> entryLinePositions(const std::string& pdf) {
    const std::size_t startxref = pdf.rfind("startxref");
    const std::size_t section = std::stoul(pdf.substr(startxref + 9));
    std::vector<std::size_t> lines;
    const std::regex entry("(\\d{10}) (\\d{5}) ([nf])");
    const std::size_t end = pdf.find("trailer", section);
    auto begin =
        std::sregex_iterator(pdf.begin() + static_cast<long>(section), pdf.begin() + static_cast<long>(end), entry);
    for (auto it = begin; it != std::sregex_iterator(); ++it)
        lines.push_back(section + static_cast<std::size_t>(it->position()));
    return lines;
}

std::size_t entryOffset(const std::string& pdf, std::size_t line) { return std::stoul(pdf.substr(line, 10)); }

void setEntryOffset(std::string& pdf, std::size_t line, std::size_t offset) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010zu", offset);
    pdf.replace(line, 10, digits);
}

// A copy of the file whose in-use entries all point a few bytes off.
std::string withShiftedOffsets(std::string pdf, int shift) {
    for (std::size_t line : entryLinePositions(pdf)) {
        if (pdf[line + 17] != 'n') continue;
        setEntryOffset(pdf, line, entryOffset(pdf, line) + static_cast<std::size_t>(shift));
    }
    return pdf;
}

// A copy whose entry of object from gives the offset of object to.
std::string withEntryPointingAt(std::string pdf, std::size_t from, std::size_t to) {
    const std::vector<std::size_t> lines = entryLinePositions(pdf);
    setEntryOffset(pdf, lines.at(from), entryOffset(pdf, lines.at(to)));
    return pdf;
}

// The page objects of the generated file, in page order.
std::vector<std::int32_t> pageObjectsOf(const fs::path& path) { return fx::qpdfPageObjects(path); }

struct DamagedTable {
    const char* name;
    // Makes the damaged copy from the original's bytes and its page objects.
    std::string (*damage)(const std::string& pdf, const std::vector<std::int32_t>& pages);
};

void PrintTo(const DamagedTable& c, std::ostream* os) { *os << c.name; }

class DamagedTables : public ::testing::TestWithParam<DamagedTable> {};

// Every page comes out, in order, with the original's text, in a file qpdf
// checks clean and MuPDF reads with as many pages.
TEST_P(DamagedTables, GiveTheirOwnPagesInOrder) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdftotext");
    ScratchFolder folder;
    const fs::path original = folder / "original.pdf";
    ASSERT_TRUE(fx::makePdf(original, 3, "Damaged"));
    const std::string bytes = readFile(original);
    writeFile(folder / "damaged.pdf", GetParam().damage(bytes, pageObjectsOf(original)));

    const ProcessResult result = runFolvane(folder.path(), {"-m^damaged\\.pdf$", "-dout.pdf"});
    EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
    EXPECT_NE(result.out.find("./damaged.pdf inserted (3 page(s))."), std::string::npos) << result.out;
    const fs::path out = folder / "out.pdf";
    EXPECT_TRUE(checksClean(out));
    ASSERT_EQ(pageCountOf(out), 3);
    for (int page = 1; page <= 3; ++page) EXPECT_EQ(pageText(out, page), pageText(original, page)) << "page " << page;
    if (testing_support::toolAvailable("mutool")) {
        const ProcessResult pages = runProgram("mutool", {"show", out.string(), "trailer/Root/Pages/Count"});
        EXPECT_EQ(pages.out.substr(0, 1), "3") << pages.out << pages.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, DamagedTables,
                         ::testing::Values(DamagedTable{"AllShiftedForward",
                                                        [](const std::string& pdf, const std::vector<std::int32_t>&) {
                                                            return withShiftedOffsets(pdf, 3);
                                                        }},
                                           DamagedTable{"AllShiftedBack",
                                                        [](const std::string& pdf, const std::vector<std::int32_t>&) {
                                                            return withShiftedOffsets(pdf, -2);
                                                        }},
                                           // The second page's entry points at the third page's object.
                                           DamagedTable{
                                               "OnePageAtAnothersBytes",
                                               [](const std::string& pdf, const std::vector<std::int32_t>& pages) {
                                                   return withEntryPointingAt(pdf,
                                                                              static_cast<std::size_t>(pages.at(1)),
                                                                              static_cast<std::size_t>(pages.at(2)));
                                               }}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A one-section file whose /Prev leads back to that section gives its pages.
TEST(PrevChain, BackToItsOwnSectionKeepsThePages) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf");
    ScratchFolder folder;
    ASSERT_TRUE(fx::makePdf(folder / "original.pdf", 3, "Loop"));
    std::string pdf = readFile(folder / "original.pdf");
    const std::size_t startxref = pdf.rfind("startxref");
    const std::string section = std::to_string(std::stoul(pdf.substr(startxref + 9)));
    const std::size_t close = pdf.rfind(">>", startxref);
    pdf.insert(close, " /Prev " + section + " ");  // after the section: its offset stays right
    writeFile(folder / "loop.pdf", pdf);

    const ProcessResult result = runFolvane(folder.path(), {"-m^loop\\.pdf$", "-dout.pdf"});
    EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
    EXPECT_NE(result.out.find("./loop.pdf inserted (3 page(s))."), std::string::npos) << result.out;
    EXPECT_EQ(pageCountOf(folder / "out.pdf"), 3);
    const ProcessResult listed = runFolvane(folder.path(), {"-gN", "-m^loop\\.pdf$"});
    EXPECT_EQ(listed.out, "3;\r\n");
}

// A page tree whose root lists kid objects (numbers) under a /Count: object 3
// is a page, object 4 (when listed) an intermediate node of two kids 3.
std::string pageTreeFile(const std::vector<int>& rootKids, int declaredCount) {
    std::string kids;
    for (int kid : rootKids) {
        kids += ' ';
        kids += std::to_string(kid);
        kids += " 0 R";
    }
    return fx::buildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [" + kids + " ] /Count " + std::to_string(declaredCount) + " >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
                         "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 3 0 R] /Count 2 >>"},
                        1, 0);
}

struct PageTreeCase {
    const char* name;
    std::vector<int> rootKids;
    int declaredCount;
    int pages;          // what every mode counts: the pages the tree lists
    bool countIsRight;  // /Count agrees, so qpdf --show-npages and MuPDF give the same
    bool qpdfWalks;     // qpdf lists the tree's pages (it refuses a subtree listed twice)
};

void PrintTo(const PageTreeCase& c, std::ostream* os) { *os << c.name; }

class PageTreeCounts : public ::testing::TestWithParam<PageTreeCase> {};

// List mode, a whole join and the page-wise joins "*" and "L" count the same
// pages: those of the tree as qpdf lists them.
TEST_P(PageTreeCounts, AreTheSameInEveryMode) {
    FOLVANE_SKIP_WITHOUT("qpdf");
    const PageTreeCase& c = GetParam();
    ScratchFolder folder;
    const fs::path input = folder / "x.pdf";
    writeFile(input, pageTreeFile(c.rootKids, c.declaredCount));
    if (c.qpdfWalks) {
        EXPECT_EQ(fx::qpdfPageObjects(input).size(), static_cast<std::size_t>(c.pages));
    }
    if (c.countIsRight) {
        EXPECT_EQ(pageCountOf(input), c.pages) << "qpdf --show-npages";
        const ProcessResult mupdf = fx::runOracle("mupdf_page_count.py", {input.string()});
        if (mupdf.exitCode == 0) {
            EXPECT_EQ(std::atoi(mupdf.out.c_str()), c.pages) << "MuPDF";
        }
    }

    EXPECT_EQ(runFolvane(folder.path(), {"-gN", "-m^x\\.pdf$"}).out, std::to_string(c.pages) + ";\r\n");
    for (const std::vector<std::string>& pageSpec : {std::vector<std::string>{}, {"-p*"}}) {
        std::vector<std::string> args = {"-S", "-m^x\\.pdf$", "-dout.pdf"};
        args.insert(args.end(), pageSpec.begin(), pageSpec.end());
        const ProcessResult joined = runFolvane(folder.path(), args);
        EXPECT_EQ(joined.exitCode, exitStatusFor(c.pages)) << joined.err;
        EXPECT_TRUE(checksClean(folder / "out.pdf"));
        EXPECT_EQ(pageCountOf(folder / "out.pdf"), c.pages) << (pageSpec.empty() ? "whole" : pageSpec[0]);
    }
    const ProcessResult last = runFolvane(folder.path(), {"-m^x\\.pdf$", "-dout.pdf", "-pL"});
    EXPECT_NE(last.out.find("page " + std::to_string(c.pages) + " of file ./x.pdf inserted"), std::string::npos)
        << last.out;
}

INSTANTIATE_TEST_SUITE_P(Trees, PageTreeCounts,
                         ::testing::Values(PageTreeCase{"OnePageListedAThousandTimes", std::vector<int>(1000, 3), 1000,
                                                        1000, true, true},
                                           PageTreeCase{"CountBelowTheKids", {3, 3, 3}, 1, 3, false, true},
                                           PageTreeCase{"CountAboveTheKids", {3, 3, 3}, 5, 3, false, true},
                                           // A subtree listed twice is walked once: a tree of
                                           // repeated subtrees cannot grow beyond its own size.
                                           PageTreeCase{"SubtreeListedTwice", {4, 4}, 4, 2, false, false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

constexpr const char* kNoPageWritten = "no page inserted: out.pdf is not written <--------------\r\n";

struct Refused {
    const char* name;
    std::vector<std::string> qpdfArgs;  // how qpdf makes the input from a plain file; empty: not a PDF file
    const char* reason;
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class RefusedInputs : public ::testing::TestWithParam<Refused> {};

// The refusing line stays as it was; the reason follows it on the error
// stream, also under -S, in joins whole and page-wise and in updates.
TEST_P(RefusedInputs, SayWhy) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf");
    const Refused& c = GetParam();
    ScratchFolder folder;
    ASSERT_TRUE(fx::makePdf(folder / "plain.pdf", 2, "Plain"));
    if (c.qpdfArgs.empty()) {
        writeFile(folder / "x.pdf", "not a PDF file\n");
    } else {
        std::vector<std::string> args = c.qpdfArgs;
        args.insert(args.begin(), (folder / "plain.pdf").string());
        args.push_back((folder / "x.pdf").string());
        ASSERT_EQ(fx::qpdf(args).exitCode, 0);
    }
    const std::string reason = std::string("./x.pdf: ") + c.reason + "\r\n";
    // The join holds no page then, so it writes no output and says so.
    const std::string joinErrors = reason + kNoPageWritten;
    const bool encrypted = std::string(c.name).starts_with("Aes");
    const std::string refusing =
        encrypted ? "can't handle encryption specifications <-----\r\n" : "error with file ./x.pdf <--------------\r\n";

    ProcessResult result = runFolvane(folder.path(), {"-m^x\\.pdf$", "-dout.pdf"});
    EXPECT_NE(result.out.find(refusing), std::string::npos) << result.out;
    EXPECT_EQ(result.err, joinErrors);
    result = runFolvane(folder.path(), {"-m^x\\.pdf$", "-dout.pdf", "-S"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, joinErrors);
    result = runFolvane(folder.path(), {"-m^x\\.pdf$", "-dout.pdf", "-p1"});
    EXPECT_EQ(result.err, joinErrors);
    // Both streams into one: the reason comes right after the refusing line.
    result = runProgram("sh", {"-c", std::string(FOLVANE_BINARY) + " -m^x\\\\.pdf$ -dout.pdf 2>&1"}, folder.path());
    EXPECT_NE(result.out.find(refusing + reason), std::string::npos) << result.out;
    result = runFolvane(folder.path(), {"-u", "-m^x\\.pdf$"});
    // A protected file is refused with the join's line too.
    EXPECT_EQ(result.out, "update of ./x.pdf impossible <---------\r\n" + (encrypted ? refusing : std::string()));
    EXPECT_EQ(result.err, reason);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RefusedInputs,
    ::testing::Values(Refused{"CrossReferenceStream",
                              {"--object-streams=generate"},
                              "cross-reference streams (PDF 1.5) are not supported"},
                      Refused{"Aes128",
                              {"--encrypt", "", "owner", "128", "--use-aes=y", "--", "--object-streams=disable"},
                              "AES encryption is not supported, only RC4 of the standard security handler"},
                      Refused{"Aes256",
                              {"--encrypt", "", "owner", "256", "--", "--object-streams=disable"},
                              "AES encryption is not supported, only RC4 of the standard security handler"},
                      Refused{"NotAPdfFile", {}, "it holds no cross-reference table that can be read"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// An input whose encryption names a handler other than the standard one.
TEST(RefusedInputs, AnUnknownHandlerIsNamed) {
    ScratchFolder folder;
    writeFile(folder / "x.pdf",
              fx::buildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>",
                            "<< /Filter /Other /V 2 /R 3 /Length 128 >>"},
                           1, 0, "/Encrypt 4 0 R"));
    const ProcessResult result = runFolvane(folder.path(), {"-m^x\\.pdf$", "-dout.pdf", "-S"});
    EXPECT_EQ(result.err, std::string("./x.pdf: the security handler /Other is not supported, only /Standard\r\n") +
                              kNoPageWritten);
}

// ---- only regular files are read --------------------------------------------

struct SpecialFile {
    const char* name;
    void (*make)(const fs::path& path);
    bool listed;  // whether a name pattern lists it (a folder it does not)
};

void PrintTo(const SpecialFile& c, std::ostream* os) { *os << c.name; }

class SpecialFiles : public ::testing::TestWithParam<SpecialFile> {};

// A FIFO, a device or a folder named as an input, a script file or a
// bookmark file is refused at once with the run's own message for a file it
// cannot open; the other inputs are joined.
TEST_P(SpecialFiles, AreRefusedAtOnce) {
    FOLVANE_SKIP_WITHOUT("make_pdf");
    ScratchFolder folder;
    ASSERT_TRUE(fx::makePdf(folder / "a.pdf", 2, "Regular"));
    GetParam().make(folder / "b.pdf");

    ProcessResult result;
    if (GetParam().listed) {
        result = runFolvaneBriefly(folder.path(), {"-m^[ab]\\.pdf$", "-dout.pdf"});
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        EXPECT_NE(result.out.find("error with file ./b.pdf <--------------\r\n"), std::string::npos) << result.out;

        result = runFolvaneBriefly(folder.path(), {"-gNF", "-m^[ab]\\.pdf$"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "./a.pdf;2;\r\n./b.pdf;0;\r\n");
    }

    result = runFolvaneBriefly(folder.path(), {"-sb.pdf", "-dout.pdf"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("can't open script file b.pdf <--------------\r\n"), std::string::npos) << result.out;

    result = runFolvaneBriefly(folder.path(), {"-m^a\\.pdf$", "-ob.pdf", "-dout.pdf"});
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.out.find("impossible de charger b.pdf\r\n"), std::string::npos) << result.out;

    writeFile(folder / "script.txt", "a.pdf 1\nb.pdf 1\n");
    result = runFolvaneBriefly(folder.path(), {"-sscript.txt", "-dout.pdf"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.out.find("error with file b.pdf <--------------\r\n"), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialFiles,
    ::testing::Values(SpecialFile{"Fifo", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }, true},
                      SpecialFile{"LinkToDevZero", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); },
                                  true},
                      SpecialFile{"Folder", [](const fs::path& path) { fs::create_directory(path); }, false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
