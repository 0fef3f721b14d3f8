/*
 * Rewrites one status line in place as games finish and ends it with a newline at the last update.
 * Update drops calls that come too soon, takes the rate and the time left from the average since
 * construction, and reports through SetStderrLineOpen whether stderr is left in the middle of a
 * line.
 */
#include "tools/sim_progress.h"

#include "tools/sim_cleanup.h"

#include <cinttypes>
#include <cmath>
#include <string>
#include <unistd.h>

namespace
{
// Seconds as "45s", "3m05s" or "2h07m".
std::string Duration(double seconds)
{
    // NaN, infinity and negative times count as 0. Rounding comes before the choice of unit, so
    // 59.6 reads "1m00s", not "60s".
    const int64_t s = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds) : 0;
    char text[48];
    if (s < 60)
        std::snprintf(text, sizeof text, "%" PRId64 "s", s);
    else if (s < 3600)
        std::snprintf(text, sizeof text, "%" PRId64 "m%02" PRId64 "s", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%" PRId64 "h%02" PRId64 "m", s / 3600, s / 60 % 60);
    return text;
}
} // namespace

TProgressLine::TProgressLine(FILE *out, int64_t total)
    : Out(out), Total(total), Start(std::chrono::steady_clock::now()), LastWritten(Start)
{
}

void TProgressLine::Update(int64_t done)
{
    if (Out == nullptr || Closed)
        return;
    const auto now = std::chrono::steady_clock::now();
    const bool last = done >= Total;
    // The first call and the closing one pass whatever the time, so a short run still shows its
    // result.
    if (Written && !last && now - LastWritten < std::chrono::milliseconds(200))
        return;
    const double elapsed = std::chrono::duration<double>(now - Start).count();
    const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
    // "\r" and clear to the end of the line: the line is rewritten where it is.
    if (last)
        std::fprintf(Out, "\r\033[K%" PRId64 " games in %s, %.2f games/s\n", done, Duration(elapsed).c_str(),
                     rate);
    else if (done == 0 || rate <= 0)
        std::fprintf(Out, "\r\033[K%" PRId64 " of %" PRId64 " games", done, Total);
    else
        std::fprintf(Out, "\r\033[K%" PRId64 " of %" PRId64 " games, %.2f games/s, %s left", done, Total,
                     rate, Duration(static_cast<double>(Total - done) / rate).c_str());
    std::fflush(Out);
    SetStderrLineOpen(!last && Out == stderr);
    Written = true;
    // Later calls return at the top, so the closing line is written once.
    Closed = last;
    LastWritten = now;
}

bool ShowsProgress(int fd)
{
    return isatty(fd) == 1;
}
