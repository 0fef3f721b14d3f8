/*
 * Steps a real Box2D world through the engine's wrapper functions to check when bodies sleep and
 * wake, and that bullets are stopped by thin bars. The fixture creates the global world before
 * each test and destroys it afterwards. The tests that loop over a case table also replace the
 * world for each row, so bodies left by one row cannot touch those of the next.
 */
#include "physics/eng_box2d.h"
#include "physics/eng_contact_bridge.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <functional>

namespace
{
// A contact bridge that only tracks the contacts, as the game's listener's base does.
class TQuietBridge : public TContactBridge
{
  public:
    void Add(const TContactPoint &) override
    {
    }
    void Persist(const TContactPoint &) override
    {
    }
    void Remove(const TContactPoint &) override
    {
    }
};

// Static storage, so it outlives each world it is attached to.
TQuietBridge Bridge;

// The world as the game builds it (sleeping off, the default gravity, a contact bridge attached), torn down
// after each test.
void CreateTestWorld()
{
    CreateWorld(b2Vec2(0, -18.8f), &Bridge, nullptr);
}

class World : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CreateTestWorld();
    }
    void TearDown() override
    {
        DestroyWorld();
    }
    static void Step(int count)
    {
        for (int i = 0; i < count; ++i)
            StepWorld();
    }
};

b2Body *AddBall(const b2Vec2 &position, float radius, bool bullet = true, bool sensor = false)
{
    // The leading :: is needed, since plain World names the fixture class here and not the global
    // world.
    b2Body *body = CreateDynamicBody(::World, position, 0, 0, 0, bullet);
    TShapeDef def;
    def.density = 1;
    def.isSensor = sensor;
    CreateCircleShape(body, def, radius, b2Vec2(0, 0));
    return body;
}

b2Body *AddStaticBox(const b2Vec2 &position, float hx, float hy)
{
    b2Body *body = CreateStaticBody(::World, position, 0);
    CreateBoxShape(body, TShapeDef{}, hx, hy, b2Vec2(0, 0), 0);
    return body;
}

TEST_F(World, SleepingBodyStaysUntilASolidHitOrAnImpulseWakesIt)
{
    struct TCase
    {
        const char *Name;
        std::function<void(b2Body *)> Disturb;
        bool Wakes;
    };
    const TCase cases[] = {
        {"left alone", [](b2Body *) {}, false},
        {"impulse", [](b2Body *b) { ApplyImpulse(b, b2Vec2(1, 0), b->GetPosition()); }, true},
        {"a falling ball lands on it", [](b2Body *) { AddBall(b2Vec2(0, 3), 0.5f); }, true},
        {"a falling sensor passes through it", [](b2Body *) { AddBall(b2Vec2(0, 3), 0.5f, true, true); },
         false},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        DestroyWorld();
        CreateTestWorld();
        b2Body *ball = AddBall(b2Vec2(0, 0), 0.5f);
        PutToSleep(ball);
        // Nothing holds the ball up, so an awake one would fall; its position stays exactly (0, 0)
        // only while it sleeps.
        Step(300);
        EXPECT_TRUE(IsSleeping(ball));
        EXPECT_EQ(ball->GetPosition(), b2Vec2(0, 0));

        c.Disturb(ball);
        // Long enough for a ball dropped from 3 to arrive: the gap is 3 - 0.5 - 0.5 = 2, which
        // gravity 18.8 closes in about 0.46 seconds, or 28 steps.
        Step(120);
        EXPECT_EQ(IsSleeping(ball), !c.Wakes);
        if (c.Wakes)
            EXPECT_GT((ball->GetPosition() - b2Vec2(0, 0)).Length(), 0.1f);
        else
            EXPECT_EQ(ball->GetPosition(), b2Vec2(0, 0));
    }
}

TEST_F(World, NoBodyFallsAsleepByItself)
{
    AddStaticBox(b2Vec2(0, -1), 5, 0.5f);
    // The floor's top is at -1 + 0.5 = -0.5, so the ball starts 0.1 above it and settles with its
    // centre near 0.
    b2Body *ball = AddBall(b2Vec2(0, 0.1f), 0.5f);
    // Ten seconds resting on the floor, far past Box2D's time to sleep.
    for (int i = 0; i < 600; ++i)
    {
        StepWorld();
        ASSERT_FALSE(IsSleeping(ball)) << "step " << i;
    }
    EXPECT_NEAR(ball->GetPosition().y, 0, 0.02f);
}

TEST_F(World, BulletsDoNotTunnelThroughThinBodies)
{
    struct TCase
    {
        const char *Name;
        bool MovingBar;
        bool Bullet;
        bool Blocked;
    };
    const TCase cases[] = {
        {"thin static wall", false, true, true},
        {"thin moving bar", true, true, true},
        // Without the bullet flag the same shot passes the moving bar: the scene is fast enough to tunnel.
        {"thin moving bar, no bullet flag", true, false, false},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        DestroyWorld();
        CreateTestWorld();
        b2Body *bar = nullptr;
        if (c.MovingBar)
        {
            // Between two dynamic bodies Box2D looks for hits within a step only if one is a
            // bullet. The bar is not, so the ball's flag alone decides.
            bar = CreateDynamicBody(::World, b2Vec2(0, 0), 0, 0, 0, false);
            TShapeDef def;
            def.density = 1;
            CreateBoxShape(bar, def, 0.05f, 5, b2Vec2(0, 0), 0);
            bar->SetLinearVelocity(b2Vec2(-30, 0));
        }
        else
            bar = AddStaticBox(b2Vec2(0, 0), 0.05f, 5);
        // Five units per step against a bar 0.1 wide.
        b2Body *ball = AddBall(b2Vec2(-10.3f, 0), 0.2f, c.Bullet);
        ball->SetLinearVelocity(b2Vec2(300, 0));
        Step(10);
        // The ball starts left of the bar and the bar may move, so blocked means still left of
        // where the bar is now.
        EXPECT_EQ(ball->GetPosition().x < bar->GetPosition().x, c.Blocked);
    }
}
} // namespace
