#include "support/replace_text.h"
#include "support/table_text.h"
#include "table/pin_map.h"
#include "table/pin_table_geometry.h"
#include "table/pin_table_reach.h"
#include "table/pin_table_warnings.h"
#include "table/pin_toml_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A table with nothing to warn of: the gate across the whole width at y = 31, one cylinder in the lower
// part, the two bats, the ball beside the lower one.
const std::string kQuiet = SmallTableHead("quiet", "", 25) + SmallTableCylinder(10);

std::string Wall(int slot, double x, double y, double angle, double hx)
{
    return "[[walls]]\nslot = " + std::to_string(slot) + "\nx = " + std::to_string(x) +
           "\ny = " + std::to_string(y) + "\nangle = " + std::to_string(angle) +
           "\nhx = " + std::to_string(hx) + "\nhy = 0.5\n";
}

// A wall up the left of the lower part from y = -20 to 0, its right face at x = -14.5, and a hole of radius 2
// kicking right at (x, -10): its cup's back, 0.3 thick at 1.1 radii behind the centre, reaches 2.5 to the
// left of it.
std::string HoleBesideWall(double x)
{
    return std::string(kQuiet) + Wall(2, -15, -10, 90, 10) +
           "[[holes]]\nindex = 6\nx = " + std::to_string(x) + "\ny = -10\nradius = 2\nkick_angle = 0\n";
}

std::vector<TTableError> WarningsOf(const std::string &text)
{
    const TTableLoad load = LoadTableText(text);
    for (const TTableError &error : load.Errors)
        ADD_FAILURE() << error.Line << ":" << error.Column << ": " << error.Message;
    return load.Errors.empty() ? TableWarnings(load.Table, text) : std::vector<TTableError>{};
}

std::string Lines(const std::vector<TTableError> &warnings)
{
    std::string text;
    for (const TTableError &w : warnings)
        text += std::to_string(w.Line) + ":" + std::to_string(w.Column) + ": " + w.Message + "\n";
    return text;
}
} // namespace

TEST(PinTableWarnings, AQuietTableHasNone)
{
    EXPECT_EQ(Lines(WarningsOf(kQuiet)), "");
}

// Each warning on the quiet table changed to show it, alone, at the place of the thing it is about.
TEST(PinTableWarnings, EachFaultGivesItsOneWarning)
{
    const struct
    {
        const char *Name;
        std::string Text;
        int Line;
        const char *Message;
    } cases[] = {
        {"gap", HoleBesideWall(-11.2), 43,
         "a gap of 0.8 between wall 2 and hole 6 at (-14.1, -7.8), narrower than the ball (3 across), which "
         "the "
         "ball reaches: it can wedge there"},
        {"overlap",
         std::string(kQuiet) + Wall(2, -15, 0, 90, 10) +
             "[[triggers]]\nindex = 7\nx = 20\ny = 0\n"
             "radius = 1\n[[cylinders]]\nindex = 8\n"
             "x = -14\ny = 10\nradius = 1\n",
         48, "wall 2 and cylinder 8 overlap (by 0.41)"},
        {"object out of reach",
         std::string(kQuiet) + Wall(2, -15, 30, 90, 61) +
             "[[triggers]]\nindex = 8\nx = -20\ny = 0\nradius = 1\n",
         43, "the ball cannot reach trigger 8 from its start, even with the gate open"},
        {"upper part out of reach, told once",
         std::string(kQuiet) + Wall(2, 0, 33, 0, 25) +
             "[[cylinders]]\nindex = 8\nx = 0\ny = 70\nradius = 1\n",
         11,
         "the ball cannot reach the upper part (above the lower part's top, 35) from its start, even with "
         "the gate open"},
        {"bat out of reach",
         Replace(kQuiet, "x = 0\ny = 40", "x = 0\ny = 60") + Wall(2, 0, 51, 0, 10) + Wall(3, 0, 69, 0, 10) +
             Wall(4, -10, 60, 90, 9.5) + Wall(5, 10, 60, 90, 9.5),
         20, "the ball cannot reach the upper flipper (1) from its start, even with the gate open"},
        {"start in a trigger", std::string(kQuiet) + "[[triggers]]\nindex = 8\nx = 6\ny = -23\nradius = 1\n",
         14,
         "the ball's start (5, -23) lies in trigger 8's sensor: it sets off the ball before the first shot"},
        {"start out of the bat's reach", Replace(kQuiet, "x = 5\ny = -23", "x = 20\ny = -20"), 14,
         "the ball's start (20, -20) is out of the lower bat's reach (it sweeps 6.77 around its pivot (0, "
         "-23)): "
         "the ball starts asleep there and no bat can play it"},
        {"strip off its edge",
         std::string(kQuiet) +
             "[[slingshots]]\nindex = 8\nx = -18\ny = -17\ncorners = [[6, 0], [0, 12], [0, 4]]\n"
             "kick_from = 1\nkick_to = 0\nstrip_angle = 30\n",
         43,
         "slingshot 8's `strip_angle` 30 does not lie along its kicking edge (corner 1 to corner 0, at "
         "-63.43): "
         "the strip's ends stand 6.09 off the edge; write -63.43"},
        {"the slingshots' old key, told once at the first block",
         std::string(kQuiet) +
             "[[huinya]]\nindex = 8\nx = -18\ny = -17\ncorners = [[6, 0], [0, 12], [0, 4]]\n"
             "kick_from = 1\nkick_to = 0\nstrip_angle = -63.43\n"
             "[[huinya]]\nindex = 9\nx = 12\ny = -17\ncorners = [[6, 0], [0, 12], [0, 4]]\n"
             "kick_from = 1\nkick_to = 0\nstrip_angle = -63.43\n",
         36,
         "`[[huinya]]` is the slingshots' old key (2 blocks in this file); write `[[slingshots]]`, which "
         "reads the same"},
        {"pivot out of its part", Replace(kQuiet, "x = 0\ny = 40", "x = 0\ny = 28"), 20,
         "the upper flipper's pivot (0, 28) lies below the upper part's bottom (30): the bat is out of its "
         "part"},
        {"gate beside which a ball passes", Replace(kQuiet, "hx = 25", "hx = 20"), 23,
         "the gate (wall 1) does not close the lower part: with it shut a ball still rises above the lower "
         "part's top (35), at (-24.81, 35.19)"},
        {"view that leaves out its part", Replace(kQuiet, "view = -60", "view = -40"), 13,
         "upper.view -40 shows y from 5.5 to 80.5, but the upper part runs from 30 to 90: a view of -49.5 "
         "would "
         "show its top"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::vector<TTableError> warnings = WarningsOf(c.Text);
        ASSERT_EQ(warnings.size(), 1u) << Lines(warnings);
        EXPECT_EQ(warnings[0].Message, c.Message);
        EXPECT_EQ(warnings[0].Line, c.Line);
    }
}

// The gap between a hole's cup and a wall narrower than the ball is found; with the hole 2.5 units farther
// in the gap is wider than the ball and the warning is gone.
TEST(PinTableWarnings, AGapBesideAHolesCupGoesWhenTheHoleMovesIn)
{
    EXPECT_THAT(Lines(WarningsOf(HoleBesideWall(-11.2))),
                testing::HasSubstr("a gap of 0.8 between wall 2 and hole 6"));
    EXPECT_EQ(Lines(WarningsOf(HoleBesideWall(-11.2 + 2.5))), "");
}

// A gap narrower than the ball where the ball cannot get is not a place it wedges.
TEST(PinTableWarnings, AGapOutOfReachIsNotReported)
{
    const struct
    {
        const char *Name;
        std::string Text;
        const char *Warnings;
    } cases[] = {
        // The same hole and wall, sealed off from the rest of the table by walls across below, above and
        // on the right.
        {"sealed off",
         HoleBesideWall(-11.2) + Wall(3, -15, -21, 0, 10) + Wall(4, -15, 1, 0, 10) +
             Wall(5, -5, -10, 90, 11.5),
         "43:1: the ball cannot reach hole 6 from its start, even with the gate open\n"},
        // A wall 0.9 above the gate: the gap is there only while the gate is shut, and then the ball stays
        // below it.
        {"above the shut gate", std::string(kQuiet) + Wall(2, 0, 32.9, 0, 5), ""},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Lines(WarningsOf(c.Text)), c.Warnings);
    }
}

// The flood fill's grid stays within its bound of cells however large the table is, and still finds its way.
TEST(PinTableWarnings, TheGridIsBoundedForTheLargestTable)
{
    std::string text =
        Replace(Replace(Replace(Replace(kQuiet, "left = -25", "left = -1000"), "right = 25", "right = 1000"),
                        "bottom = -31", "bottom = -1000"),
                "top = 90", "top = 1000");
    text = Replace(text, "hx = 25", "hx = 100");
    for (int i = 2; i < 100; ++i)
        text += Wall(i, -900 + 18 * i, 500, 45, 100);
    const TTableLoad load = LoadTableText(text);
    ASSERT_TRUE(load.Errors.empty()) << load.Errors.front().Message;
    const TTableShapes shapes = TableShapes(load.Table);
    const TReachGrid grid = FloodReach(load.Table, shapes, 1.5, true);
    EXPECT_LE(static_cast<int64_t>(grid.Columns) * grid.Rows, kMaxReachCells);
    EXPECT_FALSE(grid.NoRoomAtStart);
    // Every wall overlaps many others and the gate: a long list, cut short.
    for (int i = 0; i < 100; ++i)
        if (i != 5) // the quiet table's own
            text += "[[cylinders]]\nindex = " + std::to_string(i) + "\nx = " + std::to_string(-900 + 18 * i) +
                    "\ny = 500\nradius = 20\n";
    const TTableLoad crowded = LoadTableText(text);
    ASSERT_TRUE(crowded.Errors.empty()) << crowded.Errors.front().Message;
    const std::vector<TTableError> warnings = TableWarnings(crowded.Table, text);
    ASSERT_EQ(warnings.size(), kMaxErrors + 1);
    EXPECT_THAT(warnings.back().Message, testing::EndsWith(" more warnings are not listed"));
}

// The distances the checks stand on, measured two ways: between shapes, and from the nearest points found.
TEST(PinTableGeometry, ShapeDistancesAgreeWithTheirNearestPoints)
{
    TTableDesc table;
    table.Walls = {{1, false, 0, 0, 0, 2, 1}, {2, false, 5, 0, 30, 1, 1}};
    TObjectDesc cylinder;
    cylinder.Kind = KindCylinder;
    cylinder.X = 0;
    cylinder.Y = 4.2f;
    cylinder.Radius = 1.1;
    table.Objects = {cylinder};
    const TTableShapes shapes = TableShapes(table);
    ASSERT_EQ(shapes.Shapes.size(), 4u); // two walls, the cylinder's sensor and its core
    const TShape &a = shapes.Shapes[0], &b = shapes.Shapes[1], &core = shapes.Shapes[3];
    EXPECT_NEAR(ShapeDistance(a, core), 4.2 - 1 - 1, 1e-6);
    for (const auto &pair : {std::pair{&a, &b}, std::pair{&a, &core}, std::pair{&b, &core}})
    {
        TPoint p, q;
        ClosestPoints(*pair.first, *pair.second, p, q);
        EXPECT_NEAR(ShapeDistance(*pair.first, *pair.second), std::hypot(p.X - q.X, p.Y - q.Y), 1e-6);
        EXPECT_NEAR(PointDistance(*pair.first, p), 0, 1e-6);
        EXPECT_NEAR(PointDistance(*pair.second, q), 0, 1e-6);
    }
    // An overlap measures negative.
    TShape moved = b;
    for (TPoint &c : moved.Corners)
        c.X -= 3;
    EXPECT_LT(ShapeDistance(a, moved), 0);
}
