#include "physics/eng_contact_bridge.h"

#include <box2d/box2d.h>

namespace
{
bool IsSensorContact(const b2Contact *contact)
{
    return contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
}

// Box2D leaves a contact alone in a step when neither of its bodies is awake and dynamic or kinematic.
bool IsActive(const b2Body *body)
{
    return body->IsAwake() && body->GetType() != b2_staticBody;
}

// The creation number the shape helpers keep in the fixture's user data (0 for other fixtures).
uintptr_t ShapeNumber(const b2Fixture *shape)
{
    return const_cast<b2Fixture *>(shape)->GetUserData().pointer;
}

// Box2D orders a pair by its own proxy ids and shape types; the game's order is the order of creation.
bool IsSwapped(const b2Contact *contact)
{
    return ShapeNumber(contact->GetFixtureB()) < ShapeNumber(contact->GetFixtureA());
}

// The points of a manifold in the game's pair order. The velocities are filled in just before each point
// is reported, since an earlier point's reaction may have changed them.
int MakePoints(b2Contact *contact, const b2Manifold &manifold, TContactPoint *points)
{
    b2Fixture *fixtureA = contact->GetFixtureA();
    b2Fixture *fixtureB = contact->GetFixtureB();
    b2WorldManifold world;
    world.Initialize(&manifold, fixtureA->GetBody()->GetTransform(), fixtureA->GetShape()->m_radius,
                     fixtureB->GetBody()->GetTransform(), fixtureB->GetShape()->m_radius);
    const bool swapped = IsSwapped(contact);
    for (int i = 0; i < manifold.pointCount; ++i)
    {
        TContactPoint &point = points[i];
        point.shape1 = swapped ? fixtureB : fixtureA;
        point.shape2 = swapped ? fixtureA : fixtureB;
        point.position = world.points[i];
        point.velocity.SetZero();
        point.normal = swapped ? -world.normal : world.normal;
        point.separation = world.separations[i];
        point.friction = contact->GetFriction();
        point.restitution = contact->GetRestitution();
        point.id = manifold.points[i].id.key;
    }
    return manifold.pointCount;
}

const TContactPoint &WithVelocity(TContactPoint &point)
{
    const b2Body *body1 = point.shape1->GetBody();
    const b2Body *body2 = point.shape2->GetBody();
    point.velocity = body2->GetLinearVelocityFromWorldPoint(point.position) -
                     body1->GetLinearVelocityFromWorldPoint(point.position);
    return point;
}

// Sensors get no manifold from Box2D 2.4; evaluate one from the current transforms.
b2Manifold EvaluateSensor(b2Contact *contact)
{
    b2Manifold manifold;
    manifold.pointCount = 0;
    contact->Evaluate(&manifold, contact->GetFixtureA()->GetBody()->GetTransform(),
                      contact->GetFixtureB()->GetBody()->GetTransform());
    return manifold;
}
} // namespace

TContactBridge::TTrackedContact *TContactBridge::Find(const b2Contact *contact)
{
    // Only touching contacts are tracked: a handful in play, so a linear scan beats any index.
    for (int i = 0; i < TrackedCount; ++i)
        if (Tracked[i].Contact == contact)
            return &Tracked[i];
    return nullptr;
}

TContactBridge::TTrackedContact *TContactBridge::Track(b2Contact *contact, bool sensor)
{
    if (TrackedCount == kMaxTrackedContacts)
        return nullptr;
    TTrackedContact &tracked = Tracked[TrackedCount++];
    tracked.Contact = contact;
    tracked.Sensor = sensor;
    tracked.ReportedStep = 0;
    tracked.PointCount = 0;
    return &tracked;
}

void TContactBridge::Untrack(TTrackedContact *tracked)
{
    *tracked = Tracked[--TrackedCount];
}

void TContactBridge::Report(TTrackedContact &tracked, const b2Manifold &manifold)
{
    TContactPoint points[b2_maxManifoldPoints];
    const int count = MakePoints(tracked.Contact, manifold, points);
    // Box2D may evaluate a contact again within a step (at a time of impact); lasting points are reported
    // once per step.
    const bool persistDue = tracked.ReportedStep != StepNumber;
    for (int i = 0; i < count; ++i)
    {
        bool kept = false;
        for (int j = 0; j < tracked.PointCount && !kept; ++j)
            kept = tracked.Points[j].id == points[i].id;
        if (!kept)
            Add(WithVelocity(points[i]));
        else if (persistDue)
            Persist(WithVelocity(points[i]));
    }
    for (int j = 0; j < tracked.PointCount; ++j)
    {
        bool kept = false;
        for (int i = 0; i < count && !kept; ++i)
            kept = points[i].id == tracked.Points[j].id;
        if (!kept)
            Remove(WithVelocity(tracked.Points[j]));
    }
    for (int i = 0; i < count; ++i)
        tracked.Points[i] = points[i];
    tracked.PointCount = count;
    tracked.ReportedStep = StepNumber;
}

void TContactBridge::BeginContact(b2Contact *contact)
{
    // A contact begins untracked; an entry found here belonged to a contact that died unreported at the
    // same address (the listener was detached meanwhile) and is dropped unreported.
    if (TTrackedContact *stale = Find(contact))
        Untrack(stale);
    const bool sensor = IsSensorContact(contact);
    TTrackedContact *tracked = Track(contact, sensor);
    // A solid contact's points follow at once in PreSolve.
    if (tracked != nullptr && sensor)
        Report(*tracked, EvaluateSensor(contact));
}

void TContactBridge::EndContact(b2Contact *contact)
{
    TTrackedContact *tracked = Find(contact);
    if (tracked == nullptr)
        return;
    for (int i = 0; i < tracked->PointCount; ++i)
        Remove(WithVelocity(tracked->Points[i]));
    Untrack(tracked);
}

void TContactBridge::PreSolve(b2Contact *contact, const b2Manifold *)
{
    TTrackedContact *tracked = Find(contact);
    if (tracked == nullptr)
        tracked = Track(contact, false);
    if (tracked == nullptr)
        return;
    // Box2D 2.4 reads the sensor flag in every step; the game expects a contact to keep the solidity it
    // began with, so one that began as a sensor passes through until it ends.
    if (tracked->Sensor)
        contact->SetEnabled(false);
    Report(*tracked, *contact->GetManifold());
}

void TContactBridge::AfterStep(b2World *)
{
    for (int i = 0; i < TrackedCount; ++i)
    {
        TTrackedContact &tracked = Tracked[i];
        b2Contact *contact = tracked.Contact;
        // Solid contacts reported in PreSolve; sensor contacts that began in this step were reported then.
        if (!IsSensorContact(contact) || tracked.ReportedStep == StepNumber)
            continue;
        if (!IsActive(contact->GetFixtureA()->GetBody()) && !IsActive(contact->GetFixtureB()->GetBody()))
            continue;
        Report(tracked, EvaluateSensor(contact));
    }
    if (++StepNumber == 0)
        StepNumber = 1;
}

void TContactBridge::RemoveAll()
{
    while (TrackedCount > 0)
    {
        TTrackedContact &tracked = Tracked[TrackedCount - 1];
        for (int i = 0; i < tracked.PointCount; ++i)
            Remove(WithVelocity(tracked.Points[i]));
        --TrackedCount;
    }
}
