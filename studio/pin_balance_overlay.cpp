#include "studio/pin_balance_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

std::vector<THeatQuad> HeatQuads(const TBalanceHeat &heat, double side)
{
    std::vector<THeatQuad> quads;
    if (heat.Width <= 0 || heat.Height <= 0 || !(heat.Scale > 0) ||
        heat.Counts.size() != static_cast<size_t>(heat.Width) * static_cast<size_t>(heat.Height))
        return quads;
    const int block =
        std::clamp(static_cast<int>(std::ceil(side * heat.Scale - 1e-9)), 1, kMaxBalanceHeatSide);
    const int columns = (heat.Width + block - 1) / block;
    // The visited blocks in the grid's order (row by row from the top), with their summed counts.
    std::map<int64_t, int64_t> sums;
    for (size_t i = 0; i < heat.Counts.size(); ++i)
        if (heat.Counts[i] > 0)
        {
            const int64_t row = static_cast<int64_t>(i) / heat.Width / block,
                          column = static_cast<int64_t>(i) % heat.Width / block;
            sums[row * columns + column] += heat.Counts[i];
        }
    int64_t most = 0;
    for (const auto &[at, count] : sums)
        most = std::max(most, count);
    const double cell = 1 / heat.Scale, logMost = std::log1p(static_cast<double>(most));
    for (const auto &[at, count] : sums)
    {
        const int64_t row = at / columns, column = at % columns;
        const int64_t lastColumn = std::min<int64_t>((column + 1) * block, heat.Width),
                      lastRow = std::min<int64_t>((row + 1) * block, heat.Height);
        THeatQuad quad;
        quad.Low = b2Vec2(static_cast<float>(heat.Left + column * block * cell),
                          static_cast<float>(heat.Top - lastRow * cell));
        quad.High = b2Vec2(static_cast<float>(heat.Left + lastColumn * cell),
                           static_cast<float>(heat.Top - row * block * cell));
        quad.Heat = logMost > 0 ? static_cast<float>(std::log1p(static_cast<double>(count)) / logMost) : 1;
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
