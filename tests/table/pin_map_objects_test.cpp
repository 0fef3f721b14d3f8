/*
 * Hands made-up contacts straight to the hit reactions and checks what they do to the score, the
 * ball's velocity and health, and the cylinder colours, without stepping the physics world. The
 * fixture turns an object's index into the shape the ball would touch, pairs it with the ball's
 * shape and calls one reaction or all four. The reactions work on the shared Map, Ball and Scores,
 * so tests that compare totals from a fresh table rebuild it between cases. Expected numbers
 * depend on the built-in layout: which objects share a score group, their points and the ball's
 * mass.
 */
#include "physics/eng_box2d.h"
#include "table/pin_score_groups.h"
#include "table_fixture.h"

#include <cmath>
#include <numbers>

namespace
{
// The position is read from the ball's body at the time of the call, so the ball must already
// exist. The shapes keep the order given, which lets a test put the ball first or second, or leave
// it out of the pair.
TContactPoint Contact(b2Fixture *shape1, b2Fixture *shape2, b2Vec2 normal)
{
    TContactPoint point{};
    point.shape1 = shape1;
    point.shape2 = shape2;
    point.position = Ball.Body->GetPosition();
    point.normal = normal;
    return point;
}

// Every reaction, in the order the contact listener runs them.
void AllReactions(const TContactPoint &point)
{
    OnCylinderHit(point);
    OnHuinyaHit(point);
    OnKickerHit(point);
    OnSpeederHit(point);
}

using TReaction = void (*)(const TContactPoint &);

class HitReactionsTest : public TableTest
{
  protected:
    // The shape the ball touches to set the object off: the strip of a huinya, the sensor of the others.
    static b2Fixture *SensorOf(int32_t index)
    {
        // The cast gives null for every other kind of object, which then falls through to its
        // ordinary shape. A huinya's own Shape is its solid triangle, and touching that must not
        // set it off.
        if (auto *huinya = dynamic_cast<TMapObjectHuinya *>(Map.Objects.at(index).get()))
            return huinya->StripShape;
        return Map.Objects.at(index)->Shape;
    }
    // The map shape is created before the ball's, so it comes first and the normal points at the ball.
    static void Hit(TReaction reaction, int32_t index, b2Vec2 normal = b2Vec2(0, 1))
    {
        // Shapes are looked up by index at each hit, so case tables can hold plain indices while
        // the table is torn down and set up again between cases.
        reaction(Contact(SensorOf(index), Ball.Shape, normal));
    }
    static void SetCylinders(std::initializer_list<int32_t> indices, int32_t colour)
    {
        // Writing the colour directly gives a starting state without the score, kick and damage of
        // a real hit.
        for (int32_t i : indices)
            Object<TMapObjectCylinder>(i).ColorState = colour;
    }
    static void LightTriggers(std::initializer_list<int32_t> indices)
    {
        for (int32_t i : indices)
            Object<TMapObjectTrigger>(i).Lit = true;
    }
};

TEST_F(HitReactionsTest, ScoresByKindAndGroup)
{
    struct TCase
    {
        const char *name;
        // A plain function pointer, so the lambdas stored here cannot capture. It runs after the
        // table is rebuilt and before the first hit.
        void (*setUp)();
        TReaction reaction;
        int32_t index;
        int hits;
        int32_t expected;
    };
    const auto none = [] {};
    const TCase cases[] = {
        {"cylinder 2, all at colour 0", none, OnCylinderHit, 2, 1, 70},
        {"cylinder 2 twice: 70 then 140", none, OnCylinderHit, 2, 2, 70 + 140},
        {"cylinder 3 alone in colour 2", [] { SetCylinders({3}, 2); }, OnCylinderHit, 3, 1, 70 * 3},
        {"colour 0 counts the lights only",
         [] {
             // The multiplier is the hit cylinder's colour times the group's cylinders of that
             // colour, plus the lit triggers, plus 1. Cylinder 2 is still at colour 0, so the
             // three at colour 1 add nothing: 0 + 2 + 1 = 3.
             SetCylinders({3, 4, 5}, 1);
             LightTriggers({31, 33});
         },
         OnCylinderHit, 2, 1, 70 * 3},
        {"group 1 all red and lit",
         [] {
             // Four cylinders at colour 3 and four lights give 3 x 4 + 4 + 1 = 17, and 70 x 17 =
             // 1190.
             SetCylinders({2, 3, 4, 5}, 3);
             LightTriggers({31, 32, 33, 34});
         },
         OnCylinderHit, 2, 1, 1190},
        {"group 4 all red and lit, cylinder 18",
         [] {
             // Six cylinders at colour 3 and seven lights give 18 + 7 + 1 = 26, and 500 x 26 =
             // 13000.
             SetCylinders({18, 19, 20, 21, 22, 23}, 3);
             LightTriggers({36, 37, 38, 39, 40, 41, 42});
         },
         OnCylinderHit, 18, 1, 13000},
        {"lights of another group do not count",
         [] {
             LightTriggers({36, 29});
         },
         OnCylinderHit, 4, 1, 30},
        {"huinya 0, dark", none, OnHuinyaHit, 0, 1, 50},
        {"huinya 0, one light", [] { LightTriggers({29}); }, OnHuinyaHit, 0, 1, 100},
        {"huinya 1, two lights",
         [] {
             LightTriggers({29, 30});
         },
         OnHuinyaHit, 1, 1, 150},
        {"huinya 1 twice, two lights",
         [] {
             // A huinya has no colour to advance, so both hits score the same: 2 x 50 x (2 + 1) =
             // 300.
             LightTriggers({29, 30});
         },
         OnHuinyaHit, 1, 2, 300},
        {"huinya 17 is in no group",
         [] {
             // Without a group a huinya scores nothing, though it still kicks the ball. A kicker
             // without a group, such as 14 below, scores its plain points.
             LightTriggers({29, 30});
         },
         OnHuinyaHit, 17, 1, 0},
        {"kicker 14 every hit, no multiplier",
         [] {
             LightTriggers({29, 31});
         },
         OnKickerHit, 14, 3, 60},
        {"kicker 12", none, OnKickerHit, 12, 1, 40},
        {"strip 44 on wall 29", none, OnKickerHit, 44, 1, 100},
        {"strip 45 on wall 29", none, OnKickerHit, 45, 2, 0},
        {"inactive speeder", none, OnSpeederHit, 8, 1, 0},
        {"active speeder", [] { OpenGate(Map); }, OnSpeederHit, 8, 1, 0},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        // GoogleTest sets the fixture up once per test, not per case. Rebuilding by hand keeps the
        // score, colours and lights of one case out of the next.
        TearDown();
        SetUp();
        c.setUp();
        for (int hit = 0; hit < c.hits; ++hit)
            Hit(c.reaction, c.index);
        EXPECT_EQ(Scores, c.expected);
    }
}

// A score near the largest the files hold stops there on every kind of hit instead of wrapping negative.
TEST_F(HitReactionsTest, ScoresStopAtTheLargestScore)
{
    struct TCase
    {
        const char *name;
        TReaction reaction;
        int32_t index;
    };
    const TCase cases[] = {
        {"cylinder 2", OnCylinderHit, 2}, {"huinya 0", OnHuinyaHit, 0}, {"kicker 12", OnKickerHit, 12}};
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Five below the limit is less than the points of any object here, so the first hit
        // already has to be cut off. The second starts exactly at the limit.
        Scores = kMaxScore - 5;
        Hit(c.reaction, c.index);
        EXPECT_EQ(Scores, kMaxScore);
        Hit(c.reaction, c.index);
        EXPECT_EQ(Scores, kMaxScore);
    }
}

TEST_F(HitReactionsTest, CylinderColourAdvancesAndWraps)
{
    const int32_t expected[] = {1, 2, 3, 0, 1};
    for (int32_t colour : expected)
    {
        // The score uses the colour from before the hit, while the colour checked below is the one
        // after it. The rest of the group stays at colour 0 and has no effect on the multiplier.
        Hit(OnCylinderHit, 21);
        EXPECT_EQ(Object<TMapObjectCylinder>(21).ColorState, colour);
    }
    // Each hit scored 250 times (colour before the hit) x 1 + 1: colours 0, 1, 2, 3, 0.
    EXPECT_EQ(Scores, 250 * (1 + 2 + 3 + 4 + 1));
}

TEST_F(HitReactionsTest, HoleReleasesScoreByTheirGroupsLights)
{
    struct TCase
    {
        int32_t hole;
        bool lit35;
        int32_t expected;
    };
    for (const TCase &c :
         {TCase{6, false, 1000}, TCase{6, true, 1000}, TCase{10, false, 5000}, TCase{10, true, 10000}})
    {
        SCOPED_TRACE(testing::Message() << "hole " << c.hole << ", trigger 35 lit " << c.lit35);
        // The table is not rebuilt in this loop, so the light is set both ways. It belongs to the
        // group of hole 10 and doubles its 5000, while hole 6 keeps 1000 either way.
        Object<TMapObjectTrigger>(35).Lit = c.lit35;
        const int32_t group = FindScoreGroup(c.hole);
        // A group of -1 means none and must not be used as an index into Map.Groups, hence the
        // assertion that ends the test.
        ASSERT_GT(group, -1);
        EXPECT_EQ(Map.Objects[c.hole]->Points * LitMultiplier(Map.Groups[group]), c.expected);
    }
}

TEST_F(HitReactionsTest, FindScoreGroupOfObjectsOutsideGroups)
{
    for (int32_t index : {12, 14, 44, 45, 7, 24, 43, 17, 11, 49})
        EXPECT_EQ(FindScoreGroup(index), -1) << "object " << index;
}

TEST_F(HitReactionsTest, KickLeavesTheBallAlongTheNormalAtRestitutionOverMass)
{
    struct TCase
    {
        const char *name;
        TReaction reaction;
        int32_t index;
    };
    const TCase cases[] = {
        {"cylinder", OnCylinderHit, 2},
        {"huinya", OnHuinyaHit, 0},
        {"huinya in no group", OnHuinyaHit, 17},
        {"kicker", OnKickerHit, 15},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Ball.Body->SetLinearVelocity(b2Vec2(0, -100));
        Ball.Body->SetAngularVelocity(2);
        // The normal has length 1, so the speed of 300 / 4 = 75 splits into 75 x 0.6 = 45 and 75 x
        // 0.8 = 60.
        Hit(c.reaction, c.index, b2Vec2(0.6f, 0.8f));
        // Restitution 300 over mass 4, whatever the speed before.
        EXPECT_NEAR(Ball.Body->GetLinearVelocity().x, 45, 1e-4);
        EXPECT_NEAR(Ball.Body->GetLinearVelocity().y, 60, 1e-4);
        EXPECT_FLOAT_EQ(Ball.Body->GetAngularVelocity(), 2);
        // Damage follows the speed before the kick: 5 x 100 / 141.42 is about 3.54, leaving 46.46.
        // Taking the speed of 75 after the kick would cost only 2.65.
        EXPECT_FLOAT_EQ(Ball.Health, static_cast<float>(50 - 5 * 100 / std::sqrt(20000.0)));
    }
}

TEST_F(HitReactionsTest, KickFromTheSecondShapeOfThePairUsesTheGivenNormal)
{
    Ball.Body->SetLinearVelocity(b2Vec2(10, 0));
    // The ball comes first here, yet the normal is used as given. Flipping it for the swapped
    // order would send the ball off at +75 instead of -75.
    OnCylinderHit(Contact(Ball.Shape, SensorOf(3), b2Vec2(-1, 0)));
    EXPECT_NEAR(Ball.Body->GetLinearVelocity().x, -75, 1e-4);
    EXPECT_NEAR(Ball.Body->GetLinearVelocity().y, 0, 1e-4);
    EXPECT_EQ(Scores, 70);
    EXPECT_FLOAT_EQ(Ball.Health, static_cast<float>(50 - 5 * 10 / std::sqrt(20000.0)));
}

TEST_F(HitReactionsTest, ActiveSpeederAddsAnImpulseOfTenAlongItsAngle)
{
    OpenGate(Map);
    for (int32_t index : {7, 8, 9})
    {
        SCOPED_TRACE(testing::Message() << "speeder " << index);
        // Resetting the velocity keeps the pushes from adding up over the three speeders.
        // SpeederImpulse is not reset, so its length of 10 each time also shows that a new push
        // replaces the last one.
        Ball.Body->SetLinearVelocity(b2Vec2(1, -2));
        Hit(OnSpeederHit, index);
        const double radians = Object<TMapObjectSpeeder>(index).Angle * std::numbers::pi / 180;
        EXPECT_NEAR(Ball.SpeederImpulse.x, 10 * std::cos(radians), 1e-5);
        EXPECT_NEAR(Ball.SpeederImpulse.y, 10 * std::sin(radians), 1e-5);
        EXPECT_NEAR(Ball.SpeederImpulse.Length(), 10, 1e-5);
        // The push adds to the motion: impulse over mass 4.
        EXPECT_NEAR(Ball.Body->GetLinearVelocity().x, 1 + Ball.SpeederImpulse.x / 4, 1e-5);
        EXPECT_NEAR(Ball.Body->GetLinearVelocity().y, -2 + Ball.SpeederImpulse.y / 4, 1e-5);
    }
    EXPECT_FLOAT_EQ(Ball.Health, 50);
    EXPECT_EQ(Scores, 0);
}

TEST_F(HitReactionsTest, ContactsThatDoNotMatchDoNothing)
{
    // Opening the gate activates the speeders, so closing it again checks that they really go back
    // to doing nothing.
    OpenGate(Map);
    CloseGate(Map);
    b2Fixture *cylinder = SensorOf(2);
    b2Fixture *wall = Map.WallShapes[2];
    struct TCase
    {
        const char *name;
        TContactPoint point;
        TReaction reaction;
    };
    // These contacts hold shape pointers made once, so the loop must not rebuild the table. Only
    // the velocity is reset, and a change to score or health in one case would also show in those
    // after it.
    const TCase cases[] = {
        {"solid huinya triangle", Contact(Object<TMapObjectHuinya>(0).Shape, Ball.Shape, b2Vec2(0, 1)),
         AllReactions},
        {"cylinder against a wall", Contact(cylinder, wall, b2Vec2(0, 1)), AllReactions},
        {"cylinder against a kicker", Contact(cylinder, SensorOf(14), b2Vec2(0, 1)), AllReactions},
        {"cylinder sensor, kicker reaction", Contact(cylinder, Ball.Shape, b2Vec2(0, 1)), OnKickerHit},
        {"kicker sensor, huinya reaction", Contact(SensorOf(14), Ball.Shape, b2Vec2(0, 1)), OnHuinyaHit},
        {"wall", Contact(wall, Ball.Shape, b2Vec2(0, 1)), AllReactions},
        {"hole", Contact(SensorOf(6), Ball.Shape, b2Vec2(0, 1)), AllReactions},
        {"trigger", Contact(SensorOf(24), Ball.Shape, b2Vec2(0, 1)), AllReactions},
        {"inactive speeder", Contact(SensorOf(9), Ball.Shape, b2Vec2(0, 1)), AllReactions},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        Ball.Body->SetLinearVelocity(b2Vec2(3, -4));
        c.reaction(c.point);
        // Exact comparison is right here because an ignored contact must leave the velocity
        // untouched, not merely close.
        EXPECT_EQ(Ball.Body->GetLinearVelocity(), b2Vec2(3, -4));
        EXPECT_FLOAT_EQ(Ball.Health, 50);
        EXPECT_EQ(Ball.SpeederImpulse, b2Vec2(0, 0));
        EXPECT_EQ(Scores, 0);
        EXPECT_EQ(Object<TMapObjectCylinder>(2).ColorState, 0);
    }
}

TEST_F(HitReactionsTest, OpenGateReactsNeverItself)
{
    OpenGate(Map);
    Ball.Body->SetLinearVelocity(b2Vec2(0, 5));
    // The contact is passed in directly, so this covers the reactions alone and not whether Box2D
    // would report a touch on the open gate.
    AllReactions(Contact(Map.WallShapes[kGateWall], Ball.Shape, b2Vec2(0, 1)));
    EXPECT_EQ(Ball.Body->GetLinearVelocity(), b2Vec2(0, 5));
    EXPECT_FLOAT_EQ(Ball.Health, 50);
}
} // namespace
