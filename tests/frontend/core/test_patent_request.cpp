// The "Get Patent" request end to end without a window: scripted dialogs,
// a view that logs, the stand-in service, libcurl and the real Folvane.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <future>
#include <regex>
#include <thread>

#include "curl_downloader.h"
#include "file_io.h"
#include "messages.h"
#include "patent_request.h"
#include "patent_service.h"
#include "patent_service_standin.h"
#include "posix_launcher.h"
#include "registry_file.h"
#include "scratch.h"
#include "scripted_dialogs.h"
#include "test_pages.h"

namespace {

using namespace kelvora;
using kelvora_test::namesIn;
using kelvora_test::PatentServiceStandIn;
using kelvora_test::readBytes;
using kelvora_test::RecordingView;
using kelvora_test::ScratchFolder;
using kelvora_test::ScriptedDialogs;
using kelvora_test::StandInPatent;
using kelvora_test::writeBytes;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Both parts come from the defaults of RequestCase, office code "EP" and number "1234567".
// FullDiskFor and expectRequests build their URLs and queries from this key, and every delivered
// result is named after it with ".pdf" added.
const std::string kKey = "EP1234567";
// Each expected dialog line gives the kind of dialog, its buttons in brackets, then its text.
// expectedMessages puts the selected output folder in place of {out} before comparing, so a case
// with an output subfolder expects that subfolder here.
const std::string kQuestion =
    "Information [Yes No]: Do you want to save the patent to {out} ? If not press No and select an output directory";
// The saved path is the output folder, a separator, then the key with ".pdf" added, the same name
// as kOutputFile.
const std::string kSaved = "Information [OK]: The Patent EP1234567 has been saved to {out}/EP1234567.pdf.";
// Shared by CountNotANumber, CountZero, CountAboveTheBound and CountEmpty. The counts "abc", "",
// "0" and "5001" all fall outside 1 to 5000 and get this one text, while "-1" gets the spelling
// message instead.
const std::string kBadCount =
    "Error [OK Cancel]: Patent (EP1234567) can not be retrieved: the patent server gave no page count from 1 to "
    "5000.";
// Built from the text constant itself, so changing that wording does not break the refused-key
// cases: "12/34", "..", "12 34", "1*" and the empty number.
const std::string kKeyRefused = std::string("Error [OK]: ") + text::kKeyRefused;
// Expected when a result already stands at the target path. TargetExists, TargetIsALinkToNothing
// and TargetAppearsMeanwhile all expect it.
const std::string kTargetExists =
    "Error [OK]: The Patent EP1234567 has not been saved: {out}/EP1234567.pdf exists already.";
// Only a prefix. The two constants below add the byte count of the longest page file name and the
// 255-byte limit of the temporary folder.
const std::string kPageNameTooLong =
    "Error [OK]: The office code and the patent number are too long: the name of a page file would have ";
// A number of 300 digits gives "EP" (2) + 300 + "pg" (2) + four digits + ".pdf" (4) = 312 bytes.
// withFolders puts the temporary folder in place of {temp}.
const std::string kPageNameOf312Bytes =
    kPageNameTooLong + "312 bytes, and a file name in {temp} may have at most 255 bytes.";
// A number of 244 digits gives 2 + 244 + 2 + 4 + 4 = 256, one byte over the limit. With 243 digits
// the name is exactly 255, which AKeyWhoseNamesJustFitIsFetchedWhole shows is still fetched.
const std::string kPageNameOf256Bytes =
    kPageNameTooLong + "256 bytes, and a file name in {temp} may have at most 255 bytes.";
// What the view logs as a download run ends: bar, page label and count set back to 0. plus appends
// it to a download log. FolvaneMissing leaves it out, since there the labels and bar stay.
const Lines kReset = {"bar 0", "page 0", "count 0"};

// The view's log of downloading count pages, each step the given share.
Lines downloadLog(int count, int step) {
    // The log opens with one repaint and the count. The steps the cases pass are 100 divided by
    // the count, rounded up: 7 pages step 15, 12 pages step 9, 120 pages step 1, 22 pages step 5.
    Lines log = {"repaint", "count " + std::to_string(count)};
    for (int page = 1; page <= count; ++page) {
        log.push_back("page " + std::to_string(page));
        // The cap keeps the last bar at 100 when page times step overshoots. For downloadLog(3,
        // 34) the bars are 34, 68 and 100, not 102; for 12 pages with step 9, page 11 logs 99 and
        // page 12 logs 100.
        log.push_back("bar " + std::to_string(std::min(100, page * step)));
    }
    return log;
}

// first is taken by value, so appending never changes the shared constants such as kSevenPages and
// kReset that the cases pass in.
Lines plus(Lines first, const Lines& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The three scratch folders of one case. temp is the same path as output when tempIsOutput is set.
struct Folders {
    fs::path work, temp, output;
};

// One parameter of PatentRequestTest. It holds what the case sets up (key, served pages, service
// switches, disk faults, answers, folder layout) and what must hold afterwards (dialogs, view log,
// folder listings, service requests, delivery). The case tables set members with designated
// initializers, which must follow this declaration order.
struct RequestCase {
    std::string name{};
    std::string officeCode = "EP";
    std::string number = "1234567";
    // Only a count above 0 makes test pages, and servedPages wins over it. expectDelivered still
    // takes this count as the number of pages the result must hold.
    int pages = 0;  // pages served
    StandInPatent switches{};
    // When set, its pages are served as they are, and `pages` then only tells expectDelivered what
    // to expect.
    std::function<std::vector<std::string>()> servedPages{};  // in place of the test pages
    bool unreachable = false;
    // Read by FullDiskFor, which compares each page number against the URL of every download.
    std::vector<int> noRoomFor{};  // the files of these pages find the disk full (0: the navigation page)
    std::vector<DialogAnswer> answers{};
    bool blanksInFolders = false;
    // Set only through amongUserFiles, where the output folder also holds the user's files.
    bool tempIsOutput = false;  // the temporary folder set to the output folder
    // Runs in SetUp after the folders and the link to the real Folvane exist. It can therefore
    // remove that link or write files the request meets.
    std::function<void(const Folders&)> prepare{};
    std::string outputSubfolder{};  // selected below the output folder
    // The actual lines get {request} put in place of the request folder's random name. The
    // expected lines get {out} and {temp} put in place of the folders. Only then are the two
    // compared as whole lists.
    Lines messages{};               // {out} and {temp} stand for the folders
    // Compared in full with the view's log, order included.
    Lines viewLog{};
    // Written in sorted order, as namesOf gives them, and compared with the listing of the
    // temporary folder after the request.
    Lines tempFilesAfter{};
    Lines outputFilesAfter{};
    // expectRequests checks both the count and each path. 0 means the service saw nothing, as in
    // cases that end before the navigation page is asked for.
    int requests = 0;  // received by the service: the navigation page, then pages 1, 2, ...
    bool delivers = false;
    // When true, the test expects both settings to come back with "/" appended. Cases that end
    // before anything is asked keep this false, and their settings stay as SetUp wrote them.
    bool foldersConfirmed = true;  // the folders got their trailing separator
    // Left at its defaults except where a case sets navigationPageBytes or pageBytes, as the
    // oversized cases do.
    RequestLimits limits{};
    // Runs last, after every listing and request check.
    std::function<void(const Folders&)> verify{};
};

// gtest prints a parameter through this when a case fails, so the failure shows the case name
// rather than raw bytes.
std::ostream& operator<<(std::ostream& out, const RequestCase& c) { return out << c.name; }

// Hands each download on; the files of the pages given (0: the navigation
// page) are first made links to /dev/full, where every write finds no room,
// as on a full disk.
class FullDiskFor : public Downloader {
public:
    // Keeps only a reference to the wrapped downloader, which must outlive this object; in the
    // fixture it is the fixture's own CurlDownloader.
    FullDiskFor(Downloader& realDownloader, const std::string& serviceUrl, const std::vector<int>& pagesWithoutRoom)
        : real(realDownloader), baseUrl(serviceUrl), pages(pagesWithoutRoom) {}

    // Each configured page's URL is built as the request would build it, with page 0 meaning the
    // navigation page. A match puts a link to /dev/full at the target before the real download
    // writes through it. fs::create_symlink throws if something already stands at that path. An
    // empty page list just passes every call through.
    DownloadResult download(const std::string& url, const fs::path& file, std::uint64_t maxBytes) override {
        for (int page : pages) {
            if (url == (page == 0 ? navigationUrl(baseUrl, kKey) : pageUrl(baseUrl, kKey, page))) {
                fs::create_symlink("/dev/full", file);
            }
        }
        // Whatever the link did to the write shows only in the result the real downloader returns.
        return real.download(url, file, maxBytes);
    }

private:
    // Stored as a reference because a downloader is used through its virtual download method.
    Downloader& real;
    const std::string baseUrl;
    const std::vector<int> pages;
};

// The request's own folder has a random name: it shows as {request}.
Lines withRequestFolderMarked(const Lines& lines) {
    // Compiled once, since the function is called for every comparison of dialogs. It matches the
    // prefix with six letters or digits, as in "kelvora-request-Stale1".
    static const std::regex requestFolder("kelvora-request-[A-Za-z0-9]{6}");
    Lines marked;
    // regex_replace replaces every match in a line, not only the first.
    for (const std::string& line : lines) marked.push_back(std::regex_replace(line, requestFolder, "{request}"));
    return marked;
}

// {out} is replaced first, then {temp}. Each search starts again from the front, so every
// occurrence of a mark in the line is replaced.
std::string withFolders(std::string line, const std::string& output, const std::string& temp) {
    for (auto [mark, folder] : {std::pair<std::string, std::string>{"{out}", output}, {"{temp}", temp}}) {
        for (std::size_t at; (at = line.find(mark)) != std::string::npos;) line.replace(at, mark.size(), folder);
    }
    return line;
}

// The script gets a "#!/bin/sh" line and mode 0755 so the launcher can run it as a program. Every
// caller first removes the link SetUp made, so the script stands as a file of its own.
void writeStubFolvane(const fs::path& folder, const std::string& script) {
    writeBytes(folder / "folvane", "#!/bin/sh\n" + script);
    ::chmod((folder / "folvane").c_str(), 0755);
}

class PatentRequestTest : public ::testing::TestWithParam<RequestCase> {
protected:
    // Folders are made inside the scratch folder. With blanksInFolders each name gets " folder"
    // added, so the paths hold a space. With tempIsOutput the temporary folder is the output
    // folder itself.
    void SetUp() override {
        const RequestCase& c = GetParam();
        const std::string blank = c.blanksInFolders ? " folder" : "";
        folders.work = scratch.folder("work" + blank);
        folders.output = scratch.folder("output" + blank);
        folders.temp = c.tempIsOutput ? folders.output : scratch.folder("temp" + blank);
        // Every case starts with the real Folvane reachable as "folvane" in the work folder.
        // prepare may swap it for a script or remove it.
        fs::create_symlink(FOLVANE_PROGRAM, folders.work / "folvane");
        // Written without a trailing separator. The test body then checks whether the request
        // appended one.
        settings = {folders.work.string(), folders.temp.string()};
        if (c.prepare) c.prepare(folders);
        view.office = c.officeCode;
        view.number = c.number;
        // With outputSubfolder set, the selected folder lies below the output folder and is never
        // created; that is what the OutputFolderGone case relies on.
        view.folder =
            c.outputSubfolder.empty() ? folders.output.string() : (folders.output / c.outputSubfolder).string();
        // The scripted dialogs answer in this order, one answer for each question shown.
        dialogs.answers.assign(c.answers.begin(), c.answers.end());
    }

    // Uses view.folder rather than folders.output, so {out} follows the subfolder a case selects.
    Lines expectedMessages() const {
        Lines lines;
        for (const std::string& line : GetParam().messages) {
            lines.push_back(withFolders(line, view.folder, folders.temp.string()));
        }
        return lines;
    }

    // Members are built in declaration order, so the scratch folder exists before SetUp makes
    // folders in it, and it is torn down after the rest.
    ScratchFolder scratch;
    Folders folders;
    FolderSettings settings;
    ScriptedDialogs dialogs;
    RecordingView view;
    // Every parameterized case downloads through this one CurlDownloader, wrapped by FullDiskFor.
    CurlDownloader downloader{DownloadBounds{std::chrono::seconds(5), std::chrono::seconds(1)}};
    PosixLauncher launcher;
};

// A failing ASSERT_EQ returns from this helper alone. That keeps the indexing below from running
// when the count is wrong.
void expectRequests(const Lines& received, int expected) {
    ASSERT_EQ(received.size(), static_cast<std::size_t>(expected));
    // For the default key this gives "?DB=EPODOC&IDX=EP1234567&F=0&QPN=EP1234567". Page 2 then
    // adds "&PGN=2" to it.
    const std::string query = "?DB=EPODOC&IDX=" + kKey + "&F=0&QPN=" + kKey;
    // Index 0 is always the navigation page. A whole download of n pages makes n + 1 requests, for
    // example 8 for SevenPages.
    if (expected > 0) {
        EXPECT_EQ(received[0], "/pdfdocnav" + query);
    }
    for (int page = 1; page < expected; ++page) {
        EXPECT_EQ(received[page], "/simplepdfdoc" + query + "&PGN=" + std::to_string(page));
    }
}

// A delivered patent holds the served pages, in order, as a sound PDF file.
void expectDelivered(const fs::path& result, int pages) {
    // Checks three things: the number of pages, that qpdf's own check passes, and that each page's
    // text appears in serving order.
    EXPECT_EQ(kelvora_test::qpdfPageCount(result), pages);
    EXPECT_TRUE(kelvora_test::qpdfCheckPasses(result));
    Lines texts;
    for (int page = 1; page <= pages; ++page) texts.push_back(kelvora_test::testPageText(page, pages));
    EXPECT_TRUE(kelvora_test::textsInOrder(result, texts));
}

TEST_P(PatentRequestTest, ShowsAndLeavesWhatItShould) {
    const RequestCase& c = GetParam();
    // Copied so the served pages can be filled in without changing the shared case table.
    StandInPatent patent = c.switches;
    if (c.servedPages) {
        patent.pages = c.servedPages();
    } else if (c.pages > 0) {
        patent.pages = kelvora_test::testPages(c.pages);
    }
    // The service lives to the end of the test body, after requestPatent has finished.
    PatentServiceStandIn service(patent);
    const std::string baseUrl = c.unreachable ? PatentServiceStandIn::unreachableUrl() : service.baseUrl();

    // With an empty noRoomFor every download is handed on unchanged.
    FullDiskFor someWithoutRoom(downloader, baseUrl, c.noRoomFor);
    // Runs the whole request to its end before any check below is made.
    requestPatent(settings, RequestServices{view, dialogs, someWithoutRoom, launcher}, baseUrl, c.limits);

    // The request folder's random name is marked in the actual lines, and the folders are filled
    // into the expected ones, before the two lists are compared.
    EXPECT_EQ(withRequestFolderMarked(dialogs.shown), expectedMessages());
    EXPECT_EQ(view.log, c.viewLog);
    EXPECT_EQ(namesIn(folders.temp), c.tempFilesAfter);
    EXPECT_EQ(namesIn(folders.output), c.outputFilesAfter);
    // The folders get "/" appended only once the request has gone past its first checks. The
    // refused, placeholder and "No" cases leave both as they were.
    const std::string separator = c.foldersConfirmed ? "/" : "";
    EXPECT_EQ(settings.folvaneFolder, folders.work.string() + separator);
    EXPECT_EQ(settings.tempFolder, folders.temp.string() + separator);
    expectRequests(service.requests(), c.requests);
    // Only delivered cases open the result, named after the fixed key. That is why every delivered
    // case uses the default office code and number.
    if (c.delivers) expectDelivered(folders.output / (kKey + ".pdf"), c.pages);
    if (c.verify) c.verify(folders);
}

// The same log as downloadLog(7, 15). The last bar is capped at 100, since 7 × 15 is 105.
const Lines kSevenPages = {"repaint", "count 7", "page 1", "bar 15", "page 2", "bar 30", "page 3", "bar 45",
                           "page 4",  "bar 60",  "page 5", "bar 75", "page 6", "bar 90", "page 7", "bar 100"};

// Starts from a default StandInPatent and lets the lambda set its switches. The test body fills in
// the pages later.
StandInPatent serviceWith(std::function<void(StandInPatent&)> set) {
    StandInPatent patent;
    set(patent);
    return patent;
}

const std::string kOutputFile = "EP1234567.pdf";

// The test pages 1 to count, the ones given as PDF 1.5 files with a
// cross-reference stream, which Folvane refuses.
std::vector<std::string> pagesWithCrossReferenceStreams(int count, const std::vector<int>& refused) {
    // Page numbers are 1-based, so page 2 is the vector's index 1. qpdf's
    // --object-streams=generate rewrites the page with object streams, which it keeps in a
    // cross-reference stream.
    std::vector<std::string> pages = kelvora_test::testPages(count);
    for (int page : refused) {
        pages[page - 1] = kelvora_test::rewrittenByQpdf(pages[page - 1], {"--object-streams=generate"});
    }
    return pages;
}

// Adds blanks after the page's bytes. OversizedPage adds 20000 to page 2 so that it exceeds a
// pageBytes limit of 10000.
std::vector<std::string> withPadding(std::vector<std::string> pages, int page, std::size_t blanks) {
    pages[page - 1] += std::string(blanks, ' ');
    return pages;
}

// Three test pages, the third protected by AES (user password "u").
std::vector<std::string> aesProtectedThird() {
    // pages[2] is page 3. qpdf's --encrypt takes the user password "u", the owner password "o" and
    // a 256-bit key length.
    std::vector<std::string> pages = kelvora_test::testPages(3);
    pages[2] = kelvora_test::rewrittenByQpdf(pages[2], {"--encrypt", "u", "o", "256", "--"});
    return pages;
}

// Folvane that makes the result in the output folder as it ends.
void makeResultAsFolvaneEnds(const Folders& f) {
    // The link is removed so the script can take its place in the work folder.
    fs::remove(f.work / "folvane");
    const std::string folvane = FOLVANE_PROGRAM;
    // The script runs the real Folvane with the same arguments and keeps its exit status. It then
    // writes the result file in the output folder and exits with that status. The result therefore
    // appears after the join but before the request copies the joined file.
    writeStubFolvane(f.work, "'" + folvane + "' \"$@\"\nstatus=$?\nprintf 'made meanwhile' > '" +
                                 (f.output / kOutputFile).string() + "'\nexit $status\n");
}

// Files as a killed request leaves them; its lock file is held by no one.
void writeRequestFiles(const fs::path& folder, const Lines& names) {
    // create_directory returns false rather than failing when the folder already exists. Each
    // listed file gets the same short text.
    fs::create_directory(folder);
    for (const std::string& name : names) writeBytes(folder / name, "left by a killed request");
}

void makeStaleRequestFolders(const Folders& f) {
    // A lock file that no one holds, with files a request makes: the whole folder is expected to
    // go, since it is missing from tempFilesAfter.
    writeRequestFiles(f.temp / "kelvora-request-Stale1", {"owner.lock", "Patent.tmp", "EP9pg01.pdf", "EP9pg02.pdf",
                                                          "EP9.cpd", "EP9.cpd.Ab12Cd", "owner.lock.new"});
    // Without a lock file: gone once it has not changed for an hour.
    writeRequestFiles(f.temp / "kelvora-request-Old000", {"Patent.tmp", "EP9pg1.pdf"});
    // Set two hours back, past the hour after which a folder without a lock file goes. New000,
    // written just now, stays.
    fs::last_write_time(f.temp / "kelvora-request-Old000", fs::file_time_type::clock::now() - std::chrono::hours(2));
    // Written just now and without a lock file, so it has not gone unchanged for an hour and must
    // stay.
    writeRequestFiles(f.temp / "kelvora-request-New000", {"Patent.tmp"});
    // Files no request makes, a folder and a link keep theirs.
    writeRequestFiles(f.temp / "kelvora-request-Extra1", {"owner.lock", "EP9pg01.pdf", "notes.txt"});
    // A subfolder inside a request folder must stay, along with the folder that holds it.
    fs::create_directory(f.temp / "kelvora-request-Extra1" / "sub");
    writeBytes(f.work / "precious.pdf", "not the request's");
    // A link named like a page file must stay, and the file it leads to must keep its bytes.
    fs::create_symlink(f.work / "precious.pdf", f.temp / "kelvora-request-Extra1" / "EP9pg03.pdf");
    // A link to a folder that looks like a request's is not followed.
    writeRequestFiles(f.work / "linked", {"owner.lock", "Patent.tmp"});
    // Both the link and the folder it leads to must keep their files.
    fs::create_directory_symlink(f.work / "linked", f.temp / "kelvora-request-Link01");
    // Names of another shape.
    writeRequestFiles(f.temp / "kelvora-request-Short", {"owner.lock", "Patent.tmp"});
    // A plain file carrying a request-folder name stays.
    writeBytes(f.temp / "kelvora-request-File01", "a file");
}

void expectStaleRequestFoldersCleared(const Folders& f) {
    // Extra1 loses only owner.lock and EP9pg01.pdf. The link EP9pg03.pdf, notes.txt and sub
    // remain.
    EXPECT_EQ(namesIn(f.temp / "kelvora-request-Extra1"), (Lines{"EP9pg03.pdf", "notes.txt", "sub"}));
    EXPECT_EQ(readBytes(f.work / "precious.pdf"), "not the request's");
    // The folder behind the link Link01 keeps both its files.
    EXPECT_EQ(namesIn(f.work / "linked"), (Lines{"Patent.tmp", "owner.lock"}));
    EXPECT_EQ(namesIn(f.temp / "kelvora-request-New000"), Lines{"Patent.tmp"});
    EXPECT_EQ(namesIn(f.temp / "kelvora-request-Short"), (Lines{"Patent.tmp", "owner.lock"}));
}

using NamedFiles = std::vector<std::pair<std::string, std::string>>;

// Files of the user whose names begin with the key, caseless, or look like
// the request's own: a request removes none of them.
const NamedFiles kPageNamedFiles = {
    {"EP1234567pg7.pdf", kelvora_test::testPagePdf(7, 7)},
    {"ep1234567pg099.pdf", kelvora_test::testPagePdf(99, 99)},
    {"EP1234567pg03.pdf", "not even a PDF"},
    {"other.pdf", kelvora_test::testPagePdf(1, 1)},
};
// Names near what a request writes: the key's prefix, a page file name, the joined file
// "EP1234567.cpd" and "Patent.tmp". The messages show the request writes its own files inside its
// request folder, so these same names in the folder itself must stay untouched.
const NamedFiles kUserFiles = {
    {"EP12345678.pdf", "another patent"},
    {"ep1234567-annotated.pdf", "the user's notes on it"},
    {"EP1234567pg01.pdf", "the user's copy of page 1"},
    {"EP1234567.cpd", "the user's own"},
    {"Patent.tmp", "not the navigation page"},
    {"patent-notes.tmp", "notes"},
    {"ep1234567.PDF.bak", "a backup"},
};

// writeBytes writes each file with its given bytes.
void writeFiles(const fs::path& folder, const NamedFiles& files) {
    for (const auto& [name, bytes] : files) writeBytes(folder / name, bytes);
}

// more is taken by value and sorted with the names, so a caller's list, such as kOutputFile, joins
// the user's names. std::string sorts bytewise, so upper case comes before lower case.
Lines namesOf(const NamedFiles& files, Lines more = {}) {
    for (const auto& file : files) more.push_back(file.first);
    std::sort(more.begin(), more.end());
    return more;
}

// Each file is read back and compared; the streamed name shows which file differs.
void expectFilesAsWritten(const fs::path& folder, const NamedFiles& files) {
    for (const auto& [name, bytes] : files) EXPECT_EQ(readBytes(folder / name), bytes) << name;
}

// Grouped by where a request ends: before asking anything, at the navigation page, at the
// downloads, at the join, or with delivery. Each case name must be unique within its suite, since
// it becomes the test's name.
const RequestCase kCases[] = {
    // Ends before anything is asked or changed.
    {.name = "BothPlaceholders",
     .officeCode = "PatentServer",
     .number = "PatentNumber",
     .messages = {"Error [OK]: Fill in a PatentServer"},
     .foldersConfirmed = false},
    {.name = "NumberPlaceholder",
     .number = "PatentNumber",
     .messages = {"Error [OK]: Fill in a PatentNumber"},
     .foldersConfirmed = false},
    {.name = "AnsweredNo",
     .number = "patentnumber",
     .answers = {DialogAnswer::no},
     .messages = {kQuestion},
     .foldersConfirmed = false},
    {.name = "RefusedEmptyNumber", .number = "", .messages = {kKeyRefused}, .foldersConfirmed = false},
    {.name = "RefusedSlash", .number = "12/34", .messages = {kKeyRefused}, .foldersConfirmed = false},
    {.name = "RefusedDots", .number = "..", .messages = {kKeyRefused}, .foldersConfirmed = false},
    {.name = "RefusedBlank", .number = "12 34", .messages = {kKeyRefused}, .foldersConfirmed = false},
    {.name = "RefusedStar", .number = "1*", .messages = {kKeyRefused}, .foldersConfirmed = false},

    // Ends at the navigation page.
    {.name = "Unreachable",
     .pages = 3,
     .unreachable = true,
     .messages = {kQuestion, "Message: Unable to locate patent server, please try again later"},
     .viewLog = {"repaint"}},
    {.name = "NotFound",
     .switches = serviceWith([](StandInPatent& p) { p.countText = "-1"; }),
     .messages = {kQuestion, "Error [OK Cancel]: Patent (EP1234567) can not be retrieved, please check spelling."},
     .viewLog = {"repaint"},
     .requests = 1},
    {.name = "CountNotANumber",
     .switches = serviceWith([](StandInPatent& p) { p.countText = "abc"; }),
     .messages = {kQuestion, kBadCount},
     .viewLog = {"repaint"},
     .requests = 1},
    {.name = "CountZero",
     .switches = serviceWith([](StandInPatent& p) { p.countText = "0"; }),
     .messages = {kQuestion, kBadCount},
     .viewLog = {"repaint"},
     .requests = 1},
    {.name = "CountAboveTheBound",
     .switches = serviceWith([](StandInPatent& p) { p.countText = "5001"; }),
     .messages = {kQuestion, kBadCount},
     .viewLog = {"repaint"},
     .requests = 1},
    {.name = "CountEmpty",
     .switches = serviceWith([](StandInPatent& p) { p.countText = ""; }),
     .messages = {kQuestion, kBadCount},
     .viewLog = {"repaint"},
     .requests = 1},

    // A page that does not arrive as a PDF file: nothing is joined or delivered.
    {.name = "FailedPage",
     .pages = 7,
     .switches = serviceWith([](StandInPatent& p) { p.failingPage = 3; }),
     .messages = {kQuestion,
                  "Error [OK]: The Patent EP1234567 has not been saved: 1 of 7 pages could not be "
                  "downloaded as PDF files: 3."},
     .viewLog = plus(kSevenPages, kReset),
     .requests = 8},
    {.name = "NonPdfPage",
     .pages = 12,
     .switches = serviceWith([](StandInPatent& p) { p.nonPdfPage = 5; }),
     .messages = {kQuestion,
                  "Error [OK]: The Patent EP1234567 has not been saved: 1 of 12 pages could not be "
                  "downloaded as PDF files: 5."},
     .viewLog = plus(downloadLog(12, 9), kReset),
     .requests = 13},
    {.name = "StallingPage",
     .pages = 3,
     .switches = serviceWith([](StandInPatent& p) { p.stallingPage = 2; }),
     .messages = {kQuestion,
                  "Error [OK]: The Patent EP1234567 has not been saved: 1 of 3 pages could not be "
                  "downloaded as PDF files: 2."},
     .viewLog = plus(downloadLog(3, 34), kReset),
     .requests = 4},

    // Delivered.
    {.name = "OnePage",
     .pages = 1,
     .messages = {kQuestion, kSaved},
     .viewLog = {"repaint", "count 1", "page 1", "bar 100", "bar 0", "page 0", "count 0"},
     .outputFilesAfter = {kOutputFile},
     .requests = 2,
     .delivers = true},
    {.name = "SevenPages",
     .pages = 7,
     .messages = {kQuestion, kSaved},
     .viewLog = plus(kSevenPages, kReset),
     .outputFilesAfter = {kOutputFile},
     .requests = 8,
     .delivers = true},
    {.name = "TwelvePages",
     .pages = 12,
     .messages = {kQuestion, kSaved},
     .viewLog = plus(downloadLog(12, 9), kReset),
     .outputFilesAfter = {kOutputFile},
     .requests = 13,
     .delivers = true},
    {.name = "HundredTwentyPages",
     .pages = 120,
     .messages = {kQuestion, kSaved},
     .viewLog = plus(downloadLog(120, 1), kReset),
     .outputFilesAfter = {kOutputFile},
     .requests = 121,
     .delivers = true},
    {.name = "BlanksInFolders",
     .pages = 5,
     .blanksInFolders = true,
     .messages = {kQuestion, kSaved},
     .viewLog = plus(downloadLog(5, 20), kReset),
     .outputFilesAfter = {kOutputFile},
     .requests = 6,
     .delivers = true},
    {.name = "StalePageFiles",  // in the temporary folder itself: neither joined nor removed
     .pages = 5,
     .prepare = [](const Folders& f) { writeFiles(f.temp, kPageNamedFiles); },
     .messages = {kQuestion, kSaved},
     .viewLog = plus(downloadLog(5, 20), kReset),
     .tempFilesAfter = namesOf(kPageNamedFiles),
     .outputFilesAfter = {kOutputFile},
     .requests = 6,
     .delivers = true,
     .verify = [](const Folders& f) { expectFilesAsWritten(f.temp, kPageNamedFiles); }},

    // A result that stands already is told before any download.
    {.name = "TargetExists",
     .pages = 2,
     .prepare = [](const Folders& f) { writeBytes(f.output / kOutputFile, "the earlier result"); },
     .messages = {kQuestion, kTargetExists},
     .viewLog = {"repaint"},
     .outputFilesAfter = {kOutputFile},
     .verify = [](const Folders& f) { EXPECT_EQ(readBytes(f.output / kOutputFile), "the earlier result"); }},

    // Joined but not delivered.
    {.name = "OutputFolderGone",
     .pages = 2,
     .outputSubfolder = "gone",
     .messages = {kQuestion,
                  "Error [OK]: The Patent EP1234567 has not been saved: {out}/EP1234567.pdf cannot be "
                  "written (No such file or directory)."},
     .viewLog = plus(downloadLog(2, 50), kReset),
     .requests = 3},
    {.name = "NoJoinedFile",
     .pages = 2,
     .prepare =
         [](const Folders& f) {
             // A Folvane that succeeds yet writes nothing. Exit status 0 alone does not deliver;
             // the missing joined file is what gets reported.
             fs::remove(f.work / "folvane");
             // The script ignores its arguments, so no joined file appears in the request folder.
             writeStubFolvane(f.work, "exit 0\n");
         },
     .messages = {kQuestion,
                  "Error [OK]: The Patent EP1234567 has not been saved: Folvane wrote no joined file "
                  "{temp}/{request}/EP1234567.cpd."},
     .viewLog = plus(downloadLog(2, 50), kReset),
     .requests = 3},

    // Folvane cannot be started: the labels and bar stay; the request's
    // folder goes with the files in it.
    {.name = "FolvaneMissing",
     .pages = 2,
     .prepare = [](const Folders& f) { fs::remove(f.work / "folvane"); },
     .messages = {kQuestion, "Box Error: Couldn't execute the application, please set Workdir in options."},
     .viewLog = downloadLog(2, 50),
     .requests = 3},

    // Joined short of the pages served: nothing is delivered.
    {.name = "PageFolvaneRefuses",
     .pages = 3,
     .servedPages = [] { return pagesWithCrossReferenceStreams(3, {2}); },
     .messages = {kQuestion,
                  "Error [OK]: The Patent EP1234567 has not been saved: 2 of 3 pages could be joined: "
                  "page 2 was refused."},
     .viewLog = plus(downloadLog(3, 34), kReset),
     .requests = 4},
    {.name = "AesProtectedPage",
     .pages = 3,
     .servedPages = aesProtectedThird,  // refused without "error with file"
     .messages = {kQuestion,
                  "Error [OK]: The Patent EP1234567 has not been saved: 2 of 3 pages could be joined: "
                  "page 3 was refused."},
     .viewLog = plus(downloadLog(3, 34), kReset),
     .requests = 4},
    {.name = "EveryPageRefused",
     .pages = 3,
     .servedPages =
         [] {
             // All three pages are refused, so the report counts 0 of 3 and lists each refusal in
             // page order.
             return pagesWithCrossReferenceStreams(3, {1, 2, 3});
         },
     .messages = {kQuestion,
                  "Error [OK]: The Patent EP1234567 has not been saved: 0 of 3 pages could be joined: "
                  "page 1 was refused, page 2 was refused, page 3 was refused."},
     .viewLog = plus(downloadLog(3, 34), kReset),
     .requests = 4},

    // Nothing this request did not download takes part.
    {.name = "StaleJoinedFile",
     .pages = 2,
     .prepare =
         [](const Folders& f) {
             // The real program is swapped for a script that exits with status 2.
             fs::remove(f.work / "folvane");
             writeStubFolvane(f.work, "exit 2\n");
             // A joined file of the key in the temporary folder itself, outside the request
             // folder. It must neither be delivered nor removed, and its bytes must stay as
             // written.
             writeBytes(f.temp / "EP1234567.cpd", kelvora_test::testPagePdf(1, 2));
         },
     .messages = {kQuestion,
                  "Error [OK]: The Patent EP1234567 has not been saved: Folvane wrote no joined file "
                  "{temp}/{request}/EP1234567.cpd."},
     .viewLog = plus(downloadLog(2, 50), kReset),
     .tempFilesAfter = {"EP1234567.cpd"},
     .requests = 3,
     .verify =
         [](const Folders& f) { EXPECT_EQ(readBytes(f.temp / "EP1234567.cpd"), kelvora_test::testPagePdf(1, 2)); }},
    {.name = "StaleJoinedFileReplaced",
     .pages = 2,
     .prepare = [](const Folders& f) { writeBytes(f.temp / "EP1234567.cpd", kelvora_test::testPagePdf(9, 9)); },
     .messages = {kQuestion, kSaved},
     .viewLog = plus(downloadLog(2, 50), kReset),
     .tempFilesAfter = {"EP1234567.cpd"},
     .outputFilesAfter = {kOutputFile},
     .requests = 3,
     .delivers = true,
     .verify =
         [](const Folders& f) { EXPECT_EQ(readBytes(f.temp / "EP1234567.cpd"), kelvora_test::testPagePdf(9, 9)); }},
    {.name = "ForeignFileHoldingTheKey",
     .pages = 2,
     .prepare = [](const Folders& f) { writeBytes(f.temp / "zzEP1234567pg99.pdf", kelvora_test::testPagePdf(99, 99)); },
     .messages = {kQuestion, kSaved},
     .viewLog = plus(downloadLog(2, 50), kReset),
     .tempFilesAfter = {"zzEP1234567pg99.pdf"},
     .outputFilesAfter = {kOutputFile},
     .requests = 3,
     .delivers = true},

    // Bounds of the service's answers.
    {.name = "TricklingPage",
     .pages = 3,
     .switches = serviceWith([](StandInPatent& p) { p.tricklingPage = 2; }),
     .messages = {kQuestion,
                  "Error [OK]: The Patent EP1234567 has not been saved: 1 of 3 pages could not be "
                  "downloaded as PDF files: 2."},
     .viewLog = plus(downloadLog(3, 34), kReset),
     .requests = 4},
    {.name = "OversizedNavigationPage",
     .pages = 3,
     .switches = serviceWith([](StandInPatent& p) { p.navigationPadding = 5000; }),
     .messages = {kQuestion,
                  "Error [OK]: Patent (EP1234567) can not be retrieved: the patent server's navigation "
                  "page is larger than 4096 bytes."},
     .viewLog = {"repaint"},
     .requests = 1,
     .limits = {.navigationPageBytes = 4096}},
    {.name = "OversizedPage",
     .pages = 3,
     .servedPages = [] { return withPadding(kelvora_test::testPages(3), 2, 20000); },
     .messages = {kQuestion,
                  "Error [OK]: The Patent EP1234567 has not been saved: 1 of 3 pages could not be "
                  "downloaded as PDF files: 2."},
     .viewLog = plus(downloadLog(3, 34), kReset),
     .requests = 4,
     .limits = {.pageBytes = 10000}},
};

// Each case's name becomes its test name. gtest requires these names to be unique within the suite
// and to be made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, PatentRequestTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RequestCase>& paramInfo) { return paramInfo.param.name; });

// The checks around the downloads: names that fit, a result that stands,
// page files that each give one page, folders killed windows left.
const RequestCase kCheckCases[] = {
    // The longest page file name, EP + number + "pg" + four digits + ".pdf",
    // must fit the temporary folder's limit of 255 bytes.
    {.name = "RefusedKeyTooLongForAFileName",
     .number = std::string(300, '7'),
     .messages = {kPageNameOf312Bytes},
     .foldersConfirmed = false},
    {.name = "RefusedKeyOneByteTooLong",
     .number = std::string(244, '7'),
     .messages = {kPageNameOf256Bytes},
     .foldersConfirmed = false},

    // A result that stands, a link that leads nowhere too, is told before
    // any download; one made meanwhile is told at the copy.
    {.name = "TargetIsALinkToNothing",
     .pages = 2,
     .prepare = [](const Folders& f) { fs::create_symlink(f.output / "nowhere", f.output / kOutputFile); },
     .messages = {kQuestion, kTargetExists},
     .viewLog = {"repaint"},
     .outputFilesAfter = {kOutputFile},
     .verify = [](const Folders& f) { EXPECT_TRUE(fs::is_symlink(f.output / kOutputFile)); }},
    {.name = "TargetAppearsMeanwhile",  // made as Folvane ends: the copy still does not overwrite it
     .pages = 2,
     .prepare = makeResultAsFolvaneEnds,
     .messages = {kQuestion, kTargetExists},
     .viewLog = plus(downloadLog(2, 50), kReset),
     .outputFilesAfter = {kOutputFile},
     .requests = 3,
     .verify = [](const Folders& f) { EXPECT_EQ(readBytes(f.output / kOutputFile), "made meanwhile"); }},

    // Page files that do not each give one page: faults that balance in the
    // total (2 + 0 + 1 = 3 of 3) are told all the same.
    {.name = "TwoPagePageAndRefusedPage",
     .pages = 3,
     .servedPages =
         [] {
             // Page 2 is in a form Folvane refuses, and page 1 holds two pages. The total is 2 + 0
             // + 1 = 3, the served count, yet both faults are reported.
             std::vector<std::string> pages = pagesWithCrossReferenceStreams(3, {2});
             // testPdfOfPages makes one PDF file with a page for each text given.
             pages[0] = kelvora_test::testPdfOfPages({"first half", "second half"});
             return pages;
         },
     .messages = {kQuestion,
                  "Error [OK]: The Patent EP1234567 has not been saved: 1 of 3 pages could be joined: "
                  "page 1 holds 2 pages, page 2 was refused."},
     .viewLog = plus(downloadLog(3, 34), kReset),
     .requests = 4},
    {.name = "NoPagePageBesideTwoPagePage",
     .pages = 2,
     .servedPages =
         [] {
             // An empty list gives a PDF of no page, reported as "holds no page".
             return std::vector<std::string>{kelvora_test::testPdfOfPages({}),
                                             kelvora_test::testPdfOfPages({"first half", "second half"})};
         },
     .messages = {kQuestion,
                  "Error [OK]: The Patent EP1234567 has not been saved: 0 of 2 pages could be joined: "
                  "page 1 holds no page, page 2 holds 2 pages."},
     .viewLog = plus(downloadLog(2, 50), kReset),
     .requests = 3},
    {.name = "ThreePagePageAlone",
     .pages = 1,
     .servedPages =
         [] {
             // A single served page holding three pages: 0 of 1 can be joined.
             return std::vector<std::string>{kelvora_test::testPdfOfPages({"a", "b", "c"})};
         },
     .messages = {kQuestion,
                  "Error [OK]: The Patent EP1234567 has not been saved: 0 of 1 pages could be joined: "
                  "page 1 holds 3 pages."},
     .viewLog = plus(downloadLog(1, 100), kReset),
     .requests = 2},
    {.name = "ManyPagesNotPdf",  // the list stops at 20 numbers; the sentence at one full stop
     .pages = 22,
     .servedPages = [] { return std::vector<std::string>(22, "not a PDF file"); },
     .messages = {kQuestion,
                  "Error [OK]: The Patent EP1234567 has not been saved: 22 of 22 pages could not be "
                  "downloaded as PDF files: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, "
                  "19, 20 and 2 more."},
     .viewLog = plus(downloadLog(22, 5), kReset),
     .requests = 23},

    // Request folders that killed windows left: those with no living owner go
    // with the files a request makes; links, strangers and anything else stay.
    {.name = "StaleRequestFolders",
     .pages = 2,
     .prepare = makeStaleRequestFolders,
     .messages = {kQuestion, kSaved},
     .viewLog = plus(downloadLog(2, 50), kReset),
     .tempFilesAfter = {"kelvora-request-Extra1", "kelvora-request-File01", "kelvora-request-Link01",
                        "kelvora-request-New000", "kelvora-request-Short"},
     .outputFilesAfter = {kOutputFile},
     .requests = 3,
     .delivers = true,
     .verify = expectStaleRequestFoldersCleared},
};

// The case with the temporary folder set to the output folder, which holds
// files of the user whose names begin with the key: all stay, whatever the end.
RequestCase amongUserFiles(RequestCase c) {
    // The temporary folder and the output folder become one folder, so both listings after the
    // request are the same.
    c.tempIsOutput = true;
    // The case's own prepare is captured by value and run after the user's files are written. A
    // case can therefore still remove Folvane, as FolvaneMissing does.
    c.prepare = [prepare = c.prepare](const Folders& f) {
        writeFiles(f.output, kUserFiles);
        if (prepare) prepare(f);
    };
    // Both listings expect every user file plus whatever the case expected in the output folder,
    // such as kOutputFile when delivered. The case's own tempFilesAfter is replaced.
    c.outputFilesAfter = c.tempFilesAfter = namesOf(kUserFiles, c.outputFilesAfter);
    // Replaces any verify of the case; none of the cases passed here sets one.
    c.verify = [](const Folders& f) { expectFilesAsWritten(f.output, kUserFiles); };
    return c;
}

// Four ends of a request, each run with the user's files in the shared folder: delivered, a page
// failed, a page refused, and Folvane missing.
const RequestCase kUserFileCases[] = {
    amongUserFiles({.name = "Delivered",
                    .pages = 3,
                    .messages = {kQuestion, kSaved},
                    .viewLog = plus(downloadLog(3, 34), kReset),
                    .outputFilesAfter = {kOutputFile},
                    .requests = 4,
                    .delivers = true}),
    amongUserFiles({.name = "PageFailed",
                    .pages = 3,
                    .switches = serviceWith([](StandInPatent& p) { p.failingPage = 2; }),
                    .messages = {kQuestion,
                                 "Error [OK]: The Patent EP1234567 has not been saved: 1 of 3 pages could not be "
                                 "downloaded as PDF files: 2."},
                    .viewLog = plus(downloadLog(3, 34), kReset),
                    .requests = 4}),
    amongUserFiles({.name = "PageRefused",
                    .pages = 3,
                    .servedPages = [] { return pagesWithCrossReferenceStreams(3, {3}); },
                    .messages = {kQuestion,
                                 "Error [OK]: The Patent EP1234567 has not been saved: 2 of 3 pages could be joined: "
                                 "page 3 was refused."},
                    .viewLog = plus(downloadLog(3, 34), kReset),
                    .requests = 4}),
    amongUserFiles(
        {.name = "FolvaneMissing",
         .pages = 2,
         .prepare = [](const Folders& f) { fs::remove(f.work / "folvane"); },
         .messages = {kQuestion, "Box Error: Couldn't execute the application, please set Workdir in options."},
         .viewLog = downloadLog(2, 50),
         .requests = 3}),
};

// These names repeat names in kCases, such as FolvaneMissing. That is allowed because each
// instantiation prefixes its own.
INSTANTIATE_TEST_SUITE_P(UserFiles, PatentRequestTest, ::testing::ValuesIn(kUserFileCases),
                         [](const ::testing::TestParamInfo<RequestCase>& paramInfo) { return paramInfo.param.name; });

// The folder is followed by "/", as the request's confirmed folder ends with a separator.
const std::string kTempFolderFull =
    "Error [OK]: The Patent EP1234567 has not been saved: the temporary folder {temp}/ is full: ";

// Folvane that names the reason its write failed on its error stream, as it
// does, and writes no joined file.
void folvaneFailingToWrite(const Folders& f, const std::string& reason) {
    // The real program is removed so the script takes its place.
    fs::remove(f.work / "folvane");
    // printf prints the whole line, ending in CR LF, on the error stream and exits with status
    // 255. The reason after the last colon decides the message, as namesLackOfSpace reads it. "No
    // space left on device" and "Disk quota exceeded" count as a full disk; "Input/output error"
    // does not.
    writeStubFolvane(f.work, "printf '%s\\r\\n' \"can't write EP1234567.cpd.Ab12Cd: " + reason + "\" >&2\nexit 255\n");
}

// A write that finds no room names the full disk and where it is.
const RequestCase kFullDiskCases[] = {
    {.name = "PageWithoutRoom",
     .pages = 3,
     .noRoomFor = {2},
     .messages = {kQuestion, kTempFolderFull + "1 of 3 pages could not be written: 2."},
     .viewLog = plus(downloadLog(3, 34), kReset),
     .requests = 4},
    {.name = "PagesWithoutRoomBesideAFailedPage",  // the full disk is what the user must mend first
     .pages = 5,
     .switches = serviceWith([](StandInPatent& p) { p.failingPage = 1; }),
     .noRoomFor = {3, 5},
     .messages = {kQuestion, kTempFolderFull + "2 of 5 pages could not be written: 3, 5."},
     .viewLog = plus(downloadLog(5, 20), kReset),
     .requests = 6},
    {.name = "NavigationPageWithoutRoom",
     .pages = 3,
     .noRoomFor = {0},
     .messages = {kQuestion, kTempFolderFull + "the navigation page could not be written."},
     .viewLog = {"repaint"},
     .requests = 1},
    {.name = "FolvaneFindsNoRoom",
     .pages = 2,
     .prepare = [](const Folders& f) { folvaneFailingToWrite(f, "No space left on device"); },
     .messages = {kQuestion,
                  kTempFolderFull + "Folvane could not write the joined file {temp}/{request}/EP1234567.cpd."},
     .viewLog = plus(downloadLog(2, 50), kReset),
     .requests = 3},
    {.name = "FolvaneFindsNoRoomInItsQuota",
     .pages = 2,
     .prepare = [](const Folders& f) { folvaneFailingToWrite(f, "Disk quota exceeded"); },
     .messages = {kQuestion,
                  kTempFolderFull + "Folvane could not write the joined file {temp}/{request}/EP1234567.cpd."},
     .viewLog = plus(downloadLog(2, 50), kReset),
     .requests = 3},
    {.name = "FolvaneFailsToWriteForAnotherReason",
     .pages = 2,
     .prepare = [](const Folders& f) { folvaneFailingToWrite(f, "Input/output error"); },
     .messages = {kQuestion,
                  "Error [OK]: The Patent EP1234567 has not been saved: Folvane wrote no joined file "
                  "{temp}/{request}/EP1234567.cpd."},
     .viewLog = plus(downloadLog(2, 50), kReset),
     .requests = 3},
};

// Pages without room are named even beside a page that failed to download (3 and 5 beside 1). A
// navigation page without room ends the request after its one request.
INSTANTIATE_TEST_SUITE_P(FullDisk, PatentRequestTest, ::testing::ValuesIn(kFullDiskCases),
                         [](const ::testing::TestParamInfo<RequestCase>& paramInfo) { return paramInfo.param.name; });

// Three test pages, the second a hybrid-reference file.
std::vector<std::string> hybridSecond() {
    // pages[1] is page 2 of the three.
    std::vector<std::string> pages = kelvora_test::testPages(3);
    pages[1] = kelvora_test::hybridTestPagePdf(2, 3);
    return pages;
}

// Two test pages, the first protected without a user password, its owner
// password unknown to Kelvora, withholding printing and changes.
std::vector<std::string> restrictedFirst() {
    // An empty user password and an owner password Kelvora does not know. --use-aes=n selects RC4
    // with a 128-bit key, which qpdf writes only with --allow-weak-crypto. --print=none and
    // --modify=none withhold printing and changes.
    std::vector<std::string> pages = kelvora_test::testPages(2);
    pages[0] = kelvora_test::rewrittenByQpdf(pages[0], {"--allow-weak-crypto", "--encrypt", "", "unknown owner", "128",
                                                        "--use-aes=n", "--print=none", "--modify=none", "--"});
    return pages;
}

// The result keeps the restrictions, and the empty password opens it as a
// reader only: it is not the owner password, which would lift them.
void expectRestrictionsHold(const Folders& f) {
    // Given no password, qpdf tries the empty one and reports both the permissions and which
    // password it was.
    const std::string encryption =
        kelvora_test::runTool({"qpdf", "--show-encryption", (f.output / kOutputFile).string()});
    // Each check prints qpdf's full output on failure, so the report shows what qpdf found.
    EXPECT_NE(encryption.find("print high resolution: not allowed"), std::string::npos) << encryption;
    EXPECT_NE(encryption.find("modify anything: not allowed"), std::string::npos) << encryption;
    EXPECT_NE(encryption.find("Supplied password is user password"), std::string::npos) << encryption;
    // The empty password must not be the owner password, which would open the file with its
    // restrictions lifted.
    EXPECT_EQ(encryption.find("Supplied password is owner password"), std::string::npos) << encryption;
}

// Pages Folvane refuses or carries the restrictions of: what the user gets
// says what Folvane made of them.
const RequestCase kProtectedAndHybridCases[] = {
    {.name = "HybridReferencePage",  // read through its classic table alone it would be blank
     .pages = 3,
     .servedPages = hybridSecond,
     .messages = {kQuestion,
                  "Error [OK]: The Patent EP1234567 has not been saved: 2 of 3 pages could be joined: "
                  "page 2 was refused."},
     .viewLog = plus(downloadLog(3, 34), kReset),
     .requests = 4},
    {.name = "PageWithholdingPermissions",
     .pages = 2,
     .servedPages = restrictedFirst,
     .messages = {kQuestion, kSaved},
     .viewLog = plus(downloadLog(2, 50), kReset),
     .outputFilesAfter = {kOutputFile},
     .requests = 3,
     .delivers = true,
     .verify = expectRestrictionsHold},
};

INSTANTIATE_TEST_SUITE_P(FolvaneRefusals, PatentRequestTest, ::testing::ValuesIn(kProtectedAndHybridCases),
                         [](const ::testing::TestParamInfo<RequestCase>& paramInfo) { return paramInfo.param.name; });

// The hybrid test page is sound to readers of PDF 1.5: its text and font
// are found, so a page delivered without them would be a fault of the join.
TEST(TestPages, AHybridReferencePageReadsWholeInOtherReaders) {
    // Runs outside the request, only to show that the served test page itself is sound.
    ScratchFolder scratch;
    const fs::path page = scratch.path() / "hybrid.pdf";
    writeBytes(page, kelvora_test::hybridTestPagePdf(2, 3));
    EXPECT_TRUE(kelvora_test::qpdfCheckPasses(page));
    EXPECT_EQ(kelvora_test::qpdfPageCount(page), 1);
    EXPECT_TRUE(kelvora_test::textsInOrder(page, {kelvora_test::testPageText(2, 3)}));
    // pdffonts must list Helvetica, so the page's font is found.
    EXPECT_NE(kelvora_test::runTool({"pdffonts", page.string()}).find("Helvetica"), std::string::npos);
    // mutool draw -F txt extracts the page's text, a second reader besides qpdf.
    EXPECT_NE(
        kelvora_test::runTool({"mutool", "draw", "-F", "txt", page.string()}).find(kelvora_test::testPageText(2, 3)),
        std::string::npos);
}

// The key-length, target, page-count and stale-folder checks run through the same fixture as
// kCases.
INSTANTIATE_TEST_SUITE_P(Checks, PatentRequestTest, ::testing::ValuesIn(kCheckCases),
                         [](const ::testing::TestParamInfo<RequestCase>& paramInfo) { return paramInfo.param.name; });

// A downloader that reports success and stores nothing.
class SilentDownloader : public Downloader {
public:
    // Reports each file as stored but writes none, so the navigation file the request then reads
    // is missing.
    DownloadResult download(const std::string&, const fs::path&, std::uint64_t) override {
        return DownloadResult::stored;
    }
};

TEST(PatentRequestSpecial, ANavigationPageThatCannotBeReadIsToldInTheErrorDialog) {
    ScratchFolder scratch;
    FolderSettings settings{scratch.folder("work").string(), scratch.folder("temp").string()};
    ScriptedDialogs dialogs;
    RecordingView view;
    SilentDownloader downloader;
    PosixLauncher launcher;
    // The default limits apply. The URL is never contacted, since this downloader ignores it.
    requestPatent(settings, RequestServices{view, dialogs, downloader, launcher}, "http://127.0.0.1:9");
    // Two dialogs: the save question, then the error.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(withRequestFolderMarked({dialogs.shown[1]}),
              Lines{"Error [OK]: The navigation page " + settings.tempFolder + "{request}/Patent.tmp cannot be read."});
    // The request folder is gone, with nothing left in the temporary folder.
    EXPECT_TRUE(namesIn(settings.tempFolder).empty());
}

// Answering with a closed question still leads to a download attempt. The second dialog is the
// unreachable-server message, not an end at the question.
TEST(PatentRequestSpecial, ClosingTheQuestionOtherwiseGoesOn) {
    ScratchFolder scratch;
    FolderSettings settings{scratch.folder("work").string(), scratch.folder("temp").string()};
    ScriptedDialogs dialogs;
    dialogs.answers = {DialogAnswer::closed};
    RecordingView view;
    CurlDownloader downloader;
    PosixLauncher launcher;
    requestPatent(settings, RequestServices{view, dialogs, downloader, launcher},
                  PatentServiceStandIn::unreachableUrl());
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1], "Message: Unable to locate patent server, please try again later");
}

// The temporary folder is never made; the request must not create it.
TEST(PatentRequestSpecial, ATemporaryFolderThatIsMissingEndsTheRequestBeforeAnyDownload) {
    ScratchFolder scratch;
    const fs::path temp = scratch.path() / "no such folder";
    FolderSettings settings{scratch.folder("work").string(), temp.string()};
    ScriptedDialogs dialogs;
    RecordingView view;
    view.folder = scratch.folder("output").string();
    CurlDownloader downloader;
    PosixLauncher launcher;
    PatentServiceStandIn service(StandInPatent{kelvora_test::testPages(1)});
    requestPatent(settings, RequestServices{view, dialogs, downloader, launcher}, service.baseUrl());
    ASSERT_EQ(dialogs.shown.size(), 2u);
    // The folder in the message ends with "/", the separator the request appends.
    EXPECT_EQ(dialogs.shown[1],
              "Error [OK]: The Patent EP1234567 has not been saved: no folder for the request can "
              "be made in " +
                  temp.string() + "/ (No such file or directory).");
    // No page is asked for before the request folder can be made.
    EXPECT_TRUE(service.requests().empty());
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(namesIn(view.folder).empty());
}

// The longest key whose names fit: its page files have 253 bytes for one
// page and would have 255 for 5000; Folvane cuts the name of its scratch file.
TEST(PatentRequestSpecial, AKeyWhoseNamesJustFitIsFetchedWhole) {
    // With 243 digits, the name with four page digits comes to 2 + 243 + 2 + 4 + 4 = 255 bytes,
    // the limit.
    ScratchFolder scratch;
    const fs::path work = scratch.folder("work"), temp = scratch.folder("temp");
    fs::create_symlink(FOLVANE_PROGRAM, work / "folvane");
    FolderSettings settings{work.string(), temp.string()};
    ScriptedDialogs dialogs;
    RecordingView view;
    // One digit short of RefusedKeyOneByteTooLong.
    view.number = std::string(243, '7');
    view.folder = scratch.folder("output").string();
    CurlDownloader downloader;
    PosixLauncher launcher;
    PatentServiceStandIn service(StandInPatent{kelvora_test::testPages(1)});
    requestPatent(settings, RequestServices{view, dialogs, downloader, launcher}, service.baseUrl());
    const std::string key = "EP" + view.number;
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1],
              "Information [OK]: The Patent " + key + " has been saved to " + view.folder + "/" + key + ".pdf.");
    EXPECT_EQ(kelvora_test::qpdfPageCount(fs::path(view.folder) / (key + ".pdf")), 1);
    // Nothing of the request is left in the temporary folder.
    EXPECT_TRUE(namesIn(temp).empty());
}

// Two windows sharing one temporary folder, both asking for the same key:
// the first is held at its first page while the second runs whole. The
// second's start removes a folder a killed window left, but not the first's,
// whose owner lives. Each delivers its own pages, and nothing is left.
TEST(PatentRequestSpecial, TwoRequestsSharingATemporaryFolderKeepToTheirOwnFiles) {
    // The two windows share the work folder and the temporary folder, but each has its own output
    // folder.
    ScratchFolder scratch;
    const fs::path work = scratch.folder("work"), temp = scratch.folder("temp");
    fs::create_symlink(FOLVANE_PROGRAM, work / "folvane");
    // One window's services and settings, so two requests can run at once without sharing dialogs,
    // views or downloaders.
    struct Window {
        FolderSettings settings;
        ScriptedDialogs dialogs;
        RecordingView view;
        CurlDownloader downloader{DownloadBounds{std::chrono::seconds(5), std::chrono::seconds(10)}};
        PosixLauncher launcher;
        void request(const std::string& baseUrl) {
            requestPatent(settings, RequestServices{view, dialogs, downloader, launcher}, baseUrl);
        }
    };
    Window first, second;
    // Both windows use the same folder settings.
    first.settings = second.settings = {work.string(), temp.string()};
    first.view.folder = scratch.folder("first").string();
    second.view.folder = scratch.folder("second").string();

    std::promise<void> held;
    StandInPatent heldPatent{kelvora_test::testPages(3)};
    heldPatent.heldPage = 1;
    heldPatent.heldFor = std::chrono::milliseconds(1500);
    heldPatent.whileHeld = [&held] { held.set_value(); };
    PatentServiceStandIn firstService(heldPatent);
    PatentServiceStandIn secondService(StandInPatent{kelvora_test::testPages(5)});

    std::thread firstRequest([&] { first.request(firstService.baseUrl()); });
    // Waits at most 10 seconds. If the hold never came, the second request is not run.
    const bool wasHeld = held.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    const fs::path left = temp / "kelvora-request-Killed";
    // Written only after the first request has started, so only the second request's start can
    // have removed it.
    writeRequestFiles(left, {"owner.lock", "Patent.tmp", "EP1234567pg01.pdf"});
    if (wasHeld) second.request(secondService.baseUrl());
    // Checked at once, while the first request may still be held.
    const bool leftRemoved = !fs::exists(left);
    firstRequest.join();
    // Asserted only after join. A fatal failure before that would destroy a joinable std::thread,
    // and that calls std::terminate.
    ASSERT_TRUE(wasHeld);
    EXPECT_TRUE(leftRemoved);

    // Each window must show its own save message and deliver its own page count: 3 for the first,
    // 5 for the second.
    for (auto [window, pages] : {std::pair{&first, 3}, std::pair{&second, 5}}) {
        ASSERT_EQ(window->dialogs.shown.size(), 2u);
        EXPECT_EQ(window->dialogs.shown[1], "Information [OK]: The Patent EP1234567 has been saved to " +
                                                window->view.folder + "/EP1234567.pdf.");
        expectDelivered(fs::path(window->view.folder) / kOutputFile, pages);
    }
    // Both request folders and the killed window's folder are gone.
    EXPECT_TRUE(namesIn(temp).empty());
}

// A folder set by hand as relative in the settings file names the folder
// from where Kelvora started, though Folvane runs in the request's folder.
TEST(PatentRequestSpecial, RelativeFoldersOfTheSettingsFileServeARequest) {
    ScratchFolder scratch;
    // Both folders lie below the scratch folder, the one the relative paths are read against.
    const fs::path work = scratch.folder("build/assembler"), temp = scratch.folder("tmp");
    fs::create_symlink(FOLVANE_PROGRAM, work / "folvane");
    RegistryFile registry(scratch.path() / "registry.reg");
    // The settings file key this test writes to.
    std::unique_ptr<SettingsKey> key = registry.openKey(kSettingsKeyWritten);
    // Relative to the scratch folder, not to wherever Folvane runs.
    key->writeText("Workdirs", "build/assembler");
    // A leading "./" must work as well.
    key->writeText("TempoDir", "./tmp");
    ScriptedDialogs dialogs;
    FolderSettings settings;
    // The last argument is the folder the relative names are resolved against. A delivered result
    // shows they named the folders made above.
    readFolderSettings(registry, dialogs, settings, scratch.path().string());
    RecordingView view;
    view.folder = scratch.folder("output").string();
    CurlDownloader downloader;
    PosixLauncher launcher;
    PatentServiceStandIn service(StandInPatent{kelvora_test::testPages(2)});
    requestPatent(settings, RequestServices{view, dialogs, downloader, launcher}, service.baseUrl());
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1],
              "Information [OK]: The Patent EP1234567 has been saved to " + view.folder + "/EP1234567.pdf.");
    expectDelivered(fs::path(view.folder) / kOutputFile, 2);
    // Nothing of the request is left in the relative temporary folder.
    EXPECT_TRUE(namesIn(temp).empty());
}

// A small file system of its own, where mounting is allowed (as root);
// unmounted when the object goes.
class SmallDisk {
public:
    // A tmpfs of 64 KiB that a test can fill at once. nosuid and nodev limit what it can hold.
    // When the mount fails, ready() is false and the fixture skips.
    explicit SmallDisk(const fs::path& folder) : mountPoint(folder) {
        fs::create_directories(mountPoint);
        mounted = ::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
    }
    ~SmallDisk() {
        // MNT_DETACH unmounts even while something still uses the mount.
        if (mounted) ::umount2(mountPoint.c_str(), MNT_DETACH);
    }
    // Not copyable, so only one object ever unmounts the folder.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ready() const { return mounted; }
    const fs::path& path() const { return mountPoint; }

private:
    fs::path mountPoint;
    bool mounted = false;
};

// Fills the file system of folder with one file of the user's until a
// write finds no room; the errno that stopped it.
int fillUp(const fs::path& folder) {
    // O_APPEND places every block after the last one. O_CLOEXEC keeps the file out of programs
    // started meanwhile. A failed open returns its errno at once.
    Descriptor filler(::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (filler.get() < 0) return errno;
    const std::string block(4096, 'f');
    // Stops only when a write returns 0 or fails, so a short write near the end still loops on.
    while (::write(filler.get(), block.data(), block.size()) > 0) {}
    // Normally ENOSPC, which the test checks.
    return errno;
}

// Fills the disk as the first page is asked for, then hands every download on.
class DiskFilledAtFirstPage : public Downloader {
public:
    // The temporary folder is the one fillUp fills.
    DiskFilledAtFirstPage(Downloader& realDownloader, fs::path tempFolder)
        : real(realDownloader), temp(std::move(tempFolder)) {}

    DownloadResult download(const std::string& url, const fs::path& file, std::uint64_t maxBytes) override {
        // Given the query format, only page 1's URL ends in "&PGN=1"; "&PGN=10" does not. So the
        // disk is filled once, before page 1, and every page of three then finds no room.
        if (url.ends_with("&PGN=1")) fillError = fillUp(temp);
        return real.download(url, file, maxBytes);
    }
    // The errno that ended fillUp, or 0 if page 1 was never asked for.
    int fillError = 0;

private:
    Downloader& real;
    fs::path temp;
};

class PatentRequestOnASmallDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp skips the test body too.
        if (!disk.ready()) GTEST_SKIP() << "no file system can be mounted here";
        // The real Folvane, for the test that runs it.
        fs::create_symlink(FOLVANE_PROGRAM, work / "folvane");
        view.folder = scratch.folder("output").string();
    }

    // The disk's path is the temporary folder here, so the message names it with "/" appended.
    std::string tempFolderFull() const {
        return "Error [OK]: The Patent EP1234567 has not been saved: the temporary folder " + disk.path().string() +
               "/ is full: ";
    }

    ScratchFolder scratch;
    // Members are built in declaration order. The disk is mounted below the scratch folder before
    // the settings below read its path.
    SmallDisk disk{scratch.path() / "small disk"};
    const fs::path work = scratch.folder("work");
    // The small disk is the temporary folder of every request in this fixture.
    FolderSettings settings{work.string(), disk.path().string()};
    ScriptedDialogs dialogs;
    RecordingView view;
    CurlDownloader downloader;
    PosixLauncher launcher;
};

TEST_F(PatentRequestOnASmallDisk, PagesThatFindTheDiskFullAreNamed) {
    PatentServiceStandIn service(StandInPatent{kelvora_test::testPages(3)});
    DiskFilledAtFirstPage filling(downloader, disk.path());
    requestPatent(settings, RequestServices{view, dialogs, filling, launcher}, service.baseUrl());
    // The disk really was filled, so the failures come from it.
    EXPECT_EQ(filling.fillError, ENOSPC);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    // Every one of the three pages is named, since the disk was full before page 1.
    EXPECT_EQ(dialogs.shown[1], tempFolderFull() + "3 of 3 pages could not be written: 1, 2, 3.");
    // Only the filler stays; the request's folder is removed.
    EXPECT_EQ(namesIn(disk.path()), Lines{"filler"});
    EXPECT_TRUE(namesIn(view.folder).empty());
}

// The real Folvane meets the full disk as it writes the joined file and says
// why on its error stream.
TEST_F(PatentRequestOnASmallDisk, FolvaneThatFindsTheDiskFullIsTold) {
    // The real program's link is removed so the script takes its place.
    fs::remove(work / "folvane");
    // A call whose first argument is "-gN" runs Folvane on a disk not yet filled. Any other call
    // first fills the disk through "../filler", with cat's error output dropped. exec then hands
    // over to the real Folvane, whose exit status and error stream the request sees.
    writeStubFolvane(work, "[ \"$1\" = -gN ] || { cat /dev/zero > ../filler; } 2>/dev/null\nexec '" +
                               std::string(FOLVANE_PROGRAM) + "' \"$@\"\n");
    PatentServiceStandIn service(StandInPatent{kelvora_test::testPages(3)});
    requestPatent(settings, RequestServices{view, dialogs, downloader, launcher}, service.baseUrl());
    ASSERT_EQ(dialogs.shown.size(), 2u);
    // Only the second dialog is compared, with the request folder marked.
    EXPECT_EQ(withRequestFolderMarked(dialogs.shown)[1], tempFolderFull() + "Folvane could not write the joined file " +
                                                             disk.path().string() + "/{request}/EP1234567.cpd.");
    // The request's folder and whatever Folvane began are gone; only the filler remains.
    EXPECT_EQ(namesIn(disk.path()), Lines{"filler"});
    EXPECT_TRUE(namesIn(view.folder).empty());
}

}  // namespace
