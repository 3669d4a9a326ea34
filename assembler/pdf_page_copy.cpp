// Page insertion and object copying: input objects are read as bytes,
// decrypted when the input is protected, and written into the output with
// their indirect references renumbered.
#include <algorithm>
#include <functional>
#include <set>

#include "messages.h"
#include "page_keys.h"
#include "pdf_file.h"
#include "pdf_lexer.h"

namespace {

constexpr const char* kDefaultMediaBox = "[0 0 604 818]";
// Bound of every walk up a /Parent chain, which a damaged file may close.
constexpr int kMaxAncestors = 4096;

std::string referenceText(std::int32_t number) { return std::to_string(static_cast<unsigned>(number)) + " 0 R"; }

// One " R" of an object's text before its stream: a reference when the
// bytes before it are an object number and a generation.
struct ReferenceMark {
    std::size_t blank = 0;         // position of the blank before "R"
    std::size_t numberStart = 0;   // first digit of the object number; 0 when no reference
    std::int32_t objectNumber = 0;
    bool isReference = false;
};

std::vector<ReferenceMark> referenceMarks(std::string_view text, std::size_t from, std::size_t bound) {
    std::vector<ReferenceMark> marks;
    std::size_t pos = from;
    while (pos < bound) {
        std::size_t found = lexer::firstOccurrence(text.substr(0, bound), " R", pos);
        if (found == std::string_view::npos) break;
        ReferenceMark mark;
        mark.blank = found;
        const std::size_t back = lexer::referenceStartDistance(text.substr(0, bound), found);
        if (back > 0) {
            mark.isReference = true;
            mark.numberStart = found - back;
            mark.objectNumber = lexer::readObjectNumber(text.substr(mark.numberStart));
        }
        marks.push_back(mark);
        pos = found + 2;
    }
    return marks;
}

// The value of key in the dictionary of an object's text.
bool findValue(std::string_view text, std::string_view key, std::string_view& value) {
    const lexer::KeyLookup lookup = lexer::findKey(text, key);
    if (!lookup.found()) return false;
    value = lookup.value(text);
    return true;
}

std::int32_t referencedObject(std::string_view value) {
    std::size_t pos = lexer::skipWhiteSpaceAndComments(value, 0);
    if (pos >= value.size() || !lexer::isDigit(value[pos])) return 0;
    return lexer::readObjectNumber(value.substr(pos));
}

bool isReferenceValue(std::string_view value) {
    return !value.empty() && value.back() == 'R' && referencedObject(value) != 0;
}

}  // namespace

// Frames of the copy in progress: an object whose references are being
// copied before it is written.
struct C_pdfFile::CopyFrame {
    std::int32_t outputNumber = 0;
    std::string text;
    std::size_t bodyStart = 0;
    std::size_t bodyEnd = 0;
    std::vector<ReferenceMark> marks;
    std::vector<std::int32_t> copied;  // output numbers, one per reference mark
    std::size_t next = 0;
    std::int32_t lastCopied = -1;
};

// Starts the copy of input object k: gives its number at once when it needs
// no copy (already copied, a page to come, unreadable), or pushes its frame.
std::int32_t C_pdfFile::beginCopy(C_pdfFile& input, std::int32_t k, std::vector<CopyFrame>& frames) {
    if (!input.opened || !opened) return 0;
    if (input.xref->getOffset(k) == 0) return 0;
    if (std::int32_t known = input.xref->getNewNumber(k); known != 0) return known;
    if (!copyMode && input.isPageObject(k)) {
        std::int32_t reserved = xref->addObject(0, 0, 'f') - 1;
        input.xref->setNewNumber(k, reserved);
        return reserved;
    }
    CopyFrame frame;
    frame.outputNumber = xref->addObject(0, 0, 'n') - 1;
    input.xref->setNewNumber(k, frame.outputNumber);
    if (input.readInputObject(k, frame.text) < 0) {
        frame.text.clear();  // no "endobj" before the end of the file: written as null
    }
    std::string_view text(frame.text);
    // The header's "obj" is looked for in the first 5000 bytes only.
    const std::size_t endobj = lexer::firstOccurrence(text, "endobj");
    const std::size_t header = lexer::firstOccurrence(text.substr(0, std::min<std::size_t>(text.size(), 5000)), "obj");
    if (endobj == lexer::npos || header == lexer::npos || header + 3 > endobj) {
        frame.text.clear();
    } else {
        frame.bodyStart = header + 3;
        frame.bodyEnd = endobj;
        const std::size_t stream = lexer::streamKeywordPosition(text.substr(0, frame.bodyEnd));
        std::size_t bound = stream != lexer::npos ? stream : frame.bodyEnd;
        frame.marks = referenceMarks(text, frame.bodyStart, std::max(bound, frame.bodyStart));
    }
    frames.push_back(std::move(frame));
    return -1;
}

void C_pdfFile::writeCopiedObject(const CopyFrame& frame) {
    xref->setOffset(frame.outputNumber, position());
    std::string head = std::to_string(static_cast<unsigned>(frame.outputNumber)) + " 0 obj";
    if (frame.text.empty()) {
        writeText(head + "\r\nnull\r\nendobj\r\n");
        return;
    }
    writeText(head);
    std::string_view text(frame.text);
    std::size_t written = frame.bodyStart;
    std::size_t referenceIndex = 0;
    for (std::size_t i = 0; i < frame.marks.size(); ++i) {
        const ReferenceMark& mark = frame.marks[i];
        if (!mark.isReference) continue;
        writeText(text.substr(written, mark.numberStart - written));
        writeText(referenceText(frame.copied[referenceIndex++]));
        written = mark.blank + 2;
    }
    writeText(text.substr(written, frame.bodyEnd - written));
    writeText("endobj\r\n");
}

std::int32_t C_pdfFile::copyObject(C_pdfFile& input, std::int32_t objectNumber) {
    std::vector<CopyFrame> frames;
    std::int32_t result = beginCopy(input, objectNumber, frames);
    if (result >= 0) return result;
    result = frames.front().outputNumber;

    // Depth first without recursion: each object is numbered when first met
    // and written after everything it refers to.
    while (!frames.empty()) {
        CopyFrame& frame = frames.back();
        if (frame.next < frame.marks.size()) {
            const ReferenceMark mark = frame.marks[frame.next];
            if (!mark.isReference) {
                ++frame.next;
                if (frame.lastCopied == 0) {
                    std::string_view text(frame.text);
                    std::size_t from = mark.blank >= 3 ? mark.blank - 3 : 0;
                    diagnostic(kDiagnosticNotAReference, 6,
                                 std::string(text.substr(from, 6)).c_str());
                }
                continue;
            }
            std::int32_t copied = beginCopy(input, mark.objectNumber, frames);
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
        frames.pop_back();
        if (!frames.empty()) {
            CopyFrame& parent = frames.back();
            parent.copied.push_back(done);
            parent.lastCopied = done;
            ++parent.next;
        }
    }
    return result;
}

std::int32_t C_pdfFile::copyReferences(C_pdfFile& input, std::string_view value, std::string& result) {
    result.clear();
    result.reserve(value.size() + 16);
    std::size_t pos = lexer::skipBeforePlainValue(value, 0);
    while (pos < value.size()) {
        std::size_t found = lexer::firstOccurrence(value, " R", pos);
        if (found == std::string_view::npos) {
            result.append(value.substr(pos));
            break;
        }
        const std::size_t back = lexer::referenceStartDistance(value, found);
        if (back > 0 && found - back >= pos) {
            std::size_t numberStart = found - back;
            result.append(value.substr(pos, numberStart - pos));
            std::int32_t copied = copyObject(input, lexer::readObjectNumber(value.substr(numberStart)));
            result += referenceText(copied);
        } else {
            result.append(value.substr(pos, found + 2 - pos));
        }
        pos = found + 2;
    }
    return static_cast<std::int32_t>(result.size());
}

namespace {

// Walks up the /Parent chain from text to the nearest ancestor that holds
// key: text then holds that ancestor and value the key's value. A parent
// without offset is reported through onMissing. False when the chain ends
// first (no /Parent, a loop, an unreadable ancestor, or too long a chain).
bool ancestorValue(C_pdfFile& input, std::string& text, std::string_view key, std::string_view& value,
                   const std::function<void(std::int32_t)>& onMissing) {
    std::set<std::int32_t> visited;
    for (int step = 0; step < kMaxAncestors; ++step) {
        std::string_view parentValue;
        if (!findValue(text, "/Parent", parentValue)) return false;
        const std::int32_t parent = referencedObject(parentValue);
        if (!visited.insert(parent).second) return false;
        if (input.xref->getOffset(parent) == 0) {
            onMissing(parent);
            return false;
        }
        if (input.readInputObject(parent, text) < 0) return false;
        if (findValue(text, key, value)) return true;
    }
    return false;
}

}  // namespace

std::int32_t C_pdfFile::inheritedResources(C_pdfFile& input, std::string_view pageText, std::string& result) {
    result.clear();
    std::string text(pageText);
    std::string_view resources;
    const bool found = ancestorValue(input, text, "/Resources", resources, [](std::int32_t parent) {
        diagnostic(kDiagnosticResourcesAncestorWithoutOffset, parent);
    });
    return found ? copyReferences(input, resources, result) : 0;
}

// The /MediaBox array of a page, or of the nearest ancestor that has one.
std::string C_pdfFile::mediaBoxOf(C_pdfFile& input, std::string_view pageText) {
    auto boxOf = [&](std::string_view value) -> std::string {
        if (isReferenceValue(value)) {
            std::string boxObject;
            if (input.readInputObject(referencedObject(value), boxObject) < 0) return kDefaultMediaBox;
            std::size_t open = boxObject.find('[');
            std::size_t close = open == std::string::npos ? open : boxObject.find(']', open);
            if (close == std::string::npos) return kDefaultMediaBox;
            return boxObject.substr(open, close - open + 1);
        }
        std::size_t open = value.find('[');
        std::size_t close = open == std::string_view::npos ? open : value.find(']', open);
        if (close == std::string_view::npos) return kDefaultMediaBox;
        return std::string(value.substr(open, close - open + 1));
    };

    std::string_view value;
    if (findValue(pageText, "/MediaBox", value)) return boxOf(value);
    std::string text(pageText);
    const bool found = ancestorValue(input, text, "/MediaBox", value,
                                     [](std::int32_t) { diagnostic(kDiagnosticMediaBoxAncestorWithoutOffset); });
    return found ? boxOf(value) : kDefaultMediaBox;
}

namespace {

bool isPageType(std::string_view pageText) {
    std::string_view type;
    if (!findValue(pageText, "/Type", type)) return false;
    std::string_view name = type.substr(lexer::skipBeforePlainValue(type, 0));
    if (name.substr(0, 5) != "/Page") return false;
    return name.size() == 5 || name[5] != 's';
}

// The keys a page object takes from its input besides /Resources and /MediaBox.
bool isCopiedPageKey(PageKey key) {
    return key == PageKey::contents || key == PageKey::cropBox || key == PageKey::rotate ||
           key == PageKey::annotations || key == PageKey::bclPrivateAnnotations;
}

struct OwnPageKey {
    std::string_view name;
    std::string_view value;
};

// The own keys of the page dictionary with their values, in order.
bool pageKeys(std::string_view pageText, std::vector<OwnPageKey>& keys) {
    const lexer::OwnKeysEnd end = lexer::forEachOwnKey(
        pageText, [&](std::size_t, std::string_view name, std::size_t valuePos, std::size_t valueEnd) {
            if (valueEnd != std::string_view::npos)
                keys.push_back(OwnPageKey{name, pageText.substr(valuePos, valueEnd - valuePos)});
            return true;
        });
    return end == lexer::OwnKeysEnd::kClosed;
}

}  // namespace

std::int32_t C_pdfFile::insertPage(C_pdfFile& input, std::int32_t pageIndex, std::int32_t parentObject) {
    if (closed) return kOutputClosed;
    const std::int32_t page = input.pageByIndex(pageIndex);
    if (page == 0) return kNoSuchPage;
    if (!input.opened || !opened) return kOutputNotCreated;
    if (input.xref->getOffset(page) == 0) {
        diagnostic(kDiagnosticPageWithoutOffset, page);
        return kNoOffset;
    }
    std::string pageText;
    if (input.readInputObject(page, pageText) < 0) return kNotAPage;
    const std::size_t endobj = lexer::firstOccurrence(pageText, "endobj");
    std::string_view body = std::string_view(pageText).substr(0, endobj == lexer::npos ? pageText.size() : endobj);
    if (!isPageType(body)) return kNotAPage;

    // A number reserved by a reference is taken over; a page inserted again
    // gets an object of its own, since a page tree lists each page object once.
    std::int32_t number = input.xref->getNewNumber(page);
    if (number != 0 && xref->getType(number) != 'n') {
        xref->setType(number, 'n');
    } else if (number != 0) {
        number = xref->addObject(0, 0, 'n') - 1;
    } else {
        number = xref->addObject(0, 0, 'n') - 1;
        input.xref->setNewNumber(page, number);
    }

    std::string resources;
    std::string_view value;
    if (findValue(body, "/Resources", value)) copyReferences(input, value, resources);
    else inheritedResources(input, body, resources);
    if (resources.empty()) resources = "<<>>";
    const std::string mediaBox = mediaBoxOf(input, body);

    std::vector<std::pair<std::string, std::string>> copiedKeys;
    std::vector<OwnPageKey> keys;
    if (pageKeys(body, keys)) {
        for (const OwnPageKey& own : keys) {
            const PageKey key = pageKeyNamed(own.name);
            if (!isCopiedPageKey(key)) continue;
            std::string rewritten;
            copyReferences(input, own.value, rewritten);
            copiedKeys.emplace_back(pageKeyName(key), std::move(rewritten));
        }
    } else {
        copyPageKeysByScan(input, body, copiedKeys);
    }

    xref->setOffset(number, position());
    xref->setType(number, 'n');
    std::string text = std::to_string(static_cast<unsigned>(number)) + " 0 obj\r\n<<\r\n/Type /Page\r\n/Parent " +
                       referenceText(parentObject) + "\r\n/Resources " + resources + "\r\n/MediaBox " + mediaBox +
                       "\r\n";
    for (const auto& [name, rewritten] : copiedKeys) text += name + " " + rewritten + "\r\n";
    text += ">>\r\nendobj\r\n";
    writeText(text);
    addPageNumber(number);
    ++pageCount;
    return kPageInserted;
}

// The page keys of a dictionary that the lexical reading cannot follow, found
// by the plain scan from "/" to "/".
void C_pdfFile::copyPageKeysByScan(C_pdfFile& input, std::string_view body,
                                   std::vector<std::pair<std::string, std::string>>& copiedKeys) {
    std::size_t open = body.find('<');
    if (open == std::string_view::npos) return;
    std::string_view content = body.substr(std::min(body.size(), open + 2));
    // The dictionary's content, as far as the ">>" that closes it.
    const std::size_t end = lexer::plainDictionaryEnd(content);
    if (end != lexer::npos) content = content.substr(0, end - 2);
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t slash = content.find('/', pos);
        if (slash == std::string_view::npos) return;
        pos = slash;
        std::string_view rest = content.substr(pos);
        const PageKey key = pageKeyAt(rest);
        if (isCopiedPageKey(key)) {
            pos += static_cast<std::size_t>(pageKeyLength(key));
            std::string_view valueText = content.substr(pos);
            const std::size_t valueEnd = lexer::plainValueLength(valueText);
            std::string rewritten;
            copyReferences(input, valueText.substr(0, valueEnd), rewritten);
            copiedKeys.emplace_back(pageKeyName(key), std::move(rewritten));
            pos += std::max<std::size_t>(valueEnd, 1);
            continue;
        }
        std::size_t stop = content.find_first_of(key == PageKey::none ? " " : " /[<", pos + 1);
        pos = stop == std::string_view::npos ? content.size() : stop;
        if (pos < content.size()) pos += std::max<std::size_t>(lexer::plainValueLength(content.substr(pos)), 1);
    }
}
