/*
 * Checks that TDebugDraw first keeps what it is given and draws it later. Shapes are handed over
 * directly or through Box2D's own DebugDraw, which must make no OpenGL call; Render then issues
 * the calls, and a recorder logs them. The tests compare the names of the calls in order, the
 * arguments at fixed places in the log, and the vertices drawn. The log is shared by the whole
 * file, so it is reset before each part that is checked.
 */
#include "presentation/eng_debug_draw.h"
#include "support/gl_recorder.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
constexpr float kTolerance = 1e-5f;
// The colour Box2D's DebugDraw gives the shapes of static bodies, with its default alpha of 1.
const TGlColour kStaticColour{0.5f, 0.9f, 0.5f, 1};
// One vertex-array draw; the first one also switches the vertex array on, and it stays on.
std::vector<std::string> ArrayDraw(bool first)
{
    if (first)
        return {"glIsEnabled", "glEnableClientState", "glVertexPointer", "glDrawArrays"};
    // The state is still queried on later draws; only the enabling call drops out.
    return {"glIsEnabled", "glVertexPointer", "glDrawArrays"};
}

// The calls of one kept outline, segment or point: its colour, then one vertex-array draw.
std::vector<std::string> ShapeCalls(bool first = true)
{
    // With first set, the colour is call 0 and glDrawArrays is call 4; the tests index the log by
    // these places.
    std::vector<std::string> names{"glColor4fv"};
    const std::vector<std::string> draw = ArrayDraw(first);
    names.insert(names.end(), draw.begin(), draw.end());
    return names;
}

// The calls of one kept circle: its colour, then its points about its centre.
std::vector<std::string> CircleCalls(bool first = true)
{
    // The matrix calls shift the places: with first set, glTranslatef is call 2 and glDrawArrays
    // is call 6.
    std::vector<std::string> names{"glColor4fv", "glPushMatrix", "glTranslatef"};
    const std::vector<std::string> draw = ArrayDraw(first);
    names.insert(names.end(), draw.begin(), draw.end());
    names.push_back("glPopMatrix");
    return names;
}

void ExpectPoint(const TGlVertex &vertex, b2Vec2 expected)
{
    EXPECT_NEAR(vertex.X, expected.x, kTolerance);
    EXPECT_NEAR(vertex.Y, expected.y, kTolerance);
}

// Keeping the view makes no OpenGL call; Render then draws what was kept.
void ExpectKeptWithoutDrawingThenRender(const TDebugDraw &draw)
{
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty log.
    EXPECT_TRUE(GlCalls().empty()) << GlCalls().front().Name;
    GlReset();
    draw.Render();
}

// A world with one static body at the position carrying the shape, drawn by the world with the shape flag.
void DrawWorldWithOneShape(TDebugDraw &draw, const b2Vec2 &position, const b2Shape &shape)
{
    b2World world(b2Vec2(0, -10));
    // With the shape flag alone, Box2D draws no joints, bounding boxes or centres of mass that
    // would add calls to the log.
    draw.SetFlags(b2Draw::e_shapeBit);
    world.SetDebugDraw(&draw);
    b2BodyDef def;
    def.position = position;
    world.CreateBody(&def)->CreateFixture(&shape, 0);
    GlReset();
    world.DebugDraw();
    // Render runs while the local world still exists; callers then read only the recording.
    ExpectKeptWithoutDrawingThenRender(draw);
}

TEST(DebugDraw, StaticBoxIsOneOutlineInTheStaticColour)
{
    TRecordingEngine recording;
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.25f);
    TDebugDraw draw;

    DrawWorldWithOneShape(draw, {1, 2}, box);

    EXPECT_EQ(GlCallNames(), ShapeCalls());
    // The arguments are mode, first vertex and count.
    EXPECT_EQ(GlCalls()[4].Args, (std::vector<float>{GL_LINE_LOOP, 0, 4}));
    const std::vector<TGlVertex> vertices = GlVertices();
    ASSERT_EQ(vertices.size(), 4u);
    // Centre (1, 2) plus and minus the half-extents (0.5, 0.25), counter-clockwise from the lower
    // left, the order in which SetAsBox stores the corners.
    const b2Vec2 corners[] = {{0.5f, 1.75f}, {1.5f, 1.75f}, {1.5f, 2.25f}, {0.5f, 2.25f}};
    for (size_t i = 0; i < 4; ++i)
    {
        ExpectPoint(vertices[i], corners[i]);
        EXPECT_EQ(vertices[i].Colour, kStaticColour);
    }
}

TEST(DebugDraw, CircleIs361PointsAroundItsCentreHoweverItIsDrawn)
{
    TRecordingEngine recording;
    // The same values as the static colour, so one colour check serves the row drawn by the world
    // and the two direct ones.
    const b2Color colour(0.5f, 0.9f, 0.5f, 1);
    struct TCase
    {
        const char *Name;
        std::function<void(TDebugDraw &)> Draw;
    };
    const TCase cases[] = {
        {"by the world",
         [](TDebugDraw &draw) {
             b2CircleShape circle;
             circle.m_radius = 2;
             DrawWorldWithOneShape(draw, {3, 4}, circle);
         }},
        {"DrawCircle",
         [&](TDebugDraw &draw) {
             draw.DrawCircle({3, 4}, 2, colour);
             ExpectKeptWithoutDrawingThenRender(draw);
         }},
        {"DrawSolidCircle with an axis",
         [&](TDebugDraw &draw) {
             // The axis leaves no trace: the expected calls are the same as for DrawCircle, with
             // no extra line.
             draw.DrawSolidCircle({3, 4}, 2, {0.6f, -0.8f}, colour);
             ExpectKeptWithoutDrawingThenRender(draw);
         }},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Each row expects glEnableClientState again although one recording serves them all, so
        // the reset must also return the vertex array to its switched-off state.
        GlReset();
        TDebugDraw draw;

        c.Draw(draw);

        EXPECT_EQ(GlCallNames(), CircleCalls());
        EXPECT_EQ(GlCalls()[2].Args, (std::vector<float>{3, 4, 0}));
        EXPECT_EQ(GlCalls()[6].Args, (std::vector<float>{GL_POINTS, 0, 361}));
        const std::vector<TGlVertex> points = GlVertices();
        ASSERT_EQ(points.size(), 361u);
        // One point per degree: centre (3, 4) and radius 2 put point 0 at (3 + 2, 4) and point 90
        // at (3, 4 + 2). Point 360 repeats point 0, which makes 361. These are world positions, so
        // the recorded vertices include the translation.
        ExpectPoint(points[0], {5, 4});
        ExpectPoint(points[90], {3, 6});
        ExpectPoint(points[360], {5, 4});
        EXPECT_EQ(points[0].Colour, kStaticColour);
    }
}

TEST(DebugDraw, PolygonsDrawTheirOutlineInTheGivenColour)
{
    TRecordingEngine recording;
    const b2Vec2 vertices[8] = {{0, 0}, {1, 0}, {2, 1}, {2, 2}, {1, 3}, {0, 3}, {-1, 2}, {-1, 1}};
    const b2Color colour(0.1f, 0.2f, 0.3f, 0.4f);
    struct TCase
    {
        const char *Name;
        // A member pointer works for all the rows because the three methods share one signature.
        void (TDebugDraw::*Draw)(const b2Vec2 *, int32, const b2Color &);
        int32 Count;
        // The vertices expected in the outline, kept apart from Count because DrawPolygon4 is
        // passed 8 and draws the first 4.
        size_t Drawn;
    };
    const TCase cases[] = {
        {"DrawPolygon", &TDebugDraw::DrawPolygon, 8, 8},
        {"DrawSolidPolygon", &TDebugDraw::DrawSolidPolygon, 5, 5},
        {"DrawPolygon4 ignores the count", &TDebugDraw::DrawPolygon4, 8, 4},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        GlReset();
        TDebugDraw draw;

        (draw.*c.Draw)(vertices, c.Count, colour);
        ExpectKeptWithoutDrawingThenRender(draw);

        EXPECT_EQ(GlCallNames(), ShapeCalls());
        EXPECT_EQ(GlCalls()[0].Args, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
        EXPECT_EQ(GlCalls()[4].Args[0], GL_LINE_LOOP);
        const std::vector<TGlVertex> drawn = GlVertices();
        ASSERT_EQ(drawn.size(), c.Drawn);
        for (size_t i = 0; i < c.Drawn; ++i)
            ExpectPoint(drawn[i], vertices[i]);
    }
}

TEST(DebugDraw, TransformIsARedAndAGreenAxisLine)
{
    TRecordingEngine recording;
    b2Transform transform;
    transform.Set({1, 1}, 0);
    TDebugDraw draw;
    GlReset();

    draw.DrawTransform(transform);
    ExpectKeptWithoutDrawingThenRender(draw);

    std::vector<std::string> both = ShapeCalls();
    // The first axis has already switched the vertex array on, so the second lacks the enabling
    // call.
    const std::vector<std::string> second = ShapeCalls(false);
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(GlCallNames(), both);
    EXPECT_EQ(GlCalls()[0].Args, (std::vector<float>{1, 0, 0, 1}));
    // The red line takes calls 0 to 4, so call 5 sets the colour of the green one.
    EXPECT_EQ(GlCalls()[5].Args, (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(GlCalls()[4].Args[0], GL_LINES);
    const std::vector<TGlVertex> vertices = GlVertices();
    ASSERT_EQ(vertices.size(), 4u);
    ExpectPoint(vertices[0], {1, 1});
    // Each axis is 0.4 long; at angle 0 the red one runs along x, from 1 to 1.4.
    ExpectPoint(vertices[1], {1.4f, 1});
    ExpectPoint(vertices[2], {1, 1});
    ExpectPoint(vertices[3], {1, 1.4f});
}

TEST(DebugDraw, SegmentAndPoint)
{
    TRecordingEngine recording;
    const b2Color colour(0.9f, 0.7f, 0.7f, 1);
    struct TCase
    {
        const char *Name;
        std::function<void(TDebugDraw &)> Draw;
        GLenum Mode;
        std::vector<b2Vec2> Vertices;
    };
    const TCase cases[] = {
        {"segment",
         [&](TDebugDraw &d) {
             d.DrawSegment({1, 2}, {-3, 4}, colour);
         },
         GL_LINES,
         {{1, 2}, {-3, 4}}},
        {"point",
         [&](TDebugDraw &d) {
             // The size 4 does not show in the log: the expected calls are those of a segment,
             // with no glPointSize.
             d.DrawPoint({5, 6}, 4, colour);
         },
         GL_POINTS,
         {{5, 6}}},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        GlReset();
        TDebugDraw draw;

        c.Draw(draw);
        ExpectKeptWithoutDrawingThenRender(draw);

        EXPECT_EQ(GlCallNames(), ShapeCalls());
        EXPECT_EQ(GlCalls()[0].Args, (std::vector<float>{0.9f, 0.7f, 0.7f, 1}));
        EXPECT_EQ(GlCalls()[4].Args[0], c.Mode);
        const std::vector<TGlVertex> vertices = GlVertices();
        ASSERT_EQ(vertices.size(), c.Vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i)
            ExpectPoint(vertices[i], c.Vertices[i]);
    }
}

// The kept view is what was handed over since the last Clear, in order, each piece in its own colour.
TEST(DebugDraw, KeepsEverythingSinceTheLastClearInOrder)
{
    TRecordingEngine recording;
    const b2Vec2 triangle[3] = {{0, 0}, {1, 0}, {0, 1}};
    TDebugDraw draw;
    // Handed over before Clear, so it must not appear in what Render draws below.
    draw.DrawSegment({9, 9}, {8, 8}, b2Color(1, 1, 1, 1));
    draw.Clear();
    GlReset();

    draw.DrawPolygon(triangle, 3, b2Color(1, 0, 0, 1));
    draw.DrawCircle({2, 2}, 1, b2Color(0, 1, 0, 1));
    draw.DrawSegment({3, 3}, {4, 4}, b2Color(0, 0, 1, 1));
    ExpectKeptWithoutDrawingThenRender(draw);

    std::vector<std::string> expected = ShapeCalls();
    const std::vector<std::string> circle = CircleCalls(false);
    expected.insert(expected.end(), circle.begin(), circle.end());
    const std::vector<std::string> segment = ShapeCalls(false);
    expected.insert(expected.end(), segment.begin(), segment.end());
    EXPECT_EQ(GlCallNames(), expected);
    const std::vector<TGlVertex> vertices = GlVertices();
    // The vertices follow in the order handed over: the triangle at 0 to 2, the circle at 3 to 363
    // and the segment at 364 and 365.
    ASSERT_EQ(vertices.size(), 3u + 361u + 2u);
    ExpectPoint(vertices[0], {0, 0});
    EXPECT_EQ(vertices[0].Colour, (TGlColour{1, 0, 0, 1}));
    // The circle's point 0: centre (2, 2) plus radius 1 along x.
    ExpectPoint(vertices[3], {3, 2});
    EXPECT_EQ(vertices[3].Colour, (TGlColour{0, 1, 0, 1}));
    ExpectPoint(vertices[364], {3, 3});
    ExpectPoint(vertices[365], {4, 4});
    EXPECT_EQ(vertices[365].Colour, (TGlColour{0, 0, 1, 1}));

    draw.Clear();
    GlReset();
    draw.Render();
    // With nothing kept, Render makes no call at all, not even the glIsEnabled query.
    EXPECT_TRUE(GlCalls().empty());
}
} // namespace
