/*
 * Feeds hand-made contact points to the contact listener and checks how ball, map and score react,
 * without running a physics step. Persist puts a point into the buffer, ProcessContacts then acts
 * on the buffered points for the ball, and ClearContacts empties the buffer as between two steps.
 * Add is tested on its own, since it can throw sparks at once, before any processing. Ball, map,
 * score and particles carry over between the rows of a test, so rows reset what matters or compare
 * differences.
 */
#include "frame/pin_game.h"
#include "physics/eng_box2d.h"
#include "presentation/eng_particles.h"
#include "support/game_fixture.h"
#include "table/pin_ball.h"
#include "table/pin_contact_listener.h"
#include "table/pin_flipper.h"
#include "table/pin_map.h"
#include "table/pin_map_objects.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

namespace
{
class ContactListenerTest : public TGameFixture
{
  protected:
    // A recorded point between an object's sensor and the ball, as the step would leave it.
    void Record(int32_t objectIndex)
    {
        // The object is shape1 and the ball shape2. The position is the ball's centre, not a true
        // touching point.
        TContactPoint point{};
        point.shape1 = Map.Objects[objectIndex]->Shape;
        point.shape2 = Ball.Shape;
        point.position = Ball.Body->GetPosition();
        point.normal = b2Vec2(0, 1);
        ContactListener->Persist(point);
    }
    void MoveBall(const b2Vec2 &position)
    {
        Ball.Body->SetTransform(position, 0);
    }
    int32_t NumberParticles() const
    {
        int32_t n = 0;
        // Particles of other kinds and empty entries both make the cast give nullptr, so neither
        // is counted.
        for (int32_t i = 0; i < ParticleManager->Count; ++i)
            if (dynamic_cast<const TNumberParticle *>(ParticleManager->Particles[i].get()) != nullptr)
                ++n;
        return n;
    }
};

TEST_F(ContactListenerTest, HoleCapturesOnlyABallWhollyInsideIt)
{
    const b2Vec2 centre = Map.Objects[6]->Body->GetPosition();
    struct
    {
        float Offset;
        // The limit lies between 0.49 and 0.51: with a ball of radius 1.5 that puts the hole's rim
        // at about 2. At 3.4 the two circles still overlap, yet nothing is captured.
        bool Captured;
    } cases[] = {{0, true}, {0.49f, true}, {0.51f, false}, {1.0f, false}, {3.4f, false}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Offset);
        // A capture in the row before would otherwise still count as a hold and decide this row.
        Ball.HoleTimer = 0;
        Ball.HoleIndex = -1;
        MoveBall(centre + b2Vec2(c.Offset, 0));
        ContactListener->ClearContacts();
        Record(6);
        ProcessContacts(Ball, *ContactListener);
        // The timer is 1 here because no ball update has counted it on yet.
        EXPECT_EQ(Ball.HoleTimer, c.Captured ? 1 : 0);
        EXPECT_EQ(Ball.HoleIndex, c.Captured ? 6 : -1);
        if (c.Captured)
        {
            // The kick of 300 along 38 degrees is about (236.4, 184.7), fixed at the moment of
            // capture.
            EXPECT_NEAR(Ball.HoleImpulse.x, std::cos(38 * b2_pi / 180) * 300, 1e-3);
            EXPECT_NEAR(Ball.HoleImpulse.y, std::sin(38 * b2_pi / 180) * 300, 1e-3);
        }
    }
}

TEST_F(ContactListenerTest, TriggerActsOncePerPassage)
{
    const auto *trigger = static_cast<const TMapObjectTrigger *>(Map.Objects[29].get());
    MoveBall(trigger->Body->GetPosition());
    // Each action flips the light. The number of steps is even, so a trigger that acted on every
    // step would end dark and fail the check for Lit.
    for (int step = 0; step < 10; ++step)
    {
        ContactListener->ClearContacts();
        Record(29);
        ProcessContacts(Ball, *ContactListener);
    }
    EXPECT_TRUE(trigger->Lit);
    EXPECT_EQ(Ball.RecentTriggers[3], 29);
    // Emptying the slot by hand does what the ball's update does once the ball has left the
    // trigger. The next contact is then a new passage and flips the light back off.
    Ball.RecentTriggers[3] = -1; // the ball has left and comes back
    ContactListener->ClearContacts();
    Record(29);
    ProcessContacts(Ball, *ContactListener);
    EXPECT_FALSE(trigger->Lit);
}

TEST_F(ContactListenerTest, AFifthTriggerReplacesSlotThree)
{
    // All four slots are taken, by triggers the ball is not touching. The new one overwrites slot
    // 3 and leaves slot 2 alone; without a free slot the trigger still has to be remembered, or it
    // would act again on the next step.
    Ball.RecentTriggers[0] = 31;
    Ball.RecentTriggers[1] = 32;
    Ball.RecentTriggers[2] = 33;
    Ball.RecentTriggers[3] = 34;
    MoveBall(Map.Objects[30]->Body->GetPosition());
    Record(30);
    ProcessContacts(Ball, *ContactListener);
    EXPECT_EQ(Ball.RecentTriggers[3], 30);
    EXPECT_EQ(Ball.RecentTriggers[2], 33);
}

TEST_F(ContactListenerTest, BonusTriggersScoreAndThrowNumbers)
{
    struct
    {
        // The amount of numbers does not follow from the points: 250 points throw 5 and 5000 throw
        // 24, and each number shows 250 whatever the trigger scores.
        int32_t Index, Points, Numbers;
    } cases[] = {{26, 250, 5}, {28, 250, 5}, {25, 1000, 8}, {24, 5000, 24}, {43, 2000, 12}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Index);
        const int32_t scoresBefore = Scores;
        const int32_t numbersBefore = NumberParticles();
        // Emptied for each row, so that a trigger remembered from before cannot keep this one from
        // acting.
        for (int32_t &slot : Ball.RecentTriggers)
            slot = -1;
        MoveBall(Map.Objects[c.Index]->Body->GetPosition());
        ContactListener->ClearContacts();
        Record(c.Index);
        ProcessContacts(Ball, *ContactListener);
        EXPECT_EQ(Scores - scoresBefore, c.Points);
        EXPECT_EQ(NumberParticles() - numbersBefore, c.Numbers);
        EXPECT_FALSE(static_cast<const TMapObjectTrigger *>(Map.Objects[c.Index].get())->Lit);
    }
    for (int32_t i = 0; i < ParticleManager->Count; ++i)
    {
        if (const auto *number = dynamic_cast<const TNumberParticle *>(ParticleManager->Particles[i].get()))
        {
            EXPECT_EQ(number->Number, 250);
        }
    }
}

TEST_F(ContactListenerTest, TheBufferHoldsAtMost2047PointsAndDropsTheRestWithoutReactions)
{
    TContactPoint point{};
    point.shape1 = Map.Objects[2]->Shape; // cylinder 2's sensor
    point.shape2 = Ball.Shape;
    point.normal = b2Vec2(0, 1);
    // Persist is called kMaxRecords times, and the count must then stand at 2047.
    for (int i = 0; i < TContactListener::kMaxRecords; ++i)
        ContactListener->Persist(point);
    EXPECT_EQ(ContactListener->Count, 2047);
    // A known speed makes a reaction visible: if the dropped point still bounced the ball off the
    // cylinder, the velocity would no longer be exactly (10, 0).
    Ball.Body->SetLinearVelocity(b2Vec2(10, 0));
    ContactListener->Add(point);
    EXPECT_EQ(ContactListener->Count, 2047);
    EXPECT_EQ(Scores, 0);
    EXPECT_EQ(Ball.Body->GetLinearVelocity(), b2Vec2(10, 0));
}

TEST_F(ContactListenerTest, SparksOnlyForKindsThatThrowThem)
{
    struct
    {
        const char *Name;
        b2Fixture *Shape;
        int32_t Sparks;
    } cases[] = {
        {"wall", Map.WallShapes[2], 0},
        {"flipper pivot without a tag", Flippers[0].PivotShape, 0},
        {"trigger", Map.Objects[29]->Shape, 0},
        {"kicker at rest", Map.Objects[14]->Shape, 1},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The ball stands still in every row, so the kicker's single spark does not depend on the
        // speed of the impact.
        Ball.Body->SetLinearVelocity(b2Vec2(0, 0));
        const int32_t before = ParticleManager->LiveCount();
        TContactPoint point{};
        point.shape1 = c.Shape;
        point.shape2 = Ball.Shape;
        ContactListener->ClearContacts();
        // Calls Add without ProcessContacts, so the sparks counted are those thrown when the
        // contact begins. The pivot row also covers a fixture whose body has no tag.
        ContactListener->Add(point);
        EXPECT_EQ(ParticleManager->LiveCount() - before, c.Sparks);
    }
}
} // namespace
