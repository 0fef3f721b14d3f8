#pragma once

#include <box2d/b2_collision.h>
#include <box2d/b2_math.h>
#include <box2d/b2_world_callbacks.h>

#include <cstdint>

class b2Contact;
class b2Fixture;
class b2World;

// One contact point between two shapes, as the game's contact code sees it. shape1 is the shape that was
// created first; the normal points from shape1 to shape2. The id tells the points of one contact apart and
// stays the same while a point lasts: a circle against a polygon touches one edge or one corner of it and
// the point's id names it (EdgePointId, CornerPointId), two circles touch in the point with id 0, and two
// polygons keep Box2D's clip ids.
struct TContactPoint
{
    b2Fixture *shape1;
    b2Fixture *shape2;
    b2Vec2 position;
    b2Vec2 velocity; // velocity of shape2's body relative to shape1's body at the point
    b2Vec2 normal;
    float separation;
    float friction;
    float restitution;
    uint32_t id;
};

// Ids of the points between a circle and a polygon: the polygon's edge from vertex i to vertex i + 1, or its
// vertex i, in the order the polygon's vertices were given to Box2D.
constexpr uint32_t EdgePointId(int edge)
{
    return 0x100u + static_cast<uint32_t>(edge);
}
constexpr uint32_t CornerPointId(int corner)
{
    return 0x200u + static_cast<uint32_t>(corner);
}

// Turns Box2D 2.4's per-contact callbacks into per-point ones: every point of every touching contact,
// sensors included, reaches Add once when it appears, Persist in each later step while it lasts and Remove
// when it goes (also when a body or the world is destroyed). A circle that moves onto another edge or corner
// of a polygon ends its point and begins a new one: Remove, then Add. Add runs inside the step, before the
// solver. Nothing allocates during a step.
//
// Solid contacts report from PreSolve, which Box2D calls before the solver (and again for contacts it
// re-evaluates at a time of impact). Contacts with a shape created as a sensor have no manifold in Box2D 2.4:
// their points are evaluated when they begin and again after every step. A contact keeps the solidity it
// began with until it ends: one that began while one of its shapes was a sensor passes through even if the
// shape turns solid, and one that began solid stays solid even if the shape turns into a sensor (SetSensor).
class TContactBridge : public b2ContactListener
{
  public:
    // Touching contacts tracked at once; contacts beyond it report nothing.
    static constexpr int kMaxTrackedContacts = 512;

    virtual void Add(const TContactPoint &point) = 0;
    virtual void Persist(const TContactPoint &point) = 0;
    virtual void Remove(const TContactPoint &point) = 0;

    // Called by StepWorld right after b2World::Step: reports the points of sensor contacts that lasted and
    // ends the step.
    void AfterStep();
    // Called before the world is destroyed: reports every remaining point as removed.
    void RemoveAll();

    void BeginContact(b2Contact *contact) override;
    void EndContact(b2Contact *contact) override;
    void PreSolve(b2Contact *contact, const b2Manifold *oldManifold) override;

  private:
    struct TTrackedContact
    {
        b2Contact *Contact;
        bool Sensor;           // the contact began while one of its shapes was a sensor: it passes through
        uint32_t ReportedStep; // the step in which its points were last reported
        int PointCount;
        TContactPoint Points[b2_maxManifoldPoints];
    };

    TTrackedContact *Find(const b2Contact *contact);
    TTrackedContact *Track(b2Contact *contact, bool sensor);
    void Untrack(TTrackedContact *tracked);
    // Reports the manifold's points against the tracked ones: vanished ids Remove, then new ids Add and kept
    // ids Persist (once per step).
    void Report(TTrackedContact &tracked, const b2Manifold &manifold);

    TTrackedContact Tracked[kMaxTrackedContacts];
    int TrackedCount = 0;
    uint32_t StepNumber = 1;
};
