/*
 * Checks the handles by which items and the table's frame are dragged: where each one stands, what
 * value a dragged point gives its key, and what a whole drag does to the file's text. The first
 * tests ask for handles and values directly; the last runs complete gestures on handles picked
 * from what the selection shows, so the item has to be selected before its handles are fetched.
 * The expected positions come from the numbers in `kTable` and in the shared table head, so a
 * change to either text shifts them.
 */
#include "studio/pin_studio_handles.h"
#include "studio/pin_studio_table.h"
#include "support/studio_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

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

[[slingshots]]
index = 8
x = -15
y = -17
corners = [[6, 0], [0, 12], [0, 4]]
kick_from = 1
kick_to = 0
strip_angle = -63
points = 50
)";

TEST(StudioHandles, EachItemHasTheHandlesOfItsKeysWhereTheyReach)
{
    const TStudioTable table(kTable);
    ASSERT_TRUE(table.Load().Errors.empty());
    const std::vector<THandle> cylinder = HandlesOf(table, ItemOf(table, "cylinders"));
    ASSERT_EQ(cylinder.size(), 1u);
    EXPECT_EQ(cylinder[0].Key, "radius");
    // The radius handle sits at the bottom of the circle, 2.1 below the centre at y 10.
    EXPECT_NEAR(cylinder[0].At.y, 10 - 2.1, 1e-5);
    // The upright wall: its turn beyond its end, its half-extents along its own axes.
    const std::vector<THandle> wall = HandlesOf(table, ItemOf(table, "walls", 1));
    // Index 1 because the table head brings a wall of its own, which comes first. At 90 degrees
    // the wall's long axis points up, so `hx` reaches to y 3 and the turn handle stands 1.5 beyond
    // it; the short axis points left, which puts `hy` at x -10 - 0.5.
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
    // One past the last item is a valid question and gives no handles.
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
        // No value means that the point cannot decide one: a point on the hole's own centre has no
        // direction. The others are measured from the item's position. The radius from (0, 10) to
        // (0, 6.03) is 3.97, rounded to 4.0; the wall's turn towards (1, 1.004) is 45.1 degrees,
        // rounded to 45; and `hy` for the offset (2, 1) is the 2 across the upright wall,
        // whichever side the point lies on.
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
        // Stops here on a mismatch, so that the comparison below does not read an expected value
        // that is absent.
        ASSERT_EQ(value.has_value(), c.Value.has_value());
        if (value)
        {
            EXPECT_NEAR(*value, *c.Value, 1e-4);
        }
    }
}

TEST(StudioHandles, ASlingshotAFlipperAndTheFrameHaveTheirHandles)
{
    TStudioTable table(kTable);
    ASSERT_TRUE(table.Load().Errors.empty()) << table.Load().Errors[0].Message;
    std::vector<THandle> sling = HandlesOf(table, ItemOf(table, "slingshots"));
    ASSERT_EQ(sling.size(), 5u); // its strip's turn, three corners, the kicking edge
    EXPECT_EQ(sling[1].Kind, THandleKind::Corner);
    EXPECT_EQ(sling[1].Corner, 0);
    // Corners are stored relative to the slingshot's position, handles stand in table coordinates:
    // corner 0 is at -15 + 6 = -9, corner 2 at -17 + 4 = -13. The kicking edge's handle is the
    // middle of corners 1 and 0, (3, 6) from the position, hence (-12, -11).
    EXPECT_NEAR(sling[1].At.x, -9, 1e-5);
    EXPECT_NEAR(sling[3].At.y, -13, 1e-5);
    EXPECT_EQ(sling[4].Kind, THandleKind::KickEdge);
    EXPECT_NEAR(sling[4].At.x, -12, 1e-5);
    EXPECT_NEAR(sling[4].At.y, -11, 1e-5);
    const std::vector<THandle> pivot = HandlesOf(table, ItemOf(table, "flippers", 1));
    ASSERT_EQ(pivot.size(), 1u);
    EXPECT_EQ(pivot[0].Kind, THandleKind::Place);
    EXPECT_NEAR(pivot[0].At.y, 35, 1e-5);
    // Nothing selected: the frame's; one item: its own; two: none.
    EXPECT_EQ(ShownHandles(table).size(), 8u);
    table.Select(ItemOf(table, "flippers", 1));
    EXPECT_EQ(ShownHandles(table).size(), 1u);
    table.Select(ItemOf(table, "holes"), true);
    EXPECT_TRUE(ShownHandles(table).empty());
    const std::vector<THandle> frame = FrameHandles(table.Load().Table);
    EXPECT_EQ(HandleLabel(frame[6]), "lower.view");
    // The lower view (0) shows the game's frame about y 3: its handle there, beside the bounds.
    EXPECT_NEAR(frame[6].At.y, 3, 1e-5);
    EXPECT_GT(frame[6].At.x, 20);
    b2Vec2 low, high;
    PartViewArea(table.Load().Table, true, low, high);
    // The upper part's view is -50 in the table head, and the frame is centred at 3 minus the
    // view: 3 + 50 = 53, with 37.5 below it.
    EXPECT_NEAR(low.y, 53 - 37.5, 1e-5);
    EXPECT_NEAR(high.x, 50, 1e-5);
}

// A drag through the points of each case, as one gesture: exactly the lines it changes, or a refusal with
// the checker's message and nothing changed; and one undo back to the opened text.
TEST(StudioHandles, ADragChangesOnlyItsNumbersInOneStepOrIsRefused)
{
    const struct
    {
        const char *What;
        const char *Item; // the selected item's key, or none for the frame's handles
        size_t Handle;    // its place among the handles shown
        std::vector<b2Vec2> Through;
        bool Free;
        // Empty when the drag changes nothing, whether it is refused or ends where it began. The
        // strip follows the kicking edge in whole degrees: with corner 0 at (8, 0) and corner 1 at
        // (0, 12) the slope is 12 / 8, about 56 degrees, written as -56.
        std::vector<std::pair<std::string, std::string>> Lines; // each line as it was and as it is
        const char *Refusal = nullptr;
    } cases[] = {
        {"a corner of the kicking edge onto the grid, the strip along",
         "slingshots",
         1,
         {b2Vec2(-8, -16.6f), b2Vec2(-6.8f, -17.1f)},
         false,
         {{"corners = [[6, 0], [0, 12], [0, 4]]", "corners = [[8, 0], [0, 12], [0, 4]]"},
          {"strip_angle = -63", "strip_angle = -56"}}},
        {"a corner freely",
         "slingshots",
         1,
         {b2Vec2(-6.8f, -17.1f)},
         true,
         {{"corners = [[6, 0], [0, 12], [0, 4]]", "corners = [[8.2, -0.1], [0, 12], [0, 4]]"},
          {"strip_angle = -63", "strip_angle = -56"}}},
        {"a corner onto another", "slingshots", 1, {b2Vec2(-15, -13)}, false, {}, "apart"},
        {"the kicking edge onto another edge",
         "slingshots",
         4,
         {b2Vec2(-14, -14), b2Vec2(-15.5f, -9)},
         false,
         {{"kick_from = 1", "kick_from = 2"},
          {"kick_to = 0", "kick_to = 1"},
          {"strip_angle = -63", "strip_angle = 90"}}},
        {"the kicking edge on its own edge", "slingshots", 4, {b2Vec2(-11, -12)}, false, {}},
        {"a flipper's pivot onto the grid",
         "flippers",
         0,
         {b2Vec2(2.2f, -23.1f)},
         false,
         {{"x = 0", "x = 2"}}},
        {"a radius", "cylinders", 0, {b2Vec2(0, 6.03f)}, false, {{"radius = 2.1", "radius = 4"}}},
        {"the bounds' top", nullptr, 3, {b2Vec2(3, 41.2f)}, false, {{"top = 40", "top = 41"}}},
        {"the lower part's top below the upper part's bottom",
         nullptr,
         4,
         {b2Vec2(22, 20)},
         false,
         {},
         "at most the lower part's `top`"},
        {"a view to whole units", nullptr, 6, {b2Vec2(25, 0.6f)}, false, {{"view = 0", "view = 2"}}},
        {"a view freely", nullptr, 6, {b2Vec2(25, 0.6f)}, true, {{"view = 0", "view = 2.4"}}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.What);
        TStudioTable table(kTable);
        // Stays 0 for the frame's handles, which belong to no item.
        size_t item = 0;
        if (c.Item != nullptr)
        {
            item = ItemOf(table, c.Item);
            table.Select(item);
        }
        // Fetched once, before the gesture: the same handle is passed for every point, even after
        // the item has moved under it.
        const std::vector<THandle> handles = ShownHandles(table);
        ASSERT_LT(c.Handle, handles.size());
        table.BeginGesture();
        // Each point overwrites the result, so only the last one decides whether the drag counts
        // as done.
        bool done = true;
        for (const b2Vec2 &at : c.Through)
            done = DragHandle(table, item, handles[c.Handle], at, c.Free);
        table.EndGesture();
        // Builds the expected text from the opened one. The newline in the search keeps `x = 0`
        // from matching the start of a longer number, and is left in place by the replacement. The
        // first match is taken, so a line given in a case must not occur earlier in the text.
        std::string expected = kTable;
        for (const auto &[was, is] : c.Lines)
            expected.replace(expected.find(was + "\n"), was.size(), is);
        EXPECT_EQ(table.Text(), expected);
        EXPECT_EQ(done, c.Refusal == nullptr);
        if (c.Refusal != nullptr)
        {
            EXPECT_THAT(table.LastError(), testing::HasSubstr(c.Refusal));
        }
        EXPECT_TRUE(table.Load().Errors.empty());
        // A gesture that leaves the text as it was adds no undo step, so there is nothing to undo;
        // otherwise a single undo must cover all the points.
        EXPECT_EQ(table.Undo(), !c.Lines.empty());
        EXPECT_EQ(table.Text(), kTable);
    }
}
} // namespace
