/*
 * Drives the whole headless game through long runs and checks that nothing piles up or turns into
 * NaN or infinity. One test compares counts of world and table objects after the first restart and
 * after a thousand more. The other samples contact and particle peaks after each update and
 * inspects the bodies once every 60 updates. Both start from the fixture's fresh game with its
 * fixed random seed.
 */
#include "engine/eng_engine.h"
#include "engine/eng_headless.h"
#include "frame/pin_game.h"
#include "physics/eng_box2d.h"
#include "presentation/eng_particles.h"
#include "support/game_fixture.h"
#include "table/pin_ball.h"
#include "table/pin_contact_listener.h"
#include "table/pin_flipper.h"
#include "table/pin_map.h"
#include "tools/sim_autoplay.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
class Soak : public TGameFixture
{
};

// The defaulted comparison covers all three counts, so a single EXPECT_EQ detects a change in any
// of them.
struct TLiveCounts
{
    int Bodies = 0, Joints = 0, Objects = 0;
    bool operator==(const TLiveCounts &) const = default;
};

// Entries of Map.Objects may be null; only the others count, so empty slots do not look like
// leaked objects.
TLiveCounts CountLive()
{
    TLiveCounts counts;
    counts.Bodies = World->GetBodyCount();
    counts.Joints = World->GetJointCount();
    for (const auto &object : Map.Objects)
        counts.Objects += object ? 1 : 0;
    return counts;
}

TEST_F(Soak, AThousandRestartsLeaveTheSameWorldTableAndParticles)
{
    // The baseline is taken one restart and two updates in, the same point after a restart at
    // which the final count is taken.
    RestartGame();
    Updates(2);
    const TLiveCounts first = CountLive();
    for (int i = 0; i < 1000; ++i)
    {
        // A little play between restarts, so contacts and particles exist when the world goes.
        PlaceBall(-4, 10, 0, -20);
        Updates(3);
        RestartGame();
    }
    Updates(2);
    EXPECT_EQ(CountLive(), first);
    EXPECT_EQ(ContactListener->Count, 0);
    EXPECT_LE(ParticleManager->Count, TParticleManager::kSlots);
}

bool Finite(const b2Vec2 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// One hour of play at 60 updates a second: the built-in player with random extra inputs on top.
TEST_F(Soak, AnHourOfPlayStaysFiniteAndWithinItsBounds)
{
    TAutoplay player(11);
    std::mt19937 random(5);
    const int32_t messages[][2] = {
        {WM_KEYDOWN, VK_LEFT},   {WM_KEYUP, VK_LEFT},         {WM_KEYDOWN, VK_RIGHT}, {WM_KEYUP, VK_RIGHT},
        {WM_LBUTTONDOWN, 0},     {WM_LBUTTONUP, 0},           {WM_RBUTTONDOWN, 0},    {WM_RBUTTONUP, 0},
        {WM_KEYUP, VK_SNAPSHOT}, {0x200, 0} /* mouse move */,
    };
    int32_t maxContacts = 0, maxParticles = 0;
    for (int update = 1; update <= 216000; ++update)
    {
        player.BeforeUpdate();
        // About one update in 50 posts an extra message, some 4320 over the run; the restart key
        // comes about 11 times.
        if (random() % 50 == 0)
        {
            const auto &m = messages[random() % std::size(messages)];
            HeadlessPostMessage(m[0], m[1], 0);
        }
        if (random() % 20000 == 0)
            HeadlessPostMessage(WM_KEYUP, 'R', 0);
        HeadlessUpdate();
        // Peaks are kept after each update, since a brief excess could be gone again by the end.
        maxContacts = std::max(maxContacts, ContactListener->Count);
        maxParticles = std::max(maxParticles, ParticleManager->Count);
        if (update % 60 == 0)
        {
            for (const b2Body *body = World->GetBodyList(); body != nullptr; body = body->GetNext())
            {
                ASSERT_TRUE(Finite(body->GetPosition())) << "update " << update;
                ASSERT_TRUE(Finite(body->GetLinearVelocity())) << "update " << update;
                ASSERT_TRUE(std::isfinite(body->GetAngle())) << "update " << update;
            }
            ASSERT_TRUE(std::isfinite(Ball.Health)) << "update " << update;
        }
        ASSERT_FALSE(HeadlessQuitRequested());
    }
    EXPECT_LE(maxContacts, TContactListener::kMaxRecords);
    EXPECT_LE(maxParticles, TParticleManager::kSlots);
    EXPECT_EQ(HeadlessUpdateCount(), 216000);
}
} // namespace
