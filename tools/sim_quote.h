#pragma once

#include <cstddef>
#include <string>

// A word from the user is quoted in a message up to this many characters.
constexpr std::size_t kMaxQuotedWord = 40;

// text as it may stand in a one-line message on a terminal: a newline, tab and carriage return as \n, \t
// and \r, other control bytes (C0, DEL, C1) and bytes that are not valid UTF-8 as \xNN, a backslash as \\.
// Cut after maxCharacters characters (a UTF-8 character or an escaped byte counts as one) with "...".
std::string EscapeText(const std::string &text, std::size_t maxCharacters = std::string::npos);

// EscapeText(text, kMaxQuotedWord) in single quotes: every word, event, key or file name a message echoes.
std::string QuoteWord(const std::string &text);
