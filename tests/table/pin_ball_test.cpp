/*
 * Tests the ball's own state from one update to the next: health and size, mass, the hold in a
 * hole and the slots of recently touched triggers. Some tests set a field or a position and call
 * UpdateBall directly; others run whole game updates through Updates, so that contacts and physics
 * take part. Section and PhysicsParams are globals, and the tests that change them here write the
 * usual value back at their end.
 */
#include "frame/ini_params.h"
#include "frame/pin_game.h"
#include "physics/eng_box2d.h"
#include "presentation/eng_particles.h"
#include "support/game_fixture.h"
#include "table/pin_ball.h"
#include "table/pin_contact_listener.h"
#include "table/pin_map.h"
#include "table/pin_map_objects.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
class BallTest : public TGameFixture
{
};

TEST_F(BallTest, HealthExactlyZeroIsDepletedTheFirstDepletionShrinksTheBallAndLaterOnesOnlyRefill)
{
    struct
    {
        float Health;
        bool Depleted;
    } cases[] = {{0.0f, true}, {-0.0f, true}, {-3.5f, true}, {0.001f, false}, {49.0f, false}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Health);
        // SizeLevel outlives a refill and the gate stays open, so each row needs a new ball and a
        // closed gate. The row with -0.0 holds because it compares equal to 0.
        FreeBall(Ball);
        CreateBall(Ball, World, b2Vec2(5, -23));
        CloseGate(Map);
        Ball.Health = c.Health;
        UpdateBall(Ball);
        EXPECT_EQ(Ball.Health, c.Depleted ? 50 : c.Health);
        EXPECT_EQ(Ball.SizeLevel, c.Depleted ? 1 : 2);
        EXPECT_FLOAT_EQ(CircleRadius(Ball.Shape), c.Depleted ? 1.2f : 1.5f);
        EXPECT_EQ(GateOpen(Map), c.Depleted);
    }
    // A second depletion refills only.
    Ball.Health = 0;
    // The last row left a ball of size level 2, so this depletion shrinks it to 1.2; the next one,
    // at -1, finds level 1 and changes only the health.
    UpdateBall(Ball);
    Ball.Health = -1;
    UpdateBall(Ball);
    EXPECT_EQ(Ball.SizeLevel, 1);
    EXPECT_FLOAT_EQ(CircleRadius(Ball.Shape), 1.2f);
    EXPECT_EQ(Ball.Health, 50);
}

TEST_F(BallTest, DepletionInTheUpperPartDoesNotOpenTheGate)
{
    Section = 2;
    Ball.Health = 0;
    UpdateBall(Ball);
    EXPECT_FALSE(GateOpen(Map));
    Section = 1;
}

TEST_F(BallTest, MassSettingMinusOneTakesTheMassFromTheCircle)
{
    EXPECT_FLOAT_EQ(Ball.Body->GetMass(), 4.0f);
    EXPECT_FLOAT_EQ(Ball.Body->GetInertia(), 1.5f);
    FreeBall(Ball);
    // The ball is freed and created again because the mass is applied when it is created. With -1
    // the mass is density 1 times the area, π · 1.5² = 7.07, instead of 4.
    PhysicsParams.ball.mass = -1;
    CreateBall(Ball, World, b2Vec2(5, -23));
    EXPECT_NEAR(Ball.Body->GetMass(), 1 * b2_pi * 1.5 * 1.5, 1e-4);
    PhysicsParams.ball.mass = 4;
}

TEST_F(BallTest, HoleHoldsTheBallForOneHundredUpdatesCountingTheCaptureThenThrowsItOut)
{
    const auto *hole = static_cast<const TMapObjectHole *>(Map.Objects[6].get());
    const b2Vec2 centre = hole->Body->GetPosition();
    PlaceBall(centre.x + 0.2f, centre.y);
    Updates(1);
    ASSERT_EQ(Ball.HoleIndex, 6);
    // Capture sets the timer to 1 and the same update already counts it on, so after update n of
    // the hold it reads n + 1, up to 100 after update 99.
    EXPECT_EQ(Ball.HoleTimer, 2);
    const b2Vec2 held = Ball.Body->GetPosition();
    for (int update = 2; update <= 99; ++update)
    {
        Updates(1);
        ASSERT_EQ(Ball.HoleTimer, update + 1);
        // These are ASSERTs so that the first wrong update ends the test instead of repeating the
        // failure in the rest of the loop.
        ASSERT_FALSE(Ball.Body->IsAwake());
        ASSERT_EQ(Ball.Body->GetPosition(), held);
    }
    // Taken just before the release, so that the difference of 20 belongs to that one update.
    const int32_t particlesBefore = ParticleManager->LiveCount();
    Updates(1); // the 100th update of the hold
    EXPECT_EQ(Ball.HoleTimer, -1);
    EXPECT_FLOAT_EQ(Ball.Health, 40);
    EXPECT_EQ(Scores, 1000);
    EXPECT_EQ(ParticleManager->LiveCount(), particlesBefore + 20);
    EXPECT_TRUE(Ball.Body->IsAwake());
    // 300 / mass 4 along 38 degrees, less one step of damping and gravity.
    const b2Vec2 v = Ball.Body->GetLinearVelocity();
    EXPECT_NEAR(std::atan2(v.y, v.x) * 180 / b2_pi, 38, 1.0);
    EXPECT_NEAR(v.Length(), 75, 1.0);
    EXPECT_FLOAT_EQ(Ball.Body->GetAngularVelocity(), 0);
}

TEST_F(BallTest, ReleasedBallIsNotCapturedAgainUntilItHasLeftTheHole)
{
    // The view rests on the upper part, where hole 10 is.
    Section = 2;
    CameraY = CameraTargetY = -60;
    // A timer of -1 means thrown out but still leaving the hole in HoleIndex, 0 means free to be
    // captured, and a positive value counts a hold.
    Ball.HoleTimer = -1;
    Ball.HoleIndex = 6;
    const b2Vec2 centre = Map.Objects[10]->Body->GetPosition();
    // Inside hole 10 but still counted as leaving hole 6: the leave test runs first, then no capture.
    PlaceBall(centre.x, centre.y);
    Updates(1);
    EXPECT_EQ(Ball.HoleIndex, 6);
    EXPECT_EQ(Ball.HoleTimer, 0); // far from hole 6: free again
    Updates(1);
    EXPECT_EQ(Ball.HoleIndex, 10);
    EXPECT_GT(Ball.HoleTimer, 0);
}

TEST_F(BallTest, LeavingATriggerFreesItsSlot)
{
    Ball.RecentTriggers[2] = 29;
    Ball.RecentTriggers[0] = 30;
    const b2Vec2 trigger = Map.Objects[29]->Body->GetPosition();
    Ball.Body->SetTransform(trigger + b2Vec2(2.4f, 0), 0);
    UpdateBall(Ball);
    EXPECT_EQ(Ball.RecentTriggers[2], 29); // 2.4 < 1 + 1.5: still overlapping
    // The circles touch at a distance of 1 + 1.5 = 2.5, so 2.6 frees slot 2. Slot 0 is empty by
    // then too, as the ball is nowhere near trigger 30.
    Ball.Body->SetTransform(trigger + b2Vec2(2.6f, 0), 0);
    UpdateBall(Ball);
    EXPECT_EQ(Ball.RecentTriggers[2], -1);
    EXPECT_EQ(Ball.RecentTriggers[0], -1);
}
} // namespace
