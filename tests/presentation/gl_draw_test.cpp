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
constexpr float kTolerance = 1e-5f;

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

    b2Fixture *AddShape(const b2Vec2 &position, float degrees, const b2Shape &shape)
    {
        b2BodyDef def;
        def.position = position;
        def.angle = Radians(degrees);
        return World.CreateBody(&def)->CreateFixture(&shape, 0);
    }
};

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
        GlReset();

        DrawPolygonShape(fixture, fixture->GetBody()->GetTransform());

        EXPECT_EQ(GlCallNames(),
                  (std::vector<std::string>{"glPushMatrix", "glBegin", "glVertex2f", "glVertex2f",
                                            "glVertex2f", "glEnd", "glPopMatrix"}));
        EXPECT_EQ(GlCalls()[1].Args[0], GL_LINE_LOOP);
        const std::vector<TGlVertex> vertices = GlVertices();
        ASSERT_EQ(vertices.size(), c.World.size());
        for (size_t i = 0; i < vertices.size(); ++i)
            ExpectPoint(vertices[i], c.World[i]);
    }
}

TEST_F(DrawPrimitives, PolygonWithEightVerticesDrawsAllEight)
{
    b2PolygonShape shape;
    shape.m_count = 8;
    for (int i = 0; i < 8; ++i)
        shape.m_vertices[i].Set(std::cos(Radians(45.0f * i)), std::sin(Radians(45.0f * i)));
    const b2Fixture *fixture = AddShape({5, -5}, 0, shape);
    GlReset();

    DrawPolygonShape(fixture, fixture->GetBody()->GetTransform());

    const std::vector<TGlVertex> vertices = GlVertices();
    ASSERT_EQ(vertices.size(), 8u);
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
        ASSERT_EQ(calls.size(), 4u + 361u + 2u);
        EXPECT_EQ(calls[0].Name, "glPushMatrix");
        EXPECT_EQ(calls[1].Name, "glTranslatef");
        EXPECT_NEAR(calls[1].Args[0], c.Centre.x, kTolerance);
        EXPECT_NEAR(calls[1].Args[1], c.Centre.y, kTolerance);
        EXPECT_EQ(calls[1].Args[2], 0);
        EXPECT_EQ(calls[2].Name, "glPointSize");
        EXPECT_EQ(calls[2].Args[0], 1.0f);
        EXPECT_EQ(calls[3].Name, "glBegin");
        EXPECT_EQ(calls[3].Args[0], GL_POINTS);
        EXPECT_EQ(calls[calls.size() - 2].Name, "glEnd");
        EXPECT_EQ(calls.back().Name, "glPopMatrix");

        const std::vector<TGlVertex> points = GlVertices();
        ASSERT_EQ(points.size(), 361u);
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

        EXPECT_EQ(GlCallNames(),
                  (std::vector<std::string>{"glPushMatrix", "glTranslatef", "glRotatef", "glBegin",
                                            "glVertex2f", "glVertex2f", "glEnd", "glPopMatrix"}));
        const std::vector<TGlCall> &calls = GlCalls();
        EXPECT_EQ(calls[1].Args, (std::vector<float>{float(c.X), float(c.Y), 0}));
        EXPECT_EQ(calls[2].Args, (std::vector<float>{float(c.Degrees), 0, 0, 1}));
        EXPECT_EQ(calls[3].Args[0], GL_LINES);
        EXPECT_EQ(calls[4].Args, (std::vector<float>{0, 0}));
        EXPECT_EQ(calls[5].Args, (std::vector<float>{float(c.Length), 0}));
        const std::vector<TGlVertex> vertices = GlVertices();
        ASSERT_EQ(vertices.size(), 2u);
        ExpectPoint(vertices[0], {float(c.X), float(c.Y)});
        ExpectPoint(vertices[1], c.End);
    }
}

TEST_F(DrawPrimitives, CircleLeavesThePointSizeAtOne)
{
    b2CircleShape shape;
    shape.m_radius = 1;
    const b2Fixture *fixture = AddShape({0, 0}, 0, shape);
    GlReset();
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

    EXPECT_EQ(GlCallsNamed("glColor3f").size(), 1u);
    EXPECT_EQ(GlPointSize(), 4.0f);
    for (const TGlVertex &vertex : GlVertices())
        EXPECT_EQ(vertex.Colour, (TGlColour{0.25f, 0.5f, 0.75f, 1}));
}
} // namespace
