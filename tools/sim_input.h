#pragma once

#include "tools/sim_quote.h"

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
// Inputs longer than this are refused: the events are read whole before the run (they are sorted by
// update), so an endless one (yes "1 focus-lost" | pinclimb-sim --input /dev/stdin) must end.
constexpr std::size_t kMaxInputBytes = 16 * 1024 * 1024;

// Reads the events of an input file ("#" starts a comment), sorted by update number (stable). A folder, an
// unreadable file, a line over kMaxInputLine bytes, an input over kMaxInputBytes, an unknown event, a bad
// or non-finite number or extra words give false with one line in error naming the file and the line.
bool ReadEvents(const std::string &fileName, std::vector<TSimEvent> &events, std::string &error);
