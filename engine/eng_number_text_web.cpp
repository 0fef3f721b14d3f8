#include "engine/eng_number_text.h"

#include <cstdio>
#include <limits>

// The web build's C library has only the "C" locale, so printf writes the forms the desktop's to_chars does.

std::string FormatFixedNumber(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    std::string text(std::numeric_limits<double>::max_exponent10 + 4 + static_cast<size_t>(decimals), '\0');
    const int length = std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    if (length < 0 || static_cast<size_t>(length) >= text.size())
        return {};
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string FormatGeneralNumber(double value, int precision)
{
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, "%.*g", precision < 1 ? 1 : precision, value);
    if (length < 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {};
    return std::string(buffer, static_cast<size_t>(length));
}
