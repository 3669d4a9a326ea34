// Copying objects: input objects are read as bytes, decrypted when the input
// is protected, and written into the output with their indirect references
// renumbered.
#include "copy/object_copier.h"

#include <algorithm>

#include "common/messages.h"
#include "input/pdf_input.h"
#include "lexer/pdf_lexer.h"
#include "objects/object_writer.h"

namespace folvane {

namespace {

// Marks inside a changed part of the text (a string or a name given way to
// another) are no references: they go with the part.
template <typename Mark>
void dropMarksInside(std::vector<Mark>& marks, const std::vector<TextEdit>& edits) {
    if (edits.empty()) return;
    std::erase_if(marks, [&](const Mark& mark) {
        const std::size_t first = mark.isReference ? mark.numberStart : mark.blank;
        return std::any_of(edits.begin(), edits.end(),
                           [&](const TextEdit& edit) { return first < edit.end && mark.blank + 2 > edit.begin; });
    });
}

}  // namespace

// The " R" inside strings and comments are text, never references: their
// bytes are carried as they are and name no object to copy.
void ObjectCopier::findReferenceMarks(std::string_view text, std::size_t from, std::size_t bound,
                                      std::vector<ReferenceMark>& marks, std::string* closing) {
    marks.clear();
    const std::string_view searched = text.substr(0, bound);
    if (closing)
        lexer::referenceBlanksAndClosing(text, from, bound, blanks, *closing);
    else
        lexer::referenceBlanks(text, from, bound, blanks);
    marks.reserve(blanks.size());
    for (const std::size_t found : blanks) {
        ReferenceMark mark;
        mark.blank = found;
        const std::size_t back = lexer::referenceStartDistance(searched, found);
        if (back > 0) {
            mark.isReference = true;
            mark.numberStart = found - back;
            mark.objectNumber = lexer::readObjectNumber(text.substr(mark.numberStart));
        }
        marks.push_back(mark);
    }
}

void ObjectCopier::CopyFrame::clear() {
    outputNumber = 0;
    inputText = {};
    ownText.clear();
    bodyStart = valueEnd = bodyEnd = 0;
    closing.clear();
    marks.clear();
    edits.clear();
    copied.clear();
    next = 0;
    lastCopied = -1;
}

ObjectCopier::CopyFrame& ObjectCopier::FrameStack::push() {
    if (inUse == frames.size()) {
        frames.emplace_back();
    } else {
        frames[inUse].clear();
    }
    return frames[inUse++];
}

ObjectCopier::ObjectCopier(PdfInput& input, ObjectWriter& outputFile, PageReferences pageReferences)
    : source(&input), output(&outputFile), pages(pageReferences) {
    if (input.isOpen()) listedNumbers.assign(input.table().storedEntryCount(), 0);
}

std::int32_t ObjectCopier::numberFor(std::int32_t objectNumber) const {
    if (objectNumber >= 0 && static_cast<std::size_t>(objectNumber) < listedNumbers.size())
        return listedNumbers[static_cast<std::size_t>(objectNumber)];
    const auto found = otherNumbers.find(objectNumber);
    return found == otherNumbers.end() ? 0 : found->second;
}

void ObjectCopier::assignNumber(std::int32_t objectNumber, std::int32_t outputNumber) {
    if (objectNumber >= 0 && static_cast<std::size_t>(objectNumber) < listedNumbers.size()) {
        std::int32_t& slot = listedNumbers[static_cast<std::size_t>(objectNumber)];
        if (slot == 0) numberedListed.push_back(objectNumber);
        slot = outputNumber;
    } else {
        otherNumbers[objectNumber] = outputNumber;
    }
}

void ObjectCopier::leaveOutput() {
    output = nullptr;
    for (const std::int32_t number : numberedListed) listedNumbers[static_cast<std::size_t>(number)] = 0;
    numberedListed.clear();
    otherNumbers.clear();
}

void ObjectCopier::copyInto(ObjectWriter& nextOutput) {
    leaveOutput();
    output = &nextOutput;
}

// Starts the copy of input object k: gives its number at once when it needs
// no copy (already copied, a page to come, unreadable), or pushes its frame.
std::int32_t ObjectCopier::beginCopy(std::int32_t k) {
    if (!source->isOpen() || !output || !output->isOpen()) return 0;
    if (source->objectOffset(k) == 0) return 0;
    if (std::int32_t known = numberFor(k); known != 0) return known;
    if (pages == PageReferences::reservePlaces && source->isPageObject(k)) {
        const std::int32_t reserved = output->reserveFreeObject();
        assignNumber(k, reserved);
        return reserved;
    }
    CopyFrame& frame = frames.push();
    frame.outputNumber = output->reserveObject();
    assignNumber(k, frame.outputNumber);
    std::string_view text;
    bool streamless = false;
    if (source->viewDecryptedObject(k, frame.ownText, text, &streamless)) {
        if (frame.ownText.empty()) frame.inputText = text;
    } else {
        frame.ownText.clear();
        text = {};  // no "endobj" before the end of the file: written as null
    }
    // The text read ends with the object's "endobj", which for a stream is
    // the one after its data (data may hold the bytes "endobj").
    const std::size_t endobj = text.ends_with("endobj") ? text.size() - 6 : lexer::npos;
    // The header's "obj" is looked for in the first 5000 bytes only.
    const std::size_t header = text.substr(0, std::min<std::size_t>(text.size(), 5000)).find("obj");
    if (endobj == lexer::npos || header == lexer::npos || header + 3 > endobj) {
        frame.ownText.clear();
        frame.inputText = {};
    } else {
        frame.bodyStart = header + 3;
        frame.bodyEnd = endobj;
        // The read has told when the text holds no stream keyword; the
        // text without its "endobj" holds none then either.
        const std::size_t stream =
            streamless ? lexer::npos : lexer::streamKeywordPosition(text.substr(0, frame.bodyEnd));
        std::size_t bound = std::max(stream != lexer::npos ? stream : frame.bodyEnd, frame.bodyStart);
        // A string that never closes would take in whatever the output
        // holds after this object: the object ends where it is read to end,
        // with what closes it found in the same walk as the references.
        findReferenceMarks(text, frame.bodyStart, bound, frame.marks, &frame.closing);
        frame.valueEnd = bound;
        frame.edits = renameEdits(text.substr(0, bound), frame.bodyStart, renames, k);
        dropMarksInside(frame.marks, frame.edits);
        frame.copied.reserve(frame.marks.size());
    }
    return -1;
}

void ObjectCopier::writeCopiedObject(const CopyFrame& frame) {
    output->beginObject(frame.outputNumber);
    if (frame.text().empty()) {
        output->write("\r\nnull\r\n");
        output->endObject();
        return;
    }
    const std::string_view text = frame.text();
    std::size_t written = frame.bodyStart;
    auto edit = frame.edits.begin();
    auto writeEditsBefore = [&](std::size_t pos) {
        for (; edit != frame.edits.end() && edit->begin < pos; ++edit) {
            output->write(text.substr(written, edit->begin - written));
            output->write(edit->replacement);
            written = edit->end;
        }
    };
    std::size_t referenceIndex = 0;
    for (const ReferenceMark& mark : frame.marks) {
        if (!mark.isReference) continue;
        writeEditsBefore(mark.numberStart);
        output->write(text.substr(written, mark.numberStart - written));
        output->writeReference(frame.copied[referenceIndex++]);
        written = mark.blank + 2;
    }
    writeEditsBefore(frame.valueEnd);
    output->write(text.substr(written, frame.valueEnd - written));
    if (!frame.closing.empty()) output->write(frame.closing + "\r\n");
    output->write(text.substr(frame.valueEnd, frame.bodyEnd - frame.valueEnd));
    output->endObject();
}

std::int32_t ObjectCopier::copyObject(std::int32_t objectNumber) {
    const std::size_t base = frames.size();
    std::int32_t result = beginCopy(objectNumber);
    if (result >= 0) return result;
    result = frames.back().outputNumber;

    // Depth first without recursion: each object is numbered when first met
    // and written after everything it refers to.
    while (frames.size() > base) {
        CopyFrame& frame = frames.back();
        if (frame.next < frame.marks.size()) {
            const ReferenceMark mark = frame.marks[frame.next];
            if (!mark.isReference) {
                ++frame.next;
                if (frame.lastCopied == 0) {
                    const std::string_view text = frame.text();
                    std::size_t from = mark.blank >= 3 ? mark.blank - 3 : 0;
                    diagnostic(kDiagnosticNotAReference, 6, std::string(text.substr(from, 6)).c_str());
                }
                continue;
            }
            std::int32_t copied = beginCopy(mark.objectNumber);
            if (copied >= 0) {
                CopyFrame& same = frames.back();
                same.copied.push_back(copied);
                same.lastCopied = copied;
                ++same.next;
            }
            continue;
        }
        writeCopiedObject(frame);
        const std::int32_t done = frame.outputNumber;
        frames.pop();
        if (frames.size() > base) {
            CopyFrame& parent = frames.back();
            parent.copied.push_back(done);
            parent.lastCopied = done;
            ++parent.next;
        }
    }
    return result;
}

std::string ObjectCopier::copyReferences(std::string_view value) {
    std::string result;
    // Room for the value as it is: a short one (a single reference) fits
    // the string's own room and takes no allocation.
    result.reserve(value.size());
    std::size_t pos = lexer::skipBeforePlainValue(value, 0);
    const std::vector<TextEdit> edits = renameEdits(value, pos, renames, 0);
    auto edit = edits.begin();
    std::vector<ReferenceMark> marks;
    findReferenceMarks(value, pos, value.size(), marks);
    auto mark = marks.begin();
    while (pos < value.size()) {
        while (mark != marks.end() && mark->blank < pos) ++mark;
        const std::size_t found = mark == marks.end() ? std::string_view::npos : mark->blank;
        if (edit != edits.end() && (found == std::string_view::npos || found >= edit->begin)) {
            // A renamed name comes before the next " R": it is written in its new form.
            result.append(value.substr(pos, edit->begin - pos));
            result += edit->replacement;
            pos = edit->end;
            ++edit;
            continue;
        }
        if (found == std::string_view::npos) {
            result.append(value.substr(pos));
            break;
        }
        if (mark->isReference && mark->numberStart >= pos) {
            result.append(value.substr(pos, mark->numberStart - pos));
            result += referenceText(copyObject(mark->objectNumber));
        } else {
            result.append(value.substr(pos, found + 2 - pos));
        }
        pos = found + 2;
    }
    return result;
}

}  // namespace folvane
