#pragma once

#include "tools/sim_report.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TTableDesc;

// The targets the shipped tables are balanced to (docs/tables.md, "The shipped tables"): the one place in
// the code that holds them.
constexpr int64_t kTargetMostStuckBalls = 0;
constexpr double kTargetUpperReachedLeast = 0.30, kTargetUpperReachedMost = 0.70; // share of games
constexpr double kTargetLeastHitShare = 0.10;                                     // of games, every object
constexpr double kTargetLargestDrainShare = 0.60;                                 // of the balls lost
constexpr double kTargetMedianGameLeast = 60, kTargetMedianGameMost = 300;        // seconds of play

// One figure of the balance targets: its value and its target as text, and whether the value meets it.
struct TSummaryFigure
{
    const char *Key;  // "stuck_balls", "upper_reached", "least_hit", "largest_drain", "median_game"
    const char *Name; // as the summary's table has it: "stuck balls", ...
    std::string Value, Target;
    bool Pass = false;
};
// The five figures in the summary's order.
std::vector<TSummaryFigure> SummaryFigures(const TTableDesc &table, const TReportTotals &totals);

// The stuck events gathered by place: each joins the first place whose first event lies within a unit.
struct TStuckPlace
{
    double FirstX, FirstY;
    double SumX = 0, SumY = 0;
    int64_t Balls = 0;
    std::vector<std::pair<TElement, int64_t>> Touched; // in the order first touched, with the balls
};
// Most balls first; of equal counts, the place found first.
std::vector<TStuckPlace> StuckPlaces(const std::vector<TStuckEvent> &events);

// The report as a short text table for a person (--summary): each figure with a target, its value, the
// target and "pass" or "miss"; then the places where balls were stuck (events within a unit of a place's
// first one count as that place) with what the balls touched there, and the walls and objects never hit.
std::string ReportSummary(const TTableDesc &table, uint64_t seed, const TReportTotals &totals);
