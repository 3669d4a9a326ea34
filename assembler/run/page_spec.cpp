#include "run/page_spec.h"

#include <algorithm>
#include <climits>

#include "common/messages.h"
#include "copy/object_copier.h"
#include "input/pdf_input.h"
#include "lexer/pdf_lexer.h"
#include "output/pdf_output.h"

namespace folvane {

namespace {

constexpr std::int32_t kUnlimitedRoom = 100000;

using lexer::isDigit;

bool isItemCharacter(char c) { return isDigit(c) || c == '*' || c == '-' || c == 'L'; }

class SpecReader {
public:
    SpecReader(std::string_view spec, std::int32_t lastPage) : text(spec), last(lastPage) {}

    bool atEnd() const { return pos >= text.size(); }

    void skipSeparators() {
        while (pos < text.size() && !isItemCharacter(text[pos])) ++pos;
    }

    // A decimal number or "L", stepped past.
    std::int32_t readValue() {
        if (text[pos] == 'L') {
            ++pos;
            return last;
        }
        return static_cast<std::int32_t>(std::min<std::uint64_t>(lexer::readDigits(text, pos), INT32_MAX));
    }

    // Reads one item into first and end; first 0 inserts nothing.
    void readItem(std::int32_t& first, std::int32_t& end) {
        first = 0;
        end = 0;
        const char c = text[pos];
        if (c == '*') {
            ++pos;
            first = 1;
            end = last;
            return;
        }
        if (c == '-') {
            ++pos;
            while (pos < text.size() && !isDigit(text[pos]) && text[pos] != '*') ++pos;
            if (pos < text.size() && text[pos] == '*') {
                ++pos;
                first = last;
                end = 1;
            }
            return;
        }
        first = readValue();
        skipSeparators();
        std::size_t dash = std::string_view::npos;
        if (!atEnd() && text[pos] == '-') {
            dash = pos++;
        } else if (first != 0) {
            end = first;
            return;
        }
        end = readRangeEnd(first, dash);
    }

    std::int32_t readRangeEnd(std::int32_t first, std::size_t dash) {
        skipSeparators();
        if (atEnd()) return first;
        const char c = text[pos];
        if (isDigit(c) || c == 'L') return readValue();
        // "a-*": the "-" begins the next item, all pages backwards. Without a
        // "-" (a first value 0 before "*") the "*" is left for the next item.
        if (c == '*' && dash != std::string_view::npos) pos = dash;
        return first;
    }

private:
    std::string_view text;
    std::int32_t last;
    std::size_t pos = 0;
};

// The walk of one call: the pages inserted, the positions walked, and what
// stops it (the room) or passes pages over (the start index).
class PageWalk {
public:
    PageWalk(PdfOutput& into, ObjectCopier& inputCopier, std::int64_t firstIndex, std::int32_t pageRoom,
             std::FILE* messages)
        : output(into),
          copier(inputCopier),
          input(inputCopier.input()),
          startIndex(firstIndex),
          room(pageRoom),
          stream(messages),
          lastPage(input.foundPageCount()) {}

    // Walks the range first to end; false once the room is full. Only the
    // pages the input holds are walked one by one: the pages of the range
    // beyond its last page are one step with one message, so the work is
    // bounded by the input whatever the numbers say.
    bool walkRange(std::int64_t first, std::int64_t end) {
        if (first <= end) {
            if (first <= lastPage && !walkPages(first, std::min(end, lastPage))) return false;
            return end <= lastPage || walkMissing(std::max(first, lastPage + 1), end);
        }
        if (first > lastPage && !walkMissing(first, std::max(end, lastPage + 1))) return false;
        // Down to the end as given: page 0 is walked and fails like any page.
        return end > lastPage || walkPages(std::min(first, lastPage), end);
    }

    std::int32_t inserted() const { return count; }
    std::int64_t lastPosition() const { return position; }

private:
    // One position; false when the room is full before it.
    bool step() {
        if (count >= room) return false;
        ++position;
        return true;
    }

    bool walkPages(std::int64_t first, std::int64_t end) {
        const std::int64_t direction = first <= end ? 1 : -1;
        for (std::int64_t page = first;; page += direction) {
            if (!step()) return false;
            if (position >= startIndex) insertOne(static_cast<std::int32_t>(page));
            if (page == end) return true;
        }
    }

    void insertOne(std::int32_t page) {
        const unsigned shown = static_cast<unsigned>(page);
        if (output.insertPage(copier, page) == PageInsertion::inserted) {
            ++count;
            message(stream, kMsgPageInserted, shown, input.path().c_str());
        } else {
            message(stream, kMsgCannotInsertPage, shown, input.path().c_str());
        }
    }

    bool walkMissing(std::int64_t first, std::int64_t end) {
        if (!step()) return false;
        if (position < startIndex) return true;
        if (first == end)
            message(stream, kMsgCannotInsertPage, static_cast<unsigned>(first), input.path().c_str());
        else
            message(stream, kMsgCannotInsertPages, static_cast<unsigned>(first), static_cast<unsigned>(end),
                    input.path().c_str(), static_cast<unsigned>(lastPage));
        return true;
    }

    PdfOutput& output;
    ObjectCopier& copier;
    PdfInput& input;
    std::int64_t startIndex;
    std::int32_t room;
    std::FILE* stream;
    std::int64_t lastPage;
    std::int32_t count = 0;
    std::int64_t position = 0;
};

}  // namespace

std::int32_t insertPageList(std::string_view spec, PdfOutput& output, ObjectCopier& copier, std::int32_t startIndex,
                            std::int32_t room, std::FILE* stream, std::int64_t* lastPosition) {
    copier.input().readPageTree();
    PageWalk walk(output, copier, startIndex, room < 1 ? kUnlimitedRoom : room, stream);
    SpecReader reader(spec, copier.input().foundPageCount());
    reader.skipSeparators();
    bool roomLeft = true;
    while (roomLeft && !reader.atEnd()) {
        std::int32_t first = 0, end = 0;
        reader.readItem(first, end);
        reader.skipSeparators();
        if (first != 0) roomLeft = walk.walkRange(first, end);
    }
    // Outside a split run the room is the limit of one input's pages.
    if (!roomLeft && room < 1)
        message(stream, kMsgPageLimitReached, static_cast<unsigned>(kUnlimitedRoom), copier.input().path().c_str());
    if (lastPosition) *lastPosition = walk.lastPosition();
    return walk.inserted();
}

}  // namespace folvane
