// The owner and user passwords of a protected output at every kind of key
// length (-cL5 to -cL16), each opened by qpdf, poppler (pdfinfo) and MuPDF.
#include "integration_preamble.h"

namespace {

constexpr const char* kUser = "user pw";
constexpr const char* kOwner = "owner-secret";

bool pymupdfAvailable() {
    static const bool available = fx::pythonHasModules({"fitz"});
    return available;
}

// What MuPDF's authenticate says of password: 0 refused, 2 user, 4 owner.
int mupdfAuthentication(const fs::path& file, const std::string& password) {
    const ProcessResult result = fx::runOracle("mupdf_authenticate.py", {file.string(), password});
    return result.exitCode == 0 ? std::atoi(result.out.c_str()) : -1;
}

class OwnerPassword : public ::testing::TestWithParam<int> {};

TEST_P(OwnerPassword, OpensTheOutputInEveryReader) {
    FOLVANE_SKIP_WITHOUT("make_pdf", "qpdf", "pdfinfo", "pdftotext");
    // MuPDF is the third reader where it is installed; CI must have it.
    if (!pymupdfAvailable() && testing_support::missingToolFails())
        FOLVANE_MISSING_TOOL(std::string("missing tool: ") + fx::kPython + " with python3-fitz");
    const std::string keyLength = std::to_string(GetParam());
    ScratchFolder folder;
    ASSERT_TRUE(fx::makePdf(folder / "a.pdf", 2, "Alpha"));
    const ProcessResult run = runFolvane(folder.path(), {"-m^a\\.pdf$", "-dout.pdf", "-S", std::string("-cU") + kUser,
                                                         std::string("-cO") + kOwner, "-cRp", "-cL" + keyLength});
    ASSERT_EQ(run.exitCode, 2) << run.err;
    const fs::path out = folder / "out.pdf";

    for (const auto& [password, role] : {std::pair{kOwner, "owner"}, std::pair{kUser, "user"}}) {
        SCOPED_TRACE(std::string(role) + " password, key length " + keyLength);
        const ProcessResult shown = fx::qpdf({"--show-encryption", fx::passwordArgument(password), out.string()});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_NE(shown.out.find(std::string("Supplied password is ") + role + " password"), std::string::npos)
            << shown.out;
        EXPECT_TRUE(checksClean(out, password));
        const ProcessResult info =
            runProgram("pdfinfo", {std::string(role) == "owner" ? "-opw" : "-upw", password, out.string()});
        EXPECT_EQ(info.exitCode, 0) << info.err;
        EXPECT_NE(info.out.find("Encrypted:       yes"), std::string::npos) << info.out;
        if (pymupdfAvailable()) {
            EXPECT_EQ(mupdfAuthentication(out, password), std::string(role) == "owner" ? 4 : 2);
        }
    }
    expectPages(out, pagesOf(folder / "a.pdf", {1, 2}), kUser);
    EXPECT_NE(runProgram("pdfinfo", {"-opw", "wrong", out.string()}).exitCode, 0) << "a wrong password fails";
    if (pymupdfAvailable()) {
        EXPECT_EQ(mupdfAuthentication(out, "wrong"), 0);
    }
}

// 5 bytes is revision 2; 6 to 16 bytes revision 3, whose rounds hash the key's
// length: every length, since each hashes a different part of the digests.
INSTANTIATE_TEST_SUITE_P(Encryption, OwnerPassword, ::testing::Range(5, 17),
                         [](const auto& paramInfo) { return "KeyLength" + std::to_string(paramInfo.param); });

}  // namespace
