#pragma once

#include "table/pin_table_file.h"

#include <string>
#include <string_view>

// The text of a table file before and after the TOML parser: what the parser cannot be handed as it is, and
// what its messages may not pass on raw.

// Control bytes of a user's text (a key, a file name, a parser's quote of the file) shown as escapes, so that
// every error stays on one line and nothing reaches the terminal raw.
std::string EscapeControls(std::string_view text);

// At most this many characters of a key or value are quoted in a message.
constexpr size_t kMaxQuotedCharacters = 40;
// A message at most this many characters long; past it the message is cut.
constexpr size_t kMaxMessageCharacters = 400;

// A message as the table loader hands it out, from the one place every message passes: each piece quoted
// between two `quote` characters (a key or value between backticks in the loader's own messages, the
// parser's quote of the file between single quotes) cut to kMaxQuotedCharacters characters and "...", the
// whole to kMaxMessageCharacters, control bytes escaped.
std::string BoundMessage(std::string_view message, char quote);

// The first place where a byte that is not ASCII stands outside a string or a comment; line 0 when there is
// none. TOML allows such bytes only inside strings and comments; this names the place where the parser would
// give a vaguer message.
TTableError NonAsciiPlace(std::string_view text);

// toml++ 3.3's test for non-ASCII whitespace reaches a path it marks impossible for U+00A1 to U+0499,
// U+2C5E to U+3057 but U+3000, and U+FB26 to U+FEFE, wherever its parser asks whether a character is
// whitespace (found by fuzzing, also inside a file that it goes on to refuse). ShieldLetters moves every such
// letter by kShieldOffset into the private-use plane 15, one code point for one, so that lines and columns
// stay; there the test answers at once. UnshieldLetters moves them back in what is read from the parsed file
// and in its messages. A file that holds letters of the moved range itself is refused by ShieldedPlace, so
// the move is exact.
constexpr char32_t kShieldOffset = 0xF0000;
bool NeedsShield(char32_t c);
std::string ShieldLetters(std::string_view text);
std::string UnshieldLetters(std::string_view text);
// The first letter of the range that shielded letters move to; line 0 when there is none.
TTableError ShieldedPlace(std::string_view text);
