#include "studio/pin_studio_handles.h"
#include "studio/pin_studio_table.h"
#include "support/studio_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
// A cylinder, a wall standing upright and a hole kicking to the right.
const std::string kTable = StudioTableHead("handles") + R"(
[[walls]]
slot = 2
x = -10
y = 0
angle = 90
hx = 3
hy = 0.5

[[cylinders]]
index = 3
x = 0
y = 10
radius = 2.1
points = 70

[[holes]]
index = 6
x = 10
y = 0
radius = 2
kick_angle = 0
points = 1000
)";

TEST(StudioHandles, EachItemHasTheHandlesOfItsKeysWhereTheyReach)
{
    const TStudioTable table(kTable);
    ASSERT_TRUE(table.Load().Errors.empty());
    const std::vector<THandle> cylinder = HandlesOf(table, ItemOf(table, "cylinders"));
    ASSERT_EQ(cylinder.size(), 1u);
    EXPECT_EQ(cylinder[0].Key, "radius");
    EXPECT_NEAR(cylinder[0].At.y, 10 - 2.1, 1e-5);
    // The upright wall: its turn beyond its end, its half-extents along its own axes.
    const std::vector<THandle> wall = HandlesOf(table, ItemOf(table, "walls", 1));
    ASSERT_EQ(wall.size(), 3u);
    EXPECT_EQ(wall[0].Key, "angle");
    EXPECT_NEAR(wall[0].At.x, -10, 1e-5);
    EXPECT_NEAR(wall[0].At.y, 3 + 1.5, 1e-5);
    EXPECT_EQ(wall[1].Key, "hx");
    EXPECT_NEAR(wall[1].At.y, 3, 1e-5);
    EXPECT_EQ(wall[2].Key, "hy");
    EXPECT_NEAR(wall[2].At.x, -10.5, 1e-5);
    // The hole: its kick and its radius.
    const std::vector<THandle> hole = HandlesOf(table, ItemOf(table, "holes"));
    ASSERT_EQ(hole.size(), 2u);
    EXPECT_EQ(hole[0].Key, "kick_angle");
    EXPECT_NEAR(hole[0].At.x, 10 + 2 + 1.5, 1e-5);
    EXPECT_TRUE(HandlesOf(table, table.Items().size()).empty());
}

TEST(StudioHandles, ADraggedHandleGivesItsKeyTheValueOfThePoint)
{
    const TStudioTable table(kTable);
    const size_t cylinder = ItemOf(table, "cylinders"), wall = ItemOf(table, "walls", 1),
                 hole = ItemOf(table, "holes");
    const struct
    {
        const char *What;
        size_t Item;
        const char *Key;
        b2Vec2 At;
        bool Free;
        std::optional<double> Value;
    } cases[] = {
        {"a radius to the tenth", cylinder, "radius", b2Vec2(0, 6.03f), false, 4.0},
        {"a radius freely", cylinder, "radius", b2Vec2(3, 10), true, 3.0},
        {"a radius never below a tenth", cylinder, "radius", b2Vec2(0, 10), false, 0.1},
        {"a turn to whole degrees", wall, "angle", b2Vec2(-9, 1.004f), false, 45.0},
        {"a turn backwards", hole, "kick_angle", b2Vec2(5, 0), false, 180.0},
        {"no turn towards the centre", hole, "kick_angle", b2Vec2(10, 0), false, std::nullopt},
        {"a half-extent along the wall's own axis", wall, "hx", b2Vec2(-9, 5), false, 5.0},
        {"the other across it", wall, "hy", b2Vec2(-8, 1), false, 2.0},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.What);
        const std::optional<double> value = HandleValue(table, c.Item, c.Key, c.At, c.Free);
        ASSERT_EQ(value.has_value(), c.Value.has_value());
        if (value)
        {
            EXPECT_NEAR(*value, *c.Value, 1e-4);
        }
    }
}
} // namespace
