#include "table/pin_nudge.h"

#include "table/pin_ball.h"
#include "table/pin_params.h"
#include "table/pin_play_state.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace
{
constexpr double kUpdatesPerSecond = 60;

int64_t Clock = 0;
// The updates of the nudges that counted within the tilt window, oldest first.
std::deque<int64_t> RecentNudges;
int32_t ShakeLeft = 0;
TNudgeDirection ShakeDirection = NudgeUp;
int64_t WarningUntil = -1;

// The new ball waits asleep in the air beside the bat until the bat strikes it; a nudge must not drop it.
bool BallWaitsForTheBat()
{
    if (Ball.Body->IsAwake())
        return false;
    for (const b2ContactEdge *edge = Ball.Body->GetContactList(); edge != nullptr; edge = edge->next)
        if (edge->contact->IsTouching())
            return false;
    return true;
}

int64_t Updates(double seconds)
{
    return static_cast<int64_t>(std::llround(seconds * kUpdatesPerSecond));
}
} // namespace

TNudgeResult Nudge(TNudgeDirection direction)
{
    const auto &rules = SystemParams.game;
    if (!rules.nudge || Tilted || Ball.Body == nullptr)
        return TNudgeResult::Ignored;
    if (!RecentNudges.empty() && Clock - RecentNudges.back() < Updates(rules.nudge_interval))
        return TNudgeResult::Ignored;
    const int64_t window = Updates(rules.tilt_window);
    while (!RecentNudges.empty() && Clock - RecentNudges.front() >= window)
        RecentNudges.pop_front();
    RecentNudges.push_back(Clock);

    const float strength = static_cast<float>(rules.nudge_strength);
    const b2Vec2 impulse = direction == NudgeLeft    ? b2Vec2(-strength, 0)
                           : direction == NudgeRight ? b2Vec2(strength, 0)
                                                     : b2Vec2(0, strength);
    if (!BallWaitsForTheBat())
        Ball.Body->ApplyLinearImpulseToCenter(impulse, true);
    ShakeLeft = kNudgeShakeUpdates;
    ShakeDirection = direction;

    const std::size_t tiltCount = static_cast<std::size_t>(std::floor(rules.tilt_nudges));
    if (RecentNudges.size() >= tiltCount)
    {
        Tilted = true;
        WarningUntil = -1;
        return TNudgeResult::Tilt;
    }
    // A single nudge never warns, whatever the threshold.
    if (RecentNudges.size() >= 2 && RecentNudges.size() + 1 >= tiltCount)
    {
        ++TiltWarnings;
        WarningUntil = Clock + window;
        return TNudgeResult::Warning;
    }
    return TNudgeResult::Nudged;
}

void UpdateNudge()
{
    ++Clock;
    if (ShakeLeft > 0)
        --ShakeLeft;
}

void NudgeShakeOffset(float &x, float &y)
{
    x = 0;
    y = 0;
    if (ShakeLeft == 0)
        return;
    // The table jolts the way it was pushed, then swings back and forth.
    const float offset = ShakeLeft % 2 == 0 ? kNudgeShakePixels : -kNudgeShakePixels;
    if (ShakeDirection == NudgeLeft)
        x = -offset;
    else if (ShakeDirection == NudgeRight)
        x = offset;
    else
        y = -offset;
}

bool TiltWarningShown()
{
    return !Tilted && Clock < WarningUntil;
}

void EndTilt()
{
    Tilted = false;
    RecentNudges.clear();
    WarningUntil = -1;
}

void ResetNudges()
{
    EndTilt();
    Clock = 0;
    ShakeLeft = 0;
}
