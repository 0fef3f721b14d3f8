/*
 * Prepares balance results for drawing over the table. One part gathers the heat grid's cells into
 * square blocks and turns each visited block into a world rectangle with a heat from 0 to 1; the
 * other finds which item of the edited table a result element refers to. Neither keeps state
 * between calls, so results depend on the arguments alone.
 */
#include "studio/pin_balance_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// The grid's counts summed over square blocks of block cells a side, row by row from the top.
std::vector<int64_t> BlockSums(const TBalanceHeat &heat, int block, int columns, int rows)
{
    std::vector<int64_t> sums(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
    for (int row = 0; row < heat.Height; ++row)
        for (int column = 0; column < heat.Width; ++column)
            sums[static_cast<size_t>(row / block) * static_cast<size_t>(columns) +
                 static_cast<size_t>(column / block)] +=
                heat.Counts[static_cast<size_t>(row) * static_cast<size_t>(heat.Width) +
                            static_cast<size_t>(column)];
    return sums;
}
} // namespace

std::vector<THeatQuad> HeatQuads(const TBalanceHeat &heat, double side, size_t most)
{
    std::vector<THeatQuad> quads;
    if (heat.Width <= 0 || heat.Height <= 0 || !(heat.Scale > 0) || most == 0 ||
        heat.Counts.size() != static_cast<size_t>(heat.Width) * static_cast<size_t>(heat.Height))
        return quads;
    // Rounded up so that a block is at least side wide: 0.6 units at 4 cells per unit is 2.4, so 3
    // cells. The 1e-9 keeps a product a hair above a whole number from gaining a cell, and the
    // lower bound of 1 keeps the divisions by block valid.
    int block = std::clamp(static_cast<int>(std::ceil(side * heat.Scale - 1e-9)), 1, kMaxBalanceHeatSide);
    std::vector<int64_t> sums;
    int columns = 0, rows = 0;
    for (;;)
    {
        // Rounding up keeps the partial blocks at the right and bottom edges: 10 cells in blocks
        // of 4 make 3 columns, the last 2 cells wide.
        columns = (heat.Width + block - 1) / block;
        rows = (heat.Height + block - 1) / block;
        sums = BlockSums(heat, block, columns, rows);
        const auto visited =
            static_cast<size_t>(std::count_if(sums.begin(), sums.end(), [](int64_t c) { return c > 0; }));
        // Larger blocks until the quads fit (a single block holds the whole grid at the latest).
        if (visited <= most || (columns == 1 && rows == 1))
            break;
        block *= 2;
    }
    const int64_t hottest = *std::max_element(sums.begin(), sums.end());
    const double cell = 1 / heat.Scale, logMost = std::log1p(static_cast<double>(hottest));
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
        {
            const int64_t count =
                sums[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)];
            if (count <= 0)
                continue;
            // Partial edge blocks end at the grid's edge.
            const int lastColumn = std::min((column + 1) * block, heat.Width),
                      lastRow = std::min((row + 1) * block, heat.Height);
            THeatQuad quad;
            // Rows count downwards while world y grows upwards, so the lower corner comes from the
            // block's last row.
            quad.Low = b2Vec2(static_cast<float>(heat.Left + column * block * cell),
                              static_cast<float>(heat.Top - lastRow * cell));
            quad.High = b2Vec2(static_cast<float>(heat.Left + lastColumn * cell),
                               static_cast<float>(heat.Top - row * block * cell));
            // With a hottest block of 99, a count of 9 gives log(10) / log(100) = 0.5.
            quad.Heat =
                logMost > 0 ? static_cast<float>(std::log1p(static_cast<double>(count)) / logMost) : 1;
            quads.push_back(quad);
        }
    return quads;
}

std::optional<size_t> ItemOfElement(const TTableDesc &table, const std::vector<TSourceItem> &items,
                                    const TBalanceElement &element)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        const TSourceItem &item = items[i];
        switch (item.Kind)
        {
        case TItemKind::Ball:
            break;
        case TItemKind::Flipper:
            if (element.Kind == "flipper" && static_cast<int64_t>(item.Entry) == element.Index)
                return i;
            break;
        case TItemKind::Wall:
            // Entry is a position in table.Walls, whereas the results name the slot; the bounds
            // check covers items that do not match this table.
            if (element.Kind == "wall" && item.Entry < table.Walls.size() &&
                table.Walls[item.Entry].Slot == element.Index)
                return i;
            break;
        case TItemKind::Object:
            // Indexes are unique across the object kinds.
            if (element.Kind != "wall" && element.Kind != "flipper" && item.Entry < table.Objects.size() &&
                table.Objects[item.Entry].Index == element.Index)
                return i;
            break;
        }
    }
    return std::nullopt;
}
