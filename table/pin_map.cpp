/*
 * Holds the shared map, draws it, and switches the gate together with the speeders. The gate is a
 * wall whose fixture becomes a sensor when open; that fixture is the only record of its state,
 * which GateOpen reads back and DrawMap uses to leave it out. Object slots may be empty, so each
 * loop over them allows for null.
 */
#include "table/pin_map.h"

#include "engine/eng_gl.h"
#include "physics/eng_box2d.h"
#include "presentation/eng_draw.h"
#include "presentation/pin_sounds.h"
#include "table/pin_map_objects.h"
#include "table/pin_params.h"
#include "table/pin_play_state.h"

#include <box2d/box2d.h>

TMap Map;

namespace
{
void SetSpeedersActive(TMap &map, bool active)
{
    for (const std::unique_ptr<TMapObject> &object : map.Objects)
    {
        // The cast gives null for an empty slot as well as for another kind, so one test skips
        // both.
        auto *speeder = dynamic_cast<TMapObjectSpeeder *>(object.get());
        if (speeder == nullptr)
            continue;
        // The sound marks the change, so activating a speeder that is already active is silent.
        if (active && !speeder->Active)
            PlaySound(SoundSpeeder, 1, speeder->Body->GetPosition().x);
        speeder->Active = active;
    }
}

void DrawDirectionLines(const TMap &map)
{
    for (const std::unique_ptr<TMapObject> &object : map.Objects)
    {
        if (!object)
            continue;
        const b2Vec2 &position = object->Body->GetPosition();
        if (const auto *hole = dynamic_cast<const TMapObjectHole *>(object.get()))
        {
            glColor3f(0.5f, 0.9f, 0.5f);
            DrawRotatedLine(position.x, position.y, CircleRadius(hole->Shape), hole->KickAngle);
        }
        else if (const auto *speeder = dynamic_cast<const TMapObjectSpeeder *>(object.get()))
        {
            if (!speeder->Active)
                continue;
            glColor3f(0.9f, 0.5f, 0.5f);
            DrawRotatedLine(position.x, position.y, speeder->Size.x, speeder->Angle);
        }
    }
}
} // namespace

// Objects is left with no slots at all, not with empty ones, so indexing it is invalid until
// CreateMap runs again. ObjectAt checks the size for this reason.
void FreeMap(TMap &map)
{
    map.Objects.clear();
    for (int i = 0; i < kMaxWalls; ++i)
    {
        map.Walls[i] = nullptr;
        map.WallShapes[i] = nullptr;
    }
    // The groups name slots that are now empty.
    for (TScoresGroup &group : map.Groups)
        group.Members.clear();
    map.GroupCount = 0;
}

void DrawMap(const TMap &map)
{
    glColor3f(0.5f, 0.9f, 0.5f);
    // All walls in one draw.
    static std::vector<float> wallEdges;
    // The static buffer keeps its memory from one draw to the next.
    wallEdges.clear();
    for (int i = 0; i < kMaxWalls; ++i)
    {
        // The open gate is a sensor and is not drawn.
        if (map.Walls[i] != nullptr && map.WallShapes[i] != nullptr && !IsSensor(map.WallShapes[i]))
            AppendPolygonEdges(map.WallShapes[i], map.Walls[i]->GetTransform(), wallEdges);
    }
    // Two floats make a vertex and two vertices an edge: 10 edges are 40 floats and a count of 20.
    DrawVertexArray(GL_LINES, wallEdges.data(), static_cast<int>(wallEdges.size() / 2));
    // Objects wholly outside the window are left out (mostly the other part of the table): they would light
    // no pixel. The margin covers a point's or a line's pixel beside its exact place.
    const TDrawBox visible = VisibleBox(4);
    for (const std::unique_ptr<TMapObject> &object : map.Objects)
    {
        // An object whose bounds cannot be had is drawn anyway; one is left out just when its box
        // is known to miss the window.
        b2Vec2 lower, upper;
        if (object && (!BodyBounds(object->Body, lower, upper) ||
                       BoxesOverlap(visible, TDrawBox{lower.x, lower.y, upper.x, upper.y})))
            object->Draw();
    }
    if (SystemParams.debug_mode.debug_draw)
        DrawDirectionLines(map);
}

void OpenGate(TMap &map)
{
    // Done before the gate is looked up, so a table without a gate wall still gets its speeders.
    SetSpeedersActive(map, true);
    b2Fixture *gate = map.WallShapes[map.GateSlot];
    if (gate == nullptr)
        return;
    // Only a closed gate counts as an opening and sounds; a repeated call changes neither.
    if (!IsSensor(gate))
    {
        ++GateOpenings;
        PlaySound(SoundGate, 1, map.Walls[map.GateSlot]->GetPosition().x);
    }
    SetSensor(gate, true);
}

// Making the fixture solid again is harmless to repeat, so there is no test for an already closed
// gate.
void CloseGate(TMap &map)
{
    SetSpeedersActive(map, false);
    if (map.WallShapes[map.GateSlot] != nullptr)
        SetSensor(map.WallShapes[map.GateSlot], false);
}

bool GateOpen(const TMap &map)
{
    return map.WallShapes[map.GateSlot] != nullptr && IsSensor(map.WallShapes[map.GateSlot]);
}
