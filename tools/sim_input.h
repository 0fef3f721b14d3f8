#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One line of a pinclimb-sim input file: "<update> <event> [x y vx vy | key name | left/right]".
struct TSimEvent
{
    int64_t Update;
    std::string Name;
    float Args[4];
    // The virtual key of key-down and key-up, the button message of mouse-down and mouse-up.
    int32_t Key = 0;
};

// Lines longer than this are refused: an input without line ends (/dev/zero) must not fill the memory.
constexpr std::size_t kMaxInputLine = 4096;
// A bad word is quoted in the error up to this many characters.
constexpr std::size_t kMaxQuotedWord = 40;

// Reads the events of an input file ("#" starts a comment), sorted by update number (stable). A folder, an
// unreadable file, a line over kMaxInputLine bytes, an unknown event, a bad or non-finite number or extra
// words give false with one line in error naming the file and the line.
bool ReadEvents(const std::string &fileName, std::vector<TSimEvent> &events, std::string &error);

// text in single quotes, cut to kMaxQuotedWord characters with "..." when longer.
std::string QuoteWord(const std::string &text);
