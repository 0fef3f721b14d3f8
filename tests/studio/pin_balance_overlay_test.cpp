#include "studio/pin_balance_overlay.h"
#include "studio/pin_studio_table.h"
#include "support/table_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A 4 x 3 grid of 2 cells per world unit whose top left corner is the world point (-1, 1).
TBalanceHeat Grid(std::vector<int64_t> counts)
{
    TBalanceHeat heat;
    heat.Width = 4;
    heat.Height = 3;
    heat.Scale = 2;
    heat.Left = -1;
    heat.Top = 1;
    heat.Counts = std::move(counts);
    return heat;
}

TEST(HeatQuads, EachVisitedCellIsItsWorldSquareAndTheHottestIsOne)
{
    // Cell 1 (row 0, column 1) and cell 11 (row 2, column 3); row 0 is at the top.
    const std::vector<THeatQuad> quads = HeatQuads(Grid({0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), 0.5, 100);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].Low.x, -0.5f);
    EXPECT_FLOAT_EQ(quads[0].High.x, 0.0f);
    EXPECT_FLOAT_EQ(quads[0].Low.y, 0.5f);
    EXPECT_FLOAT_EQ(quads[0].High.y, 1.0f);
    EXPECT_FLOAT_EQ(quads[0].Heat, 1.0f);
    EXPECT_FLOAT_EQ(quads[1].Low.x, 0.5f);
    EXPECT_FLOAT_EQ(quads[1].High.x, 1.0f);
    EXPECT_FLOAT_EQ(quads[1].Low.y, -0.5f);
    EXPECT_FLOAT_EQ(quads[1].High.y, 0.0f);
    // Logarithmic: a count of 1 against 7 still shows at a third of the hottest.
    EXPECT_NEAR(quads[1].Heat, std::log(2.0) / std::log(8.0), 1e-6);
    // Every visited cell's centre lies in its quad, as TBalanceHeat::At reads the grid.
    const TBalanceHeat heat = Grid({0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    for (const THeatQuad &quad : quads)
        EXPECT_GT(heat.At((quad.Low.x + quad.High.x) / 2, (quad.Low.y + quad.High.y) / 2), 0);
}

TEST(HeatQuads, BlocksOfAWorldUnitSumTheirCellsAndStopAtTheGridsEdge)
{
    // Blocks of 2 x 2 cells: columns 0-1 and 2-3, rows 0-1 and row 2 alone (the grid's last row).
    const std::vector<THeatQuad> quads = HeatQuads(Grid({1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 4}), 1, 100);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].Low.x, -1.0f);
    EXPECT_FLOAT_EQ(quads[0].High.x, 0.0f);
    EXPECT_FLOAT_EQ(quads[0].Low.y, 0.0f);
    EXPECT_FLOAT_EQ(quads[0].High.y, 1.0f);
    EXPECT_FLOAT_EQ(quads[0].Heat, 1.0f); // 4 cells of 1: the same sum as the other block's one cell
    EXPECT_FLOAT_EQ(quads[1].Low.y, -0.5f);
    EXPECT_FLOAT_EQ(quads[1].High.y, 0.0f);
    EXPECT_FLOAT_EQ(quads[1].High.x, 1.0f);
    EXPECT_FLOAT_EQ(quads[1].Heat, 1.0f);
}

TEST(HeatQuads, BlocksGrowUntilTheQuadsFitAndKeepEveryVisit)
{
    // Every cell visited once: 12 quads of cells, 4 of blocks of 2 x 2 cells (those of the last row 2 x 1),
    // then the whole grid in one.
    const struct
    {
        size_t Most, Quads;
        float Side;
    } cases[] = {{12, 12, 0.5f}, {11, 4, 1.0f}, {4, 4, 1.0f}, {3, 1, 2.0f}};
    for (const auto &c : cases)
    {
        const std::vector<THeatQuad> quads = HeatQuads(Grid(std::vector<int64_t>(12, 1)), 0.5, c.Most);
        ASSERT_EQ(quads.size(), c.Quads) << c.Most;
        EXPECT_FLOAT_EQ(quads[0].Low.x, -1.0f) << c.Most;
        EXPECT_FLOAT_EQ(quads[0].High.y, 1.0f) << c.Most;
        EXPECT_FLOAT_EQ(std::min(quads[0].High.x - quads[0].Low.x, 2.0f), c.Side) << c.Most;
        // The blocks together cover the grid (4 x 3 cells of half a unit), no more.
        float area = 0;
        for (const THeatQuad &quad : quads)
            area += (quad.High.x - quad.Low.x) * (quad.High.y - quad.Low.y);
        EXPECT_FLOAT_EQ(area, 3.0f) << c.Most;
    }
}

TEST(HeatQuads, NoQuadsOfAnEmptyOrMisshapenGrid)
{
    const struct
    {
        const char *Name;
        TBalanceHeat Heat;
    } cases[] = {
        {"no grid", TBalanceHeat{}},
        {"no visits", Grid(std::vector<int64_t>(12, 0))},
        {"counts of another size", Grid({1, 2, 3})},
        {"no scale",
         [] {
             TBalanceHeat heat = Grid(std::vector<int64_t>(12, 1));
             heat.Scale = 0;
             return heat;
         }()},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(HeatQuads(c.Heat, 0.5, 100).empty()) << c.Name;
}

TEST(ItemOfElement, WallsBySlotFlippersByBatObjectsByIndex)
{
    const TStudioTable table(SmallTableHead("overlay") + SmallTableCylinder(-4));
    ASSERT_TRUE(table.Load().Errors.empty()) << table.Load().Errors.front().Message;
    const auto &items = table.Items();
    const auto found = [&](const char *kind, int32_t index) {
        return ItemOfElement(table.Load().Table, items, TBalanceElement{kind, index});
    };
    const std::optional<size_t> wall = found("wall", 1), bat = found("flipper", 1),
                                cylinder = found("cylinder", 5);
    ASSERT_TRUE(wall && bat && cylinder);
    EXPECT_EQ(items[*wall].Kind, TItemKind::Wall);
    EXPECT_EQ(items[*bat].Kind, TItemKind::Flipper);
    EXPECT_EQ(items[*bat].Entry, 1u);
    EXPECT_EQ(items[*cylinder].Key, "cylinders");
    // What the table as edited no longer has, and a wall's slot read as an object's index.
    EXPECT_FALSE(found("wall", 2));
    EXPECT_FALSE(found("flipper", 2));
    EXPECT_FALSE(found("cylinder", 6));
    EXPECT_FALSE(found("cylinder", 1));
}
} // namespace
