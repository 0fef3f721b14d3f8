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
const TGlColour kStaticColour{0.5f, 0.9f, 0.5f, 1};

std::vector<std::string> Names(std::initializer_list<std::string> head, size_t vertices,
                               std::initializer_list<std::string> tail)
{
    std::vector<std::string> names(head);
    names.insert(names.end(), vertices, "glVertex2f");
    names.insert(names.end(), tail);
    return names;
}

void ExpectPoint(const TGlVertex &vertex, b2Vec2 expected)
{
    EXPECT_NEAR(vertex.X, expected.x, kTolerance);
    EXPECT_NEAR(vertex.Y, expected.y, kTolerance);
}

// A world with one static body at the position carrying the shape, drawn by the world with the shape flag.
void DrawWorldWithOneShape(const b2Vec2 &position, const b2Shape &shape)
{
    b2World world(b2Vec2(0, -10));
    TDebugDraw draw;
    draw.SetFlags(b2Draw::e_shapeBit);
    world.SetDebugDraw(&draw);
    b2BodyDef def;
    def.position = position;
    world.CreateBody(&def)->CreateFixture(&shape, 0);
    GlReset();
    world.DebugDraw();
}

TEST(DebugDraw, StaticBoxIsOneOutlineInTheStaticColour)
{
    TRecordingEngine recording;
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.25f);

    DrawWorldWithOneShape({1, 2}, box);

    EXPECT_EQ(GlCallNames(), Names({"glPushMatrix", "glColor4fv", "glBegin"}, 4, {"glEnd", "glPopMatrix"}));
    EXPECT_EQ(GlCalls()[2].Args[0], GL_LINE_LOOP);
    const std::vector<TGlVertex> vertices = GlVertices();
    ASSERT_EQ(vertices.size(), 4u);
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
    const b2Color colour(0.5f, 0.9f, 0.5f, 1);
    struct TCase
    {
        const char *Name;
        std::function<void()> Draw;
    };
    const TCase cases[] = {
        {"by the world",
         [] {
             b2CircleShape circle;
             circle.m_radius = 2;
             DrawWorldWithOneShape({3, 4}, circle);
         }},
        {"DrawCircle",
         [&] {
             TDebugDraw().DrawCircle({3, 4}, 2, colour);
         }},
        {"DrawSolidCircle with an axis",
         [&] {
             TDebugDraw().DrawSolidCircle({3, 4}, 2, {0.6f, -0.8f}, colour);
         }},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        GlReset();

        c.Draw();

        EXPECT_EQ(GlCallNames(), Names({"glPushMatrix", "glColor4fv", "glTranslatef", "glBegin"}, 361,
                                       {"glEnd", "glPopMatrix"}));
        EXPECT_EQ(GlCalls()[2].Args, (std::vector<float>{3, 4, 0}));
        EXPECT_EQ(GlCalls()[3].Args[0], GL_POINTS);
        const std::vector<TGlVertex> points = GlVertices();
        ASSERT_EQ(points.size(), 361u);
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
        void (TDebugDraw::*Draw)(const b2Vec2 *, int32, const b2Color &);
        int32 Count;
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

        EXPECT_EQ(GlCallNames(),
                  Names({"glPushMatrix", "glColor4fv", "glBegin"}, c.Drawn, {"glEnd", "glPopMatrix"}));
        EXPECT_EQ(GlCalls()[1].Args, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
        EXPECT_EQ(GlCalls()[2].Args[0], GL_LINE_LOOP);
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

    TDebugDraw().DrawTransform(transform);

    const std::vector<std::string> axis =
        Names({"glPushMatrix", "glColor4fv", "glBegin"}, 2, {"glEnd", "glPopMatrix"});
    std::vector<std::string> both = axis;
    both.insert(both.end(), axis.begin(), axis.end());
    EXPECT_EQ(GlCallNames(), both);
    EXPECT_EQ(GlCalls()[1].Args, (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(GlCalls()[8].Args, (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(GlCalls()[2].Args[0], GL_LINES);
    const std::vector<TGlVertex> vertices = GlVertices();
    ASSERT_EQ(vertices.size(), 4u);
    ExpectPoint(vertices[0], {1, 1});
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

        EXPECT_EQ(GlCallNames(), Names({"glPushMatrix", "glColor4fv", "glBegin"}, c.Vertices.size(),
                                       {"glEnd", "glPopMatrix"}));
        EXPECT_EQ(GlCalls()[1].Args, (std::vector<float>{0.9f, 0.7f, 0.7f, 1}));
        EXPECT_EQ(GlCalls()[2].Args[0], c.Mode);
        const std::vector<TGlVertex> vertices = GlVertices();
        ASSERT_EQ(vertices.size(), c.Vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i)
            ExpectPoint(vertices[i], c.Vertices[i]);
    }
}
} // namespace
