/*
 * Draws polygons, circles and turned lines into a recorder that stands in for OpenGL, then checks
 * the recorded calls and vertices. A drawing test builds its fixture in a fresh Box2D world or
 * passes plain numbers, resets the recorder, draws, and compares call names, arguments and
 * transformed points. The reset has to come after the setup and right before the draw, because
 * calls are looked up by their position in the list. The table of circle points is also checked
 * directly, without drawing.
 */
#include "presentation/eng_draw.h"
#include "support/gl_recorder.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
// An absolute tolerance. Coordinates here reach about 6, where neighbouring floats lie about 5e-7
// apart, so 1e-5 leaves room for the rounding of a rotation.
constexpr float kTolerance = 1e-5f;

// Box2D takes its angles in radians while the tables below give degrees; 90 becomes about 1.5708.
float Radians(float degrees)
{
    return degrees * std::numbers::pi_v<float> / 180;
}

// One static body with one shape in a world of its own.
class DrawPrimitives : public ::testing::Test
{
  protected:
    b2World World{b2Vec2(0, -10)};
    TRecordingEngine Recording;

    // Box2D clones the shape, so callers may pass a local one. The returned fixture belongs to
    // World and stays valid until the test object is destroyed. Density 0 means that no mass is
    // computed from vertices filled in by hand.
    b2Fixture *AddShape(const b2Vec2 &position, float degrees, const b2Shape &shape)
    {
        b2BodyDef def;
        def.position = position;
        def.angle = Radians(degrees);
        return World.CreateBody(&def)->CreateFixture(&shape, 0);
    }
};

// One primitive drawn from a vertex array, the first since the recorder was reset: it switches the vertex
// array on, and the array stays on.
std::vector<std::string> ArrayDraw(std::initializer_list<std::string> before = {},
                                   std::initializer_list<std::string> after = {})
{
    // The four fixed names follow those in before, so glDrawArrays has index before.size() + 3: 3
    // for a polygon, 6 for a turned line with three calls in front and 9 for a circle with six.
    std::vector<std::string> names(before);
    names.insert(names.end(), {"glIsEnabled", "glEnableClientState", "glVertexPointer", "glDrawArrays"});
    names.insert(names.end(), after);
    return names;
}

void ExpectPoint(const TGlVertex &vertex, b2Vec2 expected)
{
    EXPECT_NEAR(vertex.X, expected.x, kTolerance);
    EXPECT_NEAR(vertex.Y, expected.y, kTolerance);
}

TEST_F(DrawPrimitives, PolygonIsOneClosedLoopThroughTheWorldVertices)
{
    struct TCase
    {
        const char *Name;
        b2Vec2 Position;
        float Degrees;
        // Local holds body coordinates, World the same corners after turning about the body's
        // origin and then moving. (1, 0) turned by 90 degrees is (0, 1), and moved by (2, 3) it is
        // (2, 4).
        std::vector<b2Vec2> Local, World;
    };
    const TCase cases[] = {
        {"unturned at the origin", {0, 0}, 0, {{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}}},
        {"moved", {2, 3}, 0, {{0, 0}, {1, 0}, {0, 1}}, {{2, 3}, {3, 3}, {2, 4}}},
        {"turned by 90 degrees", {2, 3}, 90, {{1, 0}, {0, 1}, {-1, -1}}, {{2, 4}, {1, 3}, {3, 2}}},
        {"turned by 180 degrees", {0, 0}, 180, {{1, 0}, {0, 1}, {-1, -1}}, {{-1, 0}, {0, -1}, {1, 1}}},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        b2PolygonShape shape;
        // Set the vertices directly: b2PolygonShape::Set would reorder them.
        shape.m_count = static_cast<int32>(c.Local.size());
        for (size_t i = 0; i < c.Local.size(); ++i)
            shape.m_vertices[i] = c.Local[i];
        const b2Fixture *fixture = AddShape(c.Position, c.Degrees, shape);
        // Resetting in each pass makes every case the first draw again, so glEnableClientState is
        // expected each time.
        GlReset();

        DrawPolygonShape(fixture, fixture->GetBody()->GetTransform());

        EXPECT_EQ(GlCallNames(), ArrayDraw());
        // The recorder keeps arguments as floats, enums included. A line loop closes itself, so
        // the count is the number of corners, without a repeat of the first.
        EXPECT_EQ(GlCalls()[3].Args, (std::vector<float>{GL_LINE_LOOP, 0, float(c.World.size())}));
        const std::vector<TGlVertex> vertices = GlVertices();
        // This must stop the test on a mismatch, since the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(vertices.size(), c.World.size());
        for (size_t i = 0; i < vertices.size(); ++i)
            ExpectPoint(vertices[i], c.World[i]);
    }
}

TEST_F(DrawPrimitives, PolygonWithEightVerticesDrawsAllEight)
{
    b2PolygonShape shape;
    // Eight is Box2D's default maximum for a polygon, so this fills m_vertices completely.
    shape.m_count = 8;
    for (int i = 0; i < 8; ++i)
        shape.m_vertices[i].Set(std::cos(Radians(45.0f * i)), std::sin(Radians(45.0f * i)));
    const b2Fixture *fixture = AddShape({5, -5}, 0, shape);
    GlReset();

    DrawPolygonShape(fixture, fixture->GetBody()->GetTransform());

    const std::vector<TGlVertex> vertices = GlVertices();
    ASSERT_EQ(vertices.size(), 8u);
    // Corners lie 45 degrees apart on a unit circle around (5, -5): index 0 is at 0 degrees,
    // giving (6, -5), and index 2 at 90 degrees, giving (5, -4).
    ExpectPoint(vertices[0], {6, -5});
    ExpectPoint(vertices[2], {5, -4});
}

TEST_F(DrawPrimitives, CircleIs361PointsAroundTheWorldCentre)
{
    struct TCase
    {
        const char *Name;
        b2Vec2 Position;
        float Degrees;
        // The body's angle matters only when this is off the origin: (1, 0) turned by 90 degrees
        // is (0, 1), and with the body at (3, 4) the centre is (3, 5).
        b2Vec2 LocalCentre;
        b2Vec2 Centre;
    };
    const TCase cases[] = {
        {"centred, unturned", {3, 4}, 0, {0, 0}, {3, 4}},
        {"centred, turned", {3, 4}, 77, {0, 0}, {3, 4}},
        {"offset, unturned", {3, 4}, 0, {1, 0}, {4, 4}},
        {"offset, turned by 90 degrees", {3, 4}, 90, {1, 0}, {3, 5}},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        b2CircleShape shape;
        shape.m_radius = 2;
        shape.m_p = c.LocalCentre;
        const b2Fixture *fixture = AddShape(c.Position, c.Degrees, shape);
        GlReset();

        DrawCircleShape(fixture, fixture->GetBody()->GetTransform());

        const std::vector<TGlCall> &calls = GlCalls();
        // The transform is read to leave out points that fall on an already lit pixel; the recorder's
        // all-zero matrices leave all 361.
        ASSERT_EQ(GlCallNames(), ArrayDraw({"glPushMatrix", "glTranslatef", "glPointSize", "glGetFloatv",
                                            "glGetFloatv", "glGetIntegerv"},
                                           {"glPopMatrix"}));
        EXPECT_NEAR(calls[1].Args[0], c.Centre.x, kTolerance);
        EXPECT_NEAR(calls[1].Args[1], c.Centre.y, kTolerance);
        EXPECT_EQ(calls[1].Args[2], 0);
        EXPECT_EQ(calls[2].Args[0], 1.0f);
        // One point per degree from 0 to 360, so the last falls on the first.
        EXPECT_EQ(calls[9].Args, (std::vector<float>{GL_POINTS, 0, 361}));

        const std::vector<TGlVertex> points = GlVertices();
        ASSERT_EQ(points.size(), 361u);
        // The index is the angle in degrees, and the recorder returns points with the translation
        // applied. With radius 2, index 90 is therefore 2 above the centre.
        ExpectPoint(points[0], c.Centre + b2Vec2(2, 0));
        ExpectPoint(points[90], c.Centre + b2Vec2(0, 2));
        ExpectPoint(points[180], c.Centre + b2Vec2(-2, 0));
        ExpectPoint(points[360], c.Centre + b2Vec2(2, 0));
    }
}

TEST_F(DrawPrimitives, RotatedLineRunsFromThePointAtTheAngle)
{
    struct TCase
    {
        const char *Name;
        double X, Y, Length, Degrees;
        // The start plus the length along the angle: from (1, 2), length 3 at 90 degrees ends at
        // (1, 5).
        b2Vec2 End;
    };
    const TCase cases[] = {
        {"angle 0 goes right", 1, 2, 3, 0, {4, 2}},
        {"angle 90 goes up", 1, 2, 3, 90, {1, 5}},
        {"angle -37", 0, 0, 5, -37, {5 * std::cos(Radians(-37)), 5 * std::sin(Radians(-37))}},
        {"length 0 gives two equal vertices", 1, 2, 0, 45, {1, 2}},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        GlReset();

        DrawRotatedLine(c.X, c.Y, c.Length, c.Degrees);

        EXPECT_EQ(GlCallNames(), ArrayDraw({"glPushMatrix", "glTranslatef", "glRotatef"}, {"glPopMatrix"}));
        const std::vector<TGlCall> &calls = GlCalls();
        EXPECT_EQ(calls[1].Args, (std::vector<float>{float(c.X), float(c.Y), 0}));
        EXPECT_EQ(calls[2].Args, (std::vector<float>{float(c.Degrees), 0, 0, 1}));
        EXPECT_EQ(calls[6].Args, (std::vector<float>{GL_LINES, 0, 2}));
        // Points holds the coordinates as passed in, a segment along the x axis; GlVertices below
        // gives them after translation and rotation. Length 0 still has to send both vertices.
        EXPECT_EQ(calls[6].Points, (std::vector<float>{0, 0, float(c.Length), 0}));
        const std::vector<TGlVertex> vertices = GlVertices();
        ASSERT_EQ(vertices.size(), 2u);
        ExpectPoint(vertices[0], {float(c.X), float(c.Y)});
        ExpectPoint(vertices[1], c.End);
    }
}

// The kept point tables must give each radius its own points, exactly as computing them at the draw would.
TEST_F(DrawPrimitives, CirclePointsAreTheWholeDegreesOfTheirOwnRadius)
{
    // 2.0 and 1.5 come back after other radii, so a table overwritten in between would show.
    // double(2.1f) is a widened float, about 2.0999999, and differs from the double 2.1.
    for (const double radius : {2.0, 1.5, 2.0, 0.75, 1.5, double(2.1f)})
    {
        SCOPED_TRACE(radius);
        const float *points = CirclePoints(radius);
        for (int i = 0; i < kCirclePoints; ++i)
        {
            const double angle = i * std::numbers::pi / 180;
            // Exact equality holds only if the table is computed in double, in this order, and
            // narrowed to float once at the end. x is at 2 * i and y at 2 * i + 1.
            ASSERT_EQ(points[2 * i], static_cast<float>(radius * std::cos(angle))) << "degree " << i;
            ASSERT_EQ(points[2 * i + 1], static_cast<float>(radius * std::sin(angle))) << "degree " << i;
        }
    }
    // More radii than are kept: the ones beyond are computed each time, still right.
    for (int i = 1; i <= 80; ++i)
    {
        const double radius = 0.1 * i;
        // cos 0 is exactly 1, so entry 0 is the radius itself. Entry 181 is the y at 90 degrees.
        EXPECT_EQ(CirclePoints(radius)[0], static_cast<float>(radius)) << radius;
        EXPECT_EQ(CirclePoints(radius)[2 * 90 + 1],
                  static_cast<float>(radius * std::sin(std::numbers::pi / 2)))
            << radius;
    }
}

TEST_F(DrawPrimitives, CircleLeavesThePointSizeAtOne)
{
    b2CircleShape shape;
    shape.m_radius = 1;
    const b2Fixture *fixture = AddShape({0, 0}, 0, shape);
    GlReset();
    // A size other than 1 is set first, so that a final size of 1 can only come from the draw.
    glPointSize(3);

    DrawCircleShape(fixture, fixture->GetBody()->GetTransform());

    EXPECT_EQ(GlPointSize(), 1.0f);
}

TEST_F(DrawPrimitives, PrimitivesLeaveColourAndPointSizeAlone)
{
    b2PolygonShape box;
    box.SetAsBox(1, 1);
    const b2Fixture *fixture = AddShape({0, 0}, 0, box);
    GlReset();
    glColor3f(0.25f, 0.5f, 0.75f);
    glPointSize(4);

    DrawPolygonShape(fixture, fixture->GetBody()->GetTransform());
    DrawRotatedLine(0, 0, 1, 0);

    // The one colour call is the test's own, made after the reset, so the drawing must add none.
    EXPECT_EQ(GlCallsNamed("glColor3f").size(), 1u);
    EXPECT_EQ(GlPointSize(), 4.0f);
    // glColor3f sets alpha to 1, hence the fourth component.
    for (const TGlVertex &vertex : GlVertices())
        EXPECT_EQ(vertex.Colour, (TGlColour{0.25f, 0.5f, 0.75f, 1}));
}
} // namespace
