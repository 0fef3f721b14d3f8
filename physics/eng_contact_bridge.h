#pragma once

#include <box2d/b2_math.h>
#include <box2d/b2_world_callbacks.h>

#include <cstdint>

class b2Fixture;
class b2World;

// One contact point between two shapes, as the game's contact code sees it. shape1 is the shape that was
// created first; the normal points from shape1 to shape2.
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

// Turns Box2D 2.4's per-contact callbacks into per-point ones: every point of every touching contact,
// sensors included, reaches Add once when it appears, Persist in each later step while it lasts and Remove
// when it goes (also when a body or the world is destroyed). Add runs inside the step, before the solver.
// Nothing allocates during a step.
class TContactBridge : public b2ContactListener
{
  public:
    virtual void Add(const TContactPoint &point) = 0;
    virtual void Persist(const TContactPoint &point) = 0;
    virtual void Remove(const TContactPoint &point) = 0;

    // Called by StepWorld right after b2World::Step: reports the points of sensor contacts that lasted.
    void AfterStep(b2World *world);
    // Called before the world is destroyed: reports every remaining point as removed.
    void RemoveAll();

    void BeginContact(b2Contact *contact) override;
    void EndContact(b2Contact *contact) override;
    void PreSolve(b2Contact *contact, const b2Manifold *oldManifold) override;

  private:
    static constexpr int kMaxTrackedContacts = 512;
    struct TTrackedContact
    {
        b2Contact *Contact;
        bool Sensor;        // solidity the contact began with
        uint32_t StepAdded; // the step of its last Add
        int PointCount;
        TContactPoint Points[b2_maxManifoldPoints];
    };
    TTrackedContact Tracked[kMaxTrackedContacts];
    int TrackedCount = 0;
    uint32_t StepNumber = 0;
};
