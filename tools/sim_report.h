#pragma once

#include "table/pin_map.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct TTableDesc;

// An element of the table the ball can touch: a wall (Index is its slot), a flipper's bat (0 lower, 1 upper)
// or a map object (its index).
struct TElement
{
    uint8_t Kind = 0;
    int32_t Index = -1;
    auto operator<=>(const TElement &) const = default;
};

// "wall", "flipper", "cylinder", ...; "none" for anything else.
const char *KindName(uint8_t kind);

// One ball ended because it stopped moving without scoring.
struct TStuckEvent
{
    int64_t Game = 0;
    int64_t Update = 0; // of its game, from 1
    float X = 0, Y = 0;
    std::vector<TElement> Touched; // in the window that decided it, in order, each once
};

// One finished game of a report run.
struct TReportGame
{
    int64_t Game = 0; // from 0
    int32_t Score = 0;
    int64_t Updates = 0;
    int64_t BallsLost = 0;
    bool Truncated = false;
    bool UpperReached = false; // the ball went up into the upper part at least once
    // Of a truncated game: its balls not lost when it was cut off, the one in play and those still to come.
    int64_t BallsAtCutOff = 0;
};

// How an upper-part visit ended.
enum TVisitEnd
{
    VisitReturned,
    VisitBallLost,
    VisitStuck,
    VisitGameEnded,
    VisitEndCount,
};

// Where a lost ball left the table.
enum TDrain
{
    DrainLeft,
    DrainRight,
    DrainBetween,
    DrainElsewhere,
    DrainCount,
};

// The heat map's grid, a cell a pixel of the pictures' drawing (PictureLayout): Scale pixels per world unit,
// (Left, Top) the world point at the top left corner of cell 0, row 0 at the top.
struct THeatGrid
{
    int Width = 0, Height = 0;
    double Scale = 0;
    double Left = 0, Top = 0;
    std::vector<int64_t> Counts;
};
// The grid for a table, over the drawing of PictureLayout of its bounds.
THeatGrid MakeHeatGrid(const TTableDesc &table);

// Everything the report counts, as sums over games, so that the parts of a run played in several processes
// add up to the same totals whatever their order.
struct TReportTotals
{
    std::vector<TReportGame> Games;
    int64_t Drains[DrainCount] = {};
    int64_t StuckBalls = 0;
    // Lost balls by the element they touched last (Kind 0: nothing since the ball was put in play).
    std::map<TElement, int64_t> LastTouched;
    int64_t ObjectHits[kMapObjectSlots] = {};
    int64_t ObjectGames[kMapObjectSlots] = {};
    int64_t WallHits[kMaxWalls] = {};
    int64_t WallGames[kMaxWalls] = {};
    std::vector<TStuckEvent> Stuck;
    int64_t LowerUpdates = 0, UpperUpdates = 0;
    int64_t GateOpenings = 0, UpperVisits = 0;
    int64_t VisitEnds[VisitEndCount] = {};
    THeatGrid Heat;
    // With the heat grid: the lost balls (not the stuck ones) by the cell of the grid where they left the
    // table's bounds.
    std::map<size_t, int64_t> Exits;
    // The simulator's state after the last game played here, and that game's number (-1: none).
    std::string LastState;
    int64_t LastStateGame = -1;

    // Adds another part's totals (the heat grids must be of the same size).
    void Add(const TReportTotals &other);
    // Games and stuck events in the order of their games.
    void Sort();
    // A text form for the pipe between processes, read back whole by Parse; false on any fault.
    std::string Serialize() const;
    bool Parse(const std::string &text);
};

// The walls (in the file's order) and then the objects (by index) that no game hit.
std::vector<TElement> NeverHit(const TTableDesc &table, const TReportTotals &totals);

// The figures of the report that the shipped tables' balance targets are about, as the report has them.
struct TReportFigures
{
    int64_t Games = 0;
    int64_t StuckBalls = 0;
    int64_t BallsLost = 0;        // the stuck ones included, as the report's balls.lost
    double UpperReachedShare = 0; // sections.upper_reached_share
    bool HasObjects = false;      // else LeastHit means nothing
    TElement LeastHit;            // the object hit in the fewest games (of equal shares, the lowest index)
    double LeastHitShare = 0;     // its games_hit
    int LargestDrain = DrainLeft; // of TDrain: the one that took the most balls (of equal ones, the first)
    double LargestDrainShare = 0; // of BallsLost
    double MedianGameSeconds = 0; // game_seconds.p50
};
TReportFigures ReportFigures(const TTableDesc &table, const TReportTotals &totals);

// The report's JSON document for the table, the run's seed and the totals (sorted).
std::string ReportJson(const TTableDesc &table, uint64_t seed, const TReportTotals &totals);
// The games list and the summary as the simulator's --json has them, from the totals.
std::string ReportGamesJson(const TReportTotals &totals);
// The games list and the summary as the simulator's --json has them: each game, then the mean and median
// score, the updates per lost ball, gate openings and upper-part visits per game and the hits per object.
std::string GamesJson(const std::vector<TReportGame> &games, int64_t totalUpdates, int64_t gateOpenings,
                      int64_t upperReached, const int64_t (&objectHits)[kMapObjectSlots]);
