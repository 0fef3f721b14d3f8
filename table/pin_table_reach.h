#pragma once

#include "table/pin_table_geometry.h"

#include <cstdint>
#include <vector>

// Where a ball's centre can go from its start: a flood fill over a grid across the table's bounds, a cell
// free when a ball of the radius centred there overlaps no solid shape. Gravity is not followed: a ball is
// taken to go wherever there is room, except that below the lower bat's pivot, out of the bat's sweep, it
// only falls (nothing there throws it back up), so the fill does not spread from there.

// The grid never has more cells than this, whatever the bounds, and its cell grows until the shapes' cover
// of cells stays within kMaxReachWork: the cost is bounded for any table.
constexpr int64_t kMaxReachCells = 1 << 20;
constexpr int64_t kMaxReachWork = 1 << 22;

struct TReachGrid
{
    double Left = 0, Bottom = 0, Cell = 1;
    int Columns = 0, Rows = 0;
    // Per cell: 1 when the ball's centre fits there, and 1 when the fill reached it.
    std::vector<uint8_t> Free, Reached;
    // Set when no cell around the ball's start is free.
    bool NoRoomAtStart = false;

    TPoint CellCentre(int column, int row) const
    {
        return {Left + (column + 0.5) * Cell, Bottom + (row + 0.5) * Cell};
    }
    bool IsReached(int column, int row) const
    {
        return Reached[static_cast<size_t>(row) * Columns + column] != 0;
    }
    // The cells whose centres lie in the box, clamped to the grid (empty when the box misses it).
    void CellRange(const TBounds &box, int &column0, int &row0, int &column1, int &row1) const;
};

// The fill from the table's ball start, for a ball of the radius, with the gate open or closed.
TReachGrid FloodReach(const TTableDesc &table, const TTableShapes &shapes, double ballRadius, bool gateOpen);

// A reached cell whose centre is within distance of the shape (a ball there touches it when distance is its
// radius plus the grid's cell); the first one found in point when found.
bool ReachesShape(const TReachGrid &grid, const TShape &shape, double distance, TPoint *point = nullptr);
