/*
 * Marks on a grid where a ball's centre fits, then spreads over the fitting cells from the ball's
 * start. FloodReach sizes the grid, clears the cells too close to a solid shape and runs a
 * breadth-first fill through four neighbours. CellRange limits each of its stamping and seeding
 * loops to the cells a box can concern, and ReachesShape uses it the same way to search the
 * finished grid, which it only reads.
 */
#include "table/pin_table_reach.h"

#include <algorithm>
#include <cmath>

// Both ends are inclusive. With Left 0, Cell 0.5 and ten columns, a box from 0.6 to 1.3 gives
// ceil(0.7) = 1 and floor(2.1) = 2, the cells centred at 0.75 and 1.25.
void TReachGrid::CellRange(const TBounds &box, int &column0, int &row0, int &column1, int &row1) const
{
    // Cell c holds centres Left + (c + 0.5) * Cell; the range is the cells whose centres lie in the box.
    auto first = [this](double from, double origin, int count) {
        // The upper limit is count, not count - 1, so a box past the far side gives a first above
        // its last and the callers' loops run zero times. Clamping comes before the cast, so a
        // far-off box cannot overflow the int.
        return static_cast<int>(std::clamp(std::ceil((from - origin) / Cell - 0.5), 0.0, double(count)));
    };
    auto last = [this](double to, double origin, int count) {
        return static_cast<int>(std::clamp(std::floor((to - origin) / Cell - 0.5), -1.0, double(count - 1)));
    };
    column0 = first(box.MinX, Left, Columns);
    column1 = last(box.MaxX, Left, Columns);
    row0 = first(box.MinY, Bottom, Rows);
    row1 = last(box.MaxY, Bottom, Rows);
}

namespace
{
TBounds Grown(const TBounds &box, double by)
{
    return {box.MinX - by, box.MinY - by, box.MaxX + by, box.MaxY + by};
}

bool IsOpenGate(const TTableDesc &table, const TShape &shape, bool gateOpen)
{
    // The Wall test must come before the lookup: for an object's shape, Element counts in Objects
    // and may lie past the end of Walls.
    return gateOpen && shape.Wall && table.Walls[shape.Element].Gate;
}
} // namespace

TReachGrid FloodReach(const TTableDesc &table, const TTableShapes &shapes, double ballRadius, bool gateOpen)
{
    TReachGrid grid;
    const double width = static_cast<double>(table.Right) - table.Left;
    const double height = static_cast<double>(table.Top) - table.Bottom;
    // A quarter of the ball's radius, coarser when the bounds or the shapes would take too many cells.
    double cover = 0;
    // The gate is counted even when open, so the fills with it open and shut get the same cell
    // size.
    for (const TShape &shape : shapes.Shapes)
        if (shape.Solid)
            cover += (shape.Box.MaxX - shape.Box.MinX + 2 * ballRadius) *
                     (shape.Box.MaxY - shape.Box.MinY + 2 * ballRadius);
    double cell = std::max(
        {ballRadius / 4, std::sqrt(width * height / kMaxReachCells), std::sqrt(cover / kMaxReachWork)});
    // Rounding up to whole columns and rows can exceed the limit on thin tables: 2000000 by 1 at a
    // cell of 1.38 is still one row of about 1.45 million cells, so the cell grows to about 1.91.
    while (std::ceil(width / cell) * std::ceil(height / cell) > static_cast<double>(kMaxReachCells))
        cell *= 1.01;
    grid.Left = table.Left;
    grid.Bottom = table.Bottom;
    grid.Cell = cell;
    grid.Columns = std::max(1, static_cast<int>(std::ceil(width / cell)));
    grid.Rows = std::max(1, static_cast<int>(std::ceil(height / cell)));
    const size_t cells = static_cast<size_t>(grid.Columns) * grid.Rows;
    grid.Free.assign(cells, 1);
    grid.Reached.assign(cells, 0);

    for (const TShape &shape : shapes.Shapes)
    {
        if (!shape.Solid || IsOpenGate(table, shape, gateOpen))
            continue;
        int c0, r0, c1, r1;
        // A centre farther than the radius from the box is also that far from the shape inside it,
        // so the cells outside this range need no measuring.
        grid.CellRange(Grown(shape.Box, ballRadius), c0, r0, c1, r1);
        for (int row = r0; row <= r1; ++row)
            for (int column = c0; column <= c1; ++column)
            {
                uint8_t &free = grid.Free[static_cast<size_t>(row) * grid.Columns + column];
                // A ball that exactly touches the shape still fits. Cells already blocked by an
                // earlier shape are not measured again.
                if (free && PointDistance(shape, grid.CellCentre(column, row)) < ballRadius)
                    free = 0;
            }
    }

    const TPoint start = {table.BallStart.x, table.BallStart.y};
    const TPoint pivot = {table.FlipperPivots[0].x, table.FlipperPivots[0].y};
    std::vector<int> queue;
    // At least one cell, because on a coarse grid the nearest centre can be 0.71 of a cell from
    // the start and the radius alone might find none.
    const double seedDistance = std::max(ballRadius, cell);
    int c0, r0, c1, r1;
    grid.CellRange(Grown({start.X, start.Y, start.X, start.Y}, seedDistance), c0, r0, c1, r1);
    for (int row = r0; row <= r1; ++row)
        for (int column = c0; column <= c1; ++column)
        {
            const size_t at = static_cast<size_t>(row) * grid.Columns + column;
            const TPoint centre = grid.CellCentre(column, row);
            if (grid.Free[at] && std::hypot(centre.X - start.X, centre.Y - start.Y) <= seedDistance)
            {
                grid.Reached[at] = 1;
                queue.push_back(static_cast<int>(at));
            }
        }
    grid.NoRoomAtStart = queue.empty();
    // The seeds are the first entries of the queue, so a position below this count identifies one.
    const size_t seeds = queue.size();
    // The seeds spread whatever their place; a reached cell below the pivot and out of the bat's sweep does
    // not.
    for (size_t next = 0; next < queue.size(); ++next)
    {
        const int at = queue[next];
        const int row = at / grid.Columns, column = at % grid.Columns;
        const TPoint centre = grid.CellCentre(column, row);
        // The cell skipped here keeps its Reached mark, so ReachesShape still finds it.
        if (next >= seeds && centre.Y < pivot.Y && !WithinBatSweep(pivot, centre, ballRadius))
            continue;
        const int neighbours[4][2] = {
            {column - 1, row}, {column + 1, row}, {column, row - 1}, {column, row + 1}};
        for (const auto &n : neighbours)
        {
            if (n[0] < 0 || n[1] < 0 || n[0] >= grid.Columns || n[1] >= grid.Rows)
                continue;
            const size_t to = static_cast<size_t>(n[1]) * grid.Columns + n[0];
            if (grid.Free[to] && !grid.Reached[to])
            {
                // Marked when queued, not when taken out, so a cell enters the queue at most once
                // and the fill ends.
                grid.Reached[to] = 1;
                queue.push_back(static_cast<int>(to));
            }
        }
    }
    return grid;
}

bool ReachesShape(const TReachGrid &grid, const TShape &shape, double distance, TPoint *point)
{
    int c0, r0, c1, r1;
    grid.CellRange(Grown(shape.Box, distance), c0, r0, c1, r1);
    // Rows run upwards and columns rightwards, so the point handed back is in the lowest row that
    // qualifies, not the one nearest the shape. It is left as it was when nothing is found.
    for (int row = r0; row <= r1; ++row)
        for (int column = c0; column <= c1; ++column)
            if (grid.IsReached(column, row) && PointDistance(shape, grid.CellCentre(column, row)) <= distance)
            {
                if (point != nullptr)
                    *point = grid.CellCentre(column, row);
                return true;
            }
    return false;
}
