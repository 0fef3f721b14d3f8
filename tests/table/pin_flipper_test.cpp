/*
 * Plays the flippers through posted key messages, as a player would, and checks joint angles,
 * motor speed and the effect on the ball. A key counts as held from its WM_KEYDOWN to its
 * WM_KEYUP, and Updates gives the bats time to move in between. The last test skips the keys and
 * calls the contact listener directly to check the health a strike costs.
 */
#include "engine/eng_engine.h"
#include "engine/eng_headless.h"
#include "frame/game.h"
#include "physics/eng_box2d.h"
#include "physics/eng_utils.h"
#include "support/game_fixture.h"
#include "table/pin_ball.h"
#include "table/pin_contact_listener.h"
#include "table/pin_flipper.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

namespace
{
class FlipperTest : public TGameFixture
{
};

// 125 degrees is about 2.18 radians; the right key swings both joints to the positive limit and
// the left key to the negative one.
const float kLimit = DegToRad(125);

TEST_F(FlipperTest, BothBatsSwingToTheLimitsAndBackTogether)
{
    struct
    {
        const char *Name;
        int32_t Message, Key;
        float Angle;
    } steps[] = {
        {"right held", WM_KEYDOWN, VK_RIGHT, kLimit},
        {"released", WM_KEYUP, VK_RIGHT, 0},
        {"left held", WM_KEYDOWN, VK_LEFT, -kLimit},
        {"released again", WM_KEYUP, VK_LEFT, 0},
    };
    // The steps build on each other: each starts from the angle and the keys the one before left,
    // so their order matters.
    for (const auto &s : steps)
    {
        SCOPED_TRACE(s.Name);
        HeadlessPostMessage(s.Message, s.Key, 0);
        Updates(90);
        for (const TFlipper &f : Flippers)
            EXPECT_NEAR(f.Joint->GetJointAngle(), s.Angle, 0.03);
    }
    for (const TFlipper &f : Flippers)
        EXPECT_NEAR(f.Joint->GetMotorSpeed(), 0, 0.05);
}

TEST_F(FlipperTest, BothInputsHeldKeepTheLastMotorSpeed)
{
    HeadlessPostMessage(WM_KEYDOWN, VK_LEFT, 0);
    Updates(3);
    const float speed = Flippers[0].Joint->GetMotorSpeed();
    ASSERT_LT(speed, 0);
    HeadlessPostMessage(WM_KEYDOWN, VK_RIGHT, 0);
    Updates(5);
    // Compared exactly, since with both keys down the speed must not be written anew. Once left is
    // released only right is held, and the sign turns.
    EXPECT_EQ(Flippers[0].Joint->GetMotorSpeed(), speed);
    HeadlessPostMessage(WM_KEYUP, VK_LEFT, 0);
    Updates(1);
    EXPECT_GT(Flippers[0].Joint->GetMotorSpeed(), 0);
}

TEST_F(FlipperTest, RightSwingStrikesTheWaitingBallIntoPlayAndLeftSwingMissesIt)
{
    HeadlessPostMessage(WM_KEYDOWN, VK_LEFT, 0);
    Updates(30);
    EXPECT_FALSE(Ball.Body->IsAwake());
    HeadlessPostMessage(WM_KEYUP, VK_LEFT, 0);
    // Gives the bats time to swing back, so that the right swing starts from rest.
    Updates(60);
    EXPECT_FALSE(Ball.Body->IsAwake());
    HeadlessPostMessage(WM_KEYDOWN, VK_RIGHT, 0);
    Updates(20);
    EXPECT_TRUE(Ball.Body->IsAwake());
    EXPECT_GT(Ball.Body->GetLinearVelocity().Length(), 5);
}

TEST_F(FlipperTest, TwoBatContactsInOneStepCostHealthOnce)
{
    Ball.Body->SetLinearVelocity(b2Vec2(100, 100));
    TContactPoint point{};
    point.shape1 = Flippers[0].BatShape;
    point.shape2 = Ball.Shape;
    ContactListener->ClearContacts();
    ContactListener->OnFlipperHit(point);
    EXPECT_NEAR(Ball.Health, 45, 1e-4); // a strike at speed 141.42 costs 5
    // The second call costs nothing because the step has already had its hit. The shapes stay
    // swapped for the third call, which costs 5 again after ClearContacts, so the bat is
    // recognised on either side of the point.
    std::swap(point.shape1, point.shape2);
    ContactListener->OnFlipperHit(point);
    EXPECT_NEAR(Ball.Health, 45, 1e-4);
    ContactListener->ClearContacts();
    ContactListener->OnFlipperHit(point);
    EXPECT_NEAR(Ball.Health, 40, 1e-4);
}
} // namespace
