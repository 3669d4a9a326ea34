// A form's /NeedAppearances true, which tells readers to draw fields that
// come without appearance streams (as hyperref writes its check boxes and
// radio buttons), joined from the inputs: the output's form has it when any
// input's form has it as its own key. Read back by qpdf (its form as JSON).
#include <ostream>

#include "integration_preamble.h"

namespace {

using namespace testing_support;

// One page with a ticked check box of the given name and no appearance
// stream; formKeys go into the form dictionary after its /Fields.
std::string checkBoxFile(const std::string& name, const std::string& formKeys) {
    const std::string data = "BT /F1 12 Tf 72 720 Td (Form of " + name + ") Tj ET";
    return fx::buildPdf(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >> "
         "/Contents 4 0 R /Annots [6 0 R] >>",
         "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream",
         "<< /Fields [6 0 R] " + formKeys + " /DA (/Helv 0 Tf 0 g) >>",
         "<< /Type /Annot /Subtype /Widget /FT /Btn /T (" + name +
             ") /V /Yes /AS /Yes /F 4 /Rect [100 600 160 660] /P 3 0 R /MK << /CA (4) >> /DA (/ZaDb 0 Tf 0 g) >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        1, 0);
}

struct FlagCase {
    const char* name;
    std::string firstForm;   // keys of the first input's form
    std::string secondForm;  // keys of the second input's form
    bool carried;            // the output's form has /NeedAppearances true
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class NeedAppearances : public ::testing::TestWithParam<FlagCase> {};

TEST_P(NeedAppearances, CarriedWhenAnyInputsFormHasIt) {
    FOLVANE_SKIP_WITHOUT("qpdf", "pdftotext");
    const FlagCase& c = GetParam();
    ScratchFolder folder;
    writeFile(folder / "in1.pdf", checkBoxFile("first_tick", c.firstForm));
    writeFile(folder / "in2.pdf", checkBoxFile("second_tick", c.secondForm));
    const ProcessResult run = runFolvane(folder.path(), {"-S", "-m^in[0-9]\\.pdf$", "-dout.pdf"});
    ASSERT_EQ(run.exitCode, 2) << run.err;
    const std::filesystem::path out = folder / "out.pdf";
    EXPECT_TRUE(checksClean(out));

    const ProcessResult form = runProgram("qpdf", {"--json", "--json-key=acroform", out.string()});
    ASSERT_EQ(form.exitCode, 0) << form.err;
    EXPECT_NE(form.out.find("\"fullname\": \"first_tick\""), std::string::npos) << form.out;
    EXPECT_NE(form.out.find("\"fullname\": \"second_tick\""), std::string::npos) << form.out;
    const std::string flag = c.carried ? "\"needappearances\": true" : "\"needappearances\": false";
    EXPECT_NE(form.out.find(flag), std::string::npos) << form.out;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, NeedAppearances,
    ::testing::Values(FlagCase{"FirstInputHasIt", "/NeedAppearances true", "", true},
                      FlagCase{"SecondInputHasIt", "", "/NeedAppearances true", true},
                      FlagCase{"BothHaveIt", "/NeedAppearances true", "/NeedAppearances true", true},
                      FlagCase{"NeitherHasIt", "", "", false},
                      FlagCase{"FalseIsNotCarried", "/NeedAppearances false", "", false},
                      // The key of a dictionary within the form is none of the form's own.
                      FlagCase{"OnlyInANestedDictionary", "/XX << /NeedAppearances true >>", "", false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
