#pragma once

#include <cstdint>
#include <functional>

// The fixed-step schedule of the main loop, free of any clock: the caller passes the time of each loop pass
// in nanoseconds and runs the updates it is told. Time is accumulated in units of nanoseconds times the
// update rate, so that exactly UpdatesPerSecond updates fall due per second without rounding drift.
struct TLoopTimer
{
    int64_t UpdatesPerSecond = 60;
    // At most this many updates are run in one pass; the rest of a long stall is dropped.
    int MaxCatchUp = 5;
    int64_t LastNs = 0;
    int64_t Accumulator = 0;
};

constexpr int kLoopMaxCatchUp = 5;

// Starts the schedule at nowNs with one update due at once.
void LoopStart(TLoopTimer &timer, int updatesPerSecond, int64_t nowNs, int maxCatchUp = kLoopMaxCatchUp);
// The number of updates to run in the pass at nowNs: all that fell due since the last pass, at most
// MaxCatchUp. A time before the last pass counts as no time passed.
int LoopUpdatesDue(TLoopTimer &timer, int64_t nowNs);
// The time at which the next update falls due (never before the last pass).
int64_t LoopNextDeadline(const TLoopTimer &timer);

// What the main loop needs from its back end; tests pass a fake clock.
struct TLoopHooks
{
    std::function<int64_t()> NowNs;
    std::function<void(int64_t deadlineNs)> SleepUntil;
    // Delivers the pending messages (before the updates of the pass).
    std::function<void()> Poll;
    std::function<void()> Update;
    // Draws and presents one frame.
    std::function<void()> Render;
    std::function<bool()> Quitting;
    // True when presenting a frame waits for the display's refresh (vsync on a visible window): the display
    // then paces the frames and the loop does not sleep. Not set, or false: the loop sleeps to each update's
    // deadline.
    std::function<bool()> DisplayPaces;
    // Called once when the display was said to pace the frames but they come faster than any display
    // refreshes (a driver that reports vsync and returns at once); the loop sleeps from then on.
    std::function<void()> DisplayPacingFailed;
};

// The check of frames paced by the display: over every kPacingSampleFrames frames that the display was
// said to pace, the frames must average at least kPacingMinPeriodNs apart.
constexpr int kPacingSampleFrames = 30;
constexpr int64_t kPacingMinPeriodNs = 2000000;

struct TPacingCheck
{
    int Frames = 0;
    int64_t SampleStartNs = 0;
    bool Failed = false;
};

// Records one frame presented at nowNs while the display was said to pace it; false once the frames came
// too fast (and from then on).
bool PacingFrame(TPacingCheck &check, int64_t nowNs);
// A frame that the display did not pace (sleeping pacing, a hidden window) starts a new sample.
void PacingInterrupted(TPacingCheck &check);

// Runs passes until Quitting() is true: each pass polls the messages, runs the updates that fell due (no
// more once Quitting() turns true), renders one frame and, unless the display paces the frames, sleeps to
// the next update's deadline.
void RunFixedStepLoop(int updatesPerSecond, const TLoopHooks &hooks);
