#include "physics/eng_box2d.h"
#include "table/pin_score_groups.h"
#include "table_fixture.h"

#include <cmath>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

namespace
{
struct TObjectCase
{
    int32_t index;
    uint8_t kind;
    float x, y;
    double radius; // 0 for shapes that are not circles
    int32_t points;
    bool bonus;
};

// Every filled slot of the table; the others (11, 13, 46 to 49) stay empty.
const TObjectCase kObjects[] = {
    {0, KindHuinya, -18, -17, 0, 50, false},
    {1, KindHuinya, 18, -17, 0, 50, false},
    {17, KindHuinya, -15.5f, 41.5f, 0, 100, false},
    {2, KindCylinder, -4, 6, 2.1, 70, false},
    {3, KindCylinder, 4, 6, 2.1, 70, false},
    {4, KindCylinder, -3.5f, 14, 1.5, 30, false},
    {5, KindCylinder, 3.5f, 14, 1.5, 30, false},
    {18, KindCylinder, -18, 79, 2.5, 500, false},
    {19, KindCylinder, 10, 65, 1.5, 100, false},
    {20, KindCylinder, 5, 69, 1.5, 100, false},
    {21, KindCylinder, -5, 60, 2, 250, false},
    {22, KindCylinder, -10, 65, 1.5, 150, false},
    {23, KindCylinder, -5, 69, 1.5, 150, false},
    {6, KindHole, -20, 17, 2, 1000, false},
    {10, KindHole, 17, 45, 1.8, 5000, false},
    {29, KindTrigger, -12, -9, 1, 0, false},
    {30, KindTrigger, 12, -9, 1, 0, false},
    {31, KindTrigger, -4, 10, 1, 0, false},
    {32, KindTrigger, 4, 10, 1, 0, false},
    {33, KindTrigger, 0, 14, 1, 0, false},
    {34, KindTrigger, 0, 6, 1, 0, false},
    {35, KindTrigger, 13, 43, 1, 0, false},
    {36, KindTrigger, -8, 68, 1, 0, false},
    {37, KindTrigger, -5, 65, 1, 0, false},
    {38, KindTrigger, 6.5f, 66, 1, 0, false},
    {39, KindTrigger, 8, 68, 1, 0, false},
    {40, KindTrigger, -8, 62, 1, 0, false},
    {41, KindTrigger, -18, 74, 1, 0, false},
    {42, KindTrigger, -13, 79, 1, 0, false},
    {24, KindTrigger, 0, 10, 2, 5000, true},
    {25, KindTrigger, 19.7f, -10, 1.3, 1000, true},
    {26, KindTrigger, 15.5f, -17, 1, 250, true},
    {27, KindTrigger, -19.7f, -10, 1.3, 1000, true},
    {28, KindTrigger, -15.5f, -17, 1, 250, true},
    {43, KindTrigger, -18, 58, 1, 2000, true},
    {7, KindSpeeder, 0, 25, 0, 0, false},
    {8, KindSpeeder, -5, 25, 0, 0, false},
    {9, KindSpeeder, 5, 25, 0, 0, false},
    {14, KindKicker, 19, 8, 0, 20, false},
    {15, KindKicker, 19, 11.5f, 0, 20, false},
    {16, KindKicker, -17.5f, 14.5f, 0, 20, false},
    {12, KindKicker, 17.3f, 79, 0, 40, false},
    {44, KindKicker, 17.5f, 50, 0, 100, false},
    {45, KindKicker, 17.4f, 50.2f, 0, 0, false},
};

struct TWallCase
{
    int slot;
    float x, y, angle, hx, hy;
};

const TWallCase kWalls[] = {
    {1, 0, 31, 0, 22, 0.5f},          {2, 22, 7, 90, 24, 0.5f},           {3, -22, 7, 90, 24, 0.5f},
    {4, -15, -20, -30, 7.5f, 0.5f},   {5, 15, -20, 30, 7.5f, 0.5f},       {6, -18, 15, 38, 3, 0.5f},
    {8, -12, 27, 38, 5.5f, 0.5f},     {9, 13, 24.5f, -38, 10, 0.5f},      {10, 19, 8, -38, 3, 0.5f},
    {11, 19, 11.5f, 48, 3, 0.5f},     {13, -20, 56, 0, 0.5f, 25},         {14, 20, 56, 0, 0.5f, 25},
    {15, 0, 81, 0, 20, 0.5f},         {16, 14, 40, 30, 8, 0.5f},          {17, -12, 40, -45, 6, 0.5f},
    {18, -16, 50, 0, 0.5f, 6},        {23, 6.5f, 33.2f, -18, 0.5f, 3.5f}, {24, -8, 33.2f, 0, 0.5f, 3},
    {25, -16, 38, -45, 6, 0.5f},      {26, -16.3f, 30.2f, -45, 0.5f, 6},  {27, -20.5f, 23.5f, 5, 0.5f, 2.5f},
    {28, 17.5f, 79.5f, -30, 3, 0.5f}, {29, 17.5f, 50, -37, 0.3f, 4.4f},
};

using TMemberList = std::vector<std::pair<int, int32_t>>;

const TMemberList kGroups[] = {
    {{4, 0}, {4, 1}, {3, 29}, {3, 30}},
    {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {3, 31}, {3, 32}, {3, 33}, {3, 34}},
    {{2, 6}},
    {{2, 10}, {3, 35}},
    {{1, 18},
     {1, 19},
     {1, 20},
     {1, 21},
     {1, 22},
     {1, 23},
     {3, 36},
     {3, 37},
     {3, 38},
     {3, 39},
     {3, 40},
     {3, 41},
     {3, 42}},
};

constexpr int kWallCount = 23;
constexpr int kObjectCount = 44;

// A box polygon read back as centre, angle in degrees and half-extents, in its body's frame.
struct TBox
{
    b2Vec2 centre;
    double angle;
    double hx, hy;
};

TBox BoxOf(const b2Fixture *shape)
{
    const auto *polygon = static_cast<const b2PolygonShape *>(shape->GetShape());
    const b2Vec2 *v = polygon->m_vertices;
    const b2Vec2 alongX = v[1] - v[0];
    const b2Vec2 alongY = v[2] - v[1];
    return {polygon->m_centroid, std::atan2(alongX.y, alongX.x) * 180 / std::numbers::pi,
            alongX.Length() / 2.0, alongY.Length() / 2.0};
}

void ExpectBox(const b2Fixture *shape, b2Vec2 centre, double angle, double hx, double hy)
{
    const TBox box = BoxOf(shape);
    EXPECT_NEAR(box.centre.x, centre.x, 1e-3);
    EXPECT_NEAR(box.centre.y, centre.y, 1e-3);
    EXPECT_NEAR(box.angle, angle, 1e-3);
    EXPECT_NEAR(box.hx, hx, 1e-3);
    EXPECT_NEAR(box.hy, hy, 1e-3);
}

TMemberList MembersOf(const TScoresGroup &group)
{
    TMemberList members;
    for (const TGroupMember &m : group.Members)
        members.emplace_back(m.Kind, m.ObjectIndex);
    return members;
}

class LayoutTest : public TableTest
{
  protected:
    // The whole layout as built: objects, walls and groups, all of the given world.
    void ExpectLayout(const b2World *world)
    {
        ASSERT_EQ(Map.Objects.size(), 50u);
        std::set<int32_t> filled;
        for (const TObjectCase &c : kObjects)
        {
            SCOPED_TRACE(testing::Message() << "object " << c.index);
            filled.insert(c.index);
            const TMapObject *object = Map.Objects[c.index].get();
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->Kind(), c.kind);
            EXPECT_EQ(object->Index(), c.index);
            EXPECT_EQ(object->Points, c.points);
            EXPECT_EQ(object->Body->GetWorld(), world);
            EXPECT_EQ(BodyTag(object->Body), &object->Tag);
            EXPECT_EQ(object->Body->GetType(), b2_staticBody);
            EXPECT_FLOAT_EQ(object->Body->GetPosition().x, c.x);
            EXPECT_FLOAT_EQ(object->Body->GetPosition().y, c.y);
            if (c.radius > 0)
            {
                EXPECT_FLOAT_EQ(CircleRadius(object->Shape), static_cast<float>(c.radius));
            }
            // A huinya's main shape is its solid triangle; every other main shape is a sensor.
            EXPECT_EQ(IsSensor(object->Shape), c.kind != KindHuinya);
            if (c.kind == KindTrigger)
            {
                EXPECT_EQ(Object<TMapObjectTrigger>(c.index).Bonus, c.bonus);
                EXPECT_FALSE(Object<TMapObjectTrigger>(c.index).Lit);
            }
            if (c.kind == KindCylinder)
            {
                EXPECT_EQ(Object<TMapObjectCylinder>(c.index).ColorState, 0);
            }
            if (c.kind == KindSpeeder)
            {
                EXPECT_FALSE(Object<TMapObjectSpeeder>(c.index).Active);
            }
        }
        ASSERT_EQ(filled.size(), static_cast<size_t>(kObjectCount));
        for (int32_t i = 0; i < 50; ++i)
        {
            if (!filled.contains(i))
            {
                EXPECT_EQ(Map.Objects[i], nullptr) << "slot " << i;
            }
        }

        std::set<int> walls;
        for (const TWallCase &w : kWalls)
        {
            SCOPED_TRACE(testing::Message() << "wall " << w.slot);
            walls.insert(w.slot);
            const b2Body *body = Map.Walls[w.slot];
            ASSERT_NE(body, nullptr);
            ASSERT_NE(Map.WallShapes[w.slot], nullptr);
            EXPECT_EQ(body->GetWorld(), world);
            EXPECT_EQ(ShapeBody(Map.WallShapes[w.slot]), body);
            EXPECT_EQ(BodyTag(body), &Map.WallTag);
            EXPECT_FALSE(IsSensor(Map.WallShapes[w.slot]));
            EXPECT_FLOAT_EQ(body->GetPosition().x, w.x);
            EXPECT_FLOAT_EQ(body->GetPosition().y, w.y);
            EXPECT_FLOAT_EQ(body->GetAngle(), DegToRad(w.angle));
            ExpectBox(Map.WallShapes[w.slot], b2Vec2(0, 0), 0, w.hx, w.hy);
            EXPECT_FLOAT_EQ(Map.WallShapes[w.slot]->GetFriction(), 0.3f);
        }
        ASSERT_EQ(walls.size(), static_cast<size_t>(kWallCount));
        for (int i = 0; i < kMaxWalls; ++i)
        {
            if (!walls.contains(i))
            {
                EXPECT_EQ(Map.Walls[i], nullptr) << "wall slot " << i;
                EXPECT_EQ(Map.WallShapes[i], nullptr) << "wall slot " << i;
            }
        }
        EXPECT_EQ(Map.WallTag.Kind, KindWall);

        ASSERT_EQ(Map.GroupCount, 5);
        for (int g = 0; g < 5; ++g)
            EXPECT_EQ(MembersOf(Map.Groups[g]), kGroups[g]) << "group " << g;
        for (int g = 5; g < kMaxGroups; ++g)
            EXPECT_TRUE(Map.Groups[g].Members.empty()) << "group " << g;
    }
};

TEST_F(LayoutTest, BuildsTheListedTable)
{
    ExpectLayout(TestWorld.get());
    // Walls, objects and the ball, nothing else.
    EXPECT_EQ(TestWorld->GetBodyCount(), kWallCount + kObjectCount + 1);
    EXPECT_FALSE(GateOpen(Map));
}

TEST_F(LayoutTest, RebuildsFromScratchInEachNewWorld)
{
    for (int restart = 1; restart <= 3; ++restart)
    {
        SCOPED_TRACE(testing::Message() << "restart " << restart);
        // Leave state behind that a rebuild must not keep.
        Object<TMapObjectTrigger>(31).Lit = true;
        Object<TMapObjectCylinder>(2).ColorState = 3;
        OpenGate(Map);

        Ball = TBall{};
        TestWorld = std::make_unique<b2World>(Vector(0, -18.8f));
        CreateMap(Map, TestWorld.get());
        ExpectLayout(TestWorld.get());
        EXPECT_EQ(TestWorld->GetBodyCount(), kWallCount + kObjectCount);
        EXPECT_FALSE(GateOpen(Map));
    }
}

TEST_F(LayoutTest, HoleCupOpensTowardsTheKick)
{
    const TMapObjectHole &hole = Object<TMapObjectHole>(6);
    EXPECT_DOUBLE_EQ(hole.KickAngle, 38);
    EXPECT_DOUBLE_EQ(hole.KickForce, 300);
    EXPECT_FLOAT_EQ(hole.Damage(), 10);
    ExpectBox(hole.CupShapes[0], b2Vec2(-1.734f, -1.354f), 128, 2.2, 0.3);
    ExpectBox(hole.CupShapes[1], b2Vec2(1.354f, -1.734f), 38, 2.2, 0.3);
    ExpectBox(hole.CupShapes[2], b2Vec2(-1.354f, 1.734f), 38, 2.2, 0.3);
    for (const b2Fixture *cup : hole.CupShapes)
    {
        EXPECT_FALSE(IsSensor(cup));
        EXPECT_EQ(ShapeBody(cup), hole.Body);
    }
    EXPECT_DOUBLE_EQ(Object<TMapObjectHole>(10).KickAngle, -150);
}

TEST_F(LayoutTest, StripsLieAlongTheirEdgesAndWalls)
{
    struct TCase
    {
        const char *name;
        const b2Fixture *shape;
        b2Vec2 centre;
        double angle, hx, hy;
    };
    const TCase cases[] = {
        {"huinya 0", Object<TMapObjectHuinya>(0).StripShape, b2Vec2(3, 6), -63, std::sqrt(180.0) / 2.2, 0.25},
        {"huinya 1", Object<TMapObjectHuinya>(1).StripShape, b2Vec2(-3, 6), 63, std::sqrt(180.0) / 2.2, 0.25},
        {"kicker 44", Object<TMapObjectKicker>(44).Shape, b2Vec2(0, 0), -37, 0.5, 5},
        {"kicker 45", Object<TMapObjectKicker>(45).Shape, b2Vec2(0, 0), -38, 0.3, 4.7},
        {"kicker 12", Object<TMapObjectKicker>(12).Shape, b2Vec2(0, 0), -30, 3.2, 0.3},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(IsSensor(c.shape));
        EXPECT_FLOAT_EQ(ShapeRestitution(c.shape), 300);
        ExpectBox(c.shape, c.centre, c.angle, c.hx, c.hy);
        // Kickers and huinya keep their bodies unturned.
        EXPECT_EQ(ShapeBody(c.shape)->GetAngle(), 0);
    }
    EXPECT_NEAR(BoxOf(Object<TMapObjectHuinya>(0).StripShape).hx, 6.098, 1e-3);
}

TEST_F(LayoutTest, SpeedersPointAlongTheirAngles)
{
    struct TCase
    {
        int32_t index;
        float angle;
    };
    for (const TCase &c : {TCase{7, 90}, TCase{8, 60}, TCase{9, 120}})
    {
        SCOPED_TRACE(testing::Message() << "speeder " << c.index);
        const TMapObjectSpeeder &speeder = Object<TMapObjectSpeeder>(c.index);
        EXPECT_DOUBLE_EQ(speeder.Angle, c.angle);
        EXPECT_EQ(speeder.Size, b2Vec2(3, 3));
        EXPECT_FLOAT_EQ(speeder.Body->GetAngle(), DegToRad(c.angle - 90));
        // The apex (0, 3) of the arrow lies 3 units from the body along the angle.
        const b2Vec2 apex = speeder.Body->GetWorldPoint(b2Vec2(0, 3)) - speeder.Body->GetPosition();
        const double radians = c.angle * std::numbers::pi / 180;
        EXPECT_NEAR(apex.x, 3 * std::cos(radians), 1e-5);
        EXPECT_NEAR(apex.y, 3 * std::sin(radians), 1e-5);
    }
    EXPECT_EQ(Object<TMapObjectSpeeder>(7).Body->GetAngle(), 0);
}
} // namespace
