/*
 * Turns clock readings into whole numbers of updates at a fixed rate and drives the main loop with
 * them. LoopStart fills the timer; in each pass LoopUpdatesDue comes before LoopNextDeadline,
 * which reckons from the time and remainder that call stored. The pacing check decides whether
 * presenting a frame replaces the sleep.
 */
#include "engine/eng_loop.h"

#include <algorithm>

namespace
{
constexpr int64_t kNsPerSecond = 1000000000;
}

void LoopStart(TLoopTimer &timer, int updatesPerSecond, int64_t nowNs, int maxCatchUp)
{
    timer.UpdatesPerSecond = std::max(updatesPerSecond, 1);
    timer.MaxCatchUp = std::max(maxCatchUp, 1);
    timer.LastNs = nowNs;
    timer.Accumulator = kNsPerSecond;
}

int LoopUpdatesDue(TLoopTimer &timer, int64_t nowNs)
{
    // Bound the elapsed time before scaling so that a huge stall cannot overflow the accumulator.
    const int64_t limitNs = (timer.MaxCatchUp + 1) * kNsPerSecond / timer.UpdatesPerSecond + kNsPerSecond;
    const int64_t elapsedNs = std::clamp<int64_t>(nowNs - timer.LastNs, 0, limitNs);
    if (nowNs > timer.LastNs)
        timer.LastNs = nowNs;
    timer.Accumulator += elapsedNs * timer.UpdatesPerSecond;
    int64_t due = timer.Accumulator / kNsPerSecond;
    // The whole backlog is taken off, not just the updates returned, so the excess over MaxCatchUp
    // is lost. At 60 updates a second, 20 ms add 1200000000: one update, 200000000 kept.
    timer.Accumulator -= due * kNsPerSecond;
    return static_cast<int>(std::min<int64_t>(due, timer.MaxCatchUp));
}

int64_t LoopNextDeadline(const TLoopTimer &timer)
{
    const int64_t missing = kNsPerSecond - timer.Accumulator;
    // Rounded up so that the loop does not wake just short of the update: 800000000 missing at 60
    // a second gives 13333334 ns.
    return timer.LastNs + (missing + timer.UpdatesPerSecond - 1) / timer.UpdatesPerSecond;
}

bool PacingFrame(TPacingCheck &check, int64_t nowNs)
{
    if (check.Failed)
        return false;
    if (check.Frames == 0)
        check.SampleStartNs = nowNs;
    // The first 30 frames only count; the 31st closes the sample, which must span at least 60 ms.
    if (++check.Frames <= kPacingSampleFrames)
        return true;
    // Frames + 1 presents span Frames periods.
    check.Failed = nowNs - check.SampleStartNs < kPacingSampleFrames * kPacingMinPeriodNs;
    check.Frames = 0;
    return !check.Failed;
}

void PacingInterrupted(TPacingCheck &check)
{
    check.Frames = 0;
}

void RunFixedStepLoop(int updatesPerSecond, const TLoopHooks &hooks)
{
    TPacingCheck pacing;
    TLoopTimer timer;
    LoopStart(timer, updatesPerSecond, hooks.NowNs());
    while (!hooks.Quitting())
    {
        hooks.Poll();
        if (hooks.Quitting())
            break;
        const int due = LoopUpdatesDue(timer, hooks.NowNs());
        for (int i = 0; i < due && !hooks.Quitting(); ++i)
            hooks.Update();
        if (hooks.Quitting())
            break;
        hooks.Render();
        // Failed stays set, so after a failure this branch is not entered again and later passes
        // sleep.
        if (!pacing.Failed && hooks.DisplayPaces && hooks.DisplayPaces())
        {
            if (PacingFrame(pacing, hooks.NowNs()))
                continue;
            if (hooks.DisplayPacingFailed)
                hooks.DisplayPacingFailed();
        }
        else
            PacingInterrupted(pacing);
        hooks.SleepUntil(LoopNextDeadline(timer));
    }
}
