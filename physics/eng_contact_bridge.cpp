#include "physics/eng_contact_bridge.h"

#include "physics/eng_box2d.h"

#include <box2d/box2d.h>

namespace
{
// Box2D itself treats the contact as a sensor's: no manifold, no PreSolve, no collision.
bool IsBox2DSensorContact(const b2Contact *contact)
{
    return contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
}

// One of the shapes is a sensor for the game (Box2D may still see it solid, see SetSensor).
bool IsSensorContact(const b2Contact *contact)
{
    return IsSensor(contact->GetFixtureA()) || IsSensor(contact->GetFixtureB());
}

// Box2D leaves a contact alone in a step when neither of its bodies is awake and dynamic or kinematic.
bool IsActive(const b2Body *body)
{
    return body->IsAwake() && body->GetType() != b2_staticBody;
}

// Box2D orders a pair by its own proxy ids and shape types; the game's order is the order of creation.
bool IsSwapped(const b2Contact *contact)
{
    return ShapeNumber(contact->GetFixtureB()) < ShapeNumber(contact->GetFixtureA());
}

// Box2D 2.4 gives every point between a polygon (always fixture A) and a circle the id 0. Its manifold says
// which feature the circle touches: the local point is the touched vertex itself, or else the centre of the
// touched edge, whose normal is the local normal.
uint32_t PolygonFeatureId(const b2Contact *contact, const b2Manifold &manifold)
{
    const auto *polygon = static_cast<const b2PolygonShape *>(contact->GetFixtureA()->GetShape());
    for (int i = 0; i < polygon->m_count; ++i)
        if (manifold.localPoint == polygon->m_vertices[i])
            return CornerPointId(i);
    int edge = 0;
    for (int i = 1; i < polygon->m_count; ++i)
        if (b2Dot(manifold.localNormal, polygon->m_normals[i]) >
            b2Dot(manifold.localNormal, polygon->m_normals[edge]))
            edge = i;
    return EdgePointId(edge);
}

bool IsPolygonCircle(const b2Contact *contact, const b2Manifold &manifold)
{
    return contact->GetFixtureA()->GetType() == b2Shape::e_polygon &&
           contact->GetFixtureB()->GetType() == b2Shape::e_circle && manifold.type == b2Manifold::e_faceA;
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
    const bool polygonCircle = manifold.pointCount > 0 && IsPolygonCircle(contact, manifold);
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
        point.id = polygonCircle ? PolygonFeatureId(contact, manifold) : manifold.points[i].id.key;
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
    // Box2D fills in only what a touching pair needs.
    b2Manifold manifold{};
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
    const auto contains = [](const TContactPoint *list, int n, uint32_t id) {
        for (int i = 0; i < n; ++i)
            if (list[i].id == id)
                return true;
        return false;
    };
    for (int j = 0; j < tracked.PointCount; ++j)
        if (!contains(points, count, tracked.Points[j].id))
            Remove(WithVelocity(tracked.Points[j]));
    // Box2D may evaluate a contact again within a step (at a time of impact); lasting points are reported
    // once per step.
    const bool persistDue = tracked.ReportedStep != StepNumber;
    for (int i = 0; i < count; ++i)
    {
        if (!contains(tracked.Points, tracked.PointCount, points[i].id))
            Add(WithVelocity(points[i]));
        else if (persistDue)
            Persist(WithVelocity(points[i]));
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
    TTrackedContact *tracked = Track(contact, IsSensorContact(contact));
    // Other contacts' points follow at once in PreSolve.
    if (tracked != nullptr && IsBox2DSensorContact(contact))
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
        tracked = Track(contact, IsSensorContact(contact));
    // Box2D 2.4 enables every contact again before this call. One that began while a shape was a sensor
    // passes through until it ends, whatever the shapes are now.
    if (tracked != nullptr ? tracked->Sensor : IsSensorContact(contact))
        contact->SetEnabled(false);
    if (tracked != nullptr)
        Report(*tracked, *contact->GetManifold());
}

void TContactBridge::AfterStep()
{
    for (int i = 0; i < TrackedCount; ++i)
    {
        TTrackedContact &tracked = Tracked[i];
        b2Contact *contact = tracked.Contact;
        // Contacts with a manifold reported in PreSolve; sensor contacts that began in this step were
        // reported then.
        if (!IsBox2DSensorContact(contact) || tracked.ReportedStep == StepNumber)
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
