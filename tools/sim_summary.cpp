/*
 * Turns a run's totals into the text summary: figures judged against the targets, then the places
 * where balls got stuck, then what was never hit. SummaryFigures formats and judges each figure,
 * and StuckPlaces groups the stuck events; ReportSummary calls both and lays their results out in
 * columns. Nothing here changes the totals.
 */
#include "tools/sim_summary.h"

#include "table/pin_table_file.h"
#include "tools/sim_format.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
std::string Name(const TElement &e)
{
    return std::string(KindName(e.Kind)) + " " + std::to_string(e.Index);
}

// The widths must match those of the heading line in ReportSummary. They are minimums, so a longer
// value is not cut but pushes the rest of its row to the right.
std::string Row(const char *figure, const std::string &value, const std::string &target, bool pass)
{
    return FormatText("%-20s %-44s %-15s %s\n", figure, value.c_str(), target.c_str(),
                      pass ? "pass" : "miss");
}

} // namespace

// Groups events in one pass, so the result depends on their order. A place is anchored at its
// first event and does not drift: with equal y, events at x 0, 0.8 and 1.6 give two places, since
// 1.6 is too far from 0 even though it is near 0.8.
std::vector<TStuckPlace> StuckPlaces(const std::vector<TStuckEvent> &events)
{
    std::vector<TStuckPlace> places;
    for (const TStuckEvent &s : events)
    {
        auto place = std::find_if(places.begin(), places.end(), [&](const TStuckPlace &p) {
            return std::hypot(s.X - p.FirstX, s.Y - p.FirstY) <= 1.0;
        });
        // A new place starts with zero sums and no balls, because the lines below add its first
        // event like any other. The iterator insert returns replaces the old one, which growth of
        // the vector may have invalidated.
        if (place == places.end())
            place = places.insert(places.end(), TStuckPlace{s.X, s.Y, 0, 0, 0, {}});
        place->SumX += s.X;
        place->SumY += s.Y;
        ++place->Balls;
        for (const TElement &e : s.Touched)
        {
            auto seen = std::find_if(place->Touched.begin(), place->Touched.end(),
                                     [&](const auto &t) { return t.first == e; });
            if (seen == place->Touched.end())
                place->Touched.push_back({e, 1});
            else
                ++seen->second;
        }
    }
    // Most balls first; the stable sort keeps places with equal counts in the order they were
    // first seen, so the text is repeatable.
    std::stable_sort(places.begin(), places.end(),
                     [](const TStuckPlace &a, const TStuckPlace &b) { return a.Balls > b.Balls; });
    return places;
}

// Shares are fractions, multiplied by 100 for the text alone. The verdict uses the unrounded
// value, so a share of 0.7004 prints as 70.0 % and still misses a target that ends at 70 %. Both
// ends of a range pass.
std::vector<TSummaryFigure> SummaryFigures(const TTableDesc &table, const TReportTotals &totals)
{
    const TReportFigures f = ReportFigures(table, totals);
    std::vector<TSummaryFigure> figures;
    figures.push_back({"stuck_balls", "stuck balls", FormatText("%" PRId64, f.StuckBalls),
                       kTargetMostStuckBalls == 0 ? std::string("none")
                                                  : FormatText("at most %" PRId64, kTargetMostStuckBalls),
                       f.StuckBalls <= kTargetMostStuckBalls});
    figures.push_back(
        {"upper_reached", "upper part reached", FormatText("%.1f %% of games", f.UpperReachedShare * 100),
         FormatText("%.0f %% to %.0f %%", kTargetUpperReachedLeast * 100, kTargetUpperReachedMost * 100),
         f.UpperReachedShare >= kTargetUpperReachedLeast && f.UpperReachedShare <= kTargetUpperReachedMost});
    // A table without objects passes, as there is nothing that could be hit too seldom.
    figures.push_back({"least_hit", "least-hit object",
                       f.HasObjects ? FormatText("%s: hit in %.1f %% of games", Name(f.LeastHit).c_str(),
                                                 f.LeastHitShare * 100)
                                    : std::string("no objects"),
                       FormatText("at least %.0f %%", kTargetLeastHitShare * 100),
                       !f.HasObjects || f.LeastHitShare >= kTargetLeastHitShare});
    // Indexed by the same number as totals.Drains, so the names must stay in the order of the
    // drain constants.
    static const char *const drains[DrainCount] = {"left", "right", "between", "elsewhere"};
    // With 13 of 20 lost balls in one drain the text says 65.0 %, which misses the 60 % target.
    figures.push_back({"largest_drain", "largest drain",
                       f.BallsLost == 0 ? std::string("no ball lost")
                                        : FormatText("%s: %" PRId64 " of %" PRId64 " lost (%.1f %%)",
                                                     drains[f.LargestDrain], totals.Drains[f.LargestDrain],
                                                     f.BallsLost, f.LargestDrainShare * 100),
                       FormatText("at most %.0f %%", kTargetLargestDrainShare * 100),
                       f.LargestDrainShare <= kTargetLargestDrainShare});
    figures.push_back(
        {"median_game", "median game length", FormatText("%.1f s", f.MedianGameSeconds),
         FormatText("%.0f s to %.0f s", kTargetMedianGameLeast, kTargetMedianGameMost),
         f.MedianGameSeconds >= kTargetMedianGameLeast && f.MedianGameSeconds <= kTargetMedianGameMost});
    return figures;
}

std::string ReportSummary(const TTableDesc &table, uint64_t seed, const TReportTotals &totals)
{
    std::string out = FormatText("%s: %" PRId64 " games from seed %" PRIu64 "\n", table.Name.c_str(),
                                 static_cast<int64_t>(totals.Games.size()), seed);
    out += FormatText("%-20s %-44s %-15s %s\n", "figure", "value", "target", "result");
    for (const TSummaryFigure &figure : SummaryFigures(table, totals))
        out += Row(figure.Name, figure.Value, figure.Target, figure.Pass);

    const std::vector<TStuckPlace> places = StuckPlaces(totals.Stuck);
    if (places.empty())
        out += "\nstuck places: none\n";
    else
    {
        out += FormatText("\nstuck places (%zu):\n%7s %8s %8s  %s\n", places.size(), "balls", "x", "y",
                          "touched (balls)");
        for (const TStuckPlace &p : places)
        {
            // One ball can touch several elements, so the counts in this list may add up to more
            // than the place's balls.
            std::string touched;
            for (const auto &[element, balls] : p.Touched)
                touched +=
                    (touched.empty() ? "" : ", ") + Name(element) + FormatText(" (%" PRId64 ")", balls);
            // The position printed is the mean of the events, not the anchor they were grouped by:
            // x 2.0 and 2.5 print as 2.25. A place has at least one ball, so n is not zero.
            const double n = static_cast<double>(p.Balls);
            out += FormatText("%7" PRId64 " %8.2f %8.2f  %s\n", p.Balls, p.SumX / n, p.SumY / n,
                              touched.empty() ? "nothing" : touched.c_str());
        }
    }
    std::string never;
    for (const TElement &e : NeverHit(table, totals))
        never += (never.empty() ? "" : ", ") + Name(e);
    out += "never hit: " + (never.empty() ? std::string("none") : never) + "\n";
    return out;
}
