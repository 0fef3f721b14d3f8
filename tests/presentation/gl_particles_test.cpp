/*
 * Checks the GL calls that TParticleManager::DrawAll makes, using a recording engine in place of a
 * real renderer. Particles are added, aged with UpdateAll or marked dead by hand, then drawn; the
 * tests read back the call names, the vertices and the text. Live neighbours share one draw of
 * points, with each particle's remaining life as its grey, and a number closes the run to put its
 * text on top. GlReset between draws keeps the calls of one frame apart from those of the next.
 */
#include "frame/pin_game.h"
#include "presentation/eng_particles.h"
#include "support/gl_recorder.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The points of a run of particles: one draw from the vertex and colour arrays, the current colour left at
// the last point's grey.
const std::vector<std::string> kPointCalls{
    "glPointSize",     "glEnableClientState", "glColorPointer",       "glIsEnabled", "glEnableClientState",
    "glVertexPointer", "glDrawArrays",        "glDisableClientState", "glColor3fv",  "glPointSize"};

// Gives each test a fresh recorder and manager. CameraY is a global that a test may change, so its
// value is taken when the fixture is built and put back in the destructor, even after a failed
// assertion.
class ParticleDrawing : public ::testing::Test
{
  protected:
    TRecordingEngine Recording;
    std::unique_ptr<TParticleManager> Manager = std::make_unique<TParticleManager>();
    float SavedCameraY = CameraY;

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
    // The arguments are position, velocity, acceleration and life. One update moves X from 1 to
    // 1.1, while Y stays 2 because the downward velocity is still zero when the position moves.
    Manager->AddParticle(1, 2, 0.1f, 0, 0, -0.01f, 1.0f);
    Manager->UpdateAll();
    Manager->DrawAll(CameraY);

    EXPECT_EQ(GlCallNames(), kPointCalls);
    const std::vector<TGlCall> &calls = GlCalls();
    // Points are drawn at size 2, and the size is back at 1 when the run is over.
    EXPECT_EQ(calls.front().Args[0], 2.0f);
    EXPECT_EQ(calls.back().Args[0], 1.0f);
    EXPECT_EQ(calls[8].Args, (std::vector<float>{0.99f, 0.99f, 0.99f})) << "the current colour left behind";
    std::vector<TGlVertex> points = GlVertices();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].Mode, static_cast<GLenum>(GL_POINTS));
    EXPECT_EQ(points[0].X, 1.1f);
    EXPECT_EQ(points[0].Y, 2);
    EXPECT_EQ(points[0].Colour, (TGlColour{0.99f, 0.99f, 0.99f, 1}));

    float previousGrey = points[0].Colour[0];
    // Each update takes 0.01 off the life, so a life of 1 is drawn, ever darker, up to update 100;
    // the next update ends it.
    for (int update = 2; update <= 100; ++update)
    {
        Manager->UpdateAll();
        GlReset();
        Manager->DrawAll(CameraY);
        ASSERT_EQ(GlCallNames(), kPointCalls) << "update " << update;
        points = GlVertices();
        ASSERT_EQ(points.size(), 1u);
        EXPECT_LT(points[0].Colour[0], previousGrey);
        previousGrey = points[0].Colour[0];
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
        float TextX, TextY;
    };
    // The text position is in window pixels, 8 to a world unit from the centre (400, 300), with y
    // turned over: TextX = 400 + 8 * X and TextY = 300 - 8 * (Y + Camera). For the second case
    // that is 300 - 8 * (4 - 60) = 748.
    const TCase cases[] = {
        {250, 1, 2, 0, 0.5f, "250", 408, 284},
        {-75, -3, 4, -60, 0.25f, "-75", 376, 748},
        {0, 0, 0, 0, 1.5f, "0", 400, 300},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Text);
        Manager = std::make_unique<TParticleManager>();
        // No update follows, so the grey is exactly the life given. The life of 1.5 is recorded as
        // passed, without clamping to 1.
        Manager->AddNumber(c.Number, c.X, c.Y, 0, 0, 0, 0, c.Life);
        CameraY = c.Camera;
        GlReset();

        Manager->DrawAll(CameraY);

        std::vector<std::string> expected = kPointCalls;
        // The number's text comes after its point.
        expected.insert(expected.end(),
                        {"glColor3f", "glPushMatrix", "glLoadIdentity", "TextOut", "glPopMatrix"});
        EXPECT_EQ(GlCallNames(), expected);
        const std::vector<TGlCall> texts = GlCallsNamed("TextOut");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].Text, c.Text);
        EXPECT_EQ(texts[0].Args, (std::vector<float>{0, c.TextX, c.TextY}));
        const TGlColour grey{c.Life, c.Life, c.Life, 1};
        EXPECT_EQ(texts[0].Colour, grey);
        const std::vector<TGlVertex> points = GlVertices();
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].Colour, grey);
    }
}

TEST_F(ParticleDrawing, ExpiredNumberDrawsNothing)
{
    // The life is below the 0.01 that one update takes, so the number is dead before its first
    // draw and neither its point nor its text may appear.
    Manager->AddNumber(100, 0, 0, 0, 0, 0, 0, 0.005f);
    Manager->UpdateAll();
    Manager->DrawAll(CameraY);
    EXPECT_TRUE(GlCalls().empty());
}

TEST_F(ParticleDrawing, DrawAllGoesThroughTheSlotsInOrderInOneDrawEachInItsOwnGrey)
{
    for (int i = 0; i < 3; ++i)
        Manager->AddParticle(static_cast<float>(i), 0, 0, 0, 0, 0, 0.25f * static_cast<float>(i + 1));
    // Marked dead by hand, leaving a gap between two live slots; the gap must not split the draw.
    Manager->Particles[1]->Dead = true;

    Manager->DrawAll(CameraY);

    EXPECT_EQ(GlCallNames(), kPointCalls);
    const std::vector<TGlVertex> points = GlVertices();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].X, 0);
    EXPECT_EQ(points[0].Colour, (TGlColour{0.25f, 0.25f, 0.25f, 1}));
    EXPECT_EQ(points[1].X, 2);
    EXPECT_EQ(points[1].Colour, (TGlColour{0.75f, 0.75f, 0.75f, 1}));
    // Equal Primitive values mean that both points came from the same draw.
    EXPECT_EQ(points[0].Primitive, points[1].Primitive);
}

TEST_F(ParticleDrawing, ANumberEndsTheRunOfPointsSoThatLaterPointsComeOverItsText)
{
    Manager->AddParticle(0, 0, 0, 0, 0, 0, 1);
    Manager->AddNumber(50, 1, 0, 0, 0, 0, 0, 1);
    Manager->AddParticle(2, 0, 0, 0, 0, 0, 1);

    Manager->DrawAll(CameraY);

    // The number's own point belongs to the first run, so the text calls come after one full set
    // of point calls, and a second set follows for the last particle.
    std::vector<std::string> expected = kPointCalls;
    expected.insert(expected.end(),
                    {"glColor3f", "glPushMatrix", "glLoadIdentity", "TextOut", "glPopMatrix"});
    // The second run finds the vertex array still enabled. Six back from the end of these ten
    // names is index 4, the glEnableClientState after glIsEnabled, and that one is taken out
    // below.
    expected.insert(expected.end(), kPointCalls.begin(), kPointCalls.end());
    // The vertex array is enabled by then.
    expected.erase(expected.end() - 6);
    EXPECT_EQ(GlCallNames(), expected);
    const std::vector<TGlVertex> points = GlVertices();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].Primitive, points[1].Primitive);
    EXPECT_EQ(points[1].X, 1);
    // The last point is in a draw of its own, made after the text; in the first run it would lie
    // under the text.
    EXPECT_NE(points[2].Primitive, points[1].Primitive);
}
} // namespace
