/*
 * Checks the arithmetic behind studio edits: mirroring, sums without binary noise, and strip
 * angles. Most comparisons are exact, because a value that drifts by one float step would be
 * written to the table as different text. Mirroring is tested first on single objects of the
 * shipped tables, then on a whole table through the selection, where the copies must also pass the
 * loader's check.
 */
#include "studio/pin_studio_table.h"
#include "studio/pin_table_values.h"
#include "support/file_text.h"
#include "table/pin_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

TEST(TableValues, MirroringTwiceGivesBackEveryObjectOfTheShippedTables)
{
    for (const char *name : {"classic", "spire"})
    {
        const TTableLoad load = LoadTableText(
            ReadWholeFile(fs::path(PINCLIMB_SOURCE_DIR) / "data/tables" / (std::string(name) + ".toml")));
        ASSERT_TRUE(load.Errors.empty());
        const float centre = (load.Table.Left + load.Table.Right) / 2;
        for (const TObjectDesc &o : load.Table.Objects)
        {
            SCOPED_TRACE(std::string(name) + " index " + std::to_string(o.Index));
            const TObjectDesc once = MirroredObject(o, centre);
            const TObjectDesc twice = MirroredObject(once, centre);
            EXPECT_EQ(twice.X, o.X);
            EXPECT_EQ(twice.Y, o.Y);
            EXPECT_EQ(twice.Angle, o.Angle);
            EXPECT_EQ(twice.KickFrom, o.KickFrom);
            EXPECT_EQ(twice.KickTo, o.KickTo);
            for (int c = 0; c < 3; ++c)
            {
                EXPECT_EQ(twice.Corners[c].x, o.Corners[c].x);
                EXPECT_EQ(twice.Corners[c].y, o.Corners[c].y);
            }
            if (o.Kind == KindHuinya)
            {
                // Still counter-clockwise, and the kicking edge is the mirrored edge.
                const b2Vec2 *c = once.Corners;
                // A mirror image turns the winding round, so the corners have to be reordered and
                // KickFrom and KickTo must follow them. The edge then keeps its direction from
                // KickFrom to KickTo, with only x negated.
                EXPECT_GT(b2Cross(c[1] - c[0], c[2] - c[0]), 0);
                const b2Vec2 edge = o.Corners[o.KickTo] - o.Corners[o.KickFrom];
                const b2Vec2 mirrored = once.Corners[once.KickTo] - once.Corners[once.KickFrom];
                EXPECT_EQ(mirrored.x, -edge.x);
                EXPECT_EQ(mirrored.y, edge.y);
            }
        }
    }
}

TEST(TableValues, AWholeShippedTableMirroredPassesTheCheck)
{
    TStudioTable table(ReadWholeFile(fs::path(PINCLIMB_SOURCE_DIR) / "data/tables/spire.toml"));
    const size_t objects = table.Load().Table.Objects.size(), walls = table.Load().Table.Walls.size();
    // A copy, not a reference, as the comparison needs the groups as they were before the
    // mirroring.
    const std::vector<std::vector<int32_t>> groups = table.Load().Table.Groups;
    for (size_t item = 0; item < table.Items().size(); ++item)
        table.Select(item, true);
    ASSERT_TRUE(table.MirrorSelection()) << table.LastError();
    EXPECT_TRUE(table.Load().Errors.empty()) << table.Load().Errors[0].Message;
    EXPECT_EQ(table.Load().Table.Objects.size(), 2 * objects);
    EXPECT_EQ(table.Load().Table.Walls.size(), 2 * walls);
    // Each copy joins its original's groups.
    ASSERT_EQ(table.Load().Table.Groups.size(), groups.size());
    for (size_t g = 0; g < groups.size(); ++g)
        EXPECT_EQ(table.Load().Table.Groups[g].size(), 2 * groups[g].size());
}

TEST(TableValues, TidiesDecimalArithmetic)
{
    // 0.1 + 0.2 is 0.30000000000000004 as a double; keeping 15 digits drops the tail, and cuts a
    // third to fifteen threes.
    const std::pair<double, double> tidy[] = {
        {180 - 37.3, 142.7}, {0.1 + 0.2, 0.3}, {1.0 / 3, 0.333333333333333}};
    for (const auto &[value, expected] : tidy)
        EXPECT_EQ(Tidy(value), expected);
    EXPECT_EQ(Sum(-17.9f, 0.5), -17.4f);
    EXPECT_EQ(Sum(Sum(15.9f, 0.5), -0.5), 15.9f);
    EXPECT_EQ(WrapAngle(540), 180);
    EXPECT_EQ(WrapAngle(-361), -1);
}

TEST(TableValues, AStripAlongAnEdgeIsTheNearestDirectionInTheFewestDecimals)
{
    const b2Vec2 corners[3] = {b2Vec2(0, 0), b2Vec2(10, 0), b2Vec2(0, 5)};
    const b2Vec2 wide[3] = {b2Vec2(0, 0), b2Vec2(100, 33), b2Vec2(0, 50)};
    // A strip may point either way along its edge, so angles 180 apart both fit and Near decides.
    // The slanted edge runs at -26.57: rounding to -27 shifts its end by about 0.08 over a length
    // of 11. The long one runs at 18.26, where 18 would be off by about 0.48 over 105, so a
    // decimal is used.
    const struct
    {
        const char *What;
        const b2Vec2 *Corners;
        int From, To;
        double Near, Angle;
    } cases[] = {
        {"along a short edge", corners, 0, 1, 3, 0},
        {"the direction nearest the old one", corners, 0, 1, 170, 180},
        {"or the other way", corners, 0, 1, -170, -180},
        {"whole degrees on a short slanted edge", corners, 1, 2, 0, -27},
        {"tenths where whole degrees stand off a long edge", wide, 0, 1, 0, 18.3},
        {"within -360 to 360", corners, 2, 0, 350, 270},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.What);
        EXPECT_DOUBLE_EQ(StripAngleAlong(c.Corners, c.From, c.To, c.Near), c.Angle);
    }
    TObjectDesc huinya;
    huinya.Kind = KindHuinya;
    huinya.Corners[0] = b2Vec2(6, 0);
    huinya.Corners[1] = b2Vec2(0, 12);
    huinya.Corners[2] = b2Vec2(0, 4);
    huinya.KickFrom = 1;
    huinya.KickTo = 0;
    // The kicking edge from 0, 12 to 6, 0 runs at -63.43. So -63 is near enough, 117 is the same
    // line the other way round, and -60 is more than 3 degrees off.
    huinya.Angle = -63;
    EXPECT_TRUE(StripLiesAlong(huinya));
    huinya.Angle = 117;
    EXPECT_TRUE(StripLiesAlong(huinya));
    huinya.Angle = -60;
    EXPECT_FALSE(StripLiesAlong(huinya));
}
} // namespace
