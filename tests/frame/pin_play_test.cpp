#include "frame/pin_game.h"
#include "physics/eng_box2d.h"
#include "presentation/eng_particles.h"
#include "support/game_fixture.h"
#include "table/pin_ball.h"
#include "table/pin_contact_listener.h"
#include "table/pin_flipper.h"
#include "table/pin_map.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
class Kicks : public TGameFixture
{
  protected:
    // Sends the ball from start along direction at the given speed and returns the velocity right after the
    // first update in which the object kicked it (its speed jumps to about 75).
    b2Vec2 KickVelocity(const b2Vec2 &start, const b2Vec2 &direction, float speed)
    {
        PlaceBall(start.x, start.y, direction.x * speed, direction.y * speed);
        for (int i = 0; i < 60; ++i)
        {
            Updates(1);
            const b2Vec2 v = Ball.Body->GetLinearVelocity();
            if (v.Length() > 50)
                return v;
        }
        return b2Vec2(0, 0);
    }
};

TEST_F(Kicks, ObjectsKickTheBallAwayAlongTheNormalAt75UnitsPerSecondInEveryGame)
{
    const b2Vec2 cylinder(-4, 6);
    const b2Vec2 kickerNormal(std::sin(38 * b2_pi / 180), -std::cos(38 * b2_pi / 180));
    const b2Vec2 huinyaNormal(std::sin(63 * b2_pi / 180), std::cos(63 * b2_pi / 180));
    struct
    {
        const char *Name;
        b2Vec2 Start, Direction, Normal;
    } cases[] = {
        {"cylinder 2 from above", cylinder + b2Vec2(0, 4.5f), b2Vec2(0, -1), b2Vec2(0, 1)},
        {"cylinder 2 from the left", cylinder + b2Vec2(-4.5f, 0), b2Vec2(1, 0), b2Vec2(-1, 0)},
        {"kicker 16", b2Vec2(-17.5f, 14.5f) + 4 * kickerNormal, -kickerNormal, kickerNormal},
        {"huinya 0", b2Vec2(-15, -11) + 3 * huinyaNormal, -huinyaNormal, huinyaNormal},
    };
    for (int game = 0; game < 3; ++game)
    {
        for (const auto &c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.Name << ", game " << game);
            const b2Vec2 v = KickVelocity(c.Start, c.Direction, 20);
            EXPECT_NEAR(v.Length(), 75, 1.5);
            b2Vec2 along = v;
            along.Normalize();
            EXPECT_GT(b2Dot(along, c.Normal), 0.97f);
        }
        // Lost balls and a restart re-create bodies, which must not change the direction of a kick.
        LoseBall();
        Updates(1);
        LoseBall();
        Updates(1);
        RestartGame();
        Updates(1);
    }
}

// The ids of the points between the ball and shape stored in the last update, in the order they came.
std::vector<uint32_t> BallPointIds(const b2Fixture *shape)
{
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < ContactListener->Count; ++i)
    {
        const TContactPoint &r = ContactListener->Records[i];
        if ((r.shape1 == shape && r.shape2 == Ball.Shape) || (r.shape2 == shape && r.shape1 == Ball.Shape))
            ids.push_back(r.id);
    }
    return ids;
}

class GatePlay : public TGameFixture
{
  protected:
    bool TouchesGate() const
    {
        return !BallPointIds(Map.WallShapes[kGateWall]).empty();
    }
    // Runs updates until the ball touches the gate (at most 60); false if it never does.
    bool UpdatesUntilGateTouched()
    {
        for (int i = 0; i < 60; ++i)
        {
            Updates(1);
            if (TouchesGate())
                return true;
        }
        return false;
    }
    // The highest and lowest height of the ball over n updates.
    std::pair<float, float> HeightRange(int n)
    {
        float low = Ball.Body->GetPosition().y;
        float high = low;
        for (int i = 0; i < n; ++i)
        {
            Updates(1);
            low = std::min(low, Ball.Body->GetPosition().y);
            high = std::max(high, Ball.Body->GetPosition().y);
        }
        return {low, high};
    }
    // The state a later depletion starts from: the ball already small, the gate closed.
    void ShrinkBall()
    {
        Ball.Health = 0;
        Updates(1);
        CloseGate(Map);
        ASSERT_EQ(Ball.SizeLevel, 1);
    }
};

TEST_F(GatePlay, ABallRisingAtTheGateFollowsTheStateTheGateHadWhenTheyMet)
{
    struct
    {
        const char *Name;
        bool OpenOnArrival;
        bool CloseWhileCrossing;
        bool Passes;
    } cases[] = {
        {"closed: it bounces back", false, false, false},
        {"open: it passes", true, false, true},
        {"closed while the ball crosses it: it keeps passing", true, true, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Name);
        RestartGame();
        Updates(1);
        if (c.OpenOnArrival)
            OpenGate(Map);
        // Right of the speeders, under the open stretch of wall 16.
        PlaceBall(14, 27, 0, 20);
        ASSERT_TRUE(UpdatesUntilGateTouched());
        if (c.CloseWhileCrossing)
            CloseGate(Map);
        const auto [low, high] = HeightRange(40);
        EXPECT_EQ(high > 34, c.Passes) << high;
        EXPECT_EQ(high < 31, !c.Passes) << high;
        EXPECT_EQ(GateOpen(Map), c.OpenOnArrival && !c.CloseWhileCrossing);
        // The gate is a wall: it neither scores nor throws sparks.
        EXPECT_EQ(Scores, 0);
        EXPECT_EQ(ParticleManager->LiveCount(), 0);
    }
}

TEST_F(GatePlay, ABallRestingOnTheGateWhenItOpensRestsUntilItLeavesThenFallsThrough)
{
    ShrinkBall();
    // Left of the upper bat, on top of the gate.
    PlaceBall(-4, 31.5f + kSmallBallRadius + 0.2f);
    ASSERT_TRUE(UpdatesUntilGateTouched());
    Updates(30);
    const float resting = Ball.Body->GetPosition().y;
    EXPECT_NEAR(resting, 31.5f + kSmallBallRadius, 0.05f);

    // A depletion in the lower part opens the gate under the ball.
    Ball.Health = 0;
    Updates(1);
    ASSERT_TRUE(GateOpen(Map));
    const auto [low, high] = HeightRange(60);
    EXPECT_NEAR(low, resting, 0.02f);
    EXPECT_NEAR(high, resting, 0.02f);
    EXPECT_TRUE(TouchesGate());

    // Lifted off, the ball meets the gate again in a new contact, which lets it through.
    PlaceBall(-4, 34);
    EXPECT_LT(HeightRange(60).first, 31 - 0.5f - kSmallBallRadius);
    EXPECT_EQ(Scores, 0);
    EXPECT_EQ(ParticleManager->LiveCount(), 0);
}

class TiltedTable : public TGameFixture
{
  protected:
    // The table tilted to the left, so the ball presses against whatever lies left of it.
    void WriteSettings() override
    {
        WriteFile("physics.ini", "[world]\ngravity_x=-5\n");
    }
};

TEST_F(TiltedTable, ABallSlidingDownTheBatOntoItsTipIsHitAgainInALaterUpdate)
{
    // Against the right face of the lower bat (edge 1 of its box, vertices in Box2D's order), just above its
    // tip at y -29.75, slowly enough to touch the tip's corner before falling past it.
    PlaceBall(0.5f + kBallRadius - 0.005f, -29.5f, 0, -1);
    const b2Fixture *bat = Flippers[0].BatShape;
    std::vector<int> hitUpdates;
    int update = 0;
    bool tipSeen = false;
    while (!tipSeen && update < 120)
    {
        const float health = Ball.Health;
        Updates(1);
        ++update;
        const std::vector<uint32_t> ids = BallPointIds(bat);
        if (Ball.Health < health)
            hitUpdates.push_back(update);
        if (ids == std::vector<uint32_t>{EdgePointId(1), CornerPointId(1)})
        {
            // The face point ends, then the tip point begins and costs health once.
            tipSeen = true;
            EXPECT_LT(Ball.Health, health);
        }
        else if (!ids.empty())
        {
            EXPECT_EQ(ids, std::vector<uint32_t>{EdgePointId(1)}) << "update " << update;
        }
    }
    ASSERT_TRUE(tipSeen);
    ASSERT_EQ(hitUpdates.size(), 2u);
    EXPECT_LT(hitUpdates[0], hitUpdates[1]);
}

class WeakKicks : public TGameFixture
{
  protected:
    // Kicks that only stop the ball, so it stays on the strips it slides along.
    void WriteSettings() override
    {
        WriteFile("physics.ini", "[map]\nhuini_restitution=0\n");
    }
};

TEST_F(WeakKicks, ABallSlidingAcrossAKickersCornerIsKickedAgain)
{
    // On top of wall 11, whose kicker 15 reaches above it; the ball slides down to the lower end and over
    // the corner to kicker 14.
    PlaceBall(18.18f, 13.6f);
    const b2Fixture *kickers[] = {Map.Objects[14]->Shape, Map.Objects[15]->Shape};
    int kicksOnANewFeature = 0;
    for (int update = 0; update < 80; ++update)
    {
        const int32_t scores = Scores;
        Updates(1);
        for (const b2Fixture *kicker : kickers)
        {
            const std::vector<uint32_t> ids = BallPointIds(kicker);
            if (ids.size() != 2)
                continue;
            // The old point ends, the new one begins and kicks: the kicker's 20 points.
            SCOPED_TRACE(update);
            EXPECT_NE(ids[0], ids[1]);
            EXPECT_EQ(Scores - scores, 20);
            ++kicksOnANewFeature;
        }
    }
    EXPECT_GE(kicksOnANewFeature, 1);
}
} // namespace
