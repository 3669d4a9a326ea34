// Optional content (layers) of inputs joined whole: every input's groups
// keep the state its default configuration gives them, whatever the other
// inputs' base states, and its /Order, /RBGroups and /Locked come along.
// Read back by pdftotext page by page (poppler leaves out what a group that
// is off holds) and PyMuPDF (each group's state, and the layer list a reader
// shows); qpdf checks the output.
#include <ostream>

#include "integration_preamble.h"

namespace {

using namespace testing_support;

// How one input gives its two groups A and B (objects 6 and 7) their states.
struct Layers {
    std::string baseState;  // "", "/ON" or "/OFF"
    std::string on;         // the elements of /ON, e.g. "6 0 R"
    std::string off;
    std::string extra;                  // further keys of the default configuration
    bool indirect = false;              // /OCProperties and its /D as objects of their own
    std::string order = "6 0 R 7 0 R";  // the elements of /Order
};

// One page "<prefix> page 1" with a line of text in each group,
// "<prefix> layer A" and "<prefix> layer B".
std::string layerFile(const std::string& prefix, const Layers& layers) {
    auto line = [&](const std::string& group, int y) {
        return "/OC /L" + group + " BDC BT /F1 12 Tf 72 " + std::to_string(y) + " Td (" + prefix + " layer " + group +
               ") Tj ET EMC\n";
    };
    const std::string data = "BT /F1 12 Tf 72 720 Td (" + prefix + " page 1) Tj ET\n" + line("A", 690) + line("B", 660);
    std::string configuration = "<<";
    if (!layers.baseState.empty()) configuration += " /BaseState " + layers.baseState;
    if (!layers.on.empty()) configuration += " /ON [" + layers.on + "]";
    if (!layers.off.empty()) configuration += " /OFF [" + layers.off + "]";
    configuration += " /Order [" + layers.order + "] " + layers.extra + " >>";
    const std::string properties = "<< /OCGs [6 0 R 7 0 R] /D " + (layers.indirect ? "9 0 R" : configuration) + " >>";
    return fx::buildPdf(
        {"<< /Type /Catalog /Pages 2 0 R /OCProperties " + (layers.indirect ? "8 0 R" : properties) + " >>",
         "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
         "/Properties << /LA 6 0 R /LB 7 0 R >> >> /Contents 4 0 R >>",
         "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "endstream",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "<< /Type /OCG /Name (" + prefix + " A) >>",
         "<< /Type /OCG /Name (" + prefix + " B) >>", properties, configuration},
        1, 0);
}

// What mupdf_layers.py prints about pdf, with options; a failure told.
std::string mupdfLayers(const fs::path& pdf, const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {pdf.string()};
    args.insert(args.end(), options.begin(), options.end());
    const ProcessResult run = fx::runOracle("mupdf_layers.py", args);
    return run.exitCode == 0 ? run.out : "<PyMuPDF failed: " + run.err + ">";
}

// The layer list as a reader shows it: depth, text, kind, on, locked per line.
std::string layerList(const fs::path& pdf) { return mupdfLayers(pdf); }

// Each group's name and whether it is on, in name order, as the layer list
// gives them (get_ocgs() of this PyMuPDF tells every group on).
std::string groupStates(const fs::path& pdf) { return mupdfLayers(pdf, {"--states"}); }

struct LayerCase {
    const char* name;
    Layers first;
    Layers second;
    std::string states;  // groupStates of the output
};

void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

class JoinedLayers : public ::testing::TestWithParam<LayerCase> {};

TEST_P(JoinedLayers, EachGroupKeepsItsState) {
    FOLVANE_SKIP_WITHOUT("qpdf", "pdftotext");
    if (!fx::pythonHasModules({"fitz"})) GTEST_SKIP() << "missing tool: " << fx::kPython << " with python3-fitz";
    const LayerCase& c = GetParam();
    ScratchFolder folder;
    const fs::path in1 = folder / "in1.pdf", in2 = folder / "in2.pdf", out = folder / "out.pdf";
    writeFile(in1, layerFile("First", c.first));
    writeFile(in2, layerFile("Second", c.second));
    ASSERT_TRUE(checksClean(in1));
    ASSERT_TRUE(checksClean(in2));

    const ProcessResult run = runFolvane(folder.path(), {"-S", "-m^in[0-9]\\.pdf$", "-dout.pdf"});
    ASSERT_EQ(run.exitCode, 2) << run.err;
    EXPECT_TRUE(checksClean(out));
    // Each page shows what its input shows: the lines of groups that are off stay hidden.
    expectPages(out, pagesOf(in1, {1}) + pagesOf(in2, {1}));
    EXPECT_EQ(groupStates(out), c.states + "\n");
    EXPECT_EQ(layerList(out), layerList(in1) + layerList(in2));
}

INSTANTIATE_TEST_SUITE_P(Joins, JoinedLayers,
                         ::testing::Values(LayerCase{"BaseStatesDiffer",
                                                     {"", "", "7 0 R", ""},
                                                     {"/OFF", "6 0 R", "", ""},
                                                     "First A=True First B=False Second A=True Second B=False"},
                                           LayerCase{"BothBaseStatesOff",
                                                     {"/OFF", "7 0 R", "", ""},
                                                     {"/OFF", "", "", ""},
                                                     "First A=False First B=True Second A=False Second B=False"},
                                           LayerCase{"OffListedUnderBaseStateOn",
                                                     {"/ON", "", "6 0 R", ""},
                                                     {"", "", "", ""},
                                                     "First A=False First B=True Second A=True Second B=True"},
                                           LayerCase{
                                               "LockedAndRadioButtonGroupsAsObjects",
                                               {"", "", "7 0 R", "/Locked [6 0 R] /RBGroups [[6 0 R 7 0 R]]", true},
                                               {"/OFF", "7 0 R", "", "/RBGroups [[6 0 R 7 0 R]]", true},
                                               "First A=True First B=False Second A=False Second B=True"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A protected input's layers: the group names and a label of /Order are
// strings, decrypted and encrypted again with the output.
TEST(JoinedLayers, ProtectedInputKeepsItsLabelsAndStates) {
    FOLVANE_SKIP_WITHOUT("qpdf", "pdftotext");
    if (!fx::pythonHasModules({"fitz"})) GTEST_SKIP() << "missing tool: " << fx::kPython << " with python3-fitz";
    ScratchFolder folder;
    const fs::path in1 = folder / "in1.pdf", in2 = folder / "in2.pdf", out = folder / "out.pdf";
    writeFile(in1, layerFile("First", {"", "", "7 0 R", ""}));
    writeFile(folder / "plain.pdf",
              layerFile("Second", {"/OFF", "6 0 R", "", "", false, "[(Second layers) 6 0 R 7 0 R]"}));
    ASSERT_TRUE(fx::protectPdf(folder / "plain.pdf", in2, {"", "owner", 128, false, {"--print=none"}, {}}));
    fs::remove(folder / "plain.pdf");

    const ProcessResult run = runFolvane(folder.path(), {"-S", "-m^in[0-9]\\.pdf$", "-dout.pdf"});
    ASSERT_EQ(run.exitCode, 2) << run.err;
    EXPECT_TRUE(checksClean(out));
    expectPages(out, pagesOf(in1, {1}) + pagesOf(in2, {1}));
    EXPECT_EQ(groupStates(out), "First A=True First B=False Second A=True Second B=False\n");
    EXPECT_EQ(layerList(out), layerList(in1) + layerList(in2));
}

}  // namespace
