#include "objects/file_source.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "lexer/pdf_lexer.h"
#include "platform/platform.h"

namespace folvane {

namespace {

constexpr std::size_t kFirstWindow = 4096;

}  // namespace

struct FileSource::Reader {
    struct Window {
        std::unique_ptr<char[]> bytes;  // left uninitialised: the read fills it
        std::size_t length = 0;
    };
    int descriptor = -1;
    std::uint64_t bytesRead = 0;
    // Every window read, each kept whole: views of them are handed out.
    std::deque<Window> windows;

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
    Reader::Window& read = reader->windows.emplace_back();
    read.bytes.reset(new char[std::max<std::size_t>(length, 1)]);
    const std::int64_t got = platform::readAt(reader->descriptor, read.bytes.get(), length, offset);
    read.length = got < 0 ? 0 : static_cast<std::size_t>(got);
    reader->bytesRead += read.length;
    return {read.bytes.get(), read.length};
}

void FileSource::releaseWindows() const {
    if (reader) reader->windows.clear();
}

std::uint64_t FileSource::bytesRead() const { return reader ? reader->bytesRead : 0; }

std::string_view viewThrough(const FileSource& file, std::int64_t offset, std::string_view marker, std::size_t from,
                             bool& found) {
    found = false;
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
