/*
 * Turns the ball's contacts into play effects in two stages. While the world steps, Add stores a
 * new point and at once runs the object reactions, the flipper cost, the sparks and the hit
 * counter, while Persist and Remove just store theirs. After the step, ProcessContacts replays the
 * stored records to decide hole captures and trigger passes from the ball's position at that time.
 * Both stages work on shared globals such as Map and ParticleManager. ClearContacts has to run
 * between steps, or old records would be replayed and the flipper would stay marked as hit.
 */
#include "table/pin_contact_listener.h"

#include "physics/eng_box2d.h"
#include "physics/eng_utils.h"
#include "presentation/eng_particles.h"
#include "presentation/pin_sounds.h"
#include "table/pin_ball.h"
#include "table/pin_map_objects.h"
#include "table/pin_play_state.h"

#include <box2d/box2d.h>

#include <cmath>

TContactListener *ContactListener = nullptr;
int64_t ObjectHits[kMapObjectSlots] = {};
TBallContactObserver BallContactObserver = nullptr;

namespace
{
// The fixture is compared first, so the body is looked up just for a shape that already matched.
bool IsBallShape(const TBall &ball, const b2Fixture *shape)
{
    return shape == ball.Shape && ShapeBody(shape) == ball.Body;
}

const TBodyTag *ShapeTag(const b2Fixture *shape)
{
    return BodyTag(ShapeBody(shape));
}

// The ball's new contact with another shape, for the statistics.
void CountHit(const TContactPoint &point)
{
    // Stays null when neither shape is the ball's, such as a bat touching a wall.
    const b2Fixture *other = IsBallShape(Ball, point.shape1)   ? point.shape2
                             : IsBallShape(Ball, point.shape2) ? point.shape1
                                                               : nullptr;
    if (other == nullptr)
        return;
    // Told before the tag filter below, so the observer also hears of walls and bats, which
    // ObjectHits leaves out.
    if (BallContactObserver != nullptr)
        BallContactObserver(other);
    const TBodyTag *tag = ShapeTag(other);
    // Walls and flippers carry index 0 without being map objects, so counting them would credit
    // slot 0.
    if (tag != nullptr && tag->Kind != KindWall && tag->Kind != KindFlipper && tag->Kind != KindBall &&
        tag->Index >= 0 && tag->Index < kMapObjectSlots)
        ++ObjectHits[tag->Index];
}

// Sparks for the kinds that throw them: one, plus one per whole point of health the hit cost.
void ThrowSparks(const TContactPoint &point, float healthBefore)
{
    for (const b2Fixture *shape : {point.shape1, point.shape2})
    {
        const TBodyTag *tag = ShapeTag(shape);
        if (tag == nullptr)
            continue;
        if (tag->Kind != KindCylinder && tag->Kind != KindHuinya && tag->Kind != KindFlipper &&
            tag->Kind != KindKicker)
            continue;
        // The loss is rounded to the nearest whole number and the loop below includes n: a cost of
        // 2.6 gives n = 3 and so 4 sparks, if there is room.
        const double lost = std::nearbyint(std::fabs(static_cast<double>(healthBefore) - Ball.Health));
        // A NaN or runaway health must not turn into an endless burst.
        const int32_t n = lost >= 0 && lost < TParticleManager::kSlots ? static_cast<int32_t>(lost)
                                                                       : TParticleManager::kSlots;
        for (int32_t i = 0; i <= n && !ParticleManager->Full(); ++i)
        {
            // Each number is drawn in its own statement because C++ leaves the evaluation order of
            // call arguments open; this keeps the random sequence the same everywhere.
            const int32_t a = Random(100);
            const int32_t b = Random(100);
            const int32_t c = Random(100);
            const int32_t d = Random(100);
            ParticleManager->AddParticle(
                point.position.x, point.position.y, 0.1f * point.normal.x + a / 1000.0f,
                0.1f * point.normal.y + b / 1000.0f, c / 10000.0f, d / 10000.0f - 0.005f, 1.0f);
        }
    }
}

// Expects the hole as a and the ball as b, so the caller tries both orders. A nonzero HoleTimer
// means the ball is already held; since a capture sets it to 1, a second record of the same step
// cannot capture again.
void HoleTest(TBall &ball, const b2Fixture *a, const b2Fixture *b)
{
    if (!IsBallShape(ball, b) || !IsSensor(a) || ball.HoleTimer != 0)
        return;
    const TBodyTag *tag = ShapeTag(a);
    if (tag == nullptr || tag->Kind != KindHole)
        return;
    // The ball must lie wholly within the hole: with radii 3 and 1 its centre may be at most 2
    // from the hole's centre.
    const float inside = std::fabs(CircleRadius(a) - CircleRadius(b));
    if (VectorDistance(ball.Body->GetPosition(), ShapeBody(a)->GetPosition()) > inside)
        return;
    PutToSleep(ball.Body);
    // The cast relies on the tag: CreateHole alone gives KindHole, and CreateMap puts the object
    // in the slot its tag names.
    const auto *hole = static_cast<const TMapObjectHole *>(Map.Objects[tag->Index].get());
    const float theta = DegToRad(static_cast<float>(hole->KickAngle));
    const double force = hole->KickForce;
    // The kick is stored, not applied, because the ball is asleep in the hole for now.
    ball.HoleImpulse =
        Vector(static_cast<float>(std::cos(theta) * force), static_cast<float>(std::sin(theta) * force));
    ball.HoleTimer = 1;
    ball.HoleIndex = tag->Index;
    PlaySound(SoundHoleCatch, 1, ShapeBody(a)->GetPosition().x);
}

void TriggerTest(TBall &ball, const b2Fixture *a, const b2Fixture *b)
{
    if (!IsBallShape(ball, b) || !IsSensor(a))
        return;
    const TBodyTag *tag = ShapeTag(a);
    if (tag == nullptr || tag->Kind != KindTrigger)
        return;
    // Here touching is enough, unlike the hole: radii 2 and 1 react at a distance below 3. The
    // negated comparison also turns away a NaN position.
    const float reach = std::fabs(CircleRadius(a) + CircleRadius(b));
    if (!(VectorDistance(ball.Body->GetPosition(), ShapeBody(a)->GetPosition()) < reach))
        return;
    const int32_t index = tag->Index;
    // Without this list a ball lying over a trigger would toggle it again at every step.
    for (int32_t recent : ball.RecentTriggers)
        if (recent == index)
            return;
    // The highest free slot is taken: {-1, -1, 7, 4} gives slot 1. With none free, slot 3 is
    // overwritten, and the trigger it named can react again.
    int slot = 3;
    for (int i = 3; i >= 0; --i)
        if (ball.RecentTriggers[i] == -1)
        {
            slot = i;
            break;
        }
    auto *trigger = static_cast<TMapObjectTrigger *>(Map.Objects[index].get());
    // An ordinary trigger flips its light, plays a sound and pays nothing here; a bonus keeps its
    // light as it is and goes on to the burst and the score.
    if (!trigger->Bonus)
        trigger->Lit = !trigger->Lit;
    ball.RecentTriggers[slot] = index;
    const float x = ShapeBody(a)->GetPosition().x;
    if (!trigger->Bonus)
    {
        PlaySound(trigger->Lit ? SoundTriggerOn : SoundTriggerOff, 1, x);
        return;
    }
    PlaySound(SoundBonus, 1, x);
    // Integer division: 1000 points give m = 7, so up to 8 numbers fly.
    const int32_t m = trigger->Points / 250 + 3;
    const b2Vec2 position = ball.Body->GetPosition();
    // A burst ends once every slot holds a live particle: a large bonus would otherwise draw thousands of
    // random numbers for sparks that have nowhere to go.
    for (int32_t i = 0; i <= m && !ParticleManager->Full(); ++i)
    {
        const float s1 = Random(2) == 1 ? 1.0f : -1.0f;
        const int32_t a1 = Random(100);
        const float s2 = Random(2) == 1 ? 1.0f : -1.0f;
        const int32_t b1 = Random(100);
        const float s3 = Random(2) == 1 ? 1.0f : -1.0f;
        const int32_t c1 = Random(100);
        const float s4 = Random(2) == 1 ? 1.0f : -1.0f;
        const int32_t d1 = Random(100);
        ParticleManager->AddNumber(250, position.x, position.y, s1 * a1 / 2000.0f, s2 * b1 / 2000.0f,
                                   s3 * c1 / 20000.0f, -(s4 * d1) / 20000.0f, 1.0f);
    }
    AddScore(trigger->Points);
}
} // namespace

bool TContactListener::Store(const TContactPoint &point)
{
    if (Count >= kMaxRecords)
        return false;
    Records[Count++] = point;
    return true;
}

// A point that finds the buffer full is dropped with all its reactions. HealthBefore must be taken
// before the reactions lower the health, and ThrowSparks must follow them, as it sizes the burst
// by the difference.
void TContactListener::Add(const TContactPoint &point)
{
    if (!Store(point))
        return;
    HealthBefore = Ball.Health;
    OnCylinderHit(point);
    OnHuinyaHit(point);
    OnFlipperHit(point);
    OnKickerHit(point);
    OnSpeederHit(point);
    ThrowSparks(point, HealthBefore);
    CountHit(point);
}

// Kept because a hole rarely captures on first touch: the ball meets the rim first and lies inside
// it only some steps later, when its contact is a persisting one.
void TContactListener::Persist(const TContactPoint &point)
{
    Store(point);
}

void TContactListener::Remove(const TContactPoint &point)
{
    Store(point);
}

void TContactListener::ClearContacts()
{
    Count = 0;
    FlipperHit = false;
}

void TContactListener::OnFlipperHit(const TContactPoint &point)
{
    const b2Fixture *pairs[2][2] = {{point.shape1, point.shape2}, {point.shape2, point.shape1}};
    for (const auto &pair : pairs)
    {
        const b2Fixture *a = pair[0];
        const b2Fixture *b = pair[1];
        // The pivot is static and untagged; the bat is the flipper's moving body.
        if (!IsBallShape(Ball, b) || IsStatic(ShapeBody(a)))
            continue;
        const TBodyTag *tag = ShapeTag(a);
        if (tag == nullptr || tag->Kind != KindFlipper || FlipperHit)
            continue;
        const double speed = Ball.Body->GetLinearVelocity().Length();
        // The factor 5 stands here because the flipper's tag has a Damage of 0. A speed of half
        // the norm's length costs 2.5.
        Ball.Health = static_cast<float>(Ball.Health - speed / Ball.SpeedNorm.Length() * 5);
        FlipperHit = true;
        PlaySound(SoundBat, ImpactVolume(speed), point.position.x);
    }
}

// Each record is tried both ways round because the ball may be either shape. Holes go before
// triggers, so a capture has already put the ball to sleep when the triggers are tested.
void ProcessContacts(TBall &ball, TContactListener &listener)
{
    for (int32_t i = 0; i < listener.Count; ++i)
    {
        const TContactPoint &record = listener.Records[i];
        HoleTest(ball, record.shape1, record.shape2);
        HoleTest(ball, record.shape2, record.shape1);
        TriggerTest(ball, record.shape1, record.shape2);
        TriggerTest(ball, record.shape2, record.shape1);
    }
}
