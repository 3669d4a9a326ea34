/*
 * Reads a page list such as "1-3,7" for one input and inserts the pages it names into the output
 * in order. SpecReader walks the text with a single position; each item yields a first and an end
 * page, and an end lower than the first steps backwards. Positions are counted across the whole
 * list, so a call can skip the first ones through startIndex and stop after room insertions. Each
 * page is reported with a message, and the number inserted is returned.
 */
#include "page_spec.h"

#include <algorithm>
#include <climits>

#include "messages.h"
#include "object_copier.h"
#include "pdf_input.h"
#include "pdf_lexer.h"
#include "pdf_output.h"

namespace {

// The cap used when the caller passes a room below 1.
constexpr std::int32_t kUnlimitedRoom = 100000;

using lexer::isDigit;

// Any other character separates items.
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
        // Longer digit runs are clamped to INT32_MAX.
        return static_cast<std::int32_t>(std::min<std::uint64_t>(lexer::readDigits(text, pos), INT32_MAX));
    }

    // Reads one item into first and end; first 0 inserts nothing.
    void readItem(std::int32_t& first, std::int32_t& end) {
        first = 0;
        end = 0;
        // "*" gives pages 1 to last. "-*" gives last down to 1. A "-" followed by digits gives
        // nothing, and those digits are read as the next item.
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
        // A value without a following "-" is a single page.
        if (!atEnd() && text[pos] == '-') {
            dash = pos++;
        } else if (first != 0) {
            end = first;
            return;
        }
        end = readRangeEnd(first, dash);
    }

    // Example: after "3-" comes "5", giving 3 to 5; at the end of the text "3-" gives page 3
    // alone.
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

}  // namespace

std::int32_t insertPageList(std::string_view spec, PdfOutput& output, ObjectCopier& copier, std::int32_t startIndex,
                            std::int32_t room, std::FILE* stream, std::int64_t* lastPosition) {
    const PdfInput& input = copier.input();
    if (room < 1) room = kUnlimitedRoom;
    std::int32_t count = 0;
    std::int64_t position = 0;
    if (lastPosition) *lastPosition = 0;
    SpecReader reader(spec, input.pageCount());
    reader.skipSeparators();
    while (!reader.atEnd()) {
        std::int32_t first = 0, end = 0;
        reader.readItem(first, end);
        reader.skipSeparators();
        if (first == 0) continue;
        // The loop variable is 64-bit, so stepping past a clamped INT32_MAX end cannot overflow.
        const std::int64_t step = first <= end ? 1 : -1;
        for (std::int64_t page = first;; page += step) {
            // Room is checked before every page, so the list can stop in the middle of an item.
            if (count >= room) return count;
            ++position;
            if (lastPosition) *lastPosition = position;
            // Positions before startIndex are counted but not inserted; lastPosition reports the
            // last position counted.
            if (position >= startIndex) {
                // Pages the output cannot insert, such as numbers beyond the input's page count,
                // are reported but not counted.
                const PageInsertion result = output.insertPage(copier, static_cast<std::int32_t>(page));
                const unsigned shown = static_cast<unsigned>(page);
                if (result == PageInsertion::inserted) {
                    ++count;
                    message(stream, kMsgPageInserted, shown, input.path().c_str());
                } else {
                    message(stream, kMsgCannotInsertPage, shown, input.path().c_str());
                }
            }
            if (page == end) break;
        }
    }
    return count;
}
