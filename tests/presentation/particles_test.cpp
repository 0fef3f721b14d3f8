/*
 * Tests how particles move, age and expire, and how TParticleManager hands out its fixed set of
 * slots, with no drawing involved. An add takes the first slot that is empty or holds a dead
 * particle, and is dropped when there is none. Count tells how many slots have been used so far
 * and doesn't fall, LiveEnd marks where the walk over the slots stops, and LiveCount gives the
 * particles still alive. Particles die only in an update, so the tests call UpdateAll before they
 * look for free slots.
 */
#include "presentation/eng_particles.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A particle that expires at its first update.
constexpr float kShortLife = 0.005f;

TEST(Particles, NewManagerIsEmpty)
{
    auto manager = std::make_unique<TParticleManager>();
    EXPECT_EQ(manager->Count, 0);
    manager->UpdateAll();
    EXPECT_EQ(manager->Count, 0);
    EXPECT_EQ(manager->LiveCount(), 0);
    // Slots hold no particle until an add first reaches them.
    for (const auto &slot : manager->Particles)
        EXPECT_EQ(slot, nullptr);
}

TEST(Particles, MovesWithTheVelocityOfTheStepBeforeAndExpiresAtThe101stUpdate)
{
    auto manager = std::make_unique<TParticleManager>();
    manager->AddParticle(1, 2, 0.1f, 0, 0, -0.01f, 1.0f);
    ASSERT_EQ(manager->Count, 1);
    // The reference is good only while slot 0 keeps its particle; an add that reused the slot
    // would put another object there, so none follows in this test.
    const TParticle &particle = *manager->Particles[0];

    manager->UpdateAll();
    // Position moves before velocity changes. The first update leaves Y at 2 and makes VY -0.01;
    // the second takes Y to 1.99 and VY to -0.02.
    EXPECT_FLOAT_EQ(particle.X, 1.1f);
    EXPECT_FLOAT_EQ(particle.Y, 2);
    EXPECT_FLOAT_EQ(particle.Life, 0.99f);

    manager->UpdateAll();
    EXPECT_FLOAT_EQ(particle.X, 1.2f);
    EXPECT_FLOAT_EQ(particle.Y, 1.99f);
    EXPECT_FLOAT_EQ(particle.VY, -0.02f);

    // With 0.01 lost per update, 100 updates use up a life of 1, yet the particle still counts as
    // alive; it takes one more to kill it.
    for (int update = 3; update <= 100; ++update)
        manager->UpdateAll();
    EXPECT_FALSE(particle.Dead);
    EXPECT_EQ(manager->LiveCount(), 1);

    manager->UpdateAll();
    EXPECT_TRUE(particle.Dead);
    EXPECT_EQ(manager->LiveCount(), 0);

    // A dead particle stands still.
    const float x = particle.X, life = particle.Life;
    manager->UpdateAll();
    EXPECT_EQ(particle.X, x);
    EXPECT_EQ(particle.Life, life);
}

TEST(Particles, LifeSetsTheUpdateOfExpiry)
{
    struct TCase
    {
        float Life;
        int ExpiresAt;
    };
    // The expected update is Life / 0.01 + 1, so 1.5 gives 151. kShortLife is less than one step
    // and is gone at the first.
    for (const TCase c : {TCase{1.0f, 101}, TCase{1.5f, 151}, TCase{0.5f, 51}, TCase{kShortLife, 1}})
    {
        SCOPED_TRACE(c.Life);
        TParticle particle(0, 0, 0, 0, 0, 0, c.Life);
        for (int update = 1; update < c.ExpiresAt; ++update)
            particle.Update();
        EXPECT_FALSE(particle.Dead);
        particle.Update();
        EXPECT_TRUE(particle.Dead);
    }
}

TEST(Particles, AddTakesTheFirstEmptyOrDeadSlot)
{
    auto manager = std::make_unique<TParticleManager>();
    for (int i = 0; i < 3; ++i)
        manager->AddParticle(0, 0, 0, 0, 0, 0, 1);
    // Goes into slot 3, between live ones, so that the single update below frees a slot in the
    // middle.
    manager->AddParticle(0, 0, 0, 0, 0, 0, kShortLife);
    manager->AddParticle(0, 0, 0, 0, 0, 0, 1);
    ASSERT_EQ(manager->Count, 5);
    manager->UpdateAll();
    ASSERT_TRUE(manager->Particles[3]->Dead);

    manager->AddNumber(7, 9, 9, 0, 0, 0, 0, 1);

    // A reused slot was counted when it was first filled, so Count stays at 5.
    EXPECT_EQ(manager->Count, 5);
    // The slot now holds an object of another type: the add replaces the dead particle instead of
    // resetting its fields.
    const auto *number = dynamic_cast<const TNumberParticle *>(manager->Particles[3].get());
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->Number, 7);
    EXPECT_EQ(number->X, 9);
    EXPECT_FALSE(number->Dead);

    // With no dead slot left the next one goes to the first empty slot.
    manager->AddParticle(0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(manager->Count, 6);
    EXPECT_NE(manager->Particles[5], nullptr);
}

// The walk ends after the last live particle; Count and the choice of slots stay as they were.
TEST(Particles, ExpiredParticlesAtTheEndAreNoLongerWalked)
{
    auto manager = std::make_unique<TParticleManager>();
    manager->AddParticle(0, 0, 0, 0, 0, 0, kShortLife);
    manager->AddParticle(0, 0, 0, 0, 0, 0, 1);
    for (int i = 0; i < 10; ++i)
        manager->AddParticle(0, 0, 0, 0, 0, 0, kShortLife);
    manager->UpdateAll();
    EXPECT_EQ(manager->Count, 12);
    // Slot 1 holds the only live particle, so the walk ends just past it. Slot 0 is dead too but
    // lies before it and is still walked.
    EXPECT_EQ(manager->LiveEnd, 2);
    EXPECT_EQ(manager->LiveCount(), 1);
    // The two adds take the dead slots 0 and 2. Only the second lies past the end of the walk, and
    // it moves LiveEnd from 2 to 3.
    manager->AddParticle(5, 0, 0, 0, 0, 0, 1);
    manager->AddParticle(6, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(manager->Particles[0]->X, 5);
    EXPECT_EQ(manager->Particles[2]->X, 6);
    EXPECT_EQ(manager->Count, 12);
    EXPECT_EQ(manager->LiveEnd, 3);
    EXPECT_EQ(manager->LiveCount(), 3);
}

TEST(Particles, AllSlotsLiveDropsTheAdd)
{
    auto manager = std::make_unique<TParticleManager>();
    // Slot 500's particle expires at the first update, the others live on.
    for (int i = 0; i < TParticleManager::kSlots; ++i)
        manager->AddParticle(static_cast<float>(i), 0, 0, 0, 0, 0, i == 500 ? 0.005f : 1);
    ASSERT_EQ(manager->Count, TParticleManager::kSlots);
    EXPECT_TRUE(manager->Full());

    // Every particle's X is its slot number, so the -1 of these two adds would show up in the loop
    // below if either had overwritten a slot.
    manager->AddParticle(-1, 0, 0, 0, 0, 0, 1);
    manager->AddNumber(5, -1, 0, 0, 0, 0, 0, 1);

    EXPECT_EQ(manager->Count, TParticleManager::kSlots);
    EXPECT_EQ(manager->LiveCount(), TParticleManager::kSlots);
    for (int i = 0; i < TParticleManager::kSlots; ++i)
        EXPECT_EQ(manager->Particles[i]->X, static_cast<float>(i));

    // Once one expires its slot is free again.
    manager->UpdateAll();
    ASSERT_TRUE(manager->Particles[500]->Dead);
    EXPECT_FALSE(manager->Full());
    // Slot 500 is the only free one, so this add must land there and fill the manager again.
    manager->AddParticle(-1, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(manager->Particles[500]->X, -1);
    EXPECT_TRUE(manager->Full());
    EXPECT_EQ(manager->Count, TParticleManager::kSlots);
}

TEST(Particles, CountStaysAtItsHighestAfterAllExpire)
{
    auto manager = std::make_unique<TParticleManager>();
    for (int i = 0; i < 10; ++i)
        manager->AddParticle(0, 0, 0, 0, 0, 0, kShortLife);
    manager->UpdateAll();

    EXPECT_EQ(manager->Count, 10);
    EXPECT_EQ(manager->LiveCount(), 0);

    // Goes into slot 0, dead but already counted, so LiveCount rises while Count stays at 10.
    manager->AddParticle(0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(manager->Count, 10);
    EXPECT_EQ(manager->LiveCount(), 1);
    EXPECT_FALSE(manager->Particles[0]->Dead);
}
} // namespace
