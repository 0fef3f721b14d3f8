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
} // namespace
