#include "tools/sim_autoplay.h"

#include "engine/eng_engine.h"
#include "engine/eng_headless.h"
#include "frame/pin_game.h"
#include "physics/pin_ball.h"

#include <box2d/box2d.h>

namespace
{
// Long enough for the bat to swing through the ball, short enough to be ready for the next one.
constexpr int kHoldUpdates = 14;
constexpr int kCooldownUpdates = 8;
// The bat reaches 6.75 below its pivot; the ball adds its radius.
constexpr float kReach = 8.0f;

void PostKey(int side, bool down)
{
    HeadlessPostMessage(down ? WM_KEYDOWN : WM_KEYUP, side < 0 ? VK_LEFT : VK_RIGHT, 0);
}
} // namespace

void TAutoplay::BeforeUpdate()
{
    if (HeldSide != 0)
    {
        if (++HeldFor >= kHoldUpdates)
        {
            PostKey(HeldSide, false);
            HeldSide = 0;
            Cooldown = kCooldownUpdates;
        }
        return;
    }
    if (Cooldown > 0)
    {
        --Cooldown;
        return;
    }
    const b2Vec2 pivot = Section == 1 ? b2Vec2(0, -23) : b2Vec2(0, 40);
    const b2Vec2 position = Ball.Body->GetPosition();
    const b2Vec2 velocity = Ball.Body->GetLinearVelocity();
    const b2Vec2 fromPivot = position - pivot;
    const bool inReach = fromPivot.Length() < kReach && fromPivot.y < 1.0f;
    const bool notLeaving = velocity.y < 3.0f;
    if (!inReach || !notLeaving)
        return;
    HeldSide = fromPivot.x >= 0 ? 1 : -1;
    HeldFor = 0;
    PostKey(HeldSide, true);
}
