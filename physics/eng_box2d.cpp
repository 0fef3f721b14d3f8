/*
 * Wraps Box2D so that callers work with one global world, its bodies and its fixtures through free
 * functions. CreateWorld comes first, StepWorld then advances the world and gives the contact
 * bridge its turn before the debug view is drawn, and DestroyWorld ends the cycle. The shape
 * creators all pass through FinishShape, which packs a creation number and a sensor bit into the
 * fixture's user data. IsSensor, SetSensor and ShapeNumber work on that packed value, and the
 * contact bridge relies on them to order pairs and to let sensor contacts pass.
 */
#include "physics/eng_box2d.h"

#include "physics/eng_contact_bridge.h"
#include "physics/eng_shape_rules.h"

#include <box2d/box2d.h>

b2World *World = nullptr;
b2Vec2 Gravity(0, 0);
float TimeStep = 1.0f / 60.0f;
int32_t StepIterations = 10;

namespace
{
TContactBridge *Contacts = nullptr;
b2Draw *WorldDebugDraw = nullptr;

// A shape's user data holds its creation number, shifted left by one, and in bit 0 whether the game treats
// it as a sensor. The number orders the shapes of a contact pair.
constexpr uintptr_t kSensorBit = 1;
// Counting starts at 1 because 0 marks a fixture made elsewhere. CreateWorld does not reset it, so
// numbers keep rising from one world to the next.
uintptr_t NextShapeNumber = 1;

b2Fixture *FinishShape(b2Body *body, const TShapeDef &def, const b2Shape &shape)
{
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.density = def.density;
    fd.friction = def.friction;
    fd.restitution = def.restitution;
    fd.isSensor = def.isSensor;
    // The third shape, made as a sensor, gets (3 << 1) | 1 = 7; shifting right by one gives 3
    // back.
    fd.userData.pointer = (NextShapeNumber++ << 1) | (def.isSensor ? kSensorBit : 0);
    // CreateFixture clones the shape, so the creators can pass one that lives on their stack.
    return body->CreateFixture(&fd);
}
} // namespace

// World is overwritten without a check, so an earlier world has to go through DestroyWorld first.
void CreateWorld(const b2Vec2 &gravity, TContactBridge *contacts, b2Draw *debugDraw)
{
    Gravity = gravity;
    World = new b2World(Gravity);
    World->SetAllowSleeping(false);
    // The step settings are global and writable, so they are reset here lest changes made for an
    // earlier world carry over.
    TimeStep = 1.0f / 60.0f;
    StepIterations = 10;
    Contacts = contacts;
    if (contacts != nullptr)
        World->SetContactListener(contacts);
    WorldDebugDraw = debugDraw;
    if (debugDraw != nullptr)
    {
        debugDraw->SetFlags(b2Draw::e_shapeBit);
        World->SetDebugDraw(debugDraw);
    }
}

void DestroyWorld()
{
    if (World == nullptr)
        return;
    // This must precede the delete: the bridge reads the velocities of bodies that are still
    // alive, and deleting a b2World sends no EndContact.
    if (Contacts != nullptr)
        Contacts->RemoveAll();
    delete World;
    World = nullptr;
    Contacts = nullptr;
    WorldDebugDraw = nullptr;
}

void StepWorld()
{
    World->Step(static_cast<double>(TimeStep), StepIterations, StepIterations);
    // AfterStep also advances the bridge's step number, by which lasting points are reported once
    // per step, so it has to follow every Step.
    if (Contacts != nullptr)
        Contacts->AfterStep();
    if (WorldDebugDraw != nullptr)
        World->DebugDraw();
}

TBodyTag *BodyTag(const b2Body *body)
{
    return reinterpret_cast<TBodyTag *>(const_cast<b2Body *>(body)->GetUserData().pointer);
}

void SetBodyTag(b2Body *body, TBodyTag *tag)
{
    body->GetUserData().pointer = reinterpret_cast<uintptr_t>(tag);
}

b2Body *CreateStaticBody(b2World *world, const b2Vec2 &position, float angle)
{
    b2BodyDef bd;
    bd.type = b2_staticBody;
    bd.position = position;
    bd.angle = angle;
    return world->CreateBody(&bd);
}

b2Body *CreateDynamicBody(b2World *world, const b2Vec2 &position, float angle, float linearDamping,
                          float angularDamping, bool isBullet)
{
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.position = position;
    bd.angle = angle;
    bd.linearDamping = linearDamping;
    bd.angularDamping = angularDamping;
    bd.bullet = isBullet;
    return world->CreateBody(&bd);
}

b2Fixture *CreateCircleShape(b2Body *body, const TShapeDef &def, float radius, const b2Vec2 &localPosition)
{
    b2CircleShape circle;
    circle.m_radius = radius;
    circle.m_p = localPosition;
    return FinishShape(body, def, circle);
}

b2Fixture *CreateBoxShape(b2Body *body, const TShapeDef &def, float hx, float hy, const b2Vec2 &center,
                          float angle)
{
    b2PolygonShape box;
    // SetAsBox takes half extents: an hx of 1.5 makes a box 3 wide. The centre and angle are
    // relative to the body.
    box.SetAsBox(hx, hy, center, angle);
    return FinishShape(body, def, box);
}

b2Fixture *CreatePolygonShape(b2Body *body, const TShapeDef &def, const b2Vec2 *points, int count)
{
    b2PolygonShape polygon;
    // Set builds a convex hull and may reorder or drop points, so a vertex index read from the
    // fixture need not match the index in points.
    polygon.Set(points, count);
    return FinishShape(body, def, polygon);
}

b2Fixture *CreateShape(b2Body *body, const TShapeDef &def, const TShapeGeometry &geometry)
{
    switch (geometry.Type)
    {
    case TShapeGeometry::Box:
        return CreateBoxShape(body, def, geometry.Hx, geometry.Hy, geometry.Center, geometry.Angle);
    case TShapeGeometry::Polygon:
        return CreatePolygonShape(body, def, geometry.Points, geometry.Count);
    case TShapeGeometry::Circle:
    default:
        return CreateCircleShape(body, def, geometry.Radius, geometry.Center);
    }
}

void SetMassFromShapes(b2Body *body)
{
    body->ResetMassData();
}

// Call this after the shapes are added: creating a fixture with a positive density recomputes the
// mass from the shapes and overwrites these values. Box2D ignores the call for bodies that are not
// dynamic.
void SetMassData(b2Body *body, float mass, float inertia)
{
    b2MassData md;
    md.mass = mass;
    md.center.SetZero();
    md.I = inertia;
    body->SetMassData(&md);
}

void SetBullet(b2Body *body, bool bullet)
{
    body->SetBullet(bullet);
}

// Box2D locks the world during a step, so a contact callback must not move a body this way; put it
// off until StepWorld returns.
void SetXForm(b2Body *body, const b2Vec2 &position, float angle)
{
    body->SetTransform(position, angle);
}

void PutToSleep(b2Body *body)
{
    body->SetAwake(false);
}

void WakeUp(b2Body *body)
{
    body->SetAwake(true);
}

bool IsSleeping(const b2Body *body)
{
    return !body->IsAwake();
}

bool IsStatic(const b2Body *body)
{
    return body->GetType() == b2_staticBody;
}

void ApplyImpulse(b2Body *body, const b2Vec2 &impulse, const b2Vec2 &point)
{
    body->ApplyLinearImpulse(impulse, point, true);
}

namespace
{
uintptr_t ShapeData(const b2Fixture *shape)
{
    return const_cast<b2Fixture *>(shape)->GetUserData().pointer;
}
} // namespace

b2Body *ShapeBody(const b2Fixture *shape)
{
    return const_cast<b2Fixture *>(shape)->GetBody();
}

bool IsSensor(const b2Fixture *shape)
{
    // Both tests are needed: after SetSensor(true) on a solid shape only the bit is set, while a
    // fixture made without FinishShape may have only Box2D's flag.
    return (ShapeData(shape) & kSensorBit) != 0 || shape->IsSensor();
}

void SetSensor(b2Fixture *shape, bool sensor)
{
    uintptr_t &data = shape->GetUserData().pointer;
    // Only bit 0 changes, so the creation number survives: 6 (number 3, solid) becomes 7 and later
    // 6 again.
    data = sensor ? data | kSensorBit : data & ~kSensorBit;
    // Box2D 2.4 reads a fixture's sensor flag in every step, so turning a solid fixture into a sensor would
    // drop the collision of contacts that are touching now. It stays solid to Box2D instead, and the contact
    // bridge disables the contacts that begin while the shape is a sensor. A sensor turned solid becomes
    // solid to Box2D; the bridge keeps its earlier contacts passing.
    if (!sensor)
        shape->SetSensor(false);
}

uintptr_t ShapeNumber(const b2Fixture *shape)
{
    return ShapeData(shape) >> 1;
}

float ShapeRestitution(const b2Fixture *shape)
{
    return shape->GetRestitution();
}

float CircleRadius(const b2Fixture *shape)
{
    return shape->GetShape()->m_radius;
}

// When it returns false, lower and upper are left as the caller passed them.
bool BodyBounds(const b2Body *body, b2Vec2 &lower, b2Vec2 &upper)
{
    bool any = false;
    for (const b2Fixture *shape = body->GetFixtureList(); shape != nullptr; shape = shape->GetNext())
    {
        const b2Shape *geometry = shape->GetShape();
        for (int32 child = 0; child < geometry->GetChildCount(); ++child)
        {
            b2AABB box;
            geometry->ComputeAABB(&box, body->GetTransform(), child);
            // The first box replaces whatever the caller had in lower and upper; later ones only
            // widen the result.
            lower = any ? b2Min(lower, box.lowerBound) : box.lowerBound;
            upper = any ? b2Max(upper, box.upperBound) : box.upperBound;
            any = true;
        }
    }
    return any;
}

void SetCircleRadius(b2Fixture *shape, float radius)
{
    // The body's mass and inertia stay as they were; SetMassFromShapes has to be called if they
    // should follow the new radius.
    shape->GetShape()->m_radius = radius;
}
