#include "tools/sim_autoplay.h"

#include "engine/eng_engine.h"
#include "engine/eng_headless.h"
#include "engine/eng_key_names.h"
#include "frame/pin_game.h"
#include "table/pin_ball.h"

#include <box2d/box2d.h>

namespace
{
// Long enough for the bat to swing through the ball, short enough to be ready for the next one.
constexpr int kHoldUpdates = 14;
constexpr int kCooldownUpdates = 8;
// The bat reaches 6.75 below its pivot; the ball adds its radius.
constexpr float kReach = 8.0f;
constexpr int kLookAheadUpdates = 5;
constexpr float kGiveUpBelow = 5.0f;

} // namespace

void TAutoplay::PostKey(int side, bool down)
{
    // The flippers themselves, whatever keys the settings bind to them.
    HeadlessPostMessage(down ? WM_KEYDOWN : WM_KEYUP, side < 0 ? VK_LEFT : VK_RIGHT,
                        static_cast<int32_t>(kKeyFixedControlFlag));
    if (OnKey)
        OnKey(side < 0 ? (down ? "left-down" : "left-up") : (down ? "right-down" : "right-up"));
}

int TAutoplay::NextRandom(int range)
{
    uint64_t z = (RandomState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<int>(((z >> 32) * static_cast<uint64_t>(range)) >> 32);
}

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
    const b2Vec2 pivot = CurrentTable().FlipperPivots[Section == 2 ? 1 : 0];
    const b2Vec2 position = Ball.Body->GetPosition();
    const b2Vec2 velocity = Ball.Body->GetLinearVelocity();
    // Too far below the pivot to be saved: keep the bat down so it does not knock the next ball away.
    if (position.y < pivot.y - kGiveUpBelow)
        return;
    // Swing early enough for the bat to meet the ball where it will be a few updates from now; a late
    // reaction (looking less far ahead) misses fast balls now and then.
    if (LookAhead < 0)
        LookAhead = NextRandom(kLookAheadUpdates + 1);
    for (int ahead = 0; ahead <= LookAhead; ++ahead)
    {
        const b2Vec2 expected = position + (static_cast<float>(ahead) / 60.0f) * velocity;
        const b2Vec2 fromPivot = expected - pivot;
        if (fromPivot.Length() < kReach && fromPivot.y < 1.0f)
        {
            HeldSide = fromPivot.x >= 0 ? 1 : -1;
            HeldFor = 0;
            LookAhead = -1;
            PostKey(HeldSide, true);
            return;
        }
    }
}
