// The balance panel's latency: from the end of a change to a table to its balance results, through the
// studio's own balance run (pinclimb-sim beside this program, 300 games on the other cores, after the
// change has rested half a second), polled once a frame at 60 frames a second as the studio's loop does.
// Each change moves the table's first item (the ball's start) one grid step, right and back by turns.
//
// Usage: balance_latency TABLE_FILE [CHANGES]   (default 10 changes)
// Prints one line per change, then the best and the median, and the longest Update call (the time the
// frame loop spent in the balance run in one frame).
#include "engine/eng_file.h"
#include "studio/pin_balance_run.h"
#include "studio/pin_studio_table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: balance_latency TABLE_FILE [CHANGES]\n");
        return 2;
    }
    const int changes = argc == 3 ? std::atoi(argv[2]) : 10;
    std::string text, error;
    if (changes < 1 || !ReadRegularFile(argv[1], 16 << 20, text, error))
    {
        std::fprintf(stderr, "balance_latency: cannot read %s: %s\n", argv[1], error.c_str());
        return 2;
    }
    TStudioTable table(text);
    table.SelectNext();
    TBalanceRun run;
    using TClock = TBalanceRun::TClock;
    const auto frame = std::chrono::microseconds(16667);
    std::vector<double> latencies;
    TClock::duration longestUpdate{};
    std::printf("%lld games, %d jobs, rest %.1f s\n", static_cast<long long>(run.GamesTotal()), OtherCores(),
                0.5);
    for (int i = 0; i < changes; ++i)
    {
        if (!table.Nudge(i % 2 == 0 ? 1 : -1, 0))
        {
            std::fprintf(stderr, "balance_latency: the change was refused: %s\n", table.LastError().c_str());
            return 1;
        }
        const TClock::time_point end = TClock::now();
        run.TableChanged(table.Text(), end);
        TClock::time_point next = end;
        for (;;)
        {
            const TClock::time_point before = TClock::now();
            run.Update(before);
            longestUpdate = std::max(longestUpdate, TClock::now() - before);
            if (run.State() == TBalanceState::Done || run.State() == TBalanceState::Failed)
                break;
            next += frame;
            std::this_thread::sleep_until(next);
        }
        if (run.State() == TBalanceState::Failed)
        {
            std::fprintf(stderr, "balance_latency: %s\n", run.Error().c_str());
            return 1;
        }
        const double seconds = std::chrono::duration<double>(TClock::now() - end).count();
        latencies.push_back(seconds);
        std::printf("change %d: results after %.3f s (%s)\n", i + 1, seconds,
                    run.Results().Figures.empty() ? "no figures" : run.Results().Figures[1].Value.c_str());
        std::fflush(stdout);
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("best %.3f s, median %.3f s, worst %.3f s of %d changes; longest Update %.2f ms\n",
                latencies.front(), latencies[latencies.size() / 2], latencies.back(), changes,
                std::chrono::duration<double, std::milli>(longestUpdate).count());
    return 0;
}
