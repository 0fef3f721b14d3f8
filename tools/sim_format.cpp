#include "tools/sim_format.h"

#include <cstdarg>
#include <cstdio>

std::string FormatText(const char *format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string text;
    if (n >= 0 && static_cast<size_t>(n) < sizeof buffer)
        text.assign(buffer, static_cast<size_t>(n));
    else if (n >= 0)
    {
        // Too long for the buffer: written again into a string of the size the first pass measured.
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return text;
}
