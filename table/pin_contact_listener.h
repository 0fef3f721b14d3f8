#pragma once

#include "physics/eng_contact_bridge.h"
#include "table/pin_map.h"

#include <cstdint>

class b2Fixture;
struct TBall;

// The world's contact listener: stores every contact point of the current step in a fixed buffer and runs
// the immediate reactions (map objects, flipper hits, sparks) for each new point.
class TContactListener : public TContactBridge
{
  public:
    static constexpr int32_t kMaxRecords = 2047;

    TContactPoint Records[kMaxRecords + 1];
    int32_t Count = 0;
    bool FlipperHit = false;
    float HealthBefore = 0;

    void Add(const TContactPoint &point) override;
    void Persist(const TContactPoint &point) override;
    void Remove(const TContactPoint &point) override;

    // Empties the buffer and clears the per-step flipper flag.
    void ClearContacts();
    // The flipper reaction: a bat hitting the ball costs health once per step.
    void OnFlipperHit(const TContactPoint &point);

  private:
    // False when the buffer is full.
    bool Store(const TContactPoint &point);
};

extern TContactListener *ContactListener;

// New contact points between the ball and each map object slot since the game started; play statistics
// for the simulator's balancing report.
extern int64_t ObjectHits[kMapObjectSlots];

// Told of every new contact point between the ball and another shape (a wall, a flipper's bat or a map
// object), with that shape; for a tool's statistics. None by default; it must not change the play.
using TBallContactObserver = void (*)(const b2Fixture *other);
extern TBallContactObserver BallContactObserver;

// After the step: hole captures and trigger passes decided on the recorded points.
void ProcessContacts(TBall &ball, TContactListener &listener);
