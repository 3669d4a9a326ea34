// The output being written: its file and table, its settings (information,
// passwords, permissions, key length), the pages inserted, the form fields,
// bookmarks and name trees gathered from the inputs, and its closing.
//
// Its sources: settings and closing (output_document.cpp), inserting pages
// and whole files (output_insertion.cpp), bookmarks (output_outlines.cpp),
// name trees and the catalog's /Dests (output_name_trees.cpp), the encrypted
// copy (output_encryption.cpp). The names an input takes where an earlier one
// took them are its OutputNames' (output_names.h), and where the output
// stands in its life is its OutputLifecycle's (output_lifecycle.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "copy/object_copier.h"
#include "input/pdf_input.h"
#include "lexer/pdf_string.h"
#include "objects/document_information.h"
#include "objects/form_fields.h"
#include "objects/name_tree_set.h"
#include "objects/object_writer.h"
#include "objects/optional_content.h"
#include "objects/outline.h"
#include "output/output_lifecycle.h"
#include "output/output_names.h"
#include "security/security_handler.h"

namespace folvane {

// Why a whole file could not be inserted (or copied: pageTreeUnreadable is
// the update copy's alone).
enum class FileError { none, unreadable, closed, restricted, cannotDecrypt, pageTreeUnreadable };

// Why closing did not leave the output under its name; copyShortOfPages: an
// update copy that, read back, holds fewer pages than the file it replaces.
enum class CloseFailure { none, notWritten, noBackup, copyShortOfPages };

// What inserting a whole file came to: its pages inserted, or why it was not
// taken in (the input's refusal then tells more).
struct FileInsertion {
    std::int32_t pages = 0;
    FileError error = FileError::none;
    bool inserted() const { return error == FileError::none; }
};

// What the update copy came to: copied and closed, or why not. An input not
// taken in leaves the output open; a closing that failed says how.
struct FileCopy {
    bool copied = false;
    FileError inputError = FileError::none;
    CloseFailure closeFailure = CloseFailure::none;
    // The pages of the file, and those its copy holds read back.
    std::int32_t filePages = 0;
    std::int32_t copiedPages = 0;
    // The system's reason why the file could not be moved to its backup name.
    int backupError = 0;
};

// The letters of a restriction text that withhold no permission (all but
// "p", "m", "s" and "a"), each once, in the order given.
std::string ignoredRestrictionLetters(std::string_view letters);

class PdfOutput {
public:
    // Starts the file that is to stand at name with its header. Its bytes go
    // to a scratch file beside it; name itself is left alone until closing
    // has written the file whole.
    explicit PdfOutput(const std::string& name);
    // The update of the file at name: it is replaced whatever its permission
    // bits (the new file takes them), and closing first moves it to
    // backupName and makes the new file durable before it takes the name.
    PdfOutput(const std::string& name, const std::string& backupName);
    // Discards the output when it was not closed: only close() writes it.
    ~PdfOutput();
    PdfOutput(const PdfOutput&) = delete;
    PdfOutput& operator=(const PdfOutput&) = delete;

    // Whether its file was started (closed or not since).
    bool isOpen() const { return lifecycle.isStarted(); }
    // The system's reason why the file could not be started (errno), 0 when it was.
    int creationError() const { return startError; }
    const std::string& path() const { return filePath; }
    // Whether path names the file this output is being written into.
    bool isWriting(const std::string& path) const { return file.isWriting(path); }

    // Settings. Any password, restriction letters ("p", "m", "s", "a") or key
    // length gives the output a security handler.
    void setSecurityAndInfo(const std::optional<std::string>& userPassword,
                            const std::optional<std::string>& ownerPassword, bool neverEncrypt,
                            const std::optional<std::string>& restrictionLetters, std::int32_t keyLength,
                            const std::vector<InformationPair>& informationPairs);
    void setNoEncryption(bool flag) { noEncryption = flag; }
    // Whole-file insertion carries the inputs' bookmarks too.
    void setCarryOutlines(bool flag) { carryOutlines = flag; }
    // The index of key among the document-information keys, -1 when it is none.
    std::int32_t setInfo(std::string_view key, std::string_view value) {
        return information.set(key, value.data(), static_cast<std::int32_t>(value.size()));
    }
    const PdfString& info(std::size_t index) const { return information.value(index); }

    // The copier of one input into this output.
    ObjectCopier copierFor(PdfInput& input);
    // The copier of an input into an earlier output (the part before this
    // one), made to copy into this output instead.
    void takeOverCopier(ObjectCopier& copier) { copier.copyInto(file); }
    // Inserts page n (from 1) of the copier's input at the end of the page list;
    // the input's page tree is read before (noSuchPage until then).
    PageInsertion insertPage(ObjectCopier& copier, std::int32_t pageIndex);
    // Carries a protected input's restrictions into this output: none when
    // taken, cannotDecrypt or restricted when it does not open or may not be
    // taken in.
    FileError takeInputRestrictions(PdfInput& input);
    // Inserts every page of the input, its form fields, name trees (whose
    // entries the output takes over from the input), catalog /Dests and,
    // when carried, bookmarks. Destination names and root field
    // names that an earlier file took already are renamed, and so is every
    // mention of them in the file's copied objects.
    FileInsertion insertFile(PdfInput& input);
    // The update copy: every object of the input reached from its catalog,
    // under the version of the file; then the output is closed. The copy
    // replaces the file only when it holds the file's catalog and every
    // page: a file whose page tree cannot be read whole is not copied, and
    // the finished copy is read back and its pages counted before it takes
    // the name. With keepInformation the file's information stays: its
    // values fill the keys the settings left empty, and its other entries
    // are kept.
    FileCopy copyFile(PdfInput& input, bool keepInformation = false);

    // Bookmarks of a text file, one a line ("id parent position page title").
    bool loadOutlines(const std::string& name);
    // Writes the bookmarks, once; false when there are none loaded or the
    // output is closed or they were written already.
    bool writeOutlines();

    // Writes what remains (information, page tree root, form, name trees,
    // bookmarks, catalog), the encrypted copy when the output is protected,
    // and the cross-reference section, then gives the whole file its name.
    // False when a step failed: nothing then stands under the name that was
    // not there before.
    bool close();
    // Ends the output without writing it: its scratch files are removed.
    void discard();

    // What the output holds so far.
    std::int32_t pageCount() const { return static_cast<std::int32_t>(pageObjects.size()); }
    const FormFields& form() const { return formFields; }
    const Outline& outline() const { return bookmarks; }
    // The name trees as merged so far: a later input's entries stand after an
    // earlier one's until putNamesInKeyOrder().
    const NameTreeSet& names() const { return nameTrees; }
    // Sorts the merged entries of each tree into one key order (close() does
    // it too); the sort is left until needed, as a sort per input would cost
    // more.
    void putNamesInKeyOrder();

private:
    void start(ObjectWriter::Existing existing);
    FileError takeIn(PdfInput& input);
    void insertFields(PdfInput& input, ObjectCopier& copier, const std::vector<FieldTitle>& fieldTitles);

    void importOutlines(const PdfInput& input, ObjectCopier& copier);
    void linkLoadedOutlines(std::size_t first);
    void mergeNameTrees(PdfInput& input, ObjectCopier& copier);
    void mergeCatalogDestinations(const PdfInput& input, ObjectCopier& copier);
    void listDestinationsInBothForms();
    void writeNameTrees();
    void mergeOptionalContent(const PdfInput& input, ObjectCopier& copier);
    void writeOptionalContent();
    void writeCatalogDestinations();

    void keepInformationOf(const PdfInput& input, ObjectCopier& copier);
    void writeInfoObject();
    void writePageTreeRoot();
    void writeAcroForm();
    void writeCatalog();
    bool writeEncryptedCopy();
    bool copyHoldsEveryPage();
    bool giveFileItsName();

    std::string filePath;
    ObjectWriter file;
    OutputLifecycle lifecycle;  // its stage, and its bookmarks'
    int startError = 0;
    CloseFailure failure = CloseFailure::none;
    int backupError = 0;
    std::string replacedFileBackup;
    // The pages of the file a copy replaces, and those the copy holds.
    std::int32_t copySourcePages = 0;
    std::int32_t copyFoundPages = 0;
    // Settings, not stages of the output's life: either may be given at any
    // time before the inputs they concern.
    bool noEncryption = false;
    bool carryOutlines = false;
    std::unique_ptr<SecurityHandler> encrypt;
    DocumentInformation information;

    std::int32_t pageTreeRoot = 0;
    std::vector<std::int32_t> pageObjects;

    FormFields formFields;
    OutputNames takenNames;  // destination names, root field names, attachment keys

    Outline bookmarks;
    std::size_t outlineLastIndex = 0;  // where bookmarks.last stands in bookmarks.items

    NameTreeSet nameTrees;
    // Each input's entries are appended in key order; the lists are put in
    // key order once, when they are read, so that n inputs cost one sort and
    // not n merges through everything gathered before. (Whether the lists are
    // sorted now, no stage of the output's life: it turns false and true
    // again as inputs come and the lists are read.)
    bool namesInKeyOrder = true;
    std::int32_t catalogDestsObject = 0;

    // The inputs' layers: the groups and the state of each, and the groups
    // that an input's base state of /OFF keeps off.
    OptionalContent layers;
    std::vector<std::int32_t> layersOffUnderBaseStateOn;
    std::int32_t layersObject = 0;
};

}  // namespace folvane
