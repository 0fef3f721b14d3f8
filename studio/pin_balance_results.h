#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The results of a balance run as the balance panel draws them, read from the lines pinclimb-sim --balance
// writes.

// A wall, flipper or map object: Kind as the report names kinds ("wall", "cylinder", ...), Index its slot,
// bat or object index.
struct TBalanceElement
{
    std::string Kind;
    int32_t Index = -1;
    bool operator==(const TBalanceElement &) const = default;
};

// One figure the shipped tables are balanced to: Key "stuck_balls", "upper_reached", "least_hit",
// "largest_drain" or "median_game"; Name, Value and Target as a person reads them.
struct TBalanceFigure
{
    std::string Key, Name, Value, Target;
    bool Pass = false;
};

// A place where balls stopped moving without scoring, and what they touched there with how many balls.
struct TBalanceStuck
{
    double X = 0, Y = 0;
    int64_t Balls = 0;
    std::vector<std::pair<TBalanceElement, int64_t>> Touched;
};

// Where the ball went over all games: Width x Height cells, row 0 at the top, Scale cells per world unit,
// (Left, Top) the world point at the top left corner of cell 0; Counts the updates the ball spent in each.
struct TBalanceHeat
{
    int Width = 0, Height = 0;
    double Scale = 0, Left = 0, Top = 0;
    std::vector<int64_t> Counts;
    int64_t Most = 0; // the largest count
    // The count of the cell holding the world point; 0 off the grid.
    int64_t At(double x, double y) const;
};

struct TBalanceResults
{
    int64_t Games = 0;
    std::vector<TBalanceFigure> Figures; // in the summary's order
    std::vector<TBalanceStuck> Stuck;    // most balls first
    std::vector<TBalanceElement> NeverHit;
    TBalanceHeat Heat;
};

// The largest results file read (the heat grid of the largest picture, every cell hit, fits).
constexpr size_t kMaxBalanceBytes = 512u << 20;
// The largest side of the heat grid, as the simulator's pictures have it.
constexpr int kMaxBalanceHeatSide = 4096;

// Reads the lines; false with the line and the fault in error on anything out of shape (a cut-off file
// included: it has no "end" line), results then untouched.
bool ParseBalanceResults(const std::string &text, TBalanceResults &results, std::string &error);
// Reads a results file (a regular file of at most kMaxBalanceBytes) and parses it.
bool ReadBalanceResults(const std::string &path, TBalanceResults &results, std::string &error);
