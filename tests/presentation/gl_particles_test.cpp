/*
 * Checks how particles fade, expire and are drawn, with or without a number as text. Particles are
 * added to a manager, aged by UpdateAll and turned into GL calls by DrawAll, which the recorder
 * keeps for comparison. The camera height is the global CameraY, so the fixture puts it back after
 * each test.
 */
#include "frame/pin_game.h"
#include "presentation/eng_particles.h"
#include "support/gl_recorder.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The calls for one point in order. Tests rely on the positions: 0 is the colour, 1 the size, 3
// the begin, 4 the vertex and 7 the size going back to 1.
const std::vector<std::string> kPointCalls{"glColor3f",  "glPointSize", "glPushMatrix", "glBegin",
                                           "glVertex2f", "glEnd",       "glPopMatrix",  "glPointSize"};

class ParticleDrawing : public ::testing::Test
{
  protected:
    TRecordingEngine Recording;
    std::unique_ptr<TParticleManager> Manager = std::make_unique<TParticleManager>();
    float SavedCameraY = CameraY;

    // Restoring in the destructor also covers tests that a failed ASSERT ends early.
    ~ParticleDrawing() override
    {
        CameraY = SavedCameraY;
    }
};

TEST_F(ParticleDrawing, EmptyManagerDrawsNothing)
{
    Manager->DrawAll(CameraY);
    EXPECT_TRUE(GlCalls().empty());
}

TEST_F(ParticleDrawing, PointFadesAsItAgesAndIsNotDrawnOnceExpired)
{
    // One update moves x from 1 to 1.1 and takes life from 1 to 0.99, which is drawn as the grey
    // level.
    Manager->AddParticle(1, 2, 0.1f, 0, 0, -0.01f, 1.0f);
    Manager->UpdateAll();
    Manager->DrawAll(CameraY);

    EXPECT_EQ(GlCallNames(), kPointCalls);
    const std::vector<TGlCall> &calls = GlCalls();
    EXPECT_EQ(calls[0].Args, (std::vector<float>{0.99f, 0.99f, 0.99f}));
    EXPECT_EQ(calls[1].Args[0], 2.0f);
    EXPECT_EQ(calls[3].Args[0], GL_POINTS);
    EXPECT_EQ(calls[4].Args, (std::vector<float>{1.1f, 2}));
    EXPECT_EQ(calls[7].Args[0], 1.0f);

    float previousGrey = calls[0].Args[0];
    // The point is still expected after update 100, where taking 0.01 from 1 nominally reaches 0,
    // and has to be gone after update 101.
    for (int update = 2; update <= 100; ++update)
    {
        Manager->UpdateAll();
        GlReset();
        Manager->DrawAll(CameraY);
        ASSERT_EQ(GlCallNames(), kPointCalls) << "update " << update;
        EXPECT_LT(GlCalls()[0].Args[0], previousGrey);
        previousGrey = GlCalls()[0].Args[0];
    }
    Manager->UpdateAll();
    GlReset();
    Manager->DrawAll(CameraY);
    EXPECT_TRUE(GlCalls().empty());
}

TEST_F(ParticleDrawing, NumberShowsItsPointAndItsTextInTheSameGrey)
{
    struct TCase
    {
        int32_t Number;
        float X, Y, Camera, Life;
        const char *Text;
        // Text is placed in pixels at x = 400 + 8 * X and y = 300 - 8 * (Y + Camera). For (-3, 4)
        // with camera -60 that gives 376 and 300 + 448 = 748.
        float TextX, TextY;
    };
    const TCase cases[] = {
        {250, 1, 2, 0, 0.5f, "250", 408, 284},
        {-75, -3, 4, -60, 0.25f, "-75", 376, 748},
        {0, 0, 0, 0, 1.5f, "0", 400, 300},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Text);
        // A new manager for each case, or the previous number would be drawn too.
        Manager = std::make_unique<TParticleManager>();
        Manager->AddNumber(c.Number, c.X, c.Y, 0, 0, 0, 0, c.Life);
        CameraY = c.Camera;
        GlReset();

        Manager->DrawAll(CameraY);

        std::vector<std::string> expected = kPointCalls;
        expected.insert(expected.end(),
                        {"glColor3f", "glPushMatrix", "glLoadIdentity", "TextOut", "glPopMatrix"});
        EXPECT_EQ(GlCallNames(), expected);
        const std::vector<TGlCall> texts = GlCallsNamed("TextOut");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].Text, c.Text);
        EXPECT_EQ(texts[0].Args, (std::vector<float>{0, c.TextX, c.TextY}));
        // Life is used as grey without a clamp, so the case with life 1.5 expects 1.5.
        const TGlColour grey{c.Life, c.Life, c.Life, 1};
        EXPECT_EQ(texts[0].Colour, grey);
        const std::vector<TGlVertex> points = GlVertices();
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].Colour, grey);
    }
}

TEST_F(ParticleDrawing, ExpiredNumberDrawsNothing)
{
    Manager->AddNumber(100, 0, 0, 0, 0, 0, 0, 0.005f);
    Manager->UpdateAll();
    Manager->DrawAll(CameraY);
    EXPECT_TRUE(GlCalls().empty());
}

TEST_F(ParticleDrawing, DrawAllGoesThroughTheSlotsInOrder)
{
    for (int i = 0; i < 3; ++i)
        Manager->AddParticle(static_cast<float>(i), 0, 0, 0, 0, 0, 1);
    // The middle slot is marked dead by hand. Drawing must pass over it and go on, leaving the
    // points with x 0 and 2.
    Manager->Particles[1]->Dead = true;

    Manager->DrawAll(CameraY);

    const std::vector<TGlVertex> points = GlVertices();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].X, 0);
    EXPECT_EQ(points[1].X, 2);
}
} // namespace
