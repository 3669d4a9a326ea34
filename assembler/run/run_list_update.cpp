// List mode (page counts, information and security of files as text) and
// update mode (files rewritten in place with new information and security).
#include <optional>
#include <string>
#include <string_view>

#include "common/messages.h"
#include "input/pdf_input.h"
#include "lexer/pdf_string.h"
#include "output/pdf_output.h"
#include "platform/platform.h"
#include "run/file_list.h"
#include "run/run_modes.h"
#include "run/run_steps.h"

namespace folvane {

namespace {

struct InfoColumn {
    std::int32_t bit;
    const char* header;
    const char* key;
};

// The information columns, in their order on a line.
const InfoColumn kInfoColumns[] = {
    {kColumnAuthor, "Author", "/Author"},
    {kColumnKeywords, "keywords", "/Keywords"},
    {kColumnSubject, "Subject", "/Subject"},
    {kColumnTitle, "Title", "/Title"},
};

std::string headerLine(std::int32_t columns) {
    std::string line;
    if (columns & kColumnFileName) line += "file name;";
    if (columns & kColumnPages) line += "number of pages;";
    for (const InfoColumn& column : kInfoColumns) {
        if (columns & column.bit) line += std::string(column.header) + ";";
    }
    if (columns & kColumnSecurity) line += "security handler;key length;user password;";
    return line + "\r\n";
}

// A field as the table shows it: a ";" written \x3b, as control
// characters are, so that no field adds columns to its line.
std::string shownField(std::string_view field) {
    std::string shown;
    shown.reserve(field.size());
    for (const char c : field) shown += c == ';' ? std::string_view("\\x3b") : std::string_view(&c, 1);
    return shown;
}

// An information value as the table shows it: UTF-16 text as UTF-8, other
// values' bytes as they are; control characters escaped, so that no value
// ends or splits its line.
std::string shownValue(const std::string& value) {
    return shownField(withControlEscapes(isUtf16Text(value) ? utf16TextAsUtf8(value) : value));
}

std::string fileLine(const std::string& name, std::int32_t columns) {
    std::string line;
    if (columns & kColumnFileName) line += shownField(name) + ";";
    PdfInput file(name, PdfInput::Reading::listing);
    // A file listed with 0 pages for its form is told why, as a join tells it.
    if (!file.isOpen()) reportRefusal(name, file.refusal());
    if (columns & kColumnPages) {
        // The pages the tree holds, as every mode counts them.
        file.readPageTree();
        line += std::to_string(file.foundPageCount()) + ";";
    }
    for (const InfoColumn& column : kInfoColumns) {
        if (columns & column.bit) line += shownValue(file.getInfo(column.key)) + ";";
    }
    if (columns & kColumnSecurity) {
        SecurityHandler* handler = file.securityHandler();
        if (file.isProtected() && handler) {
            line += handler->filterName() + ";" + std::to_string(handler->keyBits()) + ";" +
                    (handler->needsUserPassword() ? "1;" : "0;");
        } else {
            line += ";0;0;";
        }
    }
    return line + "\r\n";
}

// Why the file was not rewritten, where the input or the copy is the reason:
// a protected file as a join tells it, a copy that would lose pages.
void reportCopyFailure(std::FILE* stream, const std::string& name, const std::string& backupName,
                       const FileCopy& copy) {
    switch (copy.inputError) {
        case FileError::restricted: message(stream, kMsgRestrictedInput); break;
        case FileError::cannotDecrypt: message(stream, kMsgCannotHandleEncryption); break;
        case FileError::pageTreeUnreadable: diagnostic(kDiagnosticPageTreeUnreadable, name.c_str()); break;
        default: break;
    }
    if (copy.closeFailure == CloseFailure::copyShortOfPages)
        diagnostic(kDiagnosticCopyShortOfPages, name.c_str(), static_cast<int>(copy.copiedPages),
                   static_cast<int>(copy.filePages));
    if (copy.closeFailure == CloseFailure::noBackup)
        diagnostic(kDiagnosticNoBackup, name.c_str(), backupName.c_str(),
                   platform::reasonText(copy.backupError).c_str());
}

}  // namespace

int runListMode(RunSettings& settings) {
    const std::int32_t columns = settings.listColumns;
    std::string table;
    if (columns & kColumnHeader) table += headerLine(columns);
    const FileList list("", *settings.namePattern, "", settings.fileListOptions);
    if (list.count() <= 0) {
        table += "0";
    } else {
        for (const std::string& name : list.names()) table += fileLine(name, columns);
    }
    message(settings.messageStream, kMsgListTable, table.c_str());
    return 0;
}

// The new version of each file is written beside it; closing moves the old
// file to its backup name and gives the new one the file's name by one
// rename, so the old file stands under its name or its backup at every moment.
int runUpdateMode(RunSettings& settings) {
    std::FILE* stream = settings.messageStream;
    const FileList list("", *settings.namePattern, "pdfbak", settings.fileListOptions);
    if (list.count() <= 0) {
        message(stream, kMsgNoMatchingFile);
        return 0;
    }
    bool writeFailed = false;
    for (const std::string& name : list.names()) {
        const std::string backupName = name + ".pdfbak";
        PdfOutput newFile(name, backupName);
        FileCopy copy;
        std::optional<InputRefusal> inputRefusal;
        if (newFile.isOpen()) {
            applyOutputSettings(newFile, settings);
            // The old values fill the keys that the command line left empty.
            PdfInput old(name);
            copy = newFile.copyFile(old, settings.keepOldInformation);
            if (copy.inputError != FileError::none) inputRefusal = old.refusal();
            if (!copy.copied) newFile.discard();
        }
        if (!copy.copied) {
            if (copy.closeFailure == CloseFailure::notWritten) writeFailed = true;
            message(stream, kMsgUpdateImpossible, name.c_str());
            if (!newFile.isOpen())
                diagnostic(kDiagnosticNoNewVersionBeside, name.c_str(),
                           platform::reasonText(newFile.creationError()).c_str());
            reportCopyFailure(stream, name, backupName, copy);
            if (inputRefusal) reportRefusal(name, *inputRefusal);
            continue;
        }
        if (!settings.keepBackup) platform::removeFile(backupName);
        message(stream, kMsgFileUpdated, name.c_str());
    }
    return writeFailed ? kExitWriteFailed : 0;
}

}  // namespace folvane
