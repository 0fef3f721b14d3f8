// Properties the built table must have whatever its layout: the layout itself is written once, in
// table/pin_layout.cpp, and the golden replay pins down its exact values.
#include "frame/pin_game.h"
#include "physics/eng_box2d.h"
#include "support/game_fixture.h"
#include "table/pin_flipper.h"
#include "table/pin_score_groups.h"
#include "table_fixture.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace
{
// A solid (not sensor) shape of the table and what it belongs to: an object's slot, or -1 for the walls,
// which meet at their corners and so count as one object.
struct TSolid
{
    const b2Fixture *Shape;
    int32_t Owner;
};

std::string OwnerName(int32_t owner)
{
    std::string name = "the walls";
    if (owner >= 0)
        name = "object " + std::to_string(owner);
    return name;
}

// The solid shapes of the walls and the objects of the map, in the world of its bodies.
std::vector<TSolid> TableSolids(const TMap &map)
{
    std::vector<TSolid> solids;
    for (int i = 0; i < kMaxWalls; ++i)
        if (map.Walls[i] != nullptr)
            for (const b2Fixture *f = map.Walls[i]->GetFixtureList(); f != nullptr; f = f->GetNext())
                if (!f->IsSensor())
                    solids.push_back({f, -1});
    for (const auto &object : map.Objects)
        if (object)
            for (const b2Fixture *f = object->Body->GetFixtureList(); f != nullptr; f = f->GetNext())
                if (!f->IsSensor())
                    solids.push_back({f, object->Index()});
    return solids;
}

bool Overlap(const b2Fixture *a, const b2Fixture *b)
{
    return b2TestOverlap(a->GetShape(), 0, b->GetShape(), 0, a->GetBody()->GetTransform(),
                         b->GetBody()->GetTransform());
}

b2AABB ShapeBounds(const b2Fixture *shape)
{
    b2AABB box;
    shape->GetShape()->ComputeAABB(&box, shape->GetBody()->GetTransform(), 0);
    return box;
}

// The box around every wall: the table's outer bounds.
b2AABB WallBounds(const TMap &map)
{
    b2AABB bounds;
    bounds.lowerBound.Set(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    bounds.upperBound.Set(-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max());
    for (int i = 0; i < kMaxWalls; ++i)
        if (map.WallShapes[i] != nullptr)
            bounds.Combine(ShapeBounds(map.WallShapes[i]));
    return bounds;
}

std::string Describe(const b2AABB &box)
{
    char text[100];
    std::snprintf(text, sizeof text, "(%.3f, %.3f) to (%.3f, %.3f)", box.lowerBound.x, box.lowerBound.y,
                  box.upperBound.x, box.upperBound.y);
    return text;
}

// Angle of a box's first edge in degrees, in the world; box edges are parallel when these agree modulo 180.
double BoxAngle(const b2Fixture *shape)
{
    const auto *polygon = static_cast<const b2PolygonShape *>(shape->GetShape());
    const b2Vec2 along =
        b2Mul(shape->GetBody()->GetTransform().q, polygon->m_vertices[1] - polygon->m_vertices[0]);
    return std::atan2(along.y, along.x) * 180 / std::numbers::pi;
}

// The difference of two directions in degrees, modulo 180, in [0, 90].
double LineAngleDifference(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 180.0);
    return std::min(d, 180 - d);
}

// Every body and shape of the world and the groups of Map as text, to compare two builds.
std::string DescribeWorld(const b2World *world)
{
    std::string groups;
    for (int32_t g = 0; g < kMaxGroups; ++g)
        for (const TGroupMember &m : Map.Groups[g].Members)
            groups += "group " + std::to_string(g) + ": kind " + std::to_string(m.Kind) + " index " +
                      std::to_string(m.ObjectIndex) + "\n";
    std::multiset<std::string> bodies;
    for (const b2Body *body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        const TBodyTag *tag = BodyTag(body);
        char text[200];
        std::snprintf(text, sizeof text, "kind %d index %d at (%.4f, %.4f) angle %.4f:", tag ? tag->Kind : -1,
                      tag ? tag->Index : -1, body->GetPosition().x, body->GetPosition().y, body->GetAngle());
        std::string line = text;
        for (const b2Fixture *f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            std::snprintf(text, sizeof text, " type %d %s ", static_cast<int>(f->GetType()),
                          f->IsSensor() ? "sensor" : "solid");
            line += text;
            line += Describe(ShapeBounds(f));
        }
        bodies.insert(line);
    }
    std::string text = groups;
    for (const std::string &line : bodies)
        text += line + "\n";
    return text;
}

class LayoutTest : public TableTest
{
};

TEST_F(LayoutTest, EveryObjectLiesWithinTheWalls)
{
    const b2AABB bounds = WallBounds(Map);
    // The object's own shape, the one the ball meets; a hole's cup may reach into the wall behind it.
    for (const auto &object : Map.Objects)
        if (object)
        {
            const b2AABB box = ShapeBounds(object->Shape);
            EXPECT_TRUE(bounds.Contains(box)) << "object " << object->Index() << " at " << Describe(box)
                                              << " outside the walls' " << Describe(bounds);
        }
}

// Solid shapes of two objects must not touch or cross: b2TestOverlap counts shapes closer than a tiny margin
// as overlapping. Sensors are left out: the kickers and the slingshots' strips lie on walls and edges on
// purpose. So are the walls: objects are built against them (bumper 18 sits in the top left corner, the back
// of slingshot 17 lies on walls 17 and 18, a hole's cup reaches into the side wall); that they stay within
// the walls is the test above.
TEST_F(LayoutTest, NoTwoObjectsOverlap)
{
    const std::vector<TSolid> solids = TableSolids(Map);
    ASSERT_GT(solids.size(), 30u);
    for (size_t i = 0; i < solids.size(); ++i)
        for (size_t j = i + 1; j < solids.size(); ++j)
        {
            const TSolid &a = solids[i], &b = solids[j];
            if (a.Owner == b.Owner || a.Owner < 0 || b.Owner < 0)
                continue;
            EXPECT_FALSE(Overlap(a.Shape, b.Shape))
                << OwnerName(a.Owner) << " at " << Describe(ShapeBounds(a.Shape)) << " overlaps "
                << OwnerName(b.Owner) << " at " << Describe(ShapeBounds(b.Shape));
        }
}

TEST_F(LayoutTest, ObjectsSitInTheSlotsTheirIndicesNameAndGroupsNameObjects)
{
    ASSERT_EQ(Map.Objects.size(), static_cast<size_t>(kMapObjectSlots));
    int filled = 0;
    for (int32_t slot = 0; slot < kMapObjectSlots; ++slot)
    {
        const TMapObject *object = Map.Objects[slot].get();
        if (object == nullptr)
            continue;
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        ++filled;
        // Each index names one slot, so no two objects share an index.
        EXPECT_EQ(object->Index(), slot);
        EXPECT_EQ(BodyTag(object->Body), &object->Tag);
        EXPECT_EQ(object->Body->GetWorld(), TestWorld.get());
        EXPECT_EQ(object->Body->GetType(), b2_staticBody);
        EXPECT_EQ(ShapeBody(object->Shape), object->Body);
        // A huinya's main shape is its solid triangle; every other main shape is a sensor.
        EXPECT_EQ(IsSensor(object->Shape), object->Kind() != KindHuinya);
    }
    EXPECT_GT(filled, 0);

    ASSERT_GT(Map.GroupCount, 0);
    ASSERT_LE(Map.GroupCount, kMaxGroups);
    for (int32_t g = 0; g < kMaxGroups; ++g)
    {
        SCOPED_TRACE(testing::Message() << "group " << g);
        if (g >= Map.GroupCount)
        {
            EXPECT_TRUE(Map.Groups[g].Members.empty());
            continue;
        }
        EXPECT_FALSE(Map.Groups[g].Members.empty());
        std::set<int32_t> seen;
        for (const TGroupMember &m : Map.Groups[g].Members)
        {
            SCOPED_TRACE(testing::Message() << "member " << m.ObjectIndex);
            EXPECT_TRUE(seen.insert(m.ObjectIndex).second) << "listed twice";
            ASSERT_GE(m.ObjectIndex, 0);
            ASSERT_LT(m.ObjectIndex, kMapObjectSlots);
            const TMapObject *object = Map.Objects[m.ObjectIndex].get();
            ASSERT_NE(object, nullptr) << "an empty slot";
            EXPECT_EQ(object->Kind(), m.Kind);
        }
    }
}

TEST_F(LayoutTest, WallsAreSolidBoxesOfTheTable)
{
    int walls = 0;
    for (int i = 0; i < kMaxWalls; ++i)
    {
        SCOPED_TRACE(testing::Message() << "wall slot " << i);
        ASSERT_EQ(Map.Walls[i] == nullptr, Map.WallShapes[i] == nullptr);
        if (Map.Walls[i] == nullptr)
            continue;
        ++walls;
        EXPECT_EQ(Map.Walls[i]->GetWorld(), TestWorld.get());
        EXPECT_EQ(ShapeBody(Map.WallShapes[i]), Map.Walls[i]);
        EXPECT_EQ(BodyTag(Map.Walls[i]), &Map.WallTag);
        EXPECT_FALSE(IsSensor(Map.WallShapes[i]));
        EXPECT_FLOAT_EQ(Map.WallShapes[i]->GetFriction(),
                        static_cast<float>(PhysicsParams.map.walls_friction));
    }
    EXPECT_NE(Map.Walls[kGateWall], nullptr);
    EXPECT_EQ(Map.WallTag.Kind, KindWall);
    size_t objects = 0;
    for (const auto &object : Map.Objects)
        objects += object != nullptr;
    // Walls, objects and the ball, nothing else.
    EXPECT_EQ(TestWorld->GetBodyCount(), walls + static_cast<int>(objects) + 1);
    EXPECT_FALSE(GateOpen(Map));
}

TEST_F(LayoutTest, RebuildsFromScratchInEachNewWorld)
{
    FreeBall(Ball);
    Ball = TBall{};
    const std::string first = DescribeWorld(TestWorld.get());
    for (int restart = 1; restart <= 3; ++restart)
    {
        SCOPED_TRACE(testing::Message() << "restart " << restart);
        // Leave state behind that a rebuild must not keep.
        for (const auto &object : Map.Objects)
        {
            if (auto *trigger = dynamic_cast<TMapObjectTrigger *>(object.get()))
                trigger->Lit = true;
            if (auto *cylinder = dynamic_cast<TMapObjectCylinder *>(object.get()))
                cylinder->ColorState = 3;
        }
        OpenGate(Map);

        TestWorld = std::make_unique<b2World>(Vector(0, -18.8f));
        CreateMap(Map, TestWorld.get());
        EXPECT_EQ(DescribeWorld(TestWorld.get()), first);
        EXPECT_FALSE(GateOpen(Map));
        for (const auto &object : Map.Objects)
        {
            if (const auto *trigger = dynamic_cast<const TMapObjectTrigger *>(object.get()))
            {
                EXPECT_FALSE(trigger->Lit) << "trigger " << trigger->Index();
            }
            if (const auto *cylinder = dynamic_cast<const TMapObjectCylinder *>(object.get()))
            {
                EXPECT_EQ(cylinder->ColorState, 0) << "cylinder " << cylinder->Index();
            }
            if (const auto *speeder = dynamic_cast<const TMapObjectSpeeder *>(object.get()))
            {
                EXPECT_FALSE(speeder->Active) << "speeder " << speeder->Index();
            }
        }
    }
}

// A ray from the hole's centre meets the cup behind and beside the ball, never in the kick's direction.
TEST_F(LayoutTest, HoleCupsOpenTowardsTheKick)
{
    int holes = 0;
    for (const auto &object : Map.Objects)
    {
        const auto *hole = dynamic_cast<const TMapObjectHole *>(object.get());
        if (hole == nullptr)
            continue;
        ++holes;
        SCOPED_TRACE(testing::Message() << "hole " << hole->Index());
        EXPECT_DOUBLE_EQ(hole->KickForce, PhysicsParams.map.holes_kickforce);
        const b2Vec2 centre = hole->Body->GetPosition();
        const auto cupHit = [&](double degrees) {
            const double radians = degrees * std::numbers::pi / 180;
            b2RayCastInput ray;
            ray.p1 = centre;
            ray.p2 = centre + 10 * b2Vec2(static_cast<float>(std::cos(radians)),
                                          static_cast<float>(std::sin(radians)));
            ray.maxFraction = 1;
            for (const b2Fixture *cup : hole->CupShapes)
            {
                b2RayCastOutput out;
                if (cup->RayCast(&out, ray, 0))
                    return true;
            }
            return false;
        };
        for (const b2Fixture *cup : hole->CupShapes)
        {
            EXPECT_FALSE(IsSensor(cup));
            EXPECT_EQ(ShapeBody(cup), hole->Body);
        }
        EXPECT_FALSE(cupHit(hole->KickAngle));
        for (double away : {90.0, 180.0, 270.0})
            EXPECT_TRUE(cupHit(hole->KickAngle + away)) << away << " degrees from the kick";
    }
    EXPECT_GT(holes, 0);
}

// A slingshot's kicking strip lies on one edge of its triangle; every kicker lies along a wall.
TEST_F(LayoutTest, StripsLieAlongTheirEdgesAndWalls)
{
    for (const auto &object : Map.Objects)
    {
        if (const auto *huinya = dynamic_cast<const TMapObjectHuinya *>(object.get()))
        {
            SCOPED_TRACE(testing::Message() << "huinya " << huinya->Index());
            EXPECT_TRUE(IsSensor(huinya->StripShape));
            const auto *strip = static_cast<const b2PolygonShape *>(huinya->StripShape->GetShape());
            const auto *triangle = static_cast<const b2PolygonShape *>(huinya->Shape->GetShape());
            ASSERT_EQ(triangle->m_count, 3);
            bool onAnEdge = false;
            for (int i = 0; i < 3; ++i)
            {
                const b2Vec2 from = triangle->m_vertices[i], to = triangle->m_vertices[(i + 1) % 3];
                const b2Vec2 edge = to - from;
                const b2Vec2 along = strip->m_vertices[1] - strip->m_vertices[0];
                const double edgeAngle = std::atan2(edge.y, edge.x) * 180 / std::numbers::pi;
                const double stripAngle = std::atan2(along.y, along.x) * 180 / std::numbers::pi;
                onAnEdge |= b2Distance(strip->m_centroid, 0.5f * (from + to)) < 1e-3f &&
                            LineAngleDifference(edgeAngle, stripAngle) < 1.5 &&
                            along.Length() <= edge.Length();
            }
            EXPECT_TRUE(onAnEdge);
        }
        if (const auto *kicker = dynamic_cast<const TMapObjectKicker *>(object.get()))
        {
            SCOPED_TRACE(testing::Message() << "kicker " << kicker->Index());
            EXPECT_TRUE(IsSensor(kicker->Shape));
            // Kickers keep their bodies unturned; the box carries the angle.
            EXPECT_EQ(kicker->Body->GetAngle(), 0);
            bool alongAWall = false;
            for (const b2Fixture *wall : Map.WallShapes)
                if (wall != nullptr)
                    alongAWall |= Overlap(kicker->Shape, wall) &&
                                  LineAngleDifference(BoxAngle(kicker->Shape), BoxAngle(wall)) < 1.5;
            EXPECT_TRUE(alongAWall);
        }
    }
}

TEST_F(LayoutTest, SpeedersPointAlongTheirAngles)
{
    int speeders = 0;
    for (const auto &object : Map.Objects)
    {
        const auto *speeder = dynamic_cast<const TMapObjectSpeeder *>(object.get());
        if (speeder == nullptr)
            continue;
        ++speeders;
        SCOPED_TRACE(testing::Message() << "speeder " << speeder->Index());
        // The apex (0, height) of the arrow lies that far from the body along the angle.
        const b2Vec2 apex =
            speeder->Body->GetWorldPoint(b2Vec2(0, speeder->Size.y)) - speeder->Body->GetPosition();
        const double radians = speeder->Angle * std::numbers::pi / 180;
        EXPECT_NEAR(apex.x, speeder->Size.y * std::cos(radians), 1e-5);
        EXPECT_NEAR(apex.y, speeder->Size.y * std::sin(radians), 1e-5);
    }
    EXPECT_GT(speeders, 0);
}

// The whole game's world: the ball starts clear of every solid shape of the table and the flippers turn
// about points outside them.
class LayoutInGame : public TGameFixture
{
};

TEST_F(LayoutInGame, BallStartAndFlipperPivotsLieOutsideTheTablesSolids)
{
    const std::vector<TSolid> solids = TableSolids(Map);
    const b2Vec2 start = BuiltInTable().BallStart;
    ASSERT_EQ(Ball.Body->GetPosition(), start);
    for (const TSolid &solid : solids)
        EXPECT_FALSE(Overlap(Ball.Shape, solid.Shape))
            << "the ball's start overlaps " << OwnerName(solid.Owner) << " at "
            << Describe(ShapeBounds(solid.Shape));
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(testing::Message() << "flipper " << i);
        const b2Vec2 pivot = Flippers[i].PivotBody->GetPosition();
        for (const TSolid &solid : solids)
            EXPECT_FALSE(solid.Shape->TestPoint(pivot)) << "the pivot lies in " << OwnerName(solid.Owner)
                                                        << " at " << Describe(ShapeBounds(solid.Shape));
    }
}
} // namespace
