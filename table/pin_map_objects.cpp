/*
 * Creates the table's interactive pieces, draws them, and runs their immediate reactions to the
 * ball. A creator starts with NewObject, adds the fixtures and ends with Finish, which ties the
 * body to the object's tag. On a new contact point, ForEachMatch finds the ball against a sensor
 * of the wanted kind, and the tag's index leads through ObjectAt to the object in Map. Cylinders,
 * huinya and kickers share HitAndKick and then score in their own ways, while a speeder just
 * pushes. Holes and triggers are created and drawn here but have no reaction among these
 * functions.
 */
#include "table/pin_map_objects.h"

#include "engine/eng_gl.h"
#include "physics/eng_box2d.h"
#include "physics/eng_utils.h"
#include "presentation/eng_draw.h"
#include "presentation/pin_sounds.h"
#include "table/pin_ball.h"
#include "table/pin_object_shapes.h"
#include "table/pin_params.h"
#include "table/pin_play_state.h"
#include "table/pin_score_groups.h"

#include <box2d/box2d.h>

#include <cmath>

namespace
{
// A cylinder's colour per ColorState: yellow, green, blue, red.
constexpr float kCylinderColours[4][3] = {{1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
// The length of the push, the same for every speeder whatever its size.
constexpr float kSpeederImpulse = 10;

float Setting(double value)
{
    return static_cast<float>(value);
}

// A new object of the kind on a static body at the position; the caller adds the shapes and then Finish.
template <class TKind>
std::unique_ptr<TKind> NewObject(b2World *world, const b2Vec2 &position, uint8_t kind, int32_t index,
                                 float damage)
{
    // Allocated on its own, so the tag's address holds when the pointer later moves into
    // Map.Objects.
    auto object = std::make_unique<TKind>();
    object->Tag = TBodyTag{kind, index, damage};
    object->Body = CreateStaticBody(world, position, 0);
    return object;
}

// The body points into the object from here on, so its tag must not be read through the body once
// the object is destroyed.
void Finish(TMapObject &object)
{
    SetBodyTag(object.Body, &object.Tag);
}

// Null for an index out of range and for an empty slot alike, so callers need a single test.
TMapObject *ObjectAt(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(Map.Objects.size()))
        return nullptr;
    return Map.Objects[index].get();
}

// Calls react(tag, objectShape) for each order of the point's shapes in which the other shape is the ball's
// and the object shape is a sensor on a body of the kind.
template <class TReact> void ForEachMatch(const TContactPoint &point, uint8_t kind, TReact react)
{
    b2Fixture *const shapes[2] = {point.shape1, point.shape2};
    for (int order = 0; order < 2; ++order)
    {
        b2Fixture *object = shapes[order];
        b2Fixture *other = shapes[1 - order];
        if (other == nullptr || other != Ball.Shape || ShapeBody(other) != Ball.Body)
            continue;
        // Solid parts are passed over, so a cylinder's core touching the ball does not charge and
        // score the same hit a second time.
        if (object == nullptr || !IsSensor(object))
            continue;
        TBodyTag *tag = BodyTag(ShapeBody(object));
        if (tag == nullptr || tag->Kind != kind)
            continue;
        react(*tag, object);
    }
}

// The part shared by cylinders, huinya and kickers: a health cost by speed, then a kick along the normal
// whose strength is the object sensor's restitution, whatever the ball's speed was.
// Returns the speed the cost was taken at.
double HitAndKick(const TBodyTag &tag, const b2Fixture *object, const TContactPoint &point)
{
    // Read before the velocity is cleared below; it sets both the health cost and, through the
    // return value, the volume of the sound.
    const double speed = Ball.Body->GetLinearVelocity().Length();
    const double norm = std::sqrt(static_cast<double>(Ball.SpeedNorm.x) * Ball.SpeedNorm.x +
                                  static_cast<double>(Ball.SpeedNorm.y) * Ball.SpeedNorm.y);
    // With a SpeedNorm of (30, 40), length 50, a speed of 20 and a Damage of 5 cost 20 / 50 * 5 =
    // 2 health.
    Ball.Health = static_cast<float>(Ball.Health - speed / norm * tag.Damage);
    // Clearing the motion first makes the kick the ball's whole linear velocity instead of a
    // change to its old one.
    Ball.Body->SetLinearVelocity(b2Vec2(0, 0));
    // A sensor gets no collision response from the physics engine, so its restitution is free to
    // carry the kick's strength: 30 gives an impulse 30 times the normal.
    const float k = ShapeRestitution(object);
    ApplyImpulse(Ball.Body, b2Vec2(point.normal.x * k, point.normal.y * k), point.position);
    return speed;
}
} // namespace

void TMapObjectCylinder::Draw() const
{
    const b2Transform &xf = Body->GetTransform();
    // The state picks a row of the colour table, so it is checked first; outside 0 to 3 the
    // current colour stays.
    if (ColorState >= 0 && ColorState < 4)
    {
        const float *colour = kCylinderColours[ColorState];
        glColor3f(colour[0], colour[1], colour[2]);
    }
    // The state's colour shows in this radius line alone; the outline below is the same for every
    // state.
    DrawRotatedLine(xf.p.x, xf.p.y, CircleRadius(Shape), 0);
    glColor3f(0.5f, 0.9f, 0.5f);
    DrawCircleShape(Shape, xf);
}

void TMapObjectHole::Draw() const
{
    const b2Transform &xf = Body->GetTransform();
    glColor3f(0.3f, 0.3f, 1);
    DrawCircleShape(Shape, xf);
    DrawRotatedLine(xf.p.x, xf.p.y, CircleRadius(Shape), KickAngle);
    glColor3f(0.5f, 0.9f, 0.5f);
    for (const b2Fixture *cup : CupShapes)
        DrawPolygonShape(cup, xf);
}

void TMapObjectTrigger::Draw() const
{
    if (Bonus)
        glColor3f(1, 0, 1);
    else if (Lit)
        glColor3f(0, 1, 1);
    else
        glColor3f(0, 0.3f, 0.3f);
    DrawCircleShape(Shape, Body->GetTransform());
}

void TMapObjectHuinya::Draw() const
{
    const b2Transform &xf = Body->GetTransform();
    glColor3f(0.5f, 0.9f, 0.5f);
    DrawPolygonShape(Shape, xf);
    glColor3f(0.3f, 0.3f, 1);
    DrawPolygonShape(StripShape, xf);
}

void TMapObjectSpeeder::Draw() const
{
    // An inactive speeder is invisible, matching OnSpeederHit, which ignores it.
    if (!Active)
        return;
    glColor3f(0.7f, 0.5f, 0.45f);
    DrawPolygonShape(Shape, Body->GetTransform());
}

void TMapObjectKicker::Draw() const
{
    glColor3f(0.3f, 0.3f, 1);
    DrawPolygonShape(Shape, Body->GetTransform());
}

std::unique_ptr<TMapObjectCylinder> CreateCylinder(b2World *world, float x, float y, double radius,
                                                   int32_t index)
{
    auto cylinder = NewObject<TMapObjectCylinder>(world, Vector(x, y), KindCylinder, index, 5.0f);
    // The order of the parts matters: 0 is the solid core, 1 the sensor around which the reaction
    // is built.
    const TObjectShapes shapes = CylinderShapes(radius);
    // The object keeps no reference to the core.
    CreateShape(cylinder->Body, TShapeDef{}, shapes.Parts[0].Geometry);
    TShapeDef sensor;
    // This is the kick strength HitAndKick reads, not a bounce; the core keeps the default
    // restitution.
    sensor.restitution = Setting(PhysicsParams.map.cylinders_restitution);
    sensor.isSensor = true;
    cylinder->Shape = CreateShape(cylinder->Body, sensor, shapes.Parts[1].Geometry);
    cylinder->ColorState = 0;
    Finish(*cylinder);
    return cylinder;
}

std::unique_ptr<TMapObjectHole> CreateHole(b2World *world, float x, float y, double radius, double kickAngle,
                                           int32_t index)
{
    auto hole = NewObject<TMapObjectHole>(world, Vector(x, y), KindHole, index, 10.0f);
    const TObjectShapes shapes = HoleShapes(radius, kickAngle);
    TShapeDef sensor;
    sensor.friction = 0;
    sensor.isSensor = true;
    // Must be a circle, because HoleTest and Draw take its radius.
    hole->Shape = CreateShape(hole->Body, sensor, shapes.Parts[0].Geometry);
    TShapeDef cup;
    cup.restitution = Setting(PhysicsParams.map.walls_restitution);
    // Parts 1 to 3 are solid walls that bounce the ball like the table's own; part 0 is the sensor
    // above.
    for (int i = 0; i < 3; ++i)
        hole->CupShapes[i] = CreateShape(hole->Body, cup, shapes.Parts[1 + i].Geometry);

    hole->KickAngle = kickAngle;
    // Copied at creation, so a changed setting reaches a hole when the map is next built.
    hole->KickForce = PhysicsParams.map.holes_kickforce;
    Finish(*hole);
    return hole;
}

std::unique_ptr<TMapObjectTrigger> CreateTrigger(b2World *world, float x, float y, double radius, bool bonus,
                                                 int32_t index)
{
    auto trigger = NewObject<TMapObjectTrigger>(world, Vector(x, y), KindTrigger, index, 0);
    TShapeDef sensor;
    sensor.friction = 0;
    sensor.isSensor = true;
    // Must be a circle, as TriggerTest adds its radius to the ball's.
    trigger->Shape = CreateShape(trigger->Body, sensor, TriggerShapes(radius).Parts[0].Geometry);
    trigger->Bonus = bonus;
    trigger->Lit = false;
    Finish(*trigger);
    return trigger;
}

std::unique_ptr<TMapObjectHuinya> CreateHuinya(b2World *world, float x, float y, const b2Vec2 points[3],
                                               int i, int j, float stripAngle, int32_t index)
{
    auto huinya = NewObject<TMapObjectHuinya>(world, Vector(x, y), KindHuinya, index, 5.0f);
    const TObjectShapes shapes = HuinyaShapes(points, i, j, stripAngle);
    TShapeDef strip;
    // The strip's kick strength; kickers take theirs from the same setting.
    strip.restitution = Setting(PhysicsParams.map.huini_restitution);
    strip.isSensor = true;
    huinya->StripShape = CreateShape(huinya->Body, strip, shapes.Parts[0].Geometry);

    TShapeDef triangle;
    triangle.friction = Setting(PhysicsParams.map.walls_friction);
    triangle.restitution = Setting(PhysicsParams.map.walls_restitution);
    // Shape is the solid triangle, so a touch on it is an ordinary bounce with no cost or score;
    // the strip is what OnHuinyaHit reacts to.
    huinya->Shape = CreateShape(huinya->Body, triangle, shapes.Parts[1].Geometry);
    Finish(*huinya);
    return huinya;
}

std::unique_ptr<TMapObjectSpeeder> CreateSpeeder(b2World *world, const b2Vec2 &position, const b2Vec2 &size,
                                                 float angle, int32_t index)
{
    auto speeder = NewObject<TMapObjectSpeeder>(world, position, KindSpeeder, index, 0);
    TShapeDef sensor;
    sensor.isSensor = true;
    // Built unturned; the body's rotation below does the aiming. An angle of 90 needs no turn, an
    // angle of 0 a turn of -90 degrees.
    speeder->Shape = CreateShape(speeder->Body, sensor, SpeederShapes(size).Parts[0].Geometry);
    // The arrow is drawn pointing up; turn it so that its apex points along the angle.
    SetXForm(speeder->Body, position, DegToRad(angle - 90));
    // The angle as given, without the 90 degrees taken off for the body, since the push and the
    // debug line use it directly.
    speeder->Angle = angle;
    // Stays so until OpenGate activates the speeders.
    speeder->Active = false;
    speeder->Size = size;
    Finish(*speeder);
    return speeder;
}

std::unique_ptr<TMapObjectKicker> CreateKicker(b2World *world, float x, float y, float hx, float hy,
                                               float angle, int32_t index)
{
    auto kicker = NewObject<TMapObjectKicker>(world, Vector(x, y), KindKicker, index, 5.0f);
    TShapeDef sensor;
    sensor.restitution = Setting(PhysicsParams.map.huini_restitution);
    sensor.isSensor = true;
    // The angle goes into the shape and the body stays unturned. A kicker has no solid part: the
    // ball is turned back by HitAndKick alone.
    kicker->Shape = CreateShape(kicker->Body, sensor, KickerShapes(hx, hy, angle).Parts[0].Geometry);
    Finish(*kicker);
    return kicker;
}

void OnCylinderHit(const TContactPoint &point)
{
    ForEachMatch(point, KindCylinder, [&point](const TBodyTag &tag, const b2Fixture *shape) {
        // HitAndKick runs as part of this argument, so the cost and the kick happen even when the
        // object is not found afterwards.
        PlaySound(SoundCylinder, ImpactVolume(HitAndKick(tag, shape, point)), point.position.x);
        auto *cylinder = dynamic_cast<TMapObjectCylinder *>(ObjectAt(tag.Index));
        if (cylinder == nullptr)
            return;
        const int32_t group = FindScoreGroup(tag.Index);
        // The multiplier counts the colour the cylinder shows before this hit.
        if (group > -1)
            AddScore(int64_t{cylinder->Points} * CylinderMultiplier(Map.Groups[group], tag.Index));
        // Runs 0, 1, 2, 3 and back to 0, the four rows of the colour table.
        cylinder->ColorState = cylinder->ColorState + 1 > 3 ? 0 : cylinder->ColorState + 1;
    });
}

void OnHuinyaHit(const TContactPoint &point)
{
    ForEachMatch(point, KindHuinya, [&point](const TBodyTag &tag, const b2Fixture *shape) {
        PlaySound(SoundHuinya, ImpactVolume(HitAndKick(tag, shape, point)), point.position.x);
        const TMapObject *huinya = ObjectAt(tag.Index);
        const int32_t group = FindScoreGroup(tag.Index);
        // Both are needed: a huinya outside any group still costs health and kicks, but scores
        // nothing.
        if (huinya != nullptr && group > -1)
            AddScore(int64_t{huinya->Points} * LitMultiplier(Map.Groups[group]));
    });
}

void OnKickerHit(const TContactPoint &point)
{
    ForEachMatch(point, KindKicker, [&point](const TBodyTag &tag, const b2Fixture *shape) {
        PlaySound(SoundKicker, ImpactVolume(HitAndKick(tag, shape, point)), point.position.x);
        // A kicker pays its plain points, with no group and no multiplier.
        if (const TMapObject *kicker = ObjectAt(tag.Index))
            AddScore(kicker->Points);
    });
}

// Costs no health and leaves the ball's velocity in place, so the push adds to the motion it has.
// It comes once for each new contact point, not at every step spent on the arrow.
void OnSpeederHit(const TContactPoint &point)
{
    ForEachMatch(point, KindSpeeder, [&point](const TBodyTag &tag, const b2Fixture *) {
        const auto *speeder = dynamic_cast<const TMapObjectSpeeder *>(ObjectAt(tag.Index));
        if (speeder == nullptr || !speeder->Active)
            return;
        // Kept in the ball as well as applied, so the last push can be read afterwards.
        Ball.SpeederImpulse = Direction(static_cast<float>(speeder->Angle), kSpeederImpulse);
        ApplyImpulse(Ball.Body, Ball.SpeederImpulse, point.position);
    });
}
