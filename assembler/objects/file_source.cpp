#include "objects/file_source.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "lexer/pdf_lexer.h"
#include "platform/platform.h"

namespace folvane {

namespace {

constexpr std::size_t kFirstWindow = 1024;

}  // namespace

struct FileSource::Reader {
    struct Window {
        std::unique_ptr<char[]> bytes;  // left uninitialised: the read fills it
        std::int64_t offset = 0;
        std::size_t length = 0;
    };
    int descriptor = -1;
    std::uint64_t bytesRead = 0;
    // Every window read, each kept whole: views of them are handed out.
    std::deque<Window> windows;

    // The bytes from offset to the end of a window read lately that holds
    // offset; empty when none does.
    std::string_view heldFrom(std::int64_t offset) const {
        constexpr std::size_t kWindowsLookedAt = 4;
        const std::size_t looked = std::min(windows.size(), kWindowsLookedAt);
        for (auto held = windows.rbegin(); held != windows.rbegin() + static_cast<std::ptrdiff_t>(looked); ++held) {
            if (offset < held->offset) continue;
            const std::size_t skip = static_cast<std::size_t>(offset - held->offset);
            if (skip < held->length) return {held->bytes.get() + skip, held->length - skip};
        }
        return {};
    }

    ~Reader() {
        if (descriptor >= 0) platform::closeDescriptor(descriptor);
    }
};

FileSource FileSource::onDemand(const std::string& path) {
    FileSource source;
    int descriptor = -1;
    std::int64_t size = 0;
    if (!platform::openRegularFile(path, descriptor, size)) return source;
    source.reader = std::make_shared<Reader>();
    source.reader->descriptor = descriptor;
    source.byteCount = size;
    return source;
}

std::string_view FileSource::window(std::int64_t offset, std::size_t size) const {
    if (offset < 0 || offset >= byteCount) return {};
    const std::size_t available = static_cast<std::size_t>(byteCount - offset);
    if (!reader) return whole.substr(static_cast<std::size_t>(offset));
    const std::size_t length = std::min(size, available);
    if (const std::string_view held = reader->heldFrom(offset); held.size() >= length) return held;
    Reader::Window& read = reader->windows.emplace_back();
    read.offset = offset;
    read.bytes.reset(new char[std::max<std::size_t>(length, 1)]);
    const std::int64_t got = platform::readAt(reader->descriptor, read.bytes.get(), length, offset);
    read.length = got < 0 ? 0 : static_cast<std::size_t>(got);
    reader->bytesRead += read.length;
    return {read.bytes.get(), read.length};
}

std::string_view FileSource::heldFrom(std::int64_t offset) const {
    if (offset < 0 || offset >= byteCount) return {};
    if (!reader) return whole.substr(static_cast<std::size_t>(offset));
    return reader->heldFrom(offset);
}

void FileSource::releaseWindows() const {
    if (!reader || reader->windows.empty()) return;
    // The last window stays: the next object asked for often lies in it.
    Reader::Window last = std::move(reader->windows.back());
    reader->windows.clear();
    reader->windows.push_back(std::move(last));
}

std::uint64_t FileSource::bytesRead() const { return reader ? reader->bytesRead : 0; }

std::string_view viewThrough(const FileSource& file, std::int64_t offset, std::string_view marker, std::size_t from,
                             bool& found) {
    found = false;
    // Objects that lie close together are often all in a window read for the
    // first of them.
    if (const std::string_view held = file.heldFrom(offset); held.size() >= from + marker.size()) {
        const std::size_t at = lexer::firstOccurrence(held, marker, from);
        if (at != lexer::npos) {
            found = true;
            return held.substr(0, at + marker.size());
        }
    }
    std::size_t size = std::max(kFirstWindow, from + marker.size());
    std::size_t searched = from;
    while (true) {
        const std::string_view view = file.window(offset, size);
        // Only the new bytes, and the few before them a marker may begin in.
        const std::size_t start = std::max(from, searched >= marker.size() ? searched - marker.size() + 1 : 0);
        const std::size_t at = lexer::firstOccurrence(view, marker, start);
        if (at != lexer::npos) {
            found = true;
            return view.substr(0, at + marker.size());
        }
        if (view.size() < size) return view;
        searched = view.size();
        size = view.size() * 2;
    }
}

}  // namespace folvane
