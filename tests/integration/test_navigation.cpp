// Links, bookmarks, named destinations and form fields of joined files:
// inputs made by reportlab and pikepdf (make_navigation_pdf.py) and by groff's
// PDF driver (make_groff_pdf.py), joined whole by the built program, and the
// output walked back to its inputs by navigation_walk.py (pikepdf): every
// target must land in its own input, at the same page and with the same view.
#include <cstdlib>
#include <ostream>
#include <utility>

#include "integration_preamble.h"

namespace {

fs::path fixtureScript(const std::string& name) { return fs::path(FOLVANE_FIXTURE_SCRIPTS) / name; }

fs::path walker() { return fx::oracleScript("navigation_walk.py"); }

bool pikepdfAvailable() {
    static const bool available = fx::pythonHasModules({"pikepdf", "reportlab"}) && fs::exists(walker());
    return available;
}

bool gropdfAvailable() {
    static const bool available = testing_support::toolAvailable("groff") && testing_support::toolAvailable("gropdf");
    return available;
}

enum class Producer { kReportlabPikepdf, kGroff, kCopyOfFirst };

// One input of a join: its file name (the names sort in join order), the
// generator that writes it and the generator's options.
struct Input {
    std::string file;
    Producer producer;
    std::vector<std::string> options;
};

struct NavigationCase {
    const char* name;
    std::vector<Input> inputs;
    // MuPDF finds a name in a tree of destinations only when the file has
    // no catalog /Dests, and a name of the catalog's /Dests in no tree:
    // where an input's links name one in the other form, it resolves them
    // in the output (which lists every destination in both forms) and not
    // in the input, and the two cannot be compared.
    bool mupdfResolvesTheInputs = true;
};

void PrintTo(const NavigationCase& c, std::ostream* os) { *os << c.name; }

Input made(const std::string& file, std::vector<std::string> options) {
    return {file, Producer::kReportlabPikepdf, std::move(options)};
}

Input groff(const std::string& file, std::vector<std::string> options) {
    return {file, Producer::kGroff, std::move(options)};
}

Input copyOfFirst(const std::string& file) { return {file, Producer::kCopyOfFirst, {}}; }

bool writeInput(const ScratchFolder& folder, const Input& input, const fs::path& first) {
    const fs::path out = folder / input.file;
    if (input.producer == Producer::kCopyOfFirst) return fs::copy_file(first, out);
    const char* script = input.producer == Producer::kGroff ? "make_groff_pdf.py" : "make_navigation_pdf.py";
    std::vector<std::string> args = {fixtureScript(script).string(), out.string()};
    args.insert(args.end(), input.options.begin(), input.options.end());
    const ProcessResult result = runProgram(fx::kPython, args);
    if (result.exitCode != 0) ADD_FAILURE() << script << " failed for " << input.file << ": " << result.err;
    return result.exitCode == 0 && fs::exists(out);
}

// The walker's verdict: its exit value, its failure lines and its summary.
struct Walk {
    int exitCode;
    std::string failures;
    std::string summary;
};

// The same check made with MuPDF: its links and outline of the output against those of the inputs.
fs::path mupdfWalker() { return fx::oracleScript("mupdf_targets.py"); }

Walk walk(const fs::path& output, const std::vector<fs::path>& inputs, const fs::path& script = walker()) {
    std::vector<std::string> args = {script.string(), output.string()};
    for (const fs::path& in : inputs) args.push_back(in.string());
    const ProcessResult result = runProgram(fx::kPython, args);
    return {result.exitCode, result.out, result.err};
}

// What the run prints when every input goes in whole and nothing else is said.
std::string runLines(const std::vector<std::pair<std::string, int>>& inserted, int total) {
    std::string lines = kRunHeader;
    for (const auto& [file, pages] : inserted)
        lines += "./" + file + " inserted (" + std::to_string(pages) + " page(s)).\r\n";
    return lines + endLine(total);
}

class JoinedNavigation : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(JoinedNavigation, EveryTargetLandsInItsOwnInput) {
    FOLVANE_SKIP_WITHOUT("qpdf");
    if (!pikepdfAvailable())
        FOLVANE_MISSING_TOOL(std::string("missing tool: ") + fx::kPython + " with python3-pikepdf and reportlab");
    const NavigationCase& c = GetParam();
    for (const Input& input : c.inputs)
        if (input.producer == Producer::kGroff && !gropdfAvailable())
            FOLVANE_MISSING_TOOL("missing tool: groff (gropdf)");

    ScratchFolder folder;
    std::vector<fs::path> inputs;
    std::vector<std::pair<std::string, int>> inserted;
    int total = 0;
    for (const Input& input : c.inputs) {
        ASSERT_TRUE(writeInput(folder, input, folder / c.inputs.front().file));
        const fs::path path = folder / input.file;
        ASSERT_TRUE(fx::hasClassicXref(path)) << input.file;
        ASSERT_TRUE(checksClean(path));
        // The inputs' own navigation resolves: a failure below is the join's.
        const Walk alone = walk(path, {path});
        ASSERT_EQ(alone.exitCode, 0) << input.file << " does not walk back onto itself:\n"
                                     << alone.failures << alone.summary;
        const int pages = pageCountOf(path);
        ASSERT_GT(pages, 0);
        inputs.push_back(path);
        inserted.emplace_back(input.file, pages);
        total += pages;
    }

    const ProcessResult run = runFolvane(folder.path(), {"-m^in[0-9]\\.pdf$", "-dout.pdf", "-oO"});
    EXPECT_EQ(run.out, runLines(inserted, total))
        << "the run prints only its own lines (no notice about bookmarks whose target is an action)";
    EXPECT_EQ(run.exitCode, exitStatusFor(total));
    const fs::path out = folder / "out.pdf";
    ASSERT_TRUE(fs::exists(out));
    EXPECT_TRUE(checksClean(out));

    const Walk joined = walk(out, inputs);
    EXPECT_EQ(joined.exitCode, 0) << "navigation lost in the join (" << joined.summary << "):\n" << joined.failures;
    // MuPDF looks named destinations up otherwise than qpdf: in the catalog's
    // /Dests alone when there is one.
    if (c.mupdfResolvesTheInputs && fx::pythonHasModules({"fitz"})) {
        const Walk mupdf = walk(out, inputs, mupdfWalker());
        EXPECT_EQ(mupdf.exitCode, 0) << "MuPDF lands elsewhere:\n" << mupdf.failures;
    }
}

// The link forms that each kind of destination names.
const std::string kStringLinks = "dest-array,dest-string,goto-string,goto-ref,uri";
const std::string kNameLinks = "dest-array,dest-name,goto-name,goto-ref,uri";
const std::string kOtherFormLinks = "dest-other,goto-other,dest-array";

INSTANTIATE_TEST_SUITE_P(
    Navigation, JoinedNavigation,
    ::testing::Values(
        // Everything in a form the join carries: a baseline for the walker.
        NavigationCase{
            "UniqueNamesExplicitTargets",
            {made("in1.pdf", {"--pages", "4", "--text-prefix", "First", "--names", "tree", "--name-prefix", "first.",
                              "--links", kStringLinks, "--bookmarks", "fit,goto-ref,fit", "--titles",
                              "literal,escaped,hex", "--fields", "first_name", "--resources", "indirect"}),
             made("in2.pdf", {"--pages", "3", "--text-prefix", "Second", "--names", "tree", "--name-prefix", "second.",
                              "--name-values", "direct", "--links", kStringLinks, "--bookmarks", "fit,fit", "--fields",
                              "second_name", "--resources", "indirect"})}},
        // Three inputs that all name their pages "1", "2", ...
        NavigationCase{
            "CollidingDestinationNames",
            {made("in1.pdf", {"--pages", "4", "--text-prefix", "First", "--names", "tree", "--links", kStringLinks,
                              "--bookmarks", "fit,dest-string,goto-string"}),
             made("in2.pdf", {"--pages", "3", "--text-prefix", "Second", "--names", "tree", "--name-values", "dict",
                              "--links", kStringLinks, "--bookmarks", "fit,dest-string,goto-string"}),
             made("in3.pdf", {"--pages", "2", "--text-prefix", "Third", "--names", "tree", "--links", kStringLinks,
                              "--bookmarks", "dest-string"})}},
        NavigationCase{"NamesDictionaryWrittenInPlace",
                       {made("in1.pdf", {"--pages", "3", "--text-prefix", "First", "--names", "names-in-place",
                                         "--name-prefix", "first.", "--links", kStringLinks}),
                        made("in2.pdf", {"--pages", "2", "--text-prefix", "Second", "--names", "tree", "--name-prefix",
                                         "second.", "--links", kStringLinks})}},
        NavigationCase{"DestsTreeWrittenInPlace",
                       {made("in1.pdf", {"--pages", "3", "--text-prefix", "First", "--names", "dests-in-place",
                                         "--name-prefix", "first.", "--leaf-size", "2", "--links", kStringLinks}),
                        made("in2.pdf", {"--pages", "2", "--text-prefix", "Second", "--names", "dests-in-place",
                                         "--name-prefix", "second.", "--links", kStringLinks})}},
        NavigationCase{"CatalogDests",
                       {made("in1.pdf", {"--pages", "3", "--text-prefix", "First", "--names", "catalog-dests",
                                         "--name-prefix", "first.", "--links", kNameLinks, "--bookmarks", "fit"}),
                        made("in2.pdf", {"--pages", "2", "--text-prefix", "Second", "--names", "catalog-dests",
                                         "--name-prefix", "second.", "--links", kNameLinks})}},
        // Trees and the catalog's /Dests in one join, names shared among them.
        NavigationCase{"CatalogDestsBesideTrees",
                       {made("in1.pdf", {"--pages", "3", "--text-prefix", "First", "--names", "tree", "--links",
                                         kStringLinks, "--bookmarks", "dest-string,goto-string"}),
                        made("in2.pdf", {"--pages", "2", "--text-prefix", "Second", "--names", "catalog-dests",
                                         "--links", kNameLinks, "--bookmarks", "dest-name"}),
                        made("in3.pdf", {"--pages", "2", "--text-prefix", "Third", "--names", "tree", "--name-values",
                                         "direct", "--links", kStringLinks, "--bookmarks", "dest-string"})}},
        // gropdf names its pages in the catalog's /Dests, and its bookmarks
        // "pdf:bm1", "pdf:bm2", ... in every file.
        NavigationCase{"GroffCatalogDestsSharedNames",
                       {groff("in1.pdf", {"--pages", "3", "--text-prefix", "First"}),
                        groff("in2.pdf", {"--pages", "2", "--text-prefix", "Second"})}},
        NavigationCase{"IndirectAndHexTitles",
                       {made("in1.pdf", {"--pages", "3", "--text-prefix", "First", "--bookmarks", "fit,fit,fit,fit,fit",
                                         "--titles", "literal,escaped,hex,indirect,indirect-hex"}),
                        made("in2.pdf", {"--pages", "2", "--text-prefix", "Second", "--bookmarks", "fit,fit",
                                         "--titles", "indirect,hex"})}},
        NavigationCase{"NamedAndViewedBookmarkTargets",
                       {made("in1.pdf", {"--pages", "4", "--text-prefix", "First", "--names", "tree", "--name-prefix",
                                         "first.", "--bookmarks", "dest-string,xyz,fith,fitr,goto-string"}),
                        made("in2.pdf", {"--pages", "2", "--text-prefix", "Second", "--names", "catalog-dests",
                                         "--name-prefix", "second.", "--bookmarks", "dest-name,xyz"})}},
        NavigationCase{
            "UriBookmarks",
            {made("in1.pdf", {"--pages", "2", "--text-prefix", "First", "--bookmarks", "uri-in-place,fit,uri-ref"}),
             made("in2.pdf", {"--pages", "2", "--text-prefix", "Second", "--bookmarks", "uri-ref,fit"})}},
        NavigationCase{
            "GoToAndOtherActionBookmarks",
            {made("in1.pdf",
                  {"--pages", "3", "--text-prefix", "First", "--bookmarks", "goto-in-place,goto-ref,named-action"}),
             made("in2.pdf", {"--pages", "2", "--text-prefix", "Second", "--bookmarks", "goto-in-place,goto-ref"})}},
        NavigationCase{
            "FormResourcesWrittenInPlace",
            {made("in1.pdf", {"--pages", "2", "--text-prefix", "First", "--fields", "first_name,first_mail"}),
             made("in2.pdf", {"--pages", "2", "--text-prefix", "Second", "--fields", "second_name"})}},
        NavigationCase{"ClashingFieldNames",
                       {made("in1.pdf", {"--pages", "2", "--text-prefix", "First", "--fields", "name,email",
                                         "--resources", "indirect"}),
                        made("in2.pdf", {"--pages", "3", "--text-prefix", "Second", "--fields", "name,email,phone",
                                         "--resources", "indirect"})}},
        // Tree keys that cannot stand as names beside a catalog's /Dests:
        // UTF-16 keys (NUL bytes), twice the same, then names that UTF-16
        // keys made into plain ones would take; and keys too long for a name.
        NavigationCase{
            "Utf16TreeKeysBesideCatalogDests",
            {made("in1.pdf", {"--pages", "3", "--text-prefix", "First", "--names", "tree", "--utf16-names", "--links",
                              kStringLinks, "--bookmarks", "dest-string,goto-string"}),
             made("in2.pdf", {"--pages", "2", "--text-prefix", "Second", "--names", "tree", "--utf16-names",
                              "--name-values", "direct", "--links", kStringLinks, "--bookmarks", "dest-string"}),
             made("in3.pdf", {"--pages", "2", "--text-prefix", "Third", "--names", "catalog-dests", "--links",
                              kNameLinks, "--bookmarks", "dest-name"})}},
        NavigationCase{
            "LongTreeKeysBesideCatalogDests",
            {made("in1.pdf", {"--pages", "3", "--text-prefix", "First", "--names", "tree", "--name-prefix",
                              std::string(130, 'k') + ".", "--links", kStringLinks, "--bookmarks", "dest-string"}),
             made("in2.pdf", {"--pages", "2", "--text-prefix", "Second", "--names", "catalog-dests", "--name-prefix",
                              "second.", "--links", kNameLinks})}},
        // Links and bookmarks that name a destination in the other form
        // than its key's (a name for a tree key, a string for a name of the
        // catalog's /Dests), every name shared: a renamed key is followed
        // in that form too.
        NavigationCase{"OtherFormReferencesBesideBothForms",
                       {made("in1.pdf", {"--pages", "3", "--text-prefix", "First", "--names", "tree", "--links",
                                         kStringLinks, "--bookmarks", "dest-string"}),
                        made("in2.pdf", {"--pages", "3", "--text-prefix", "Second", "--names", "tree", "--links",
                                         kOtherFormLinks, "--bookmarks", "dest-other,dest-string"}),
                        made("in3.pdf", {"--pages", "2", "--text-prefix", "Third", "--names", "catalog-dests",
                                         "--links", kOtherFormLinks, "--bookmarks", "dest-other,dest-name"})},
                       false},
        NavigationCase{
            "OtherFormReferencesTreesAlone",
            {made("in1.pdf", {"--pages", "2", "--text-prefix", "First", "--names", "tree", "--links", kOtherFormLinks}),
             made("in2.pdf", {"--pages", "3", "--text-prefix", "Second", "--names", "dests-in-place", "--links",
                              kOtherFormLinks, "--bookmarks", "dest-other"})}},
        NavigationCase{"OtherFormReferencesCatalogDestsAlone",
                       {made("in1.pdf", {"--pages", "2", "--text-prefix", "First", "--names", "catalog-dests",
                                         "--links", kOtherFormLinks}),
                        made("in2.pdf", {"--pages", "3", "--text-prefix", "Second", "--names", "catalog-dests",
                                         "--links", kOtherFormLinks, "--bookmarks", "dest-other,goto-ref"})}},
        // Both copies' links, bookmarks, names and fields must reach their own pages.
        NavigationCase{
            "DocumentJoinedWithItself",
            {made("in1.pdf", {"--pages", "4", "--text-prefix", "Manual", "--names", "tree", "--links", kStringLinks,
                              "--bookmarks", "fit,xyz,dest-string,goto-in-place,goto-ref,uri-in-place", "--titles",
                              "literal,indirect,hex", "--fields", "name,email"}),
             copyOfFirst("in2.pdf")}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// poppler's list of the output's named destinations: "page name" per line.
std::string popplerDestinations(const fs::path& pdf) {
    const ProcessResult listed = runProgram("pdfinfo", {"-dests", pdf.string()});
    std::string pairs;
    std::size_t at = listed.out.find('\n');  // past the heading
    while (at != std::string::npos && at + 1 < listed.out.size()) {
        const std::size_t end = listed.out.find('\n', at + 1);
        const std::string line = listed.out.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        const std::size_t quote = line.find('"');
        if (quote != std::string::npos && line.size() > quote + 1)
            pairs +=
                std::to_string(std::atoi(line.c_str())) + " " + line.substr(quote + 1, line.size() - quote - 2) + "\n";
        at = end;
    }
    return pairs;
}

// UTF-16 keys of a tree beside a catalog's /Dests whose names they take once
// made plain: poppler lists each destination once, by the name its links use.
TEST(NamedDestinations, KeysThatCannotStandAsNamesRenamedForPoppler) {
    FOLVANE_SKIP_WITHOUT("qpdf", "pdfinfo");
    if (!pikepdfAvailable())
        FOLVANE_MISSING_TOOL(std::string("missing tool: ") + fx::kPython + " with python3-pikepdf and reportlab");
    ScratchFolder folder;
    ASSERT_TRUE(writeInput(folder,
                           made("in1.pdf", {"--pages", "3", "--text-prefix", "First", "--names", "tree",
                                            "--utf16-names", "--links", kStringLinks}),
                           folder / "in1.pdf"));
    ASSERT_TRUE(writeInput(
        folder,
        made("in2.pdf", {"--pages", "2", "--text-prefix", "Second", "--names", "catalog-dests", "--links", kNameLinks}),
        folder / "in1.pdf"));
    const ProcessResult run = runFolvane(folder.path(), {"-S", "-m^in[0-9]\\.pdf$", "-dout.pdf"});
    ASSERT_EQ(run.exitCode, 5) << run.err;
    EXPECT_TRUE(checksClean(folder / "out.pdf"));
    EXPECT_EQ(popplerDestinations(folder / "out.pdf"), "1 1\n2 2\n3 3\n4 1_2\n5 2_2\n");
}

// ---------------------------------------------------------------------------
// The walker itself: a file walked onto itself passes, and each kind of loss
// made by hand in a copy of it is reported.

struct Damage {
    const char* name;      // also the damage's name in damaged_copy.py
    const char* reported;  // a part of the line the walker prints
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class NavigationWalk : public ::testing::TestWithParam<Damage> {};

TEST_P(NavigationWalk, ReportsTheLoss) {
    FOLVANE_SKIP_WITHOUT("qpdf");
    if (!pikepdfAvailable())
        FOLVANE_MISSING_TOOL(std::string("missing tool: ") + fx::kPython + " with python3-pikepdf and reportlab");
    ScratchFolder folder;
    const fs::path in = folder / "in.pdf";
    ASSERT_TRUE(writeInput(
        folder,
        made("in.pdf", {"--pages", "4", "--text-prefix", "Walked", "--names", "tree", "--name-prefix", "first.",
                        "--links", kStringLinks, "--bookmarks", "fit,goto-ref,fit", "--fields", "a,b"}),
        in));
    const Walk alone = walk(in, {in});
    ASSERT_EQ(alone.exitCode, 0) << alone.failures << alone.summary;

    const fs::path damaged = folder / "damaged.pdf";
    const ProcessResult damage = fx::runOracle("damaged_copy.py", {in.string(), damaged.string(), GetParam().name});
    ASSERT_EQ(damage.exitCode, 0) << damage.err;
    const Walk seen = walk(damaged, {in});
    EXPECT_EQ(seen.exitCode, 1) << seen.summary;
    EXPECT_NE(seen.failures.find(GetParam().reported), std::string::npos) << seen.failures << seen.summary;
}

INSTANTIATE_TEST_SUITE_P(
    Navigation, NavigationWalk,
    ::testing::Values(Damage{"LinkToAnotherPage", "lands on output page 3 ('Walked page 3') [/FitH 700]"},
                      Damage{"LinkWithAnotherView", "lands on output page 2 ('Walked page 2') [/FitH 1]"},
                      Damage{"OtherUri",
                             "lands on URI (http://example.org/elsewhere); expected URI (http://example.org/Walked/1)"},
                      Damage{"OtherTitle", "the output's title is (other)"},
                      Damage{"BookmarkLeftOut", "the output has 1 bookmarks, the inputs 3 together"},
                      Damage{"NameLeftOut",
                             "named destination (first.2) of in.pdf (page 2 ('Walked page 2') [/FitH 700]) is missing"},
                      Damage{"NameTwice", "holds the name (first.3) 2 times"},
                      Damage{"PageLeftOut", "the output has 3 pages, the inputs 4 together"},
                      Damage{"FieldNameTwice", "2 root fields named (a)"},
                      Damage{"FieldApartFromItsWidget", "widget on no page"},
                      Damage{"FontLeftOutOfTheResources", "/DR /Font does not define /Helv"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
