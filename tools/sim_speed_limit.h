#pragma once

#include <box2d/b2_math.h>
#include <box2d/b2_world_callbacks.h>

#include <cstdint>
#include <string>
#include <vector>

class b2Body;
class b2Contact;

// Measures what Box2D 2.4's limit on travel (2 units per step: 120 units a second at 60 updates a second)
// takes from the ball. Box2D solves the velocities first and scales a body's velocity down to the limit
// afterwards, so the solver's own result is lost; the probe rebuilds it. It sits between the world and the
// game's contact listener, passes every callback on, and adds up the ball's contact impulses that Box2D
// reports after solving (PostSolve): the ball's velocity when the solver starts, plus gravity and damping,
// plus those impulses over its mass, is the velocity the solver gave it.
class TSpeedLimitProbe : public b2ContactListener
{
  public:
    // Called just before each update; attaches the probe to the world of the moment.
    void BeforeUpdate();
    // Called just after each update.
    void AfterUpdate();
    // The findings as the JSON object "speed_limit".
    std::string Json() const;

    void BeginContact(b2Contact *contact) override;
    void EndContact(b2Contact *contact) override;
    void PreSolve(b2Contact *contact, const b2Manifold *oldManifold) override;
    void PostSolve(b2Contact *contact, const b2ContactImpulse *impulse) override;

  private:
    struct TBallContact
    {
        const b2Contact *Contact;
        b2Vec2 Normal; // from fixture A to fixture B, as the solver uses it
        bool BallIsA;
    };

    // After a BeginContact or PreSolve was passed on: before the solver, the ball's velocity as the reactions
    // left it; after it, a sub-step at a time of impact.
    void Note(b2Contact *contact);

    b2Body *Body = nullptr;
    int64_t BallsLostBefore = 0;
    bool Stepping = false;
    bool Solved = false; // the step's velocity solver has run
    bool AsleepAtStart = false;
    bool InTimeOfImpact = false; // Box2D is in the sub-steps at times of impact
    bool TimeOfImpact = false;   // the ball took part in one
    b2Vec2 StartPosition{0, 0};
    b2Vec2 SolverStart{0, 0}; // the ball's velocity when the solver starts
    b2Vec2 Impulses{0, 0};    // the ball's contact impulses of the step
    std::vector<TBallContact> BallContacts;
    int PendingStrike = 0; // stepped updates left in which a strike may still meet the limit

    int64_t SteppedUpdates = 0;
    int64_t LimitedUpdates = 0;
    int64_t Strikes = 0;
    int64_t LimitedStrikes = 0;
    std::vector<double> LimitedStrikeSpeeds;
    double RiseCapped = 0; // sums over limited strikes that go upward
    double RiseUncapped = 0;
    int64_t Rising = 0;
    int64_t ReachTopCapped = 0; // rising limited strikes whose free flight reaches the top wall
    int64_t ReachTopUncapped = 0;
    int64_t Checked = 0;      // unlimited updates where the rebuilt velocity is compared with Box2D's
    double WorstMismatch = 0; // largest difference found there
};
