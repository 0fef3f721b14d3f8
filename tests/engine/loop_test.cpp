#include "engine/eng_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr int64_t kSecond = 1000000000;
constexpr int64_t kMs = 1000000;

// The time of n steps of 1/60 s, rounded up to whole nanoseconds.
constexpr int64_t Steps(int64_t n)
{
    return (n * kSecond + 59) / 60;
}

TEST(LoopTimer, SixtyUpdatesPerSimulatedSecondWhateverThePassLength)
{
    struct TCase
    {
        const char *Name;
        int64_t PassNs;
    };
    const TCase cases[] = {
        {"one pass per update", kSecond / 60},
        {"short passes", 7 * kMs},
        {"two updates per pass", 33 * kMs},
        {"odd length", 16666667},
        {"one microsecond", 1000},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TLoopTimer timer;
        const int64_t start = 5 * kSecond;
        LoopStart(timer, 60, start);
        int64_t updates = LoopUpdatesDue(timer, start);
        EXPECT_EQ(updates, 1) << "one update is due at once";
        const int64_t passes = 10 * kSecond / c.PassNs;
        int64_t now = start;
        for (int64_t i = 0; i < passes; ++i)
        {
            now += c.PassNs;
            updates += LoopUpdatesDue(timer, now);
        }
        // The first update at the start, then one per 1/60 s that has fully elapsed.
        EXPECT_EQ(updates, 1 + (now - start) * 60 / kSecond);
    }
}

TEST(LoopTimer, DeadlineIsWhenTheNextUpdateFallsDue)
{
    TLoopTimer timer;
    LoopStart(timer, 60, 0);
    ASSERT_EQ(LoopUpdatesDue(timer, 0), 1);
    int64_t now = 0;
    for (int i = 0; i < 600; ++i)
    {
        const int64_t deadline = LoopNextDeadline(timer);
        ASSERT_GT(deadline, now);
        ASSERT_LE(deadline - now, Steps(1));
        EXPECT_EQ(LoopUpdatesDue(timer, deadline - 1), 0);
        EXPECT_EQ(LoopUpdatesDue(timer, deadline), 1);
        now = deadline;
    }
    // Sleeping exactly to each deadline gives exactly 60 updates per second.
    EXPECT_EQ(now, 10 * kSecond);
}

TEST(LoopTimer, CatchUpAfterAStallIsBoundedAndTheRestDropped)
{
    TLoopTimer timer;
    LoopStart(timer, 60, 0);
    ASSERT_EQ(LoopUpdatesDue(timer, 0), 1);
    EXPECT_EQ(LoopUpdatesDue(timer, 3 * kSecond), kLoopMaxCatchUp);
    // The schedule restarts from the stall: the next update falls due one step later, not at once.
    EXPECT_EQ(LoopUpdatesDue(timer, 3 * kSecond + 1), 0);
    EXPECT_EQ(LoopUpdatesDue(timer, 3 * kSecond + Steps(1)), 1);
    // A stall shorter than the bound is fully caught up.
    EXPECT_EQ(LoopUpdatesDue(timer, 3 * kSecond + Steps(4)), 3);
}

TEST(LoopTimer, ClockGoingBackwardsRunsNothing)
{
    TLoopTimer timer;
    LoopStart(timer, 60, kSecond);
    ASSERT_EQ(LoopUpdatesDue(timer, kSecond), 1);
    EXPECT_EQ(LoopUpdatesDue(timer, 0), 0);
    EXPECT_EQ(LoopUpdatesDue(timer, kSecond + Steps(1)), 1);
}

// A fake clock that advances only when the loop sleeps or a callback says it took time.
struct TFakeLoop
{
    int64_t Now = 0;
    std::vector<std::string> Events;
    int Updates = 0;
    int Renders = 0;
    int QuitAfterUpdates = 600;
    int64_t RenderCostNs = 0;
    int64_t StallAtUpdate = -1;
    int64_t StallNs = 0;
    bool Log = false;

    TLoopHooks Hooks()
    {
        TLoopHooks hooks;
        hooks.NowNs = [this] { return Now; };
        // A deadline already passed returns at once.
        hooks.SleepUntil = [this](int64_t deadline) { Now = std::max(Now, deadline); };
        hooks.Poll = [this] {
            if (Log)
                Events.push_back("poll");
        };
        hooks.Update = [this] {
            ++Updates;
            if (Log)
                Events.push_back("update");
            if (Updates == StallAtUpdate)
                Now += StallNs;
        };
        hooks.Render = [this] {
            ++Renders;
            if (Log)
                Events.push_back("render");
            Now += RenderCostNs;
        };
        hooks.Quitting = [this] { return Updates >= QuitAfterUpdates; };
        return hooks;
    }
};

TEST(FixedStepLoop, OneRenderPerPassAfterThePollAndTheUpdates)
{
    TFakeLoop loop;
    loop.Log = true;
    loop.QuitAfterUpdates = 3;
    RunFixedStepLoop(60, loop.Hooks());
    const std::vector<std::string> expected = {"poll",   "update", "render", "poll",
                                               "update", "render", "poll",   "update"};
    EXPECT_EQ(loop.Events, expected);
}

TEST(FixedStepLoop, TenSimulatedSecondsGiveSixHundredUpdatesAndFrames)
{
    for (const int64_t renderCost : {int64_t{0}, 5 * kMs, 16 * kMs})
    {
        SCOPED_TRACE(renderCost);
        TFakeLoop loop;
        loop.RenderCostNs = renderCost;
        loop.QuitAfterUpdates = 601;
        RunFixedStepLoop(60, loop.Hooks());
        EXPECT_EQ(loop.Updates, 601);
        EXPECT_EQ(loop.Renders, 600);
        EXPECT_GE(loop.Now, 10 * kSecond);
        EXPECT_LT(loop.Now, 10 * kSecond + kSecond / 60);
    }
}

TEST(FixedStepLoop, SlowFramesRunSeveralUpdatesPerPass)
{
    TFakeLoop loop;
    loop.RenderCostNs = 40 * kMs;
    loop.QuitAfterUpdates = 1000000;
    auto hooks = loop.Hooks();
    hooks.Quitting = [&loop] { return loop.Now >= 10 * kSecond; };
    RunFixedStepLoop(60, hooks);
    // 25 frames per second; the updates keep the simulated time in step with the clock.
    EXPECT_NEAR(loop.Renders, 250, 1);
    EXPECT_NEAR(loop.Updates, 600, 3);
}

TEST(FixedStepLoop, LongStallDropsUpdatesBeyondTheCatchUpBound)
{
    TFakeLoop loop;
    loop.StallAtUpdate = 60;
    loop.StallNs = 10 * kSecond;
    loop.QuitAfterUpdates = 1000000;
    auto hooks = loop.Hooks();
    hooks.Quitting = [&loop] { return loop.Now >= 12 * kSecond; };
    RunFixedStepLoop(60, hooks);
    // Sixty updates before the stall, the bounded catch-up for it, then one per 1/60 s of the remaining
    // 61/60 s; without the bound some 600 more would run.
    EXPECT_NEAR(loop.Updates, 60 + kLoopMaxCatchUp + 61, 1);
}

TEST(FixedStepLoop, QuitDuringAnUpdateEndsThePassWithoutFurtherUpdatesOrRender)
{
    TFakeLoop loop;
    loop.Log = true;
    loop.RenderCostNs = 50 * kMs;
    loop.QuitAfterUpdates = 2;
    RunFixedStepLoop(60, loop.Hooks());
    // The second pass has three updates due; the loop stops after the one that quits.
    const std::vector<std::string> expected = {"poll", "update", "render", "poll", "update"};
    EXPECT_EQ(loop.Events, expected);
}

// A display refreshing every periodNs: presenting waits for the next refresh, or returns at once when the
// driver only says it does.
struct TFakeDisplay
{
    int64_t PeriodNs = 0;
    bool Lies = false;
    int Sleeps = 0;
    int PacingFailures = 0;

    void Attach(TFakeLoop &loop, TLoopHooks &hooks)
    {
        hooks.Render = [this, &loop] {
            ++loop.Renders;
            loop.Now += loop.RenderCostNs;
            if (!Lies)
                loop.Now = (loop.Now / PeriodNs + 1) * PeriodNs;
        };
        hooks.SleepUntil = [this, &loop](int64_t deadline) {
            ++Sleeps;
            loop.Now = std::max(loop.Now, deadline);
        };
        hooks.DisplayPaces = [this] { return PacingFailures == 0; };
        hooks.DisplayPacingFailed = [this] { ++PacingFailures; };
    }
};

TEST(FixedStepLoop, DisplayPacedFramesKeepSixtyUpdatesASecondAndNeverSpin)
{
    struct TCase
    {
        const char *Name;
        int64_t PeriodNs;
        bool Lies;
        int64_t RenderCostNs;
        int FramesPerSecond;
        bool Sleeps;
    };
    const TCase cases[] = {
        {"60 Hz display", kSecond / 60, false, 2 * kMs, 60, false},
        {"144 Hz display", kSecond / 144, false, 2 * kMs, 144, false},
        {"144 Hz display, slow frames", kSecond / 144, false, 9 * kMs, 72, false},
        {"75 Hz display", kSecond / 75, false, 0, 75, false},
        // Vsync said to be on but returning at once: caught, then sleeping pacing at 60 frames a second.
        {"lying driver", kSecond / 60, true, 0, 60, true},
        {"lying driver, cheap frames", kSecond / 60, true, 100000, 60, true},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TFakeLoop loop;
        loop.RenderCostNs = c.RenderCostNs;
        TFakeDisplay display;
        display.PeriodNs = c.PeriodNs;
        display.Lies = c.Lies;
        auto hooks = loop.Hooks();
        display.Attach(loop, hooks);
        hooks.Quitting = [&loop] { return loop.Now >= 10 * kSecond; };
        RunFixedStepLoop(60, hooks);
        EXPECT_NEAR(loop.Updates, 600, 2);
        // Never more passes than the display shows frames (a spinning loop would run millions).
        EXPECT_NEAR(loop.Renders, 10 * c.FramesPerSecond, c.Lies ? kPacingSampleFrames + 2 : 2);
        EXPECT_EQ(display.PacingFailures, c.Lies ? 1 : 0);
        EXPECT_EQ(display.Sleeps > 0, c.Sleeps);
    }
}

TEST(PacingCheck, FramesFasterThanAnyDisplayFailTheCheckForGood)
{
    struct TCase
    {
        const char *Name;
        int64_t PeriodNs;
        bool Passes;
    };
    const TCase cases[] = {
        {"60 Hz", kSecond / 60, true},
        {"360 Hz", kSecond / 360, true},
        {"at the bound", kPacingMinPeriodNs, true},
        {"just under the bound", kPacingMinPeriodNs - 1000, false},
        {"at once", 0, false},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TPacingCheck check;
        bool passed = true;
        int64_t now = 5 * kSecond;
        for (int frame = 0; frame < 4 * kPacingSampleFrames && passed; ++frame, now += c.PeriodNs)
            passed = PacingFrame(check, now);
        EXPECT_EQ(passed, c.Passes);
        EXPECT_EQ(PacingFrame(check, now + kSecond), c.Passes);
    }
    // A pause in the pacing (a hidden window) starts a new sample: the time spent hidden does not hide
    // frames that come at once afterwards, nor do the frames before it count against the display.
    TPacingCheck check;
    int64_t now = 0;
    for (int frame = 0; frame < kPacingSampleFrames / 2; ++frame, now += kSecond / 60)
        PacingFrame(check, now);
    PacingInterrupted(check);
    bool passed = true;
    for (int frame = 0; frame <= kPacingSampleFrames; ++frame)
        passed = PacingFrame(check, now);
    EXPECT_FALSE(passed);
}
} // namespace
