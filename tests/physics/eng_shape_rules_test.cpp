#include "physics/eng_shape_rules.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <vector>

// ShapeFault against Box2D itself: a polygon it accepts keeps every corner through b2PolygonShape::Set, and
// one it refuses is either welded by Set (corners lost) or stops the program in Set's assertions.
namespace
{
enum class TBox2D
{
    KeepsEveryCorner,
    LosesACorner,
    Aborts
};

struct TPolygonCase
{
    const char *What;
    std::vector<b2Vec2> Points;
    TBox2D Outcome;
};

const TPolygonCase kPolygons[] = {
    // The weld distance is 0.5 * b2_linearSlop = 0.0025: corners that far apart stay.
    {"a base of the weld distance", {{0, 1}, {-0.00125f, -1}, {0.00125f, -1}}, TBox2D::KeepsEveryCorner},
    {"a base just short of it", {{0, 1}, {-0.00124f, -1}, {0.00124f, -1}}, TBox2D::Aborts},
    {"three corners on a line", {{0, 0}, {1, 0}, {2, 0}}, TBox2D::Aborts},
    // The centroid is divided by the area, which must be above b2_epsilon (1.19e-7).
    {"an area just below b2_epsilon", {{0, 0}, {1, 0}, {0.5f, 2.3e-7f}}, TBox2D::Aborts},
    {"an area just above b2_epsilon", {{0, 0}, {1, 0}, {0.5f, 2.4e-7f}}, TBox2D::KeepsEveryCorner},
    {"a corner welded to another", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.001f, 0}}, TBox2D::LosesACorner},
    {"a corner inside the hull", {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}}, TBox2D::LosesACorner},
    {"a clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, TBox2D::KeepsEveryCorner},
};

TEST(ShapeRulesDeathTest, APolygonIsAcceptedExactlyWhenSetKeepsItWhole)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const TPolygonCase &c : kPolygons)
    {
        SCOPED_TRACE(c.What);
        const int count = static_cast<int>(c.Points.size());
        const std::string fault = ShapeFault(PolygonGeometry(c.Points.data(), count));
        EXPECT_EQ(fault.empty(), c.Outcome == TBox2D::KeepsEveryCorner) << fault;
        if (c.Outcome == TBox2D::Aborts)
        {
            EXPECT_DEATH(
                {
                    b2PolygonShape polygon;
                    polygon.Set(c.Points.data(), count);
                },
                "");
            continue;
        }
        b2PolygonShape polygon;
        polygon.Set(c.Points.data(), count);
        EXPECT_EQ(polygon.m_count == count, c.Outcome == TBox2D::KeepsEveryCorner);
    }
}

// Thin triangles on both sides of the area bound (flat ones) and of the weld distance (narrow ones), in both
// turns and at many places: every one ShapeFault takes, Set builds whole (one it does not would stop this
// test program).
TEST(ShapeRules, EveryThinTriangleAcceptedIsBuiltWhole)
{
    int accepted = 0, refused = 0;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            for (const float turn : {1.0f, -1.0f})
            {
                const float fi = static_cast<float>(i), fj = static_cast<float>(j);
                const b2Vec2 offset(-3.7f + 0.37f * fi, 11.0f - 0.55f * fj);
                const float base = 0.5f + 0.1f * fi;
                const float height = turn * (2 * b2_epsilon / base) * (0.9f + 0.005f * fj);
                const float narrow = 0.00245f + 0.0000025f * fj;
                const b2Vec2 flat[3] = {offset, offset + b2Vec2(base, 0),
                                        offset + b2Vec2(base * 0.3f, height)};
                const b2Vec2 tall[3] = {offset + b2Vec2(0, turn), offset + b2Vec2(-narrow / 2, -turn),
                                        offset + b2Vec2(narrow / 2, -turn)};
                for (const b2Vec2 *points : {flat, tall})
                {
                    if (!ShapeFault(PolygonGeometry(points, 3)).empty())
                    {
                        ++refused;
                        continue;
                    }
                    ++accepted;
                    b2PolygonShape polygon;
                    polygon.Set(points, 3);
                    EXPECT_EQ(polygon.m_count, 3);
                }
            }
    // Both sides of the bounds are met.
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(refused, 1000);
}

TEST(ShapeRules, BoxesAndCirclesNeedFiniteSizesAboveZeroInSinglePrecision)
{
    const struct
    {
        const char *What;
        TShapeGeometry Shape;
        bool Accepted;
    } cases[] = {
        {"a box", BoxGeometry(1, 0.5f, b2Vec2(1, 2), 0.3f), true},
        {"the least box", BoxGeometry(1e-45f, 1e-45f, b2Vec2(0, 0), 0), true},
        {"a box of no width", BoxGeometry(0, 1, b2Vec2(0, 0), 0), false},
        {"a box of no height", BoxGeometry(1, 0, b2Vec2(0, 0), 0), false},
        {"a box turned by an infinite angle", BoxGeometry(1, 1, b2Vec2(0, 0), INFINITY), false},
        {"a circle", CircleGeometry(0.5f, b2Vec2(0, 0)), true},
        {"the least circle", CircleGeometry(1e-45f, b2Vec2(0, 0)), true},
        {"a circle of no radius", CircleGeometry(0, b2Vec2(0, 0)), false},
        {"a circle of NaN radius", CircleGeometry(NAN, b2Vec2(0, 0)), false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(ShapeFault(c.Shape).empty(), c.Accepted) << ShapeFault(c.Shape);
    }
}
} // namespace
