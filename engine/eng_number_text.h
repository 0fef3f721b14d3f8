#pragma once

#include <string>
#include <string_view>

// Numbers as text in the "C" forms, whatever the process locale: the point as decimal separator, no
// grouping. One unit per C++ library: the desktop's std::to_chars, or the C library's formatting where the
// C++ library has no floating-point to_chars (the web build's).

// value with exactly decimals digits after the point (none when decimals <= 0), as printf's %.*f.
std::string FormatFixedNumber(double value, int decimals);
// value in the shorter of the fixed and scientific forms with at most precision significant digits and no
// trailing zeros, as printf's %.*g.
std::string FormatGeneralNumber(double value, int precision);

// What reading a number found.
enum class TNumberRead
{
    Ok,
    OutOfRange, // beyond what a double holds
    Invalid,    // not a decimal number filling the text
};
// Reads a decimal floating-point number that fills text, in the "C" form (as std::from_chars reads it: an
// optional minus, no leading space or plus); value is set when Ok.
TNumberRead ReadDecimalNumber(std::string_view text, double &value);
