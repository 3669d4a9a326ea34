// Files updated in place by other programs (a section and a trailer
// appended, with /Prev): every mode reads them as their newest revision, as
// qpdf, poppler and MuPDF read them, or refuses them with the reason.
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "integration_preamble.h"

namespace {

// A content stream that shows words.
std::string contentStream(const std::string& words) {
    // The /Length counts only the bytes of data, without the newline that follows it before
    // endstream.
    const std::string data = "BT /F1 12 Tf 20 50 Td (" + words + ") Tj ET";
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A file written revision by revision: each section lists the objects
// written (or freed) since the one before and chains to it with /Prev.
class RevisedFile {
public:
    RevisedFile() : text("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") {}

    // Records where object n starts, keyed by its number. Writing a number again in a later
    // revision makes that number's entry in the next section point to the new copy, while the old
    // bytes stay in the file.
    void object(int n, const std::string& body) {
        listed[n] = text.size();
        text += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    }
    // A page of its own text, its content stream, under the Pages object 2.
    void page(int n, int contents, const std::string& words) {
        object(n, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents " + std::to_string(contents) +
                      " 0 R /Resources << /Font << /F1 4 0 R >> >> >>");
        object(contents, contentStream(words));
    }
    // An offset of 0 marks n as freed, so section() writes an 'f' entry with generation 1 for it
    // instead of an in-use entry.
    void freeObject(int n) { listed[n] = 0; }
    // The section of what was written since the last one; trailerKeys after /Size.
    std::size_t section(const std::string& trailerKeys) {
        const std::size_t at = text.size();
        text += "xref\n";
        // Only the first section carries the entry for object 0, the head of the free list.
        if (sections == 0) text += "0 1\n0000000000 65535 f \n";
        char line[32];
        for (const auto& [n, offset] : listed) {
            // Each entry is ten digits of offset, five of generation, a type letter, then a space
            // and a newline, twenty bytes in all, which fits the buffer. For example, freed object
            // 8 becomes "8 1" followed by "0000000000 00001 f ".
            std::snprintf(line, sizeof line, "%010zu %05d %c \n", offset, offset == 0 ? 1 : 0, offset == 0 ? 'f' : 'n');
            text += std::to_string(n) + " 1\n" + line;
            // /Size only grows across sections. Objects 1 to 8 give /Size 9, and a later section
            // adding object 9 gives 10. A section that only frees 8 and 9 keeps it at 10.
            if (n + 1 > size) size = n + 1;
        }
        text += "trailer\n<< /Size " + std::to_string(size) + " " + trailerKeys;
        // The first section has nothing before it, so only later sections chain back with /Prev.
        if (sections > 0) text += " /Prev " + std::to_string(last);
        text += " >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
        // Clearing the list is what makes the next section hold only the newer writes.
        listed.clear();
        last = at;
        ++sections;
        return at;
    }

    std::string text;

private:
    // The map keeps the numbers in ascending order, so the subsections come out sorted.
    std::map<int, std::size_t> listed;
    // This holds the xref offset of the previous section, which becomes the next /Prev.
    std::size_t last = 0;
    int sections = 0;
    int size = 0;
};

// Catalog 1, Pages 2 over pages 5 and 7 (contents 6 and 8), font 4, info 3.
RevisedFile twoPageBase(const std::string& info = "<< /Title (Old title) /Subject (Old subject) >>") {
    RevisedFile pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [5 0 R 7 0 R] /Count 2 >>");
    pdf.object(3, info);
    pdf.object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.page(5, 6, "Base page 1");
    pdf.page(7, 8, "Base page 2");
    pdf.section("/Root 1 0 R /Info 3 0 R");
    return pdf;
}

// name becomes the test's suffix and printed parameter. make builds the file's bytes afresh on
// each call, so a test can rewrite its input.
struct RevisionShape {
    const char* name;
    std::string (*make)();
};

// GoogleTest prints a parameter through this overload, so failures show the shape's name instead
// of its bytes.
void PrintTo(const RevisionShape& shape, std::ostream* os) { *os << shape.name; }

const RevisionShape kShapes[] = {
    {"NewInformation",
     [] {
         // What a metadata editor appends: a new information object.
         RevisedFile pdf = twoPageBase();
         // Object 9 is new, so the second section has /Size 10 and a /Prev that points back to the
         // base section. Its trailer switches /Info from 3 to 9.
         pdf.object(9, "<< /Title (New title) /Subject (New subject) /Keywords (new) >>");
         pdf.section("/Root 1 0 R /Info 9 0 R");
         return pdf.text;
     }},
    {"NewRootWithAThirdPage",
     [] {
         RevisedFile pdf = twoPageBase();
         // The old catalog 1 and Pages 2 stay in the file, reachable only through the older
         // trailer. The newest trailer's /Root 9 leads to three pages.
         pdf.object(9, "<< /Type /Catalog /Pages 10 0 R >>");
         pdf.object(10, "<< /Type /Pages /Kids [5 0 R 7 0 R 11 0 R] /Count 3 >>");
         pdf.object(11,
                    "<< /Type /Page /Parent 10 0 R /MediaBox [0 0 300 100] /Contents 12 0 R "
                    "/Resources << /Font << /F1 4 0 R >> >> >>");
         pdf.object(12, contentStream("New page 3"));
         pdf.section("/Root 9 0 R /Info 3 0 R");
         return pdf.text;
     }},
    {"KeysInTheTextOfTheLastObject",
     [] {
         RevisedFile pdf = twoPageBase();
         // Object 2 is rewritten in the new section. Its new key points at object 9, whose
         // /Contents string holds text that looks like trailer keys naming objects 8 and 6, not
         // the trailer's 3 and 1.
         pdf.object(2, "<< /Type /Pages /Kids [5 0 R 7 0 R] /Count 2 /Annotated 9 0 R >>");
         pdf.object(9,
                    "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (See /Info 8 0 R and /Root 6 0 R) >>");
         pdf.section("/Root 1 0 R /Info 3 0 R");
         return pdf.text;
     }},
    {"ContentsAndAnnotationFreed",
     [] {
         // Page 1 had an annotation, page 2 a content stream: a later
         // revision deletes both.
         RevisedFile pdf;
         pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
         pdf.object(2, "<< /Type /Pages /Kids [5 0 R 7 0 R] /Count 2 >>");
         pdf.object(3, "<< /Title (Freed) >>");
         pdf.object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
         pdf.object(5,
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 6 0 R /Annots [9 0 R] "
                    "/Resources << /Font << /F1 4 0 R >> >> >>");
         pdf.object(6, contentStream("Base page 1"));
         pdf.page(7, 8, "Base page 2");
         pdf.object(9, "<< /Type /Annot /Subtype /Square /Rect [10 10 90 90] /C [1 0 0] >>");
         // The first section lists objects 0 to 9. The second lists only the freed 8 and 9 and
         // repeats the same trailer keys. Page 2 still names 8 and page 1 still names 9.
         pdf.section("/Root 1 0 R /Info 3 0 R");
         pdf.freeObject(8);
         pdf.freeObject(9);
         pdf.section("/Root 1 0 R /Info 3 0 R");
         return pdf.text;
     }},
};

// The file's pages as MuPDF reads them: their texts and annotations. (Poppler
// rebuilds the table of a file whose newest section frees an object that a
// page still names, and shows the freed object; qpdf and MuPDF do not.)
struct ReadPages {
    std::vector<std::string> texts;
    // This is filled from the first line the MuPDF script prints. Every later line is one page's
    // text.
    std::string annotations;  // per page, the number MuPDF counts
};

// Runs the MuPDF script on the file and splits its output into the first line and the remaining
// lines.
ReadPages readPages(const fs::path& file) {
    ReadPages pages;
    const ProcessResult read = fx::runOracle("mupdf_page_texts.py", {file.string()});
    std::istringstream lines(read.out);
    std::getline(lines, pages.annotations);
    for (std::string text; std::getline(lines, text);) pages.texts.push_back(text);
    return pages;
}

// Returns what pdfinfo prints after the first "field:", from the first non-space to the end of
// that line. "Title:   New title" gives "New title". If the field is absent, the result is "".
std::string pdfinfoValue(const fs::path& file, const std::string& field) {
    const ProcessResult info = runProgram("pdfinfo", {"-enc", "UTF-8", file.string()});
    const std::size_t at = info.out.find(field + ":");
    if (at == std::string::npos) return "";
    const std::size_t start = info.out.find_first_not_of(' ', at + field.size() + 1);
    return info.out.substr(start, info.out.find('\n', start) - start);
}

class NewestRevision : public ::testing::TestWithParam<RevisionShape> {
protected:
    // Tests skip when the tools are missing. The reference pages come from MuPDF's reading of the
    // input, and qpdf must count the same number of pages before any mode is compared against it.
    void SetUp() override {
        FOLVANE_SKIP_WITHOUT("qpdf", "pdfinfo", "pdftotext");
        writeFile(input(), GetParam().make());
        original = readPages(input());
        ASSERT_GT(original.texts.size(), 0u);
        // qpdf counts the pages MuPDF reads.
        ASSERT_EQ(pageCountOf(input()), static_cast<int>(original.texts.size()));
    }
    fs::path input() const { return folder / "in.pdf"; }
    ProcessResult run(const std::vector<std::string>& args) {
        // The name pattern limits the run to in.pdf, so files a mode writes into the same folder
        // are not taken as inputs.
        std::vector<std::string> all = {"-m^in\\.pdf$"};
        all.insert(all.end(), args.begin(), args.end());
        return runFolvane(folder.path(), all);
    }
    ScratchFolder folder;
    ReadPages original;
};

TEST_P(NewestRevision, ListModeShowsTheNewestPagesAndTitle) {
    // The expected line is page count, Subject and Title separated by semicolons and ended by
    // CRLF. Subject and Title are taken from pdfinfo's reading of the same file.
    const ProcessResult listed = run({"-gNTS"});
    EXPECT_EQ(listed.out, std::to_string(original.texts.size()) + ";" + pdfinfoValue(input(), "Subject") + ";" +
                              pdfinfoValue(input(), "Title") + ";\r\n");
    EXPECT_EQ(listed.err, "");
}

TEST_P(NewestRevision, JoinCarriesThePagesReadersShow) {
    const ProcessResult joined = run({"-dout.pdf"});
    // As this test expects, a join exits with the number of pages it wrote.
    EXPECT_EQ(joined.exitCode, static_cast<int>(original.texts.size()));
    const ReadPages out = readPages(folder / "out.pdf");
    EXPECT_EQ(out.texts, original.texts);
    EXPECT_EQ(out.annotations, original.annotations);
}

TEST_P(NewestRevision, ChosenPagesAreTheNewestOnes) {
    // The page list "L 1" takes the last page and then the first, so two pages are written, in
    // that order.
    const ProcessResult joined = run({"-pL 1", "-dout.pdf"});
    EXPECT_EQ(joined.exitCode, 2);
    const ReadPages out = readPages(folder / "out.pdf");
    EXPECT_EQ(out.texts, (std::vector<std::string>{original.texts.back(), original.texts.front()}));
}

TEST_P(NewestRevision, SplitPartsHoldTheNewestPages) {
    // The input is split into parts of two pages each. A two-page input makes only part_01.pdf,
    // hence the existence check at 211 before part_02 is read.
    const ProcessResult split = run({"-lP2", "-dpart.pdf"});
    EXPECT_EQ(split.exitCode, static_cast<int>(original.texts.size()));
    std::vector<std::string> texts;
    for (const char* part : {"part_01.pdf", "part_02.pdf"}) {
        if (!fs::exists(folder / part)) continue;
        const ReadPages read = readPages(folder / part);
        texts.insert(texts.end(), read.texts.begin(), read.texts.end());
    }
    EXPECT_EQ(texts, original.texts);
}

TEST_P(NewestRevision, UpdateKeepsTheNewestRevision) {
    // The update replaces in.pdf, so each pass writes the input again. "-u" leaves in.pdf.pdfbak
    // and "-uK" does not, as the check at 225 expects.
    for (const bool keepBackup : {true, false}) {
        writeFile(input(), GetParam().make());
        // Title and Subject are read from the input before the update. The output must still hold
        // these values after only the author is set.
        const std::string title = pdfinfoValue(input(), "Title");
        const std::string subject = pdfinfoValue(input(), "Subject");
        const ProcessResult updated = run({keepBackup ? "-u" : "-uK", "-sAUpdater"});
        EXPECT_EQ(updated.out, "file ./in.pdf updated\r\n") << keepBackup;
        EXPECT_EQ(fs::exists(folder / "in.pdf.pdfbak"), keepBackup);
        EXPECT_TRUE(checksClean(input()));
        const ReadPages now = readPages(input());
        EXPECT_EQ(now.texts, original.texts);
        EXPECT_EQ(now.annotations, original.annotations);
        EXPECT_EQ(fx::qpdfInfoEntry(input(), "/Title").value_or(""), title);
        EXPECT_EQ(fx::qpdfInfoEntry(input(), "/Subject").value_or(""), subject);
        EXPECT_EQ(fx::qpdfInfoEntry(input(), "/Author").value_or(""), "Updater");
        // Removing the backup lets the next pass check from an empty start.
        fs::remove(folder / "in.pdf.pdfbak");
    }
}

// The shape's name becomes the test's name suffix.
INSTANTIATE_TEST_SUITE_P(Shapes, NewestRevision, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<RevisionShape>& shape) { return shape.param.name; });

// ---------------------------------------------------------------------------
// Files that list objects in a cross-reference stream: refused on every road.

// Objects 1 to 4 (catalog, pages, two pages) of which the classic table lists
// only 1 and 2; the stream (object 5, named by /XRefStm) lists all of them,
// as a hybrid file of a word processor does.
std::string hybridFile() {
    std::string pdf = "%PDF-1.5\n";
    // Offsets of objects 0 to 5. Entry 0 stays 0 for the free head.
    std::vector<std::size_t> at(6, 0);
    auto object = [&](int n, const std::string& body) {
        at[n] = pdf.size();
        pdf += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    };
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] >>");
    object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] >>");
    std::string rows;
    // Appends one stream row in the /W [1 4 2] layout: a type byte, four big-endian bytes of
    // offset, two big-endian bytes of generation. Type 1 at offset 0x1234 with generation 0 gives
    // 01 00 00 12 34 00 00.
    auto row = [&](int type, std::size_t field, int generation) {
        rows += static_cast<char>(type);
        for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>((field >> shift) & 0xFF);
        rows += static_cast<char>((generation >> 8) & 0xFF);
        rows += static_cast<char>(generation & 0xFF);
    };
    // Object 5's offset is taken before it is written, so its own row in the stream can list it.
    at[5] = pdf.size();
    row(0, 0, 65535);
    for (int n = 1; n <= 5; ++n) row(1, at[n], 0);
    pdf += "5 0 obj\n<< /Type /XRef /Size 6 /W [1 4 2] /Root 1 0 R /Length " + std::to_string(rows.size()) +
           " >>\nstream\n" + rows + "\nendstream\nendobj\n";
    const std::size_t xref = pdf.size();
    char line[32];
    // The classic table, "0 3", covers only objects 0 to 2. Pages 3 and 4 and the stream itself
    // are found only through /XRefStm.
    pdf += "xref\n0 3\n0000000000 65535 f \n";
    for (int n = 1; n <= 2; ++n) {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", at[n]);
        pdf += line;
    }
    pdf += "trailer\n<< /Size 6 /Root 1 0 R /XRefStm " + std::to_string(at[5]) + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// A file with a cross-reference stream (qpdf's), then a classic section over it.
std::string classicOverStream(const fs::path& folder) {
    // qpdf's --object-streams=generate turns this plain one-page file into one whose
    // cross-reference is a stream. An empty result makes SetUp fail its check at 320.
    writeFile(folder / "plain.pdf",
              fx::buildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] >>"},
                           1, 0));
    const fs::path streamed = folder / "streamed.pdf";
    if (fx::qpdf({"--object-streams=generate", (folder / "plain.pdf").string(), streamed.string()}).exitCode != 0)
        return {};
    std::string pdf = readFile(streamed);
    fs::remove(streamed);
    fs::remove(folder / "plain.pdf");
    // The number after the last "startxref", a keyword of nine letters, is the offset of qpdf's
    // stream. std::stoul skips the newline before the digits.
    const std::size_t startxref = std::stoul(pdf.substr(pdf.rfind("startxref") + 9));
    // qpdf numbers the objects anew: the catalog as its stream's /Root names it.
    std::smatch root;
    if (!std::regex_search(pdf, root, std::regex("/Root (\\d+) 0 R"))) return {};
    const std::size_t info = pdf.size();
    pdf += "9 0 obj\n<< /Title (Over a stream) >>\nendobj\n";
    const std::size_t xref = pdf.size();
    char line[32];
    // Object 9 is added in a one-entry classic section whose /Prev points at the stream, so the
    // chain runs from classic to stream.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", info);
    pdf += "xref\n9 1\n" + std::string(line) + "trailer\n<< /Size 10 /Root " + root[1].str() +
           " 0 R /Info 9 0 R /Prev " + std::to_string(startxref) + " >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return pdf;
}

struct StreamShape {
    const char* name;
    bool hybrid;
};

void PrintTo(const StreamShape& shape, std::ostream* os) { *os << shape.name; }

class CrossReferenceStreamInTheChain : public ::testing::TestWithParam<StreamShape> {
protected:
    void SetUp() override {
        FOLVANE_SKIP_WITHOUT("qpdf");
        // The bytes are kept so every road can check that the input is left exactly as written.
        bytes = GetParam().hybrid ? hybridFile() : classicOverStream(folder.path());
        ASSERT_FALSE(bytes.empty());
        writeFile(folder / "x.pdf", bytes);
        // qpdf reads every page the file holds.
        ASSERT_EQ(pageCountOf(folder / "x.pdf"), GetParam().hybrid ? 2 : 1);
    }
    // This is the text each mode must print on stderr. The hybrid shape adds the clause about
    // /XRefStm.
    std::string reason() const {
        return std::string("./x.pdf: cross-reference streams (PDF 1.5) are not supported") +
               (GetParam().hybrid ? ", also in a hybrid file, whose trailer names one with /XRefStm\r\n" : "\r\n");
    }
    ProcessResult run(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"-m^x\\.pdf$"};
        all.insert(all.end(), args.begin(), args.end());
        return runFolvane(folder.path(), all);
    }
    ScratchFolder folder;
    std::string bytes;
};

TEST_P(CrossReferenceStreamInTheChain, EveryRoadRefusesItWithTheReason) {
    struct Road {
        std::vector<std::string> args;
        const char* written;
    };
    // Each road is a mode and the file it would write. List mode writes nothing and instead
    // reports zero pages on stdout.
    const std::vector<Road> roads = {
        {{"-dout.pdf"}, "out.pdf"}, {{"-p1", "-dout.pdf"}, "out.pdf"},      {{"-lP1", "-dpart.pdf"}, "part_01.pdf"},
        {{"-gFN"}, nullptr},        {{"-u", "-sTChanged"}, "x.pdf.pdfbak"}, {{"-uK", "-sTChanged"}, "x.pdf.pdfbak"}};
    for (const Road& road : roads) {
        const ProcessResult result = run(road.args);
        EXPECT_NE(result.err.find(reason()), std::string::npos) << road.args[0] << ": " << result.err;
        if (road.written) {
            // When refusing, a writing mode exits with 0 and leaves no output file or backup
            // behind.
            EXPECT_EQ(result.exitCode, 0) << road.args[0];
            EXPECT_FALSE(fs::exists(folder / road.written)) << road.args[0];
        } else {
            EXPECT_EQ(result.out, "./x.pdf;0;\r\n");
        }
        // The update modes also print the line saying the update is impossible.
        if (road.args[0].starts_with("-u")) {
            EXPECT_EQ(result.out, "update of ./x.pdf impossible <---------\r\n");
        }
        EXPECT_EQ(readFile(folder / "x.pdf"), bytes) << road.args[0];
    }
}

// The README's way out: qpdf's copy without object streams has a classic
// table that every mode reads, with all its pages.
TEST_P(CrossReferenceStreamInTheChain, QpdfsCopyWithoutObjectStreamsIsRead) {
    // qpdf's --object-streams=disable copy of the same file must list as many pages as qpdf counts
    // in the original, with nothing on stderr.
    ASSERT_TRUE(
        fx::qpdf({"--object-streams=disable", (folder / "x.pdf").string(), (folder / "y.pdf").string()}).exitCode == 0);
    const ProcessResult listed = runFolvane(folder.path(), {"-gN", "-m^y\\.pdf$"});
    EXPECT_EQ(listed.out, std::to_string(pageCountOf(folder / "x.pdf")) + ";\r\n");
    EXPECT_EQ(listed.err, "");
}

// One shape chains a classic section back to a stream; the other is a hybrid file naming a stream
// with /XRefStm.
INSTANTIATE_TEST_SUITE_P(Shapes, CrossReferenceStreamInTheChain,
                         ::testing::Values(StreamShape{"Hybrid", true}, StreamShape{"PrevToAStream", false}),
                         [](const ::testing::TestParamInfo<StreamShape>& shape) { return shape.param.name; });

}  // namespace
