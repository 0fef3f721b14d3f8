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
} // namespace
