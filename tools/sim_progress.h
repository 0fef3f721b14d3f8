#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

// The progress of a long run on a terminal: "12 of 300 games, 4.1 games/s, 1m10s left", rewritten in place
// at most five times a second, and at the end the games, the time they took and the rate on a line of their
// own. Written only where told to (see ShowsProgress), so a log or a pipe gets nothing extra.
class TProgressLine
{
  public:
    TProgressLine(FILE *out, int64_t total);
    // The games done so far; the last call (done == total) writes the closing line.
    void Update(int64_t done);

  private:
    FILE *Out;
    int64_t Total;
    std::chrono::steady_clock::time_point Start, LastWritten;
    bool Written = false, Closed = false;
};

// True when fd is a terminal: progress belongs there, nowhere else.
bool ShowsProgress(int fd);
