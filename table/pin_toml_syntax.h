#pragma once

#include "table/pin_table_file.h"

#include <string_view>

// TOML's syntax errors in plain words for the common slips of a hand-written table: a string not closed on
// its line, a table header or an array without its `]`, a number too large to hold. Each is placed at the
// slip itself (the string's opening quote, the place the `]` belongs, the number's first digit), where the
// parser names the place it stopped. Other errors keep the parser's words and place.

// The fault for the parser's error (its 1-based line, column and description) in text, the text the parser
// read; the message starts with "TOML syntax: ".
TTableError PlainSyntaxError(std::string_view text, int line, int column, std::string_view description);
