/*
 * Builds a map's walls, objects and score groups from a table description. CreateMap blanks the
 * old state first, then makes walls, objects and groups in that order, because a group's entries
 * are looked up among the objects already placed. Descriptions name their own slots, so their
 * order in the lists does not decide where they land.
 */
#include "physics/eng_box2d.h"
#include "physics/eng_utils.h"
#include "table/pin_map.h"
#include "table/pin_map_objects.h"
#include "table/pin_object_shapes.h"
#include "table/pin_params.h"
#include "table/pin_score_groups.h"
#include "table/pin_table_file.h"

#include <box2d/box2d.h>

namespace
{
void BuildWalls(TMap &map, b2World *world, const TTableDesc &table)
{
    TShapeDef def;
    def.friction = static_cast<float>(PhysicsParams.map.walls_friction);
    def.restitution = static_cast<float>(PhysicsParams.map.walls_restitution);
    for (const TWallDesc &w : table.Walls)
    {
        map.Walls[w.Slot] = CreateStaticBody(world, Vector(w.X, w.Y), DegToRad(w.Angle));
        map.WallShapes[w.Slot] = CreateShape(map.Walls[w.Slot], def, WallShapes(w).Parts[0].Geometry);
        // One tag inside the map serves every wall, so the map must not move while the world holds
        // these bodies.
        SetBodyTag(map.Walls[w.Slot], &map.WallTag);
    }
    map.GateSlot = table.GateSlot;
}

// CreateMap uses the result at once, so a table's objects must be of the six kinds listed. Angle
// changes meaning with the kind: the kick direction for a hole, the strip's angle for a huinya.
std::unique_ptr<TMapObject> BuildObject(b2World *world, const TObjectDesc &o)
{
    switch (o.Kind)
    {
    case KindCylinder:
        return CreateCylinder(world, o.X, o.Y, o.Radius, o.Index);
    case KindHole:
        return CreateHole(world, o.X, o.Y, o.Radius, o.Angle, o.Index);
    case KindTrigger:
        return CreateTrigger(world, o.X, o.Y, o.Radius, o.Bonus, o.Index);
    case KindHuinya:
        return CreateHuinya(world, o.X, o.Y, o.Corners, o.KickFrom, o.KickTo, static_cast<float>(o.Angle),
                            o.Index);
    case KindSpeeder:
        return CreateSpeeder(world, Vector(o.X, o.Y), Vector(o.Hx, o.Hy), static_cast<float>(o.Angle),
                             o.Index);
    case KindKicker:
        return CreateKicker(world, o.X, o.Y, o.Hx, o.Hy, static_cast<float>(o.Angle), o.Index);
    default:
        return nullptr;
    }
}
} // namespace

void CreateMap(TMap &map, b2World *world)
{
    CreateMap(map, world, CurrentTable());
}

void CreateMap(TMap &map, b2World *world, const TTableDesc &table)
{
    // Slots the table does not fill must read null, which is how drawing and the gate code
    // recognise them.
    for (int i = 0; i < kMaxWalls; ++i)
    {
        map.Walls[i] = nullptr;
        map.WallShapes[i] = nullptr;
    }
    map.WallTag = TBodyTag{KindWall, 0, 0};
    BuildWalls(map, world, table);

    // The objects of an earlier build go; their bodies went with the earlier world.
    map.Objects.clear();
    // After the clear this makes every slot null, so any index below kMapObjectSlots can be looked
    // up.
    map.Objects.resize(kMapObjectSlots);
    for (TScoresGroup &group : map.Groups)
        group.Members.clear();
    for (const TObjectDesc &o : table.Objects)
    {
        std::unique_ptr<TMapObject> object = BuildObject(world, o);
        object->Points = o.Points;
        // The same index sits in the object's tag, which is how a contact finds its way back here.
        // Indices must be unique, as a later object would replace an earlier one.
        map.Objects[o.Index] = std::move(object);
    }
    map.GroupCount = static_cast<int32_t>(table.Groups.size());
    for (size_t g = 0; g < table.Groups.size(); ++g)
        for (int32_t index : table.Groups[g])
            AddToGroup(map.Groups[g], map.Objects[index]->Kind(), index);
}
