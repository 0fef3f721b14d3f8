/*
 * Checks what DrawMap draws by recording its OpenGL vertices instead of looking at a picture. Draw
 * clears the recording, draws the map and lets Primitives group the vertices into blocks, with
 * chained wall segments turned back into loops. The tests then count the blocks by mode, or find
 * one by its first point and compare its colour and end point. The map and the settings are
 * globals, so the fixture puts the settings back to their defaults and builds the map anew for
 * each test.
 */
#include "frame/ini_params.h"
#include "physics/eng_utils.h"
#include "support/gl_recorder.h"
#include "table/pin_map.h"
#include "table/pin_map_objects.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
// Absolute, for each axis. Floats near 45, the largest coordinate looked up here, lie about 4e-6
// apart, so rounding stays well below it.
constexpr float kTolerance = 1e-4f;
const TGlColour kWallColour{0.5f, 0.9f, 0.5f, 1};

// One glBegin block of the recording.
struct TPrimitive
{
    GLenum Mode;
    TGlColour Colour;
    std::vector<b2Vec2> Points;
};

bool Near(b2Vec2 a, b2Vec2 b);

// Segments drawn together (GL_LINES with more than one segment, as the walls are) that chain into closed
// outlines count as one GL_LINE_LOOP each, through the segments' starts; other segments stay lines.
void SplitOutlines(const TPrimitive &lines, std::vector<TPrimitive> &out)
{
    // Points come in pairs, a segment's start at an even index and its end right after it. A box
    // drawn as A B, B C, C D, D A moves last from 0 to 6, where the end p[7] meets p[0]; the loop
    // then gets the starts A, B, C, D and first becomes 8.
    const std::vector<b2Vec2> &p = lines.Points;
    size_t first = 0;
    while (first + 1 < p.size())
    {
        size_t last = first;
        // Goes on while the next segment starts where this one ends, and stops as soon as the
        // chain is back at its start, so that an outline following directly is not swallowed.
        while (last + 3 < p.size() && Near(p[last + 1], p[last + 2]) && !Near(p[last + 1], p[first]))
            last += 2;
        TPrimitive piece{GL_LINES, lines.Colour, {}};
        if (last > first && Near(p[last + 1], p[first]))
        {
            piece.Mode = GL_LINE_LOOP;
            for (size_t i = first; i <= last; i += 2)
                piece.Points.push_back(p[i]);
        }
        else
        {
            // The chain did not close: only its first segment is put out as a line, and the search
            // starts again at the very next segment, which may begin a closed outline.
            last = first;
            piece.Points = {p[first], p[first + 1]};
        }
        out.push_back(piece);
        first = last + 2;
    }
}

std::vector<TPrimitive> Primitives()
{
    std::vector<TPrimitive> drawn;
    for (const TGlVertex &v : GlVertices())
    {
        // The vector grows before the reference below is taken, because a resize can move its
        // elements.
        if (drawn.size() <= static_cast<size_t>(v.Primitive))
            drawn.resize(v.Primitive + 1);
        TPrimitive &p = drawn[v.Primitive];
        p.Mode = v.Mode;
        p.Colour = v.Colour;
        p.Points.emplace_back(v.X, v.Y);
    }
    std::vector<TPrimitive> primitives;
    for (const TPrimitive &p : drawn)
    {
        // More than two points means more than one segment. A single segment, such as a cylinder's
        // line, passes through unchanged.
        if (p.Mode == GL_LINES && p.Points.size() > 2)
            SplitOutlines(p, primitives);
        else
            primitives.push_back(p);
    }
    return primitives;
}

int CountMode(const std::vector<TPrimitive> &primitives, GLenum mode)
{
    int count = 0;
    for (const TPrimitive &p : primitives)
        count += p.Mode == mode ? 1 : 0;
    return count;
}

bool Near(b2Vec2 a, b2Vec2 b)
{
    return std::abs(a.x - b.x) < kTolerance && std::abs(a.y - b.y) < kTolerance;
}

// The line that starts at the point, or nullptr.
const TPrimitive *LineFrom(const std::vector<TPrimitive> &primitives, b2Vec2 start)
{
    // The first match wins. The result points into primitives, so it is valid only as long as the
    // caller keeps that vector unchanged.
    for (const TPrimitive &p : primitives)
    {
        if (p.Mode == GL_LINES && Near(p.Points.front(), start))
            return &p;
    }
    return nullptr;
}

// The circle of points whose first point (angle 0) is the given one, or nullptr.
const TPrimitive *CircleFrom(const std::vector<TPrimitive> &primitives, b2Vec2 first)
{
    for (const TPrimitive &p : primitives)
    {
        if (p.Mode == GL_POINTS && Near(p.Points.front(), first))
            return &p;
    }
    return nullptr;
}

bool DrawsGate(const std::vector<TPrimitive> &primitives)
{
    for (const TPrimitive &p : primitives)
    {
        // The gate is known by its place alone: a loop of four corners, each at x = -22 or 22 and
        // with y from 30.5 to 31.5.
        if (p.Mode != GL_LINE_LOOP || p.Points.size() != 4)
            continue;
        bool gate = true;
        // One corner elsewhere rules the loop out, so another four-cornered box that shares only
        // some of these coordinates does not count as the gate.
        for (const b2Vec2 &point : p.Points)
            gate = gate && std::abs(std::abs(point.x) - 22) < kTolerance &&
                   std::abs(point.y - 31) < 0.5f + kTolerance;
        if (gate)
            return true;
    }
    return false;
}

class DrawMapTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Defaults come before CreateMap, so that a value left by another test cannot shape this
        // map.
        PhysicsParams = TPhysicsParams{};
        SystemParams = TSystemParams{};
        CreateMap(Map, &World);
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so World still exists while
        // the map is freed.
        FreeMap(Map);
        SystemParams = TSystemParams{};
    }
    static std::vector<TPrimitive> Draw()
    {
        // Tests draw several times and expect exact counts; vertices left from an earlier Draw
        // would be counted again.
        GlReset();
        DrawMap(Map);
        return Primitives();
    }

    b2World World{Vector(0, -18.8f)};
    TRecordingEngine Recording;
};

TEST_F(DrawMapTest, DrawsWallsObjectsAndDirectionLinesByGateAndSetting)
{
    // Closed: 23 walls, 3 huinya x 2, 2 holes x 3 cup boxes and 6 kickers as loops; 10 cylinders, 2 holes and
    // 20 triggers as circles; the cylinders' and holes' lines. Open: no gate, three speeders drawn.
    struct TCase
    {
        // Loops when closed are 23 + 6 + 6 + 6 = 41; opening takes the gate away and adds three
        // speeders, 43. Lines are 10 + 2 = 12; debug_draw adds one for each of the two holes, 14,
        // and with the gate open one for each of the three speeders, 17.
        bool open;
        bool debugDraw;
        int loops, circles, lines;
    };
    const TCase cases[] = {
        {false, false, 41, 32, 12},
        {true, false, 43, 32, 12},
        {false, true, 41, 32, 14}, // inactive speeders draw no line
        {true, true, 43, 32, 17},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "open " << c.open << ", debug_draw " << c.debugDraw);
        // Both branches set the gate explicitly, because the rows share one map and the gate keeps
        // its state from the row before.
        if (c.open)
            OpenGate(Map);
        else
            CloseGate(Map);
        SystemParams.debug_mode.debug_draw = c.debugDraw;
        const std::vector<TPrimitive> primitives = Draw();
        EXPECT_EQ(CountMode(primitives, GL_LINE_LOOP), c.loops);
        EXPECT_EQ(CountMode(primitives, GL_POINTS), c.circles);
        EXPECT_EQ(CountMode(primitives, GL_LINES), c.lines);
        EXPECT_EQ(DrawsGate(primitives), !c.open);
        ASSERT_FALSE(primitives.empty());
        EXPECT_EQ(primitives.front().Colour, kWallColour);
    }
}

TEST_F(DrawMapTest, DirectionLinesFollowKickAngleAndSpeederAngle)
{
    // With the gate closed the speeders are inactive and draw no line, so the three speeder rows
    // need it open.
    OpenGate(Map);
    SystemParams.debug_mode.debug_draw = true;
    const std::vector<TPrimitive> primitives = Draw();
    struct TCase
    {
        const char *name;
        b2Vec2 start;
        double length, degrees;
        TGlColour colour;
    };
    const TCase cases[] = {
        {"hole 6", b2Vec2(-20, 17), 2, 38, kWallColour},
        {"hole 10", b2Vec2(17, 45), 1.8, -150, kWallColour},
        {"speeder 7", b2Vec2(0, 25), 3, 90, {0.9f, 0.5f, 0.5f, 1}},
        {"speeder 8", b2Vec2(-5, 25), 3, 60, {0.9f, 0.5f, 0.5f, 1}},
        {"speeder 9", b2Vec2(5, 25), 3, 120, {0.9f, 0.5f, 0.5f, 1}},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The hole's own drawing has the same line in its blue; the debug line comes after all objects.
        const TPrimitive *line = nullptr;
        // There is no break on purpose: the last match is wanted here, while LineFrom would return
        // the first.
        for (const TPrimitive &p : primitives)
        {
            if (p.Mode == GL_LINES && Near(p.Points.front(), c.start))
                line = &p;
        }
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->Colour, c.colour);
        const double radians = c.degrees * std::numbers::pi / 180;
        // For hole 10 the end is 17 + 1.8 cos(-150°) = 15.441 and 45 + 1.8 sin(-150°) = 44.1.
        EXPECT_NEAR(line->Points[1].x, c.start.x + c.length * std::cos(radians), kTolerance);
        EXPECT_NEAR(line->Points[1].y, c.start.y + c.length * std::sin(radians), kTolerance);
    }
}

TEST_F(DrawMapTest, CylinderLineShowsItsColour)
{
    SystemParams.debug_mode.debug_draw = false;
    const TGlColour colours[] = {{1, 1, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 0, 1}};
    for (int32_t state = 0; state < 4; ++state)
    {
        SCOPED_TRACE(testing::Message() << "ColorState " << state);
        static_cast<TMapObjectCylinder &>(*Map.Objects[2]).ColorState = state;
        const std::vector<TPrimitive> primitives = Draw();
        const TPrimitive *line = LineFrom(primitives, b2Vec2(-4, 6));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->Colour, colours[state]);
        EXPECT_NEAR(line->Points[1].x, -4 + 2.1f, kTolerance);
        EXPECT_NEAR(line->Points[1].y, 6, kTolerance);
        // The line runs from the centre (-4, 6) to the circle's first point (-1.9, 6). Only the
        // line changes with ColorState; the circle keeps the wall colour in all four states.
        const TPrimitive *circle = CircleFrom(primitives, b2Vec2(-4 + 2.1f, 6));
        ASSERT_NE(circle, nullptr);
        EXPECT_EQ(circle->Colour, kWallColour);
    }
}

TEST_F(DrawMapTest, TriggerColourShowsLightAndBonus)
{
    struct TCase
    {
        const char *name;
        int32_t index;
        bool lit;
        b2Vec2 first; // the circle's point at angle 0
        TGlColour colour;
    };
    const TCase cases[] = {
        {"dark", 31, false, b2Vec2(-3, 10), {0, 0.3f, 0.3f, 1}},
        {"lit", 31, true, b2Vec2(-3, 10), {0, 1, 1, 1}},
        {"bonus", 24, false, b2Vec2(2, 10), {1, 0, 1, 1}},
        {"bonus ignores its light", 24, true, b2Vec2(2, 10), {1, 0, 1, 1}},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set in each row, since the rows share the map: the light raises green and blue from 0.3
        // to 1 on trigger 31 and changes nothing on bonus trigger 24.
        static_cast<TMapObjectTrigger &>(*Map.Objects[c.index]).Lit = c.lit;
        const std::vector<TPrimitive> primitives = Draw();
        const TPrimitive *circle = CircleFrom(primitives, c.first);
        ASSERT_NE(circle, nullptr);
        EXPECT_EQ(circle->Points.size(), 361u);
        EXPECT_EQ(circle->Colour, c.colour);
    }
}
} // namespace
