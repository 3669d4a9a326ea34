// Join and split runs: one output (or a series of parts) written from the
// inputs that the name pattern and the script file select.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "common/messages.h"
#include "common/version.h"
#include "input/pdf_input.h"
#include "lexer/pdf_lexer.h"
#include "output/pdf_output.h"
#include "platform/platform.h"
#include "run/file_list.h"
#include "run/page_spec.h"
#include "run/run_modes.h"
#include "run/run_steps.h"

namespace folvane {

namespace {

// Part n of a split run: "%s_%02i.pdf" of the base name and n.
std::string partFileName(const std::string& base, std::int32_t number) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%02i.pdf", static_cast<int>(number));
    return base + suffix;
}

// Whether name is that of some part 1, 2, ... of base: base, "_", the part
// number as partFileName writes it, ".pdf".
bool isPartFileName(const std::string& base, const std::string& name) {
    const std::string_view text(name);
    constexpr std::string_view kExtension = ".pdf";
    if (text.size() <= base.size() + 1 + kExtension.size() || !text.starts_with(base) || text[base.size()] != '_' ||
        !text.ends_with(kExtension))
        return false;
    const std::string_view digits = text.substr(base.size() + 1, text.size() - base.size() - 1 - kExtension.size());
    if (!std::all_of(digits.begin(), digits.end(), lexer::isDigit) || digits.size() > 10) return false;
    const std::uint64_t number = std::stoull(std::string(digits));
    if (number < 1 || number > INT32_MAX) return false;
    return partFileName(base, static_cast<std::int32_t>(number)) == name;
}

// The files the run writes, left out of its inputs by their exact names:
// the output, or every part of a split run.
ExcludedFiles filesWritten(const std::string& outputValue, bool splitting) {
    if (!splitting) return exactFile(outputValue);
    auto [folder, base] = splitFolderAndName(outputValue);
    return {folder, [base = std::move(base)](const std::string& name) { return isPartFileName(base, name); }};
}

// The next line of the script file from pos on, its line feed included;
// false at the end. The line ends at a NUL byte, as text does.
bool readScriptLine(std::string_view script, std::size_t& pos, std::string& line) {
    if (pos >= script.size()) return false;
    const std::size_t lineFeed = script.find('\n', pos);
    const std::size_t end = lineFeed == std::string_view::npos ? script.size() : lineFeed + 1;
    line.assign(script.substr(pos, end - pos));
    pos = end;
    line.erase(std::min(line.find('\0'), line.size()));
    return true;
}

class JoinRun {
public:
    explicit JoinRun(RunSettings& runSettings) : settings(runSettings), stream(runSettings.messageStream) {}

    int run();

private:
    std::string partName(std::int32_t number) const { return partFileName(outputValue, number); }

    // An output created with the run's settings, when it could be created.
    std::unique_ptr<PdfOutput> createOutput(const std::string& name) {
        auto file = std::make_unique<PdfOutput>(name);
        if (file->isOpen()) applyOutputSettings(*file, settings);
        return file;
    }

    void insertPatternInputs();
    void insertScriptInputs();
    void insertWholeFile(const std::string& name);
    void insertPageWise(PdfInput& input, std::string_view spec);
    // Closes the full part and opens the next, which the copier then copies into.
    void rollOver(ObjectCopier& copier);
    void discardEmptyOutput();
    // Closes the output; a failed write makes the run fail.
    void closeOutput();

    RunSettings& settings;
    std::FILE* stream;
    std::string outputValue;  // the -d value, without its extension in a split run
    bool splitting = false;
    std::int32_t partSize = 0;
    std::unique_ptr<PdfOutput> output;
    std::unique_ptr<FileList> fileList;
    std::optional<std::string> namePattern;
    std::optional<std::string> scriptFile;
    std::optional<std::string> bookmarkFile;
    std::optional<std::string> pageSpecification;
    std::int32_t total = 0;
    std::int32_t partPages = 0;
    std::int32_t partNumber = 1;
    std::int64_t startIndex = 1;
    bool writeFailed = false;
};

int JoinRun::run() {
    message(stream, kMsgRunHeader, kFolvaneVersion);
    outputValue = settings.outputName.value_or("");
    splitting = settings.runMode == RunMode::split && settings.partSize != 0;
    partSize = splitting ? settings.partSize : 0;
    namePattern = settings.namePattern;
    scriptFile = settings.scriptFile;
    bookmarkFile = settings.bookmarkFile;
    pageSpecification = settings.pageSpecification;
    if (splitting) {
        if (outputValue.size() >= 4 && outputValue[outputValue.size() - 4] == '.')
            outputValue.resize(outputValue.size() - 4);
        if (!pageSpecification) pageSpecification = "*";
    }

    // A script file that cannot be read is told before anything is written;
    // with no name pattern beside it the run has nothing to insert.
    if (scriptFile && !platform::isReadableFile(*scriptFile)) {
        message(stream, kMsgCannotOpenScript, scriptFile->c_str());
        scriptFile.reset();
        if (!namePattern) {
            message(stream, kMsgEndOfProcess, 0u);
            return 0;
        }
    }

    output = createOutput(splitting ? partName(partNumber) : outputValue);
    if (output->isOpen()) {
        output->setCarryOutlines(settings.importBookmarks);
    } else {
        message(stream, kMsgCannotInitialize, outputValue.c_str());
        namePattern.reset();
        scriptFile.reset();
        bookmarkFile.reset();
    }

    if (namePattern) insertPatternInputs();
    if (scriptFile) insertScriptInputs();

    if (output && output->isOpen() && output->pageCount() == 0) discardEmptyOutput();
    if (settings.runMode == RunMode::join && bookmarkFile && output) {
        if (!output->loadOutlines(*bookmarkFile))
            message(stream, kMsgCannotLoadBookmarks, bookmarkFile->c_str());
        else if (output->writeOutlines())
            message(stream, kMsgBookmarksWritten);
        else
            message(stream, kMsgOutlinesError);
    }
    if (output) closeOutput();
    message(stream, kMsgEndOfProcess, static_cast<unsigned>(total));
    return writeFailed ? kExitWriteFailed : total;
}

// An output without pages is never written (readers refuse a document of no
// page): what stood under its name stays. A split run's last part, opened by
// the rollover after a full one, is dropped without a word; an output that
// no page at all went into is reported.
void JoinRun::discardEmptyOutput() {
    if (!splitting || partNumber == 1) diagnostic(kDiagnosticNoPageInserted, output->path().c_str());
    output->discard();
    output.reset();
}

void JoinRun::closeOutput() {
    if (output->isOpen() && !output->close()) writeFailed = true;
    output.reset();
}

void JoinRun::insertPatternInputs() {
    ExcludedFiles excluded = filesWritten(outputValue, splitting);
    // The scratch file of the output open while the folder is listed is no
    // input either: in a split run it is renamed before the list reaches it.
    excluded.excludesName = [this, written = std::move(excluded.excludesName),
                             folder = excluded.folder](const std::string& name) {
        return written(name) || (output && output->isWriting(folder + name));
    };
    fileList = std::make_unique<FileList>("", *namePattern, "", settings.fileListOptions, &excluded);
    if (fileList->count() <= 0) {
        message(stream, kMsgNoMatchingFile);
        return;
    }
    for (const std::string& name : fileList->names()) {
        if (!pageSpecification) {
            insertWholeFile(name);
            continue;
        }
        message(stream, kMsgBeginningOfInsertion, name.c_str());
        PdfInput input(name);
        if (!input.isOpen()) {
            message(stream, kMsgErrorWithFile, name.c_str());
            reportRefusal(name, input.refusal());
            continue;
        }
        insertPageWise(input, *pageSpecification);
    }
}

void JoinRun::insertWholeFile(const std::string& name) {
    PdfInput input(name);
    const FileInsertion insertion = output->insertFile(input);
    if (insertion.inserted()) {
        total += insertion.pages;
        message(stream, kMsgFileInserted, name.c_str(), static_cast<unsigned>(insertion.pages));
        return;
    }
    switch (insertion.error) {
        case FileError::restricted: message(stream, kMsgRestrictedInput); break;
        case FileError::cannotDecrypt: message(stream, kMsgCannotHandleEncryption); break;
        default: message(stream, kMsgErrorWithFile, name.c_str()); break;
    }
    reportRefusal(name, input.refusal());
}

void JoinRun::insertPageWise(PdfInput& input, std::string_view spec) {
    if (const FileError error = output->takeInputRestrictions(input); error != FileError::none) {
        if (error == FileError::cannotDecrypt)
            message(stream, kMsgCannotDecryptFile, input.path().c_str());
        else
            message(stream, kMsgRestrictedInput);
        reportRefusal(input.path(), input.refusal());
        return;
    }
    ObjectCopier copier = output->copierFor(input);
    bool restrictionsTaken = true;
    while (true) {
        std::int64_t lastPosition = 0;
        const auto start = static_cast<std::int32_t>(std::min<std::int64_t>(startIndex, INT32_MAX));
        const std::int32_t inserted =
            insertPageList(spec, *output, copier, start, partSize - partPages, stream, &lastPosition);
        // A later part that takes pages of a protected input carries its
        // restrictions as the first one does; the check passed there.
        if (inserted > 0 && !restrictionsTaken) output->takeInputRestrictions(input);
        restrictionsTaken = true;
        total += inserted;
        partPages += inserted;
        if (partSize == 0 || partPages != partSize) {
            startIndex = 1;
            return;
        }
        // The part is full: the input goes on in the next part after the
        // last page walked, so a page that failed is not tried twice and no
        // page goes into two parts. The next part numbers its copies anew.
        rollOver(copier);
        startIndex = lastPosition + 1;
        restrictionsTaken = false;
    }
}

void JoinRun::rollOver(ObjectCopier& copier) {
    // The copier never points at the part that closing destroys.
    copier.leaveOutput();
    partPages = 0;
    closeOutput();
    ++partNumber;
    output = createOutput(partName(partNumber));
    output->takeOverCopier(copier);
}

void JoinRun::insertScriptInputs() {
    // Only a regular file is read, of a bounded size, and no further than its
    // size at opening.
    std::string script;
    std::int64_t size = 0;
    if (const platform::TextFileRead read = platform::readTextLines(*scriptFile, script, size);
        read != platform::TextFileRead::read) {
        message(stream, kMsgCannotOpenScript, scriptFile->c_str());
        if (read == platform::TextFileRead::tooLarge) reportTextFileTooLarge(*scriptFile, size);
        return;
    }
    std::string line;
    for (std::size_t pos = 0; readScriptLine(script, pos, line);) {
        if (static_cast<unsigned char>(line[0]) < 0x20) continue;
        std::string_view text(line);
        const std::size_t blank = text.find(' ');
        const std::string name(text.substr(0, blank));
        std::string_view rest = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
        std::size_t restEnd = 0;
        while (restEnd < rest.size() && static_cast<unsigned char>(rest[restEnd]) >= 0x20) ++restEnd;
        rest = rest.substr(0, restEnd);

        PdfInput input(name);
        if (!input.isOpen()) {
            message(stream, kMsgErrorWithFile, name.c_str());
            reportRefusal(name, input.refusal());
            continue;
        }
        std::string_view spec = rest;
        const std::size_t passwordMark = rest.find("-cU");
        if (passwordMark != std::string_view::npos) {
            const std::string password(rest.substr(passwordMark + 3));
            input.securityHandler()->setUserPassword(password.c_str());
            spec = rest.substr(0, passwordMark);
        }
        insertPageWise(input, spec);
    }
}

}  // namespace

int runJoinOrSplit(RunSettings& settings) {
    JoinRun run(settings);
    return run.run();
}

}  // namespace folvane
