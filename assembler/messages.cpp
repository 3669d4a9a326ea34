#include "messages.h"

#include <cstdarg>

// Prints a printf-style message to stream; a null stream prints nothing.
void message(std::FILE* stream, const char* format, ...) {
    if (stream == nullptr) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stream, format, arguments);
    va_end(arguments);
}
