#pragma once

#include "studio/pin_balance_results.h"
#include "studio/pin_table_source.h"
#include "table/pin_table_file.h"

#include <box2d/b2_math.h>

#include <cstddef>
#include <optional>
#include <vector>

// What the balance panel draws onto the table view, worked out once per set of results: the heat map as
// world quads and the items the results name.

// One quad of the heat map: a block of the grid's cells in world units, and how hot it is, 0 to 1 (the
// logarithm of its count over the hottest block's, so that the rarely visited places still show).
struct THeatQuad
{
    b2Vec2 Low{0, 0}, High{0, 0};
    float Heat = 0;
};

// The grid's visited cells gathered into square blocks of at least side world units, each block's count the
// sum of its cells; the blocks grow (doubling) until there are at most most quads, as each quad is four
// vertices of a draw list that indexes them in 16 bits.
std::vector<THeatQuad> HeatQuads(const TBalanceHeat &heat, double side, size_t most);

// The studio's item of a wall, flipper or object the results name: a wall by its slot, a flipper by its bat,
// an object by its index and kind; none when the table as edited has no such item.
std::optional<size_t> ItemOfElement(const TTableDesc &table, const std::vector<TSourceItem> &items,
                                    const TBalanceElement &element);
