// Copying objects of one input into one output: each input object is given
// one new number in the output, the first time it is met, and every indirect
// reference in copied text is rewritten to the new number with generation 0.
// A copier holds the renumbering of one input into one output, and the names
// the input's objects take there where they clash with those of earlier
// inputs; another output (the next part of a split run) takes a new copier.
//
// Its sources: objects and references (object_copier.cpp), pages (page_copy.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "copy/input_renames.h"

namespace folvane {

class ObjectWriter;
class PdfInput;
namespace lexer {
class OwnKeys;
}

enum class PageInsertion { inserted, inputNotOpen, outputNotOpen, notAPage, outputClosed, noSuchPage, noOffset };

class ObjectCopier {
public:
    // Whether the pages of the input that copied references reach are copied
    // as objects (a whole-file copy) or only numbered: a join writes each
    // page itself, under the number a reference reserved for it.
    enum class PageReferences { reservePlaces, copyPages };

    ObjectCopier(PdfInput& input, ObjectWriter& output, PageReferences pages);

    PdfInput& input() { return *source; }

    // Lets go of the output before it is closed (a part of a split run that
    // is full): the numbers given in it are forgotten, what was read of the
    // input is kept, and nothing is copied until copyInto names the next
    // part. Costs what was copied, not what the input holds.
    void leaveOutput();
    // Copies into another output from now on (the next part of a split run),
    // which gets its own copies of everything.
    void copyInto(ObjectWriter& nextOutput);

    // The output number of input object objectNumber, copying it first (and
    // everything it refers to) when it has none yet; 0 for an object the
    // input does not hold.
    std::int32_t copyObject(std::int32_t objectNumber);
    // value with every reference "n g R" rewritten to the copied object.
    std::string copyReferences(std::string_view value);

    // The output number given to input object objectNumber, 0 for none yet.
    std::int32_t numberFor(std::int32_t objectNumber) const;
    void assignNumber(std::int32_t objectNumber, std::int32_t outputNumber);

    // The names the input's objects take in the output, set before anything
    // is copied: every object and value copied afterwards is written with them.
    void setRenames(InputRenames inputRenames) { renames = std::move(inputRenames); }
    const InputRenames& inputRenames() const { return renames; }

    struct CopiedPage {
        PageInsertion result = PageInsertion::inserted;
        std::int32_t objectNumber = 0;  // the page object written, when inserted
    };
    // Writes page n (from 1) of the input as a page object whose parent is
    // parentObject, with its resources, media box, contents, crop box,
    // rotation and annotations (resources, media box, crop box and rotation
    // inherited when it has none of its own); the objects these refer to are
    // copied.
    CopiedPage copyPage(std::int32_t pageIndex, std::int32_t parentObject);

private:
    // One " R" of an object's text before its stream: a reference when the
    // bytes before it are an object number and a generation.
    struct ReferenceMark {
        std::size_t blank = 0;        // position of the blank before "R"
        std::size_t numberStart = 0;  // first digit of the object number; 0 when no reference
        std::int32_t objectNumber = 0;
        bool isReference = false;
    };
    // An object whose references are being copied before it is written.
    struct CopyFrame {
        std::int32_t outputNumber = 0;
        // The object's text: a view of the input's bytes, or ownText when it had
        // to be decrypted or rebuilt (a view into ownText would not survive a move).
        std::string_view inputText;
        std::string ownText;
        std::string_view text() const { return ownText.empty() ? inputText : std::string_view(ownText); }
        std::size_t bodyStart = 0;
        std::size_t valueEnd = 0;  // the stream keyword, or bodyEnd
        std::size_t bodyEnd = 0;
        std::string closing;  // what closes a string or container left open before valueEnd
        std::vector<ReferenceMark> marks;
        std::vector<TextEdit> edits;       // renamed names, in position order
        std::vector<std::int32_t> copied;  // output numbers, one per reference mark
        std::size_t next = 0;
        std::int32_t lastCopied = -1;
        // Empty again, its strings and vectors keeping their room.
        void clear();
    };
    // The frames of the copy in progress, depth first. A frame let go of is
    // kept for the next object, with the room its strings and vectors took,
    // so that copying an object takes no fresh memory once a few have been
    // copied.
    class FrameStack {
    public:
        bool empty() const { return inUse == 0; }
        std::size_t size() const { return inUse; }
        CopyFrame& back() { return frames[inUse - 1]; }
        // A cleared frame on top; references to frames below may move.
        CopyFrame& push();
        void pop() { --inUse; }

    private:
        std::vector<CopyFrame> frames;
        std::size_t inUse = 0;
    };

    std::int32_t beginCopy(std::int32_t objectNumber);
    void writeCopiedObject(const CopyFrame& frame);
    // The " R" marks of text from `from` up to bound, into marks; and, when
    // closing is given, what closes what those bytes leave open (lexer::closingText).
    void findReferenceMarks(std::string_view text, std::size_t from, std::size_t bound,
                            std::vector<ReferenceMark>& marks, std::string* closing = nullptr);
    std::int32_t pageObjectNumber(std::int32_t page);
    std::string resourcesOf(const lexer::OwnKeys& page);
    std::string mediaBoxOf(const lexer::OwnKeys& page);
    std::vector<std::pair<std::string, std::string>> copiedPageKeys(const lexer::OwnKeys& page);
    std::vector<std::pair<std::string, std::string>> inheritedPageKeys(
        const lexer::OwnKeys& page, const std::vector<std::pair<std::string, std::string>>& ownKeys);
    void copyPageKeysByScan(std::string_view body, std::vector<std::pair<std::string, std::string>>& copiedKeys);
    std::optional<std::string> inheritedValue(const lexer::OwnKeys& page, std::string_view key,
                                              const std::function<void(std::int32_t)>& onMissing);

    PdfInput* source;
    ObjectWriter* output;  // none between leaveOutput and copyInto
    PageReferences pages;
    // The output numbers given, by input object number: those of the
    // objects the input's table lists in a vector, any other (an outline
    // item of a damaged file names what it likes) in a map.
    std::vector<std::int32_t> listedNumbers;
    std::vector<std::int32_t> numberedListed;  // the listed objects given a number, to forget them
    std::unordered_map<std::int32_t, std::int32_t> otherNumbers;
    InputRenames renames;
    // Walks up from a page's parent for a key: the value found, or none, and
    // the ancestor without offset that ended the walk, if one did.
    struct InheritedWalk {
        std::optional<std::string> value;
        std::optional<std::int32_t> missingAncestor;
    };
    // (a page's parent, key) -> the walk from there.
    std::map<std::pair<std::int32_t, std::string>, InheritedWalk> inheritedByParent;
    FrameStack frames;
    std::vector<std::size_t> blanks;  // room for the " R" positions of one text
};

}  // namespace folvane
