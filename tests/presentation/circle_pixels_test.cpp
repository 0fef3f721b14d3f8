// A circle is drawn as a few segments along pixel rows and columns plus the points that may fall either side
// of a pixel edge. On the real renderer the pixels must be exactly those of all 361 points, wherever the
// circle falls against the pixel grid (centres and radii on pixel edges included), at several scales, and
// again when what was worked out is reused for the next frame.
#include "engine/eng_engine.h"
#include "engine/eng_gl.h"
#include "engine/eng_headless.h"
#include "presentation/eng_draw.h"
#include "support/game_fixture.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
constexpr int kWidth = 800;
constexpr int kHeight = 600;

class CirclePixels : public testing::Test
{
  protected:
    void SetUp() override
    {
        HeadlessUseOffscreenGL(true);
        exInit(&Engine, (Temp.Path() / "log.txt").c_str(), 0);
        HeadlessInit();
        ASSERT_TRUE(GLAvailable());
        EngineWindow->SetMode(0, kWidth, kHeight, 32, 75);
    }

    void TearDown() override
    {
        exFree();
    }

    // The table's view: the origin at the window's centre, y up, the given pixels per world unit.
    static void StartFrame(float scale)
    {
        glClearColor(0, 0, 0, 0);
        EngineRender->Clear(true, true, false);
        EngineRender->Set2DView(0, 0, kWidth, kHeight);
        glLoadIdentity();
        glTranslatef(400, 300, 0);
        glScalef(scale, -scale, 1);
        glColor3f(0.5f, 0.9f, 0.5f);
    }

    static std::vector<uint8_t> Frame()
    {
        int width = 0, height = 0;
        return HeadlessReadPixels(width, height);
    }

    TTempFolder Temp;
};

TEST_F(CirclePixels, LitPixelsAreThoseOfAll361Points)
{
    struct TCase
    {
        float Scale;
        float X, Y, Radius;
    };
    // Centres and radii that put points on pixel edges (whole and half world units at scale 8 are whole
    // pixels), just off them, and at arbitrary places; small circles with many points per pixel, large ones.
    const TCase cases[] = {
        {8, 0, 0, 1},
        {8, 0, 0, 2.5f},
        {8, 1.0625f, -3, 0.5f},
        {8, 3.001f, 2.999f, 1.5f},
        {8, -7.3f, 11.9f, 2.2f},
        {8, 0.0001f, 0, 3},
        {8, 12.5f, -20.25f, 0.35f},
        {9, 4.44f, -1.7f, 1.8f},
        {7, -2.1f, 5.55f, 4},
        {8.5f, 0.03125f, 0.5f, 1},
        {8, 22.2f, 33.3f, 0.7f},
        {8, -0.5f, -0.5f, 0.125f},
    };
    b2World world(b2Vec2(0, -10));
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.Scale << ", centre (" << c.X << ", " << c.Y
                                        << "), radius " << c.Radius);
        b2BodyDef def;
        def.position.Set(c.X, c.Y);
        b2CircleShape shape;
        shape.m_radius = c.Radius;
        const b2Fixture *fixture = world.CreateBody(&def)->CreateFixture(&shape, 0);

        StartFrame(c.Scale);
        glPushMatrix();
        glTranslatef(c.X, c.Y, 0);
        DrawVertexArray(GL_POINTS, CirclePoints(c.Radius), kCirclePoints);
        glPopMatrix();
        const std::vector<uint8_t> all = Frame();

        // The second frame reuses what was worked out for the first.
        for (int frame = 0; frame < 2; ++frame)
        {
            SCOPED_TRACE(frame == 0 ? "worked out" : "reused");
            StartFrame(c.Scale);
            DrawCircleShape(fixture, fixture->GetBody()->GetTransform());
            EXPECT_TRUE(Frame() == all);
        }
    }
}

// What VisibleBox leaves out must light no pixel, and what reaches into the window must light one: circles
// whose bounds lie just beyond the box on each side, then a pixel or two inside the window, at several
// views (the table's scale with the view scrolled by whole, fractional and shaken amounts).
TEST_F(CirclePixels, DrawingOutsideTheVisibleBoxLightsNothing)
{
    struct TView
    {
        float Scale, ShiftX, ShiftY;
    };
    const TView views[] = {{8, 0, 0}, {8, 0.37f, -57}, {8, -0.25f, 3.125f}, {9, 1.3f, 20.6f}};
    const float radius = 1.5f;
    for (const TView &v : views)
    {
        SCOPED_TRACE(testing::Message()
                     << "scale " << v.Scale << ", shift (" << v.ShiftX << ", " << v.ShiftY << ")");
        StartFrame(v.Scale);
        glTranslatef(v.ShiftX, v.ShiftY, 0);
        const TDrawBox box = VisibleBox(1);
        const TDrawBox window = VisibleBox(-2);
        // Centres just beyond each side of the box, then reaching two pixels into the window.
        const float gap = 1e-3f;
        const float outside[4][2] = {{box.MinX - radius - gap, (box.MinY + box.MaxY) / 2},
                                     {box.MaxX + radius + gap, (box.MinY + box.MaxY) / 2},
                                     {(box.MinX + box.MaxX) / 2, box.MinY - radius - gap},
                                     {(box.MinX + box.MaxX) / 2, box.MaxY + radius + gap}};
        const float inside[4][2] = {{window.MinX - radius, outside[0][1]},
                                    {window.MaxX + radius, outside[1][1]},
                                    {outside[2][0], window.MinY - radius},
                                    {outside[3][0], window.MaxY + radius}};
        for (int side = 0; side < 4; ++side)
        {
            SCOPED_TRACE(testing::Message() << "side " << side);
            for (const bool in : {false, true})
            {
                const float *centre = in ? inside[side] : outside[side];
                EXPECT_EQ(BoxesOverlap(box, TDrawBox{centre[0] - radius, centre[1] - radius,
                                                     centre[0] + radius, centre[1] + radius}),
                          in);
                StartFrame(v.Scale);
                glTranslatef(v.ShiftX, v.ShiftY, 0);
                glPushMatrix();
                glTranslatef(centre[0], centre[1], 0);
                DrawVertexArray(GL_POINTS, CirclePoints(radius), kCirclePoints);
                glPopMatrix();
                const std::vector<uint8_t> frame = Frame();
                const bool lit = std::any_of(frame.begin(), frame.end(), [](uint8_t b) { return b != 0; });
                EXPECT_EQ(lit, in);
            }
        }
    }
}
} // namespace
