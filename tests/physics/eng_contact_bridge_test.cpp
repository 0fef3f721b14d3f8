#include "physics/eng_box2d.h"
#include "physics/eng_contact_bridge.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Counts every allocation through the global operator new, so a test can show that a step allocates nothing.
namespace
{
bool CountingNew = false;
int NewCalls = 0;
} // namespace

void *operator new(std::size_t size)
{
    if (CountingNew)
        ++NewCalls;
    if (void *p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Not inlined, so the compiler does not pair the free with a new it sees.
[[gnu::noinline]] void operator delete(void *p) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{
enum class TEvent
{
    Add,
    Persist,
    Remove
};

struct TRecord
{
    TEvent Event;
    int Step;
    TContactPoint Point;
};

// Records every report with the number of the step it came in (steps outside Step count as the last one).
class TRecorder : public TContactBridge
{
  public:
    std::vector<TRecord> Records;
    int Step = 0;
    // Runs inside Add, as the game's reactions do.
    std::function<void(const TContactPoint &)> OnAdd;

    TRecorder()
    {
        Records.reserve(8192);
    }
    void Add(const TContactPoint &point) override
    {
        Records.push_back({TEvent::Add, Step, point});
        if (OnAdd)
            OnAdd(point);
    }
    void Persist(const TContactPoint &point) override
    {
        Records.push_back({TEvent::Persist, Step, point});
    }
    void Remove(const TContactPoint &point) override
    {
        Records.push_back({TEvent::Remove, Step, point});
    }
    int CountOf(TEvent event) const
    {
        int n = 0;
        for (const TRecord &r : Records)
            n += r.Event == event;
        return n;
    }
    int FirstStepOf(TEvent event) const
    {
        for (const TRecord &r : Records)
            if (r.Event == event)
                return r.Step;
        return -1;
    }
};

// One stepped update as StepWorld runs it: the world step, then the bridge's after-step pass.
void StepOnce(b2World &world, TRecorder &recorder)
{
    ++recorder.Step;
    world.Step(static_cast<double>(TimeStep), StepIterations, StepIterations);
    recorder.AfterStep();
}

struct TScene
{
    std::unique_ptr<b2World> World;
    std::unique_ptr<TRecorder> Recorder = std::make_unique<TRecorder>();

    explicit TScene(const b2Vec2 &gravity) : World(std::make_unique<b2World>(gravity))
    {
        World->SetAllowSleeping(false);
        World->SetContactListener(Recorder.get());
    }
    ~TScene()
    {
        if (World != nullptr)
            DestroyAll();
    }
    // As DestroyWorld does it: the world's destructor reports nothing.
    void DestroyAll()
    {
        Recorder->RemoveAll();
        World.reset();
    }
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            StepOnce(*World, *Recorder);
    }
    // Steps until the first Add (at most 300 steps); false if none came.
    bool StepUntilAdd()
    {
        for (int i = 0; i < 300; ++i)
        {
            Step();
            if (Recorder->CountOf(TEvent::Add) > 0)
                return true;
        }
        return false;
    }
};

b2Fixture *AddBumper(b2World &world, bool sensor, bool box = false)
{
    b2Body *body = CreateStaticBody(&world, b2Vec2(0, 0), 0);
    TShapeDef def;
    def.friction = 0.4f;
    def.isSensor = sensor;
    if (box)
        return CreateBoxShape(body, def, 1, 1, b2Vec2(0, 0), 0);
    return CreateCircleShape(body, def, 1, b2Vec2(0, 0));
}

b2Fixture *AddBall(b2World &world, const b2Vec2 &position)
{
    b2Body *body = CreateDynamicBody(&world, position, 0, 0, 0, true);
    TShapeDef def;
    def.density = 1;
    def.friction = 0.9f;
    def.restitution = 0;
    return CreateCircleShape(body, def, 0.5f, b2Vec2(0, 0));
}

// The reports of one point must read Add, then one Persist in every later step, then Remove.
void ExpectLifecycle(const std::vector<TRecord> &records, int removeStep)
{
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records.front().Event, TEvent::Add);
    EXPECT_EQ(records.back().Event, TEvent::Remove);
    EXPECT_EQ(records.back().Step, removeStep);
    for (size_t i = 1; i + 1 < records.size(); ++i)
    {
        EXPECT_EQ(records[i].Event, TEvent::Persist) << "record " << i;
        EXPECT_EQ(records[i].Step, records[i - 1].Step + 1) << "record " << i;
    }
    EXPECT_LE(records.back().Step, records[records.size() - 2].Step + 1);
}

enum class TEnd
{
    Leave,
    DestroyBody,
    DestroyWorld
};

struct TLifecycleCase
{
    const char *Name;
    bool Sensor;
    TEnd End;
};

TEST(ContactBridge, EveryPointIsAddedPersistedAndRemovedOnce)
{
    const TLifecycleCase cases[] = {
        {"solid, ball leaves", false, TEnd::Leave},
        {"solid, ball destroyed", false, TEnd::DestroyBody},
        {"solid, world destroyed", false, TEnd::DestroyWorld},
        {"sensor, ball leaves", true, TEnd::Leave},
        {"sensor, ball destroyed", true, TEnd::DestroyBody},
        {"sensor, world destroyed", true, TEnd::DestroyWorld},
    };
    for (const TLifecycleCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The ball drops onto the bumper and rests on it; over a sensor it is held still inside.
        TScene scene(b2Vec2(0, -10));
        b2Fixture *bumper = AddBumper(*scene.World, c.Sensor);
        b2Fixture *ball = AddBall(*scene.World, b2Vec2(0, 3));
        ASSERT_TRUE(scene.StepUntilAdd());
        if (c.Sensor)
        {
            scene.World->SetGravity(b2Vec2(0, 0));
            ball->GetBody()->SetLinearVelocity(b2Vec2(0, 0));
        }
        scene.Step(30);
        switch (c.End)
        {
        case TEnd::Leave:
            ball->GetBody()->SetTransform(b2Vec2(0, 10), 0);
            scene.Step();
            break;
        case TEnd::DestroyBody:
            scene.World->DestroyBody(ball->GetBody());
            break;
        case TEnd::DestroyWorld:
            scene.DestroyAll();
            break;
        }
        const int removeStep = scene.Recorder->Step;
        scene.Step(c.End == TEnd::DestroyWorld ? 0 : 5);

        const std::vector<TRecord> &records = scene.Recorder->Records;
        ExpectLifecycle(records, removeStep);
        EXPECT_EQ(records.size(), 32u);
        for (const TRecord &r : records)
        {
            EXPECT_EQ(r.Point.shape1, bumper);
            EXPECT_EQ(r.Point.shape2, ball);
            EXPECT_EQ(r.Point.id, 0u);
        }
        const TContactPoint &first = records.front().Point;
        EXPECT_NEAR(first.normal.x, 0, 1e-6);
        EXPECT_NEAR(first.normal.y, 1, 1e-6);
        // The ball is falling onto the resting bumper; the friction is Box2D's mix of both shapes'.
        EXPECT_LT(first.velocity.y, 0);
        EXPECT_FLOAT_EQ(first.friction, 0.6f);
        EXPECT_LT(first.separation, 0.0f);
        EXPECT_NEAR(first.position.x, 0, 1e-6);
        EXPECT_NEAR(first.position.y, 1, 0.2);
    }
}

TEST(ContactBridge, AddRunsInsideTheStepBeforeTheSolver)
{
    for (bool sensor : {false, true})
    {
        SCOPED_TRACE(sensor ? "sensor" : "solid");
        // The ball starts overlapping the top of the bumper, so the point appears in the first step.
        TScene scene(b2Vec2(0, -10));
        AddBumper(*scene.World, sensor);
        b2Body *ball = AddBall(*scene.World, b2Vec2(0, 1.45f))->GetBody();
        // A kick straight up, as a bumper's reaction gives.
        scene.Recorder->OnAdd = [ball](const TContactPoint &) { ball->SetLinearVelocity(b2Vec2(0, 20)); };
        scene.Step();
        ASSERT_EQ(scene.Recorder->CountOf(TEvent::Add), 1);
        // The kick moved the ball in the very step that reported the point: 20 / 60 up.
        EXPECT_GT(ball->GetPosition().y, 1.45f + 0.3f);
    }
}

// A recorder that also counts Box2D's PreSolve calls per contact and step.
class TPreSolveCounter : public TRecorder
{
  public:
    b2Contact *Watched = nullptr;
    int CallsThisStep = 0;
    int MostCallsInAStep = 0;

    void PreSolve(b2Contact *contact, const b2Manifold *oldManifold) override
    {
        if (contact == Watched && ++CallsThisStep > MostCallsInAStep)
            MostCallsInAStep = CallsThisStep;
        TRecorder::PreSolve(contact, oldManifold);
    }
};

TEST(ContactBridge, ContactEvaluatedAgainAtATimeOfImpactPersistsOncePerStep)
{
    // A ball resting on a floor is hit by a fast bullet: Box2D re-evaluates the ball's floor contact at the
    // time of impact, within the same step.
    auto owner = std::make_unique<TPreSolveCounter>();
    TPreSolveCounter &counter = *owner;
    b2World world(b2Vec2(0, -10));
    world.SetAllowSleeping(false);
    world.SetContactListener(&counter);
    b2Body *floor = CreateStaticBody(&world, b2Vec2(0, -0.5f), 0);
    b2Fixture *floorShape = CreateBoxShape(floor, TShapeDef{}, 100, 0.5f, b2Vec2(0, 0), 0);
    b2Fixture *ball = AddBall(world, b2Vec2(0, 0.5f));
    for (int i = 0; i < 30; ++i)
        StepOnce(world, counter);
    for (b2ContactEdge *edge = ball->GetBody()->GetContactList(); edge != nullptr; edge = edge->next)
        counter.Watched = edge->contact;
    ASSERT_NE(counter.Watched, nullptr);

    b2Body *bullet = CreateDynamicBody(&world, b2Vec2(-10, 0.5f), 0, 0, 0, true);
    TShapeDef def;
    def.density = 1;
    CreateCircleShape(bullet, def, 0.2f, b2Vec2(0, 0));
    bullet->SetLinearVelocity(b2Vec2(600, 0));
    for (int i = 0; i < 5; ++i)
    {
        counter.CallsThisStep = 0;
        StepOnce(world, counter);
    }
    ASSERT_GE(counter.MostCallsInAStep, 2);

    std::vector<TRecord> floorRecords;
    for (const TRecord &r : counter.Records)
        if (r.Point.shape1 == floorShape && r.Point.shape2 == ball)
            floorRecords.push_back(r);
    ASSERT_FALSE(floorRecords.empty());
    EXPECT_EQ(floorRecords.front().Event, TEvent::Add);
    for (size_t i = 1; i < floorRecords.size(); ++i)
    {
        EXPECT_EQ(floorRecords[i].Event, TEvent::Persist) << "record " << i;
        EXPECT_EQ(floorRecords[i].Step, floorRecords[i - 1].Step + 1) << "record " << i;
    }
    counter.RemoveAll();
}

struct TOrderCase
{
    const char *Name;
    bool BallFirst;  // the ball's shape is created before the bumper's
    bool BoxBumper;  // Box2D puts the polygon first in a circle-polygon pair
    bool ReuseProxy; // the ball takes a proxy id freed by a destroyed body, lower than the bumper's
};

TEST(ContactBridge, ShapeCreatedFirstIsShape1AcrossBallRecreation)
{
    const TOrderCase cases[] = {
        {"circle bumper, then ball", false, false, false},
        {"box bumper, then ball", false, true, false},
        {"ball, then circle bumper", true, false, false},
        {"ball, then box bumper", true, true, false},
        {"circle bumper, then ball in a reused proxy", false, false, true},
    };
    for (const TOrderCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TScene scene(b2Vec2(0, -10));
        b2World &world = *scene.World;
        b2Fixture *ball = nullptr;
        b2Fixture *bumper = nullptr;
        if (c.BallFirst)
        {
            ball = AddBall(world, b2Vec2(0, 3));
            bumper = AddBumper(world, false, c.BoxBumper);
        }
        else
        {
            b2Body *spare = c.ReuseProxy ? CreateStaticBody(&world, b2Vec2(50, 50), 0) : nullptr;
            if (spare != nullptr)
                CreateCircleShape(spare, TShapeDef{}, 1, b2Vec2(0, 0));
            bumper = AddBumper(world, false, c.BoxBumper);
            if (spare != nullptr)
                world.DestroyBody(spare);
        }
        // Several games: the ball is destroyed and created again, reusing Box2D's proxy ids.
        for (int game = 0; game < 4; ++game)
        {
            SCOPED_TRACE("game " + std::to_string(game));
            if (ball == nullptr)
                ball = AddBall(world, b2Vec2(0, 3));
            scene.Recorder->Records.clear();
            ASSERT_TRUE(scene.StepUntilAdd());
            const TContactPoint &point = scene.Recorder->Records.front().Point;
            b2Fixture *first = c.BallFirst && game == 0 ? ball : bumper;
            b2Fixture *second = first == ball ? bumper : ball;
            EXPECT_EQ(point.shape1, first);
            EXPECT_EQ(point.shape2, second);
            const b2Vec2 towardShape2 = second->GetBody()->GetPosition() - first->GetBody()->GetPosition();
            EXPECT_GT(b2Dot(point.normal, towardShape2), 0.99f * towardShape2.Length());
            // Velocity of shape2 relative to shape1: the ball falls, so it is downward seen from the bumper.
            EXPECT_LT(point.velocity.y * (second == ball ? 1 : -1), 0);
            world.DestroyBody(ball->GetBody());
            ball = nullptr;
        }
    }
}

enum class TApproach
{
    Falls, // gently under gravity onto the top of the gate, where it rests unless the gate lets it through
    Rises  // without gravity from below at 10 units a second
};

struct TSolidityCase
{
    const char *Name;
    bool CreatedSensor;
    bool SensorOnArrival;    // the gate's state when the ball arrives
    int SensorWhileTouching; // -1: unchanged; 0 or 1: the state it is switched to while the ball touches it
    TApproach Approach;
    bool Passes;
};

TEST(ContactBridge, AContactKeepsTheSolidityItBeganWithUntilItEnds)
{
    const TSolidityCase cases[] = {
        {"solid: a falling ball comes to rest", false, false, -1, TApproach::Falls, false},
        {"solid: a rising ball bounces back", false, false, -1, TApproach::Rises, false},
        {"created as a sensor: a falling ball passes", true, true, -1, TApproach::Falls, true},
        {"turned into a sensor before the ball arrives: it passes", false, true, -1, TApproach::Falls, true},
        {"turned into a sensor while the ball rests on it: it keeps resting", false, false, 1,
         TApproach::Falls, false},
        {"turned into a sensor while a rising ball touches it: it bounces back", false, false, 1,
         TApproach::Rises, false},
        {"turned solid before the ball arrives: it bounces back", true, false, -1, TApproach::Rises, false},
        {"created as a sensor, turned solid while the ball crosses: it keeps passing", true, true, 0,
         TApproach::Rises, true},
        {"turned into a sensor and solid again while the ball crosses: it keeps passing", false, true, 0,
         TApproach::Rises, true},
    };
    for (const TSolidityCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        const bool falls = c.Approach == TApproach::Falls;
        TScene scene(falls ? b2Vec2(0, -10) : b2Vec2(0, 0));
        b2Body *gateBody = CreateStaticBody(scene.World.get(), b2Vec2(0, 0), 0);
        TShapeDef gateDef;
        gateDef.restitution = 0.5f;
        gateDef.isSensor = c.CreatedSensor;
        b2Fixture *gate = CreateBoxShape(gateBody, gateDef, 10, 0.25f, b2Vec2(0, 0), 0);
        SetSensor(gate, c.SensorOnArrival);
        // Dropped from just above the gate, the ball arrives too slowly to bounce.
        const b2Vec2 start = falls ? b2Vec2(0, 0.77f) : b2Vec2(0, -3);
        const b2Vec2 startVelocity = falls ? b2Vec2(0, 0) : b2Vec2(0, 10);
        b2Body *ball = AddBall(*scene.World, start)->GetBody();
        ball->SetLinearVelocity(startVelocity);
        // Whether the ball ended on the far side of the gate, moving on.
        const auto passed = [&] {
            return falls ? ball->GetPosition().y < -1
                         : ball->GetPosition().y > 1 && ball->GetLinearVelocity().y > 9;
        };
        const auto held = [&] {
            return falls ? std::fabs(ball->GetPosition().y - 0.75f) < 0.05f &&
                               std::fabs(ball->GetLinearVelocity().y) < 0.1f
                         : ball->GetPosition().y < -1 && ball->GetLinearVelocity().y < 0;
        };

        ASSERT_TRUE(scene.StepUntilAdd());
        if (c.SensorWhileTouching >= 0)
        {
            if (falls)
                scene.Step(30);
            ASSERT_NE(scene.Recorder->Records.back().Event, TEvent::Remove);
            SetSensor(gate, c.SensorWhileTouching == 1);
        }
        scene.Step(90);
        EXPECT_TRUE(c.Passes ? passed() : held());
        // Passing or not, the gate's points were reported.
        EXPECT_GE(scene.Recorder->CountOf(TEvent::Add), 1);

        // Once the contact has ended, the next one follows the gate's state at its beginning.
        SCOPED_TRACE("the ball comes again");
        ball->SetTransform(start, 0);
        ball->SetLinearVelocity(startVelocity);
        scene.Step(90);
        EXPECT_TRUE(IsSensor(gate) ? passed() : held());
    }
}

struct TFeatureCase
{
    const char *Name;
    bool Sensor;
    bool Box;
    b2Vec2 Gravity, Start, Velocity;
    std::vector<uint32_t> Added; // the ids of the points in the order they were added
};

// Box2D's box of half-extents (1, 1): vertices (-1, -1), (1, -1), (1, 1), (-1, 1); edge 2 is the top one.
TEST(ContactBridge, ACircleMovingOntoAnotherEdgeOrCornerEndsItsPointAndBeginsANewOne)
{
    const TFeatureCase cases[] = {
        {"solid box: rolling along the top edge onto the corner",
         false,
         true,
         b2Vec2(0, -10),
         b2Vec2(0, 1.49f),
         b2Vec2(3, 0),
         {EdgePointId(2), CornerPointId(2)}},
        {"solid box: falling down the right edge past the lower corner",
         false,
         true,
         b2Vec2(0, -10),
         b2Vec2(1.49f, 0),
         b2Vec2(-0.1f, 0),
         {EdgePointId(1), CornerPointId(1)}},
        {"sensor box: crossing above the top edge",
         true,
         true,
         b2Vec2(0, 0),
         b2Vec2(-2, 1.3f),
         b2Vec2(5, 0),
         {CornerPointId(3), EdgePointId(2), CornerPointId(2)}},
        // Inside the box the nearest edge counts.
        {"sensor box: crossing through the middle",
         true,
         true,
         b2Vec2(0, 0),
         b2Vec2(-2, 0.2f),
         b2Vec2(5, 0),
         {EdgePointId(3), EdgePointId(2), EdgePointId(1)}},
        // Two circles touch in one point however they turn.
        {"sensor circle: one point from entry to exit",
         true,
         false,
         b2Vec2(0, 0),
         b2Vec2(-2, 0.5f),
         b2Vec2(5, 0),
         {0}},
    };
    for (const TFeatureCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TScene scene(c.Gravity);
        AddBumper(*scene.World, c.Sensor, c.Box);
        b2Body *ball = AddBall(*scene.World, c.Start)->GetBody();
        ball->SetLinearVelocity(c.Velocity);
        scene.Step(120);

        const std::vector<TRecord> &records = scene.Recorder->Records;
        std::vector<uint32_t> added;
        for (size_t i = 0; i < records.size(); ++i)
        {
            const TRecord &r = records[i];
            if (r.Event != TEvent::Add)
                continue;
            added.push_back(r.Point.id);
            if (i == 0)
                continue;
            // A new point after the first: the old one was removed just before it, in the same step, and the
            // old one lasted at least one step.
            SCOPED_TRACE(i);
            const TRecord &removed = records[i - 1];
            ASSERT_EQ(removed.Event, TEvent::Remove);
            EXPECT_EQ(removed.Step, r.Step);
            EXPECT_NE(removed.Point.id, r.Point.id);
            EXPECT_LT(records.front().Step, r.Step);
        }
        EXPECT_EQ(added, c.Added);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().Event, TEvent::Remove);
        EXPECT_EQ(scene.Recorder->CountOf(TEvent::Add), scene.Recorder->CountOf(TEvent::Remove));
        // A lasting point keeps its id.
        for (size_t i = 1; i < records.size(); ++i)
        {
            if (records[i].Event == TEvent::Persist)
            {
                EXPECT_EQ(records[i].Point.id, records[i - 1].Point.id) << "record " << i;
            }
        }
    }
}

TEST(ContactBridge, ReportsOnlyTrackedContactsAndNeverAllocatesInAStep)
{
    // More touching contacts than the bridge tracks: sensor circles all around one ball.
    constexpr int kSensors = TContactBridge::kMaxTrackedContacts + 20;
    TScene scene(b2Vec2(0, 0));
    b2Body *sensors = CreateStaticBody(scene.World.get(), b2Vec2(0, 0), 0);
    TShapeDef def;
    def.isSensor = true;
    for (int i = 0; i < kSensors; ++i)
        CreateCircleShape(sensors, def, 1, b2Vec2(0.001f * static_cast<float>(i % 100), 0));
    b2Body *ball = AddBall(*scene.World, b2Vec2(0, 0))->GetBody();
    TRecorder &recorder = *scene.Recorder;

    NewCalls = 0;
    CountingNew = true;
    scene.Step(3);
    CountingNew = false;
    EXPECT_EQ(NewCalls, 0);

    EXPECT_EQ(recorder.CountOf(TEvent::Add), TContactBridge::kMaxTrackedContacts);
    EXPECT_EQ(recorder.CountOf(TEvent::Persist), 2 * TContactBridge::kMaxTrackedContacts);
    scene.World->DestroyBody(ball);
    EXPECT_EQ(recorder.CountOf(TEvent::Remove), TContactBridge::kMaxTrackedContacts);

    // The slots are free again for a new ball.
    recorder.Records.clear();
    AddBall(*scene.World, b2Vec2(0, 0));
    scene.Step();
    EXPECT_EQ(recorder.CountOf(TEvent::Add), TContactBridge::kMaxTrackedContacts);
}
} // namespace
