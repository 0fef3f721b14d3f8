#include "physics/eng_box2d.h"
#include "physics/eng_utils.h"
#include "table/pin_map.h"
#include "table/pin_map_objects.h"
#include "table/pin_params.h"
#include "table/pin_score_groups.h"

#include <box2d/box2d.h>

#include <initializer_list>

namespace
{
struct TWallDef
{
    int slot;
    float x, y, angle, hx, hy;
};

// Slot 1 is the gate across the table at y = 31.
constexpr TWallDef kWalls[] = {
    {1, 0, 31, 0, 22, 0.5f},          {2, 22, 7, 90, 24, 0.5f},           {3, -22, 7, 90, 24, 0.5f},
    {4, -15, -20, -30, 7.5f, 0.5f},   {5, 15, -20, 30, 7.5f, 0.5f},       {6, -18, 15, 38, 3, 0.5f},
    {8, -12, 27, 38, 5.5f, 0.5f},     {9, 13, 24.5f, -38, 10, 0.5f},      {10, 19, 8, -38, 3, 0.5f},
    {11, 19, 11.5f, 48, 3, 0.5f},     {13, -20, 56, 0, 0.5f, 25},         {14, 20, 56, 0, 0.5f, 25},
    {15, 0, 81, 0, 20, 0.5f},         {16, 14, 40, 30, 8, 0.5f},          {17, -12, 40, -45, 6, 0.5f},
    {18, -16, 50, 0, 0.5f, 6},        {23, 6.5f, 33.2f, -18, 0.5f, 3.5f}, {24, -8, 33.2f, 0, 0.5f, 3},
    {25, -16, 38, -45, 6, 0.5f},      {26, -16.3f, 30.2f, -45, 0.5f, 6},  {27, -20.5f, 23.5f, 5, 0.5f, 2.5f},
    {28, 17.5f, 79.5f, -30, 3, 0.5f}, {29, 17.5f, 50, -37, 0.3f, 4.4f},
};

struct THuinyaDef
{
    int32_t index;
    float x, y;
    b2Vec2 corners[3];
    int from, to;
    float stripAngle;
    int32_t points;
};

struct TCylinderDef
{
    int32_t index;
    float x, y;
    double radius;
    int32_t points;
};

struct TTriggerDef
{
    int32_t index;
    float x, y;
    double radius;
};

struct TBonusDef
{
    int32_t index;
    float x, y;
    double radius;
    int32_t points;
};

struct TSpeederDef
{
    int32_t index;
    float x, angle;
};

struct TKickerDef
{
    int32_t index;
    float x, y, hx, hy, angle;
    int32_t points;
};

template <class TKind> TKind &Store(TMap &map, std::unique_ptr<TKind> object)
{
    TKind &stored = *object;
    map.Objects[stored.Index()] = std::move(object);
    return stored;
}

void BuildWalls(TMap &map, b2World *world)
{
    TShapeDef def;
    def.friction = static_cast<float>(PhysicsParams.map.walls_friction);
    def.restitution = static_cast<float>(PhysicsParams.map.walls_restitution);
    for (const TWallDef &w : kWalls)
    {
        map.Walls[w.slot] = CreateStaticBody(world, Vector(w.x, w.y), DegToRad(w.angle));
        map.WallShapes[w.slot] = CreateBoxShape(map.Walls[w.slot], def, w.hx, w.hy, b2Vec2(0, 0), 0);
        SetBodyTag(map.Walls[w.slot], &map.WallTag);
    }
}

void BuildHuinya(TMap &map, b2World *world, const THuinyaDef &h)
{
    Store(map, CreateHuinya(world, h.x, h.y, h.corners, h.from, h.to, h.stripAngle, h.index)).Points =
        h.points;
}

void BuildCylinders(TMap &map, b2World *world, std::initializer_list<TCylinderDef> cylinders,
                    TScoresGroup &group)
{
    for (const TCylinderDef &c : cylinders)
        Store(map, CreateCylinder(world, c.x, c.y, c.radius, c.index)).Points = c.points;
    for (const TCylinderDef &c : cylinders)
        AddToGroup(group, KindCylinder, c.index);
}

void BuildTriggers(TMap &map, b2World *world, std::initializer_list<TTriggerDef> triggers)
{
    for (const TTriggerDef &t : triggers)
        Store(map, CreateTrigger(world, t.x, t.y, t.radius, false, t.index));
}

void BuildKicker(TMap &map, b2World *world, const TKickerDef &k)
{
    Store(map, CreateKicker(world, k.x, k.y, k.hx, k.hy, k.angle, k.index)).Points = k.points;
}

void AddMembers(TScoresGroup &group, uint8_t kind, std::initializer_list<int32_t> indices)
{
    for (int32_t index : indices)
        AddToGroup(group, kind, index);
}
} // namespace

void CreateMap(TMap &map, b2World *world)
{
    for (int i = 0; i < kMaxWalls; ++i)
    {
        map.Walls[i] = nullptr;
        map.WallShapes[i] = nullptr;
    }
    map.WallTag = TBodyTag{KindWall, 0, 0};
    BuildWalls(map, world);

    // The objects of an earlier build go; their bodies went with the earlier world.
    map.Objects.clear();
    map.Objects.resize(kMapObjectSlots);
    for (TScoresGroup &group : map.Groups)
        group.Members.clear();
    map.GroupCount = 5;
    TScoresGroup *groups = map.Groups;

    // Lower slingshots and the two triggers above them.
    BuildHuinya(map, world, {0, -18, -17, {Vector(6, 0), Vector(0, 12), Vector(0, 4)}, 1, 0, -63, 50});
    BuildHuinya(map, world, {1, 18, -17, {Vector(-6, 0), Vector(0, 4), Vector(0, 12)}, 2, 0, 63, 50});
    BuildTriggers(map, world, {{29, -12, -9, 1}, {30, 12, -9, 1}});
    AddMembers(groups[0], KindHuinya, {0, 1});
    AddMembers(groups[0], KindTrigger, {29, 30});

    // The four bumpers in the middle of the lower part and their lights.
    BuildCylinders(map, world,
                   {{2, -4, 6, 2.1, 70}, {3, 4, 6, 2.1, 70}, {4, -3.5f, 14, 1.5, 30}, {5, 3.5f, 14, 1.5, 30}},
                   groups[1]);
    BuildTriggers(map, world, {{31, -4, 10, 1}, {32, 4, 10, 1}, {33, 0, 14, 1}, {34, 0, 6, 1}});
    AddMembers(groups[1], KindTrigger, {31, 32, 33, 34});

    Store(map, CreateHole(world, -20, 17, 2, 38, 6)).Points = 1000;
    AddToGroup(groups[2], KindHole, 6);

    // The arrows just below the gate, switched on while it is open.
    for (const TSpeederDef &s : {TSpeederDef{7, 0, 90}, TSpeederDef{8, -5, 60}, TSpeederDef{9, 5, 120}})
        Store(map, CreateSpeeder(world, Vector(s.x, 25), Vector(3, 3), s.angle, s.index));

    BuildKicker(map, world, {14, 19, 8, 3, 0.9f, -38, 20});
    BuildKicker(map, world, {15, 19, 11.5f, 3, 0.9f, 48, 20});
    BuildKicker(map, world, {16, -17.5f, 14.5f, 3, 0.5f, 38, 20});

    Store(map, CreateHole(world, 17, 45, 1.8, -150, 10)).Points = 5000;
    BuildTriggers(map, world, {{35, 13, 43, 1}});
    AddToGroup(groups[3], KindHole, 10);
    AddToGroup(groups[3], KindTrigger, 35);

    // Strips along the top right wall and along wall 29. The wider strip on wall 29 takes the free slot 44
    // so that the table owns, draws and scores it like every other object.
    BuildKicker(map, world, {12, 17.3f, 79, 3.2f, 0.3f, -30, 40});
    BuildKicker(map, world, {44, 17.5f, 50, 0.5f, 5, -37, 100});
    BuildKicker(map, world, {45, 17.4f, 50.2f, 0.3f, 4.7f, -38, 0});

    // The upper slingshot belongs to no group: its hits kick but never score.
    BuildHuinya(map, world,
                {17, -15.5f, 41.5f, {Vector(3, 0), Vector(0, 12), Vector(0, 2.6f)}, 1, 0, -75, 100});

    // The upper bumpers and their lights.
    BuildCylinders(map, world,
                   {{18, -18, 79, 2.5, 500},
                    {19, 10, 65, 1.5, 100},
                    {20, 5, 69, 1.5, 100},
                    {21, -5, 60, 2, 250},
                    {22, -10, 65, 1.5, 150},
                    {23, -5, 69, 1.5, 150}},
                   groups[4]);
    BuildTriggers(map, world,
                  {{36, -8, 68, 1},
                   {37, -5, 65, 1},
                   {40, -8, 62, 1},
                   {38, 6.5f, 66, 1},
                   {39, 8, 68, 1},
                   {41, -18, 74, 1},
                   {42, -13, 79, 1}});
    AddMembers(groups[4], KindTrigger, {36, 37, 38, 39, 40, 41, 42});

    // Bonus lights score on every pass and belong to no group.
    for (const TBonusDef &b : {TBonusDef{24, 0, 10, 2, 5000}, TBonusDef{25, 19.7f, -10, 1.3, 1000},
                               TBonusDef{26, 15.5f, -17, 1, 250}, TBonusDef{27, -19.7f, -10, 1.3, 1000},
                               TBonusDef{28, -15.5f, -17, 1, 250}, TBonusDef{43, -18, 58, 1, 2000}})
        Store(map, CreateTrigger(world, b.x, b.y, b.radius, true, b.index)).Points = b.points;
}
