/*
 * Creates the ball's Box2D body, draws it and advances its state once per update. UpdateBall
 * counts out a stay in a hole, throws the ball through ReleaseFromHole, clears the hole and
 * triggers it has left, and last handles health that has run out, so damage from a throw counts in
 * the same update. DrawBall and UpdateBall need the body that CreateBall made.
 */
#include "table/pin_ball.h"

#include "engine/eng_gl.h"
#include "physics/eng_box2d.h"
#include "physics/eng_utils.h"
#include "presentation/eng_draw.h"
#include "presentation/eng_particles.h"
#include "presentation/pin_sounds.h"
#include "table/pin_map_objects.h"
#include "table/pin_params.h"
#include "table/pin_play_state.h"
#include "table/pin_score_groups.h"

#include <box2d/box2d.h>

#include <cmath>

TBall Ball;

// A body the ball still has is not destroyed here, so FreeBall goes first.
void CreateBall(TBall &ball, b2World *world, const b2Vec2 &position)
{
    const TPhysicsParams &p = PhysicsParams;
    ball.Body = CreateDynamicBody(world, position, 0, static_cast<float>(p.ball.linear_damping),
                                  static_cast<float>(p.ball.angular_damping), true);
    TShapeDef circle;
    circle.density = static_cast<float>(p.ball.shpere_density);
    circle.friction = static_cast<float>(p.ball.shpere_friction);
    circle.restitution = static_cast<float>(p.ball.shpere_restitution);
    ball.Shape = CreateCircleShape(ball.Body, circle, kBallRadius, b2Vec2(0, 0));
    // Exactly -1 means mass from the circle's density; any other value is the mass itself.
    if (p.ball.mass == -1)
        SetMassFromShapes(ball.Body);
    else
        SetMassData(ball.Body, static_cast<float>(p.ball.mass), static_cast<float>(p.ball.inertia));
    PutToSleep(ball.Body);

    ball.Health = 50;
    ball.SpeedNorm = b2Vec2(100, 100);
    ball.SizeLevel = 2;
    ball.Tag = TBodyTag{KindBall, 0, 0};
    SetBodyTag(ball.Body, &ball.Tag);
    ball.HoleTimer = 0;
    ball.HoleIndex = -1;
    for (int32_t &slot : ball.RecentTriggers)
        slot = -1;
}

void FreeBall(TBall &ball)
{
    // Box2D destroys the fixture along with its body, so Shape only needs clearing. With Body
    // null, a second call destroys nothing.
    if (ball.Body != nullptr)
        ball.Body->GetWorld()->DestroyBody(ball.Body);
    ball.Body = nullptr;
    ball.Shape = nullptr;
}

void DrawBall(const TBall &ball)
{
    glColor3f(1, 1, 1);
    DrawCircleShape(ball.Shape, ball.Body->GetTransform());
}

namespace
{
void ReleaseFromHole(TBall &ball)
{
    const TMapObject *hole = Map.Objects[ball.HoleIndex].get();
    ball.Health -= hole->Damage();
    // UpdateBall has put the body to sleep in this same update. It is woken before the impulse,
    // since Box2D can ignore an impulse on a sleeping body.
    WakeUp(ball.Body);
    ApplyImpulse(ball.Body, ball.HoleImpulse, ball.Body->GetPosition());
    ball.HoleTimer = -1;
    PlaySound(SoundHoleThrow, 1, hole->Body->GetPosition().x);
    const int32_t group = FindScoreGroup(ball.HoleIndex);
    if (group > -1)
        AddScore(int64_t{LitMultiplier(Map.Groups[group])} * hole->Points);
    const b2Vec2 position = ball.Body->GetPosition();
    for (int i = 0; i < 20; ++i)
    {
        const int32_t a = Random(100);
        const int32_t b = Random(100);
        const int32_t c = Random(100);
        const int32_t d = Random(100);
        ParticleManager->AddParticle(position.x, position.y, a / 1000.0f, b / 1000.0f, c / 10000.0f,
                                     -d / 10000.0f, 1.5f);
    }
}

bool Overlaps(const TBall &ball, const TMapObject *object)
{
    const float reach = std::fabs(CircleRadius(ball.Shape) + CircleRadius(object->Shape));
    // Touching counts as overlapping. A ball of 1.5 has left a trigger of radius 1 once the
    // centres are more than 2.5 apart, a shrunk ball of 1.2 beyond 2.2.
    return !(VectorDistance(ball.Body->GetPosition(), object->Body->GetPosition()) > reach);
}
} // namespace

void UpdateBall(TBall &ball)
{
    if (ball.HoleTimer > 0)
    {
        ++ball.HoleTimer;
        PutToSleep(ball.Body);
    }
    // Counting from 1, the timer reaches 101 on the hundredth update, and the ball is thrown then.
    if (ball.HoleTimer > kHoleHoldUpdates)
        ReleaseFromHole(ball);

    if (ball.HoleTimer == -1 && ball.HoleIndex != -1 && !Overlaps(ball, Map.Objects[ball.HoleIndex].get()))
        ball.HoleTimer = 0;

    for (int32_t &slot : ball.RecentTriggers)
        if (slot != -1 && !Overlaps(ball, Map.Objects[slot].get()))
            slot = -1;

    if (ball.Health > 0)
        return;
    if (ball.SizeLevel == 2)
        SetCircleRadius(ball.Body->GetFixtureList(), kSmallBallRadius);
    // Level 1 is the floor: later depletions keep the size but still refill health and, in section
    // 1, call OpenGate.
    ball.SizeLevel = ball.SizeLevel - 1 <= 1 ? 1 : ball.SizeLevel - 1;
    ball.Health = 50;
    if (Section == 1)
        OpenGate(Map);
}
