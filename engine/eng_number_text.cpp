/*
 * Converts between doubles and text through std::to_chars and std::from_chars, which ignore the
 * process locale; a result that does not fit its buffer comes back as an empty string.
 */
#include "engine/eng_number_text.h"

#include <charconv>
#include <limits>

std::string FormatFixedNumber(double value, int decimals)
{
    // With 2 decimals the buffer holds 308 + 3 + 2 = 313 characters, exactly what the largest
    // negative double needs: sign, 309 digits, point, 2 decimals.
    if (decimals < 0)
        decimals = 0;
    // Sign, the integer digits of the largest double, the point and the decimals.
    std::string text(std::numeric_limits<double>::max_exponent10 + 3 + static_cast<size_t>(decimals), '\0');
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return {};
    text.resize(static_cast<size_t>(result.ptr - text.data()));
    return text;
}

std::string FormatGeneralNumber(double value, int precision)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                      precision < 1 ? 1 : precision);
    if (result.ec != std::errc())
        return {};
    return std::string(buffer, result.ptr);
}

TNumberRead ReadDecimalNumber(std::string_view text, double &value)
{
    double read = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), read);
    // Tested before the full-length check, so "1e999x" gives OutOfRange, not Invalid. value stays
    // untouched unless the result is Ok.
    if (result.ec == std::errc::result_out_of_range)
        return TNumberRead::OutOfRange;
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return TNumberRead::Invalid;
    value = read;
    return TNumberRead::Ok;
}
