#include "engine/eng_number_text.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

// The C library's printf writes the same digits as the desktop's to_chars; the decimal point of a locale
// other than "C" (the browser has no other, but this unit is also tested on the desktop) becomes a point.
namespace
{
std::string WithPoint(const char *text, size_t length)
{
    const std::string_view written(text, length);
    const char *point = std::localeconv()->decimal_point;
    const std::string_view localPoint(point != nullptr ? point : ".");
    const size_t at =
        localPoint.empty() || localPoint == "." ? std::string_view::npos : written.find(localPoint);
    if (at == std::string_view::npos)
        return std::string(written);
    return std::string(written.substr(0, at)) + "." + std::string(written.substr(at + localPoint.size()));
}
} // namespace

std::string FormatFixedNumber(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    // Sign, the integer digits of the largest double, a point of several bytes and the decimals.
    std::string text(std::numeric_limits<double>::max_exponent10 + 8 + static_cast<size_t>(decimals), '\0');
    const int length = std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    if (length < 0 || static_cast<size_t>(length) >= text.size())
        return {};
    return WithPoint(text.data(), static_cast<size_t>(length));
}

std::string FormatGeneralNumber(double value, int precision)
{
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, "%.*g", precision < 1 ? 1 : precision, value);
    if (length < 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {};
    return WithPoint(buffer, static_cast<size_t>(length));
}

// strtod takes more than from_chars (leading space, a plus, hexadecimal): those are refused first.
TNumberRead ReadDecimalNumber(std::string_view text, double &value)
{
    const size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() <= first || std::isspace(static_cast<unsigned char>(text[first])) || text[first] == '+' ||
        text[first] == '-' ||
        (text.size() > first + 1 && text[first] == '0' && (text[first + 1] | 0x20) == 'x'))
        return TNumberRead::Invalid;
    std::string local(text);
    const char *point = std::localeconv()->decimal_point;
    const size_t at = local.find('.');
    if (at != std::string::npos && point != nullptr && point[0] != '\0')
        local = local.substr(0, at) + point + local.substr(at + 1);
    char *end = nullptr;
    errno = 0;
    const double read = std::strtod(local.c_str(), &end);
    if (end != local.c_str() + local.size())
        return TNumberRead::Invalid;
    if (errno == ERANGE && (read == HUGE_VAL || read == -HUGE_VAL))
        return TNumberRead::OutOfRange;
    value = read;
    return TNumberRead::Ok;
}
