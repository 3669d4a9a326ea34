// Attached files (the /EmbeddedFiles name tree) of inputs joined whole: the
// output's attachments hold every input's files, each with its bytes, under
// keys made unique. Read back by pikepdf (its attachments list) and qpdf
// (--list-attachments, --show-attachment).
#include <map>
#include <ostream>

#include "integration_preamble.h"

namespace {

using namespace testing_support;

struct Attachment {
    std::string key;
    std::string bytes;
};

enum class TreeShape { leaf, kidsArrayObject, namesInPlace };

// One page "<prefix> page 1" and the files attached under their keys (given
// in key order): one leaf; or a root whose /Kids is an array object over a
// leaf per file; or the names dictionary, with its tree, in the catalog.
std::string attachmentFile(const std::string& prefix, const std::vector<Attachment>& files, TreeShape shape) {
    const std::string data = "BT /F1 12 Tf 72 720 Td (" + prefix + " page 1) Tj ET";
    std::vector<std::string> bodies = {
        "", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string leafNames, kids;
    for (const Attachment& file : files) {
        const std::size_t stream = bodies.size() + 1;
        bodies.push_back("<< /Type /EmbeddedFile /Length " + std::to_string(file.bytes.size()) + " >>\nstream\n" +
                         file.bytes + "\nendstream");
        bodies.push_back("<< /Type /Filespec /F (" + file.key + ") /UF (" + file.key + ") /EF << /F " +
                         std::to_string(stream) + " 0 R >> >>");
        const std::string entry = "(" + file.key + ") " + std::to_string(stream + 1) + " 0 R";
        leafNames += " " + entry;
        if (shape == TreeShape::kidsArrayObject) {
            bodies.push_back("<< /Names [" + entry + "] /Limits [(" + file.key + ") (" + file.key + ")] >>");
            kids += " " + std::to_string(bodies.size()) + " 0 R";
        }
    }
    std::string tree = "<< /Names [" + leafNames + " ] >>";
    if (shape == TreeShape::kidsArrayObject) {
        bodies.push_back("[" + kids + " ]");
        tree = "<< /Kids " + std::to_string(bodies.size()) + " 0 R >>";
    }
    bodies.push_back(tree);
    const std::string root = std::to_string(bodies.size()) + " 0 R";
    if (shape == TreeShape::namesInPlace) {
        bodies[0] = "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles " + root + " >> >>";
    } else {
        bodies.push_back("<< /EmbeddedFiles " + root + " >>");
        bodies[0] = "<< /Type /Catalog /Pages 2 0 R /Names " + std::to_string(bodies.size()) + " 0 R >>";
    }
    return fx::buildPdf(bodies, 1, 0);
}

// "key=bytes" per attachment, in key order, as pikepdf reads them.
std::string pikepdfAttachments(const fs::path& pdf, const std::string& password = "") {
    const ProcessResult listed = fx::runOracle("pikepdf_attachments.py", {pdf.string(), password});
    return listed.exitCode == 0 ? listed.out : "<pikepdf failed: " + listed.err + ">";
}

struct AttachmentCase {
    const char* name;
    TreeShape firstShape;
    TreeShape secondShape;
    bool secondProtected;  // the second input RC4-protected (nothing withheld)
};

void PrintTo(const AttachmentCase& c, std::ostream* os) { *os << c.name; }

class Attachments : public ::testing::TestWithParam<AttachmentCase> {};

TEST_P(Attachments, EveryInputsFilesUnderUniqueKeys) {
    FOLVANE_SKIP_WITHOUT("qpdf", "pdftotext");
    if (!fx::pythonHasModules({"pikepdf"})) GTEST_SKIP() << "missing tool: " << fx::kPython << " with python3-pikepdf";
    const AttachmentCase& c = GetParam();
    ScratchFolder folder;
    const fs::path in1 = folder / "in1.pdf", in2 = folder / "in2.pdf", out = folder / "out.pdf";
    writeFile(in1, attachmentFile("First", {{"data.csv", "a,b\n1,2\n"}, {"notes.txt", "first notes"}}, c.firstShape));
    const std::string second =
        attachmentFile("Second", {{"notes.txt", "second notes"}, {"notes.txt_2", "more notes"}}, c.secondShape);
    if (c.secondProtected) {
        writeFile(folder / "plain.pdf", second);
        ASSERT_TRUE(fx::protectPdf(folder / "plain.pdf", in2, {"", "owner", 128, false, {}, {}}));
        fs::remove(folder / "plain.pdf");
    } else {
        writeFile(in2, second);
    }
    ASSERT_TRUE(checksClean(in1));
    ASSERT_EQ(pikepdfAttachments(in2), "notes.txt=second notes\nnotes.txt_2=more notes\n");

    const ProcessResult run = runFolvane(folder.path(), {"-S", "-m^in[0-9]\\.pdf$", "-dout.pdf"});
    ASSERT_EQ(run.exitCode, 2) << run.err;
    EXPECT_TRUE(checksClean(out));
    expectPages(out, pagesOf(in1, {1}) + pagesOf(in2, {1}));

    // The second input's "notes.txt" meets the first's and takes the next
    // suffix that neither input uses.
    EXPECT_EQ(pikepdfAttachments(out),
              "data.csv=a,b\n1,2\n\nnotes.txt=first notes\nnotes.txt_2=more notes\nnotes.txt_3=second notes\n");
    const ProcessResult listed = runProgram("qpdf", {"--list-attachments", out.string()});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    for (const char* key : {"data.csv ->", "notes.txt ->", "notes.txt_2 ->", "notes.txt_3 ->"})
        EXPECT_NE(listed.out.find(key), std::string::npos) << key << " in\n" << listed.out;
    const ProcessResult shown = runProgram("qpdf", {"--show-attachment=notes.txt_3", out.string()});
    EXPECT_EQ(shown.out, "second notes");
}

INSTANTIATE_TEST_SUITE_P(
    Joins, Attachments,
    ::testing::Values(AttachmentCase{"OneLeafEach", TreeShape::leaf, TreeShape::leaf, false},
                      AttachmentCase{"KidsArrayObject", TreeShape::kidsArrayObject, TreeShape::leaf, false},
                      AttachmentCase{"NamesDictionaryInPlace", TreeShape::namesInPlace, TreeShape::kidsArrayObject,
                                     false},
                      AttachmentCase{"ProtectedInput", TreeShape::leaf, TreeShape::kidsArrayObject, true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
