/*
 * Formats every printed line through one helper that prints nothing when the stream is null.
 * message takes its stream from the caller, notice always writes to standard output, and
 * diagnostic writes to standard error after flushing standard output. passOn writes raw bytes with
 * no formatting. withControlEscapes rewrites bytes below 0x20 so that a file name in
 * reportTextFileTooLarge's diagnostic stays on one line.
 */
#include "common/messages.h"

#include <cstdarg>

#include "platform/platform.h"

namespace folvane {

namespace {

// The one place that writes to the console.
void print(std::FILE* stream, const char* format, va_list arguments) {
    // A null stream is how the silent option reaches this point.
    if (stream == nullptr) return;
    std::vfprintf(stream, format, arguments);
}

}  // namespace

void message(std::FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    print(stream, format, arguments);
    va_end(arguments);
}

void notice(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    print(stdout, format, arguments);
    va_end(arguments);
}

void diagnostic(const char* format, ...) {
    // The run's lines before it come first, also where both streams go to one file.
    std::fflush(stdout);
    va_list arguments;
    va_start(arguments, format);
    print(stderr, format, arguments);
    va_end(arguments);
}

void passOn(std::FILE* stream, std::string_view bytes) {
    if (stream == nullptr || bytes.empty()) return;
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

void reportTextFileTooLarge(const std::string& name, std::int64_t size) {
    diagnostic(kDiagnosticTextFileTooLarge, withControlEscapes(name).c_str(), static_cast<long long>(size),
               static_cast<long long>(platform::kLargestTextFile));
}

std::string withControlEscapes(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x20 up, including 0x7F and the high Windows-1252 letters, are kept
        // unchanged.
        if (byte >= 0x20) {
            shown += c;
            continue;
        }
        shown += "\\x";
        // High nibble, then low nibble: a line feed (0x0A) becomes "\x0a".
        shown += "0123456789abcdef"[byte >> 4];
        shown += "0123456789abcdef"[byte & 0x0F];
    }
    return shown;
}

}  // namespace folvane
