// Form fields of the shapes pdfTeX's form packages write: the form's
// /Fields an array object of its own (/AcroForm << /Fields 9 0 R ... >>),
// /DR with its fonts after /Fields, a radio button whose /Kids is an array
// object. Two inputs whose root fields share their names are joined whole;
// the output is read back by navigation_walk.py (pikepdf: root fields,
// their values and widget pages, names unique, /DR fonts), qpdf (its form as
// JSON) and poppler.
#include <ostream>

#include "integration_preamble.h"

namespace {

using namespace testing_support;

struct FormShape {
    const char* name;
    bool fieldsIndirect;  // /Fields 9 0 R rather than the array in place
    bool kidsIndirect;    // the radio button's /Kids 12 0 R
    bool formObject;      // /AcroForm 13 0 R rather than the dictionary in the catalog
};

void PrintTo(const FormShape& c, std::ostream* os) { *os << c.name; }

// One page with a text field "name" and a radio button "choice" of two
// widgets; page text "<prefix> page 1".
std::string formFile(const std::string& prefix, const FormShape& shape) {
    const std::string data = "BT /F1 12 Tf 72 720 Td (" + prefix + " page 1) Tj ET";
    const std::string form = std::string("<< /Fields ") + (shape.fieldsIndirect ? "9 0 R" : "[7 0 R 8 0 R]") +
                             " /DR << /Font << /Helv 5 0 R /ZaDb 6 0 R >> >> /DA (/Helv 0 Tf 0 g)"
                             " /NeedAppearances true >>";
    auto radio = [&](const std::string& state, int y) {
        return "<< /Type /Annot /Subtype /Widget /Parent 8 0 R /Rect [100 " + std::to_string(y) + " 120 " +
               std::to_string(y + 20) + "] /P 3 0 R /F 4 /AS /" + state + " /MK << /CA (l) >> /DA (/ZaDb 0 Tf 0 g) >>";
    };
    return fx::buildPdf(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm " + (shape.formObject ? std::string("13 0 R") : form) + " >>",
         "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
         "/Contents 4 0 R /Annots [7 0 R 10 0 R 11 0 R] >>",
         "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
         "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (" + prefix +
             " value) /Rect [100 600 300 630] /P 3 0 R /F 4 /DA (/Helv 10 Tf 0 g) >>",
         std::string("<< /FT /Btn /Ff 49152 /T (choice) /V /a /Kids ") +
             (shape.kidsIndirect ? "12 0 R" : "[10 0 R 11 0 R]") + " >>",
         "[7 0 R 8 0 R]", radio("a", 500), radio("Off", 460), "[10 0 R 11 0 R]", form},
        1, 0);
}

class PdfTexForms : public ::testing::TestWithParam<FormShape> {};

TEST_P(PdfTexForms, FieldsJoinTheOutputsFormRenamedOnAClash) {
    FOLVANE_SKIP_WITHOUT("qpdf", "pdfinfo");
    if (!fx::pythonHasModules({"pikepdf"})) GTEST_SKIP() << "missing tool: " << fx::kPython << " with python3-pikepdf";
    const FormShape& shape = GetParam();
    ScratchFolder folder;
    const fs::path in1 = folder / "in1.pdf", in2 = folder / "in2.pdf", out = folder / "out.pdf";
    writeFile(in1, formFile("First", shape));
    writeFile(in2, formFile("Second", shape));
    ASSERT_TRUE(checksClean(in1));

    const ProcessResult run = runFolvane(folder.path(), {"-S", "-m^in[0-9]\\.pdf$", "-dout.pdf"});
    ASSERT_EQ(run.exitCode, 2) << run.err;
    EXPECT_TRUE(checksClean(out));

    // Root fields, their values and widgets, unique names and /DR fonts.
    const ProcessResult walked = fx::runOracle("navigation_walk.py", {out.string(), in1.string(), in2.string()});
    EXPECT_EQ(walked.exitCode, 0) << walked.out << walked.err;

    // qpdf reaches every widget from the form, each under its full name.
    const ProcessResult names = fx::qpdfJsonQuery("field-names", out);
    EXPECT_EQ(names.out, "name choice choice name_2 choice_2 choice_2\n") << names.err;

    const ProcessResult poppler = runProgram("pdfinfo", {out.string()});
    EXPECT_EQ(poppler.exitCode, 0);
    EXPECT_EQ(poppler.err, "") << "poppler reads the form without a word";
}

INSTANTIATE_TEST_SUITE_P(Forms, PdfTexForms,
                         ::testing::Values(FormShape{"FieldsInPlace", false, false, false},
                                           FormShape{"FieldsArrayObject", true, false, false},
                                           FormShape{"FieldsAndKidsArrayObjects", true, true, false},
                                           FormShape{"FormObjectWithFieldsArrayObject", true, true, true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
