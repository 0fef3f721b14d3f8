/*
 * Checks how the studio maps window points to the table and picks items there. Every test starts
 * from a fresh table parsed from kTable, and the fixture notes the item keys in list order, so
 * that tests can name items by key while the picking functions return indices. The first test fits
 * a view and then zooms and pans it, each step starting from the state the last one left. The
 * others pass table points straight to the picking functions.
 */
#include "studio/pin_studio_table.h"
#include "studio/pin_studio_view.h"
#include "support/studio_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A cylinder with a trigger on the same spot (the trigger listed last lies on top), a slingshot and a
// turned wall.
const std::string kTable = StudioTableHead("view") + R"(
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

[[huinya]]
index = 0
x = -15
y = -17
corners = [[6, 0], [0, 12], [0, 4]]
kick_from = 1
kick_to = 0
strip_angle = -63
points = 50

[[triggers]]
index = 24
x = 0
y = 10
radius = 2
points = 5000
)";

class StudioView : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The streamed message is evaluated only when the assertion fails, so front() is not
        // called on an empty list.
        ASSERT_TRUE(Table.Load().Errors.empty()) << Table.Load().Errors.front().Message;
        for (size_t i = 0; i < Table.Items().size(); ++i)
            Keys.push_back(Table.Items()[i].Key);
    }

    // Returns an index into Table.Items(), as Keys has the same order. nth counts from 0 among
    // equal keys and goes down only on a match, since && skips it otherwise. A key not found fails
    // the test but returns 0, so the test runs on.
    size_t Item(const std::string &key, size_t nth = 0) const
    {
        for (size_t i = 0; i < Keys.size(); ++i)
            if (Keys[i] == key && nth-- == 0)
                return i;
        ADD_FAILURE() << "no " << key;
        return 0;
    }

    std::vector<size_t> At(float x, float y) const
    {
        return ItemsAt(Table.Load().Table, Table.Items(), b2Vec2(x, y), 0.01);
    }

    TStudioTable Table{kTable};
    std::vector<std::string> Keys;
};

TEST_F(StudioView, ScreenAndWorldAreInverseAndZoomKeepsThePointUnderTheMouse)
{
    TStudioView view;
    view.X = 10;
    view.Y = 20;
    view.Width = 600;
    view.Height = 500;
    FitView(view, Table.Load().Table);
    // The whole table fits inside the area.
    float x = 0, y = 0;
    for (const b2Vec2 corner : {b2Vec2(-20, -30), b2Vec2(20, 40)})
    {
        WorldToScreen(view, corner, x, y);
        EXPECT_GE(x, view.X);
        EXPECT_LE(x, view.X + view.Width);
        EXPECT_GE(y, view.Y);
        EXPECT_LE(y, view.Y + view.Height);
    }
    // World y runs up, the window's down.
    WorldToScreen(view, b2Vec2(0, 40), x, y);
    float xLow = 0, yLow = 0;
    WorldToScreen(view, b2Vec2(0, -30), xLow, yLow);
    EXPECT_LT(y, yLow);

    // The cases share one view, so the factors multiply: after all four the scale is 0.75 of the
    // fitted one. The check on Scale needs every step to stay clear of the zoom bounds.
    const struct
    {
        float X, Y;
        double Factor;
    } cases[] = {{100, 100, 1.2}, {590, 480, 1 / 1.2}, {300, 250, 3}, {15, 400, 0.25}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.X) + ", " + std::to_string(c.Y) + " x" + std::to_string(c.Factor));
        const b2Vec2 before = ScreenToWorld(view, c.X, c.Y);
        WorldToScreen(view, before, x, y);
        EXPECT_NEAR(x, c.X, 1e-3);
        EXPECT_NEAR(y, c.Y, 1e-3);
        const double scale = view.Scale;
        ZoomAbout(view, c.X, c.Y, c.Factor);
        EXPECT_NEAR(view.Scale, scale * c.Factor, 1e-9);
        const b2Vec2 after = ScreenToWorld(view, c.X, c.Y);
        EXPECT_NEAR(after.x, before.x, 1e-3);
        EXPECT_NEAR(after.y, before.y, 1e-3);
    }
    // A pan moves the world with the mouse.
    const b2Vec2 before = ScreenToWorld(view, 200, 200);
    PanBy(view, 30, -40);
    const b2Vec2 after = ScreenToWorld(view, 230, 160);
    EXPECT_NEAR(after.x, before.x, 1e-3);
    EXPECT_NEAR(after.y, before.y, 1e-3);
    // The zoom stays within its bounds however far the wheel turns.
    for (int i = 0; i < 100; ++i)
        ZoomAbout(view, 300, 250, 2);
    EXPECT_LE(view.Scale, 400);
    for (int i = 0; i < 100; ++i)
        ZoomAbout(view, 300, 250, 0.5);
    EXPECT_GE(view.Scale, 0.5);
}

TEST_F(StudioView, APointHitsTheShapesThatHoldItTheTopmostFirst)
{
    // Corners are relative to the slingshot's x and y: -14, -12 becomes 1, 5, and 2 * 1 + 5 = 7
    // lies inside the long edge 2x + y = 12, while -11, -8 becomes 4, 9 and gives 17. The wall
    // turned by 90 covers x from -10.5 to -9.5 and y from -3 to 3; unturned it would miss y = 2.9.
    const struct
    {
        const char *What;
        float X, Y;
        std::vector<size_t> Hits;
    } cases[] = {
        {"the trigger over the cylinder", 0, 10, {Item("triggers"), Item("cylinders")}},
        {"the cylinder's rim outside the trigger", 2.05f, 10, {Item("cylinders")}},
        {"the ball's start", 5.2f, -23, {Item("ball")}},
        {"the lower flipper's pivot", 0.5f, -23.5f, {Item("flippers")}},
        {"the turned wall along its length", -10, 2.9f, {Item("walls", 1)}},
        {"beside the turned wall", -9, 2.9f, {}},
        {"inside the slingshot", -14, -12, {Item("huinya")}},
        {"outside its long edge", -11, -8, {}},
        {"empty space", 10, 0, {}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(At(c.X, c.Y), c.Hits);
    }
}

TEST_F(StudioView, ClickingAgainOnTheSameSpotSelectsWhatLiesBelowRoundToTheTop)
{
    const std::vector<size_t> hits = At(0, 10);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(NextHit(hits, {}), hits[0]);
    EXPECT_EQ(NextHit(hits, {hits[0]}), hits[1]);
    EXPECT_EQ(NextHit(hits, {hits[1]}), hits[0]);
    // Something else selected, or several: the top one.
    EXPECT_EQ(NextHit(hits, {Item("ball")}), hits[0]);
    EXPECT_EQ(NextHit(hits, {hits[1], hits[0]}), hits[0]);
}

TEST_F(StudioView, ARectangleSelectsTheItemsWhoseCentresItHoldsInEitherDirection)
{
    const std::vector<size_t> wanted = {Item("cylinders"), Item("triggers")};
    const TTableDesc &table = Table.Load().Table;
    // The rectangle is 2 wide, smaller than either circle, so holding the centre has to be enough.
    // The result comes in list order, the reverse of what At gives here.
    EXPECT_EQ(ItemsInside(table, Table.Items(), b2Vec2(-1, 9), b2Vec2(1, 11)), wanted);
    EXPECT_EQ(ItemsInside(table, Table.Items(), b2Vec2(1, 11), b2Vec2(-1, 9)), wanted);
    EXPECT_TRUE(ItemsInside(table, Table.Items(), b2Vec2(5, 5), b2Vec2(6, 6)).empty());
    EXPECT_EQ(ItemsInside(table, Table.Items(), b2Vec2(-20, -30), b2Vec2(20, 40)).size(),
              Table.Items().size());
}
} // namespace
