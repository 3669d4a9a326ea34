// Inputs whose objects are damaged: stream lengths that are missing or wrong,
// strings that never close. The output must be whole in itself: qpdf --check
// finds no warning, the page shows its text, and the stream data of an
// undamaged stream is copied byte for byte.
#include "integration_preamble.h"

namespace {

const std::string kData = "BT /F1 24 Tf 72 700 Td (Damaged input) Tj ET";

struct DamageCase {
    const char* name;
    std::string font;                       // object 4
    std::string contents;                   // object 5, the page's content stream
    std::string extra;                      // object 6
    std::string keptText;                   // bytes of the input the output holds unchanged; empty: none asked for
    std::size_t dataLength = kData.size();  // the /Length of the copied stream
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// Stream data that holds the bytes "endobj".
const std::string kDataWithEndobj = kData + "\n% endobj\n";

const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

std::string stream(const std::string& dictionary, const std::string& data = kData) {
    return dictionary + "\nstream\n" + data + "\nendstream";
}

std::string length(std::size_t n) { return "<< /Length " + std::to_string(n) + " >>"; }

class DamagedObjects : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedObjects, TheOutputIsWholeAndShowsThePage) {
    FOLVANE_SKIP_WITHOUT("qpdf", "pdftotext");
    const DamageCase& c = GetParam();
    ScratchFolder folder;
    const std::string input =
        fx::buildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Resources << /Font << /F1 4 0 R >> >> "
                      "/Contents 5 0 R >>",
                      c.font, c.contents, c.extra.empty() ? "null" : c.extra},
                     1, 0);
    writeFile(folder / "damaged.pdf", input);

    const ProcessResult result = runFolvane(folder.path(), {"-m^damaged\\.pdf$", "-dout.pdf", "-S"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const fs::path out = folder / "out.pdf";
    EXPECT_TRUE(checksClean(out));
    EXPECT_EQ(pageCountOf(out), 1);
    EXPECT_NE(pageText(out, 1).find("Damaged input"), std::string::npos) << pageText(out, 1);
    EXPECT_EQ(qpdfPageValue(out, 1, "/Contents/Length"), std::to_string(c.dataLength));
    if (!c.keptText.empty()) {
        EXPECT_NE(readFile(out).find(c.keptText), std::string::npos) << "copied unchanged";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DamagedObjects,
    ::testing::Values(
        DamageCase{"RightLength", kFont, stream(length(kData.size())), "", stream(length(kData.size()))},
        DamageCase{"RightIndirectLength", kFont, stream("<< /Length 6 0 R >>"), std::to_string(kData.size()),
                   "\nstream\n" + kData + "\nendstream"},
        DamageCase{"RightLengthDataHoldingEndobj", kFont, stream(length(kDataWithEndobj.size()), kDataWithEndobj), "",
                   stream(length(kDataWithEndobj.size()), kDataWithEndobj), kDataWithEndobj.size()},
        DamageCase{"LengthMissing", kFont, stream("<< >>"), "", "\nstream\n" + kData + "\nendstream"},
        DamageCase{"LengthTooShort", kFont, stream(length(10)), "", "\nstream\n" + kData + "\nendstream"},
        DamageCase{"LengthTooLong", kFont, stream(length(kData.size() + 30)), "", ""},
        DamageCase{"LengthPastTheFile", kFont, stream(length(100000)), "", ""},
        DamageCase{"LengthNotANumber", kFont, stream("<< /Length /Ten >>"), "", ""},
        // A /Length that is no whole number gives way to the measured one.
        DamageCase{"LengthReal", kFont, stream("<< /Length " + std::to_string(kData.size()) + ".5 >>"), "", ""},
        DamageCase{"LengthNegative", kFont, stream("<< /Length -5 >>"), "", ""},
        DamageCase{"IndirectLengthReal", kFont, stream("<< /Length 6 0 R >>"), std::to_string(kData.size()) + ".0", ""},
        DamageCase{"IndirectLengthMissing", kFont, stream("<< /Length 60 0 R >>"), "", ""},
        DamageCase{"IndirectLengthWrong", kFont, stream("<< /Length 6 0 R >>"), "7", ""},
        // The object ends at its first "endobj": the data before it is kept.
        DamageCase{"WrongLengthDataHoldingEndobj", kFont, stream(length(3), kDataWithEndobj), "",
                   "\nstream\n" + kData + "\n% ", kData.size() + 3},
        DamageCase{"UnclosedStringInTheFont", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /X (open >>",
                   stream(length(kData.size())), "", stream(length(kData.size()))},
        DamageCase{"UnclosedNestedStringInAnArray",
                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /X [ (a (b \\) >>",
                   stream(length(kData.size())), "", ""},
        DamageCase{"UnclosedStringInTheStreamDictionary", kFont,
                   stream("<< /Length " + std::to_string(kData.size()) + " /X (open >>"), "",
                   "\nstream\n" + kData + "\nendstream"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The data of a protected input is decrypted through the length it really
// has: qpdf protects the file, then its content stream's /Length is damaged.
TEST(DamagedObjects, ProtectedStreamWithAWrongLengthIsDecryptedWhole) {
    FOLVANE_SKIP_WITHOUT("qpdf", "pdftotext");
    ScratchFolder folder;
    writeFile(folder / "plain.pdf",
              fx::buildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Resources << /Font << /F1 4 0 R "
                            ">> >> /Contents 5 0 R >>",
                            kFont, stream(length(kData.size()))},
                           1, 0));
    fx::Protection protection;
    protection.extra = {"--stream-data=preserve"};
    ASSERT_TRUE(fx::protectPdf(folder / "plain.pdf", folder / "protected.pdf", protection));
    std::string bytes = readFile(folder / "protected.pdf");
    const std::string declared = "/Length " + std::to_string(kData.size());
    const std::size_t at = bytes.find(declared);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, declared.size(), "/Length 10");  // as many digits: the offsets stay right
    writeFile(folder / "damaged.pdf", bytes);

    const ProcessResult result = runFolvane(folder.path(), {"-m^damaged\\.pdf$", "-dout.pdf", "-S"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_TRUE(checksClean(folder / "out.pdf"));
    EXPECT_NE(pageText(folder / "out.pdf", 1).find("Damaged input"), std::string::npos)
        << pageText(folder / "out.pdf", 1);
}

}  // namespace
