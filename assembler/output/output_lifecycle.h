// The one life of an output: started (its file created, its header written)
// or not; then taking inputs' pages in, or copying one file whole; ended by
// closing, which writes it, or by discarding it. An ended output takes
// nothing more. Its bookmarks go their own course within that life:
// gathered, then written once, before it ends.
#pragma once

namespace folvane {

class OutputLifecycle {
public:
    enum class Stage { notStarted, joining, copying, closed, discarded };
    enum class Outlines { none, gathered, written };

    Stage stage() const { return current; }
    bool isStarted() const { return current != Stage::notStarted; }
    bool isCopying() const { return current == Stage::copying; }
    bool hasEnded() const { return current == Stage::closed || current == Stage::discarded; }

    // Its file was created: it takes pages.
    void start() {
        if (current == Stage::notStarted) current = Stage::joining;
    }
    // It becomes the whole-file copy of one input, with no page tree, form
    // or catalog of its own.
    void beginCopy() {
        if (current == Stage::joining) current = Stage::copying;
    }
    // Closing has begun writing what remains: nothing more goes in, whether
    // the writing then succeeds or not.
    void close() {
        if (isStarted() && !hasEnded()) current = Stage::closed;
    }
    // It ends unwritten: its scratch files are removed.
    void discard() {
        if (isStarted()) current = Stage::discarded;
    }

    Outlines outlines() const { return bookmarks; }
    // Whether the bookmarks gathered can be written now: once, before the output ends.
    bool mayWriteOutlines() const { return bookmarks == Outlines::gathered && !hasEnded(); }
    // Bookmarks came in, from an input or a bookmark file.
    void gatherOutlines() {
        if (bookmarks == Outlines::none) bookmarks = Outlines::gathered;
    }
    void outlinesWritten() {
        if (mayWriteOutlines()) bookmarks = Outlines::written;
    }

private:
    Stage current = Stage::notStarted;
    Outlines bookmarks = Outlines::none;
};

}  // namespace folvane
