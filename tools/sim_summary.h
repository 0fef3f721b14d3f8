#pragma once

#include "tools/sim_report.h"

#include <cstdint>
#include <string>

struct TTableDesc;

// The targets the shipped tables are balanced to (docs/tables.md, "The shipped tables"): the one place in
// the code that holds them.
constexpr int64_t kTargetMostStuckBalls = 0;
constexpr double kTargetUpperReachedLeast = 0.30, kTargetUpperReachedMost = 0.70; // share of games
constexpr double kTargetLeastHitShare = 0.10;                                     // of games, every object
constexpr double kTargetLargestDrainShare = 0.60;                                 // of the balls lost
constexpr double kTargetMedianGameLeast = 60, kTargetMedianGameMost = 300;        // seconds of play

// The report as a short text table for a person (--summary): each figure with a target, its value, the
// target and "pass" or "miss"; then the places where balls were stuck (events within a unit of a place's
// first one count as that place) with what the balls touched there, and the walls and objects never hit.
std::string ReportSummary(const TTableDesc &table, uint64_t seed, const TReportTotals &totals);
