#pragma once

#include <box2d/b2_math.h>

#include <cstdint>
#include <memory>
#include <vector>

class b2Body;
class b2Fixture;
class b2World;

// Kind codes by which every body tells the contact code what it is.
enum : uint8_t
{
    KindBall = 0,
    KindCylinder = 1,
    KindHole = 2,
    KindTrigger = 3,
    KindHuinya = 4,
    KindFlipper = 5,
    KindSpeeder = 6,
    KindWall = 7,
    KindKicker = 8,
};

// What a body's user data points at.
struct TBodyTag
{
    uint8_t Kind;
    int32_t Index; // slot in Map.Objects
    float Damage;  // factor of the health cost of a hit
};

// Base of the interactive table pieces. Tag holds Kind, Index and Damage; Body's user data points at it.
class TMapObject
{
  public:
    TBodyTag Tag{};
    b2Body *Body = nullptr;
    // The object's sensor; for a huinya its solid triangle.
    b2Fixture *Shape = nullptr;
    int32_t Points = 0;

    virtual ~TMapObject() = default;
    virtual void Draw() const = 0;

    uint8_t Kind() const
    {
        return Tag.Kind;
    }
    int32_t Index() const
    {
        return Tag.Index;
    }
    float Damage() const
    {
        return Tag.Damage;
    }
};

struct TGroupMember
{
    int32_t ObjectIndex;
    uint8_t Kind;
};

struct TScoresGroup
{
    std::vector<TGroupMember> Members;
};

constexpr int kMaxWalls = 100;
constexpr int kMaxGroups = 100;
constexpr int kMapObjectSlots = 100;
// The built-in table's gate.
constexpr int kGateWall = 1;

struct TMap
{
    b2Body *Walls[kMaxWalls] = {};
    b2Fixture *WallShapes[kMaxWalls] = {};
    std::vector<std::unique_ptr<TMapObject>> Objects;
    TScoresGroup Groups[kMaxGroups];
    int32_t GroupCount = 0;
    // The tag shared by all walls.
    TBodyTag WallTag{KindWall, 0, 0};
    // The wall that is the gate.
    int32_t GateSlot = kGateWall;
};

extern TMap Map;

struct TTableDesc;

// Builds walls, objects and score groups of the table in the world, replacing any earlier build.
void CreateMap(TMap &map, b2World *world, const TTableDesc &table);
// The same for the current table (table/pin_table_file.h).
void CreateMap(TMap &map, b2World *world);
// Releases the objects and forgets the walls (their bodies go with the world).
void FreeMap(TMap &map);
void DrawMap(const TMap &map);
// Opens the gate (its shape becomes a sensor) and activates the speeders.
void OpenGate(TMap &map);
void CloseGate(TMap &map);
bool GateOpen(const TMap &map);
