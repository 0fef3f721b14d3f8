// Benchmarks of the game's hot paths. Built by the normal build (BUILD/pinclimb_bench), not run by the tests.
#include "engine/eng_gl.h"
#include "engine/eng_headless.h"
#include "frame/game.h"
#include "frame/pin_game.h"
#include "physics/eng_box2d.h"
#include "table/pin_ball.h"
#include "table/pin_table_file.h"
#include "table/pin_table_warnings.h"
#include "tools/sim_autoplay.h"
#include "tools/sim_session.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
std::string BenchDir()
{
    static const std::string dir = [] {
        char pattern[] = "/tmp/pinclimb-bench-XXXXXX";
        return std::string(mkdtemp(pattern) != nullptr ? pattern : "/tmp");
    }();
    return dir;
}

// One full game update (the update callback with its world step, contact bridge, reactions and rules)
// while the built-in player plays.
void BM_GameUpdate(benchmark::State &state)
{
    StartSession(BenchDir(), 1, false);
    TAutoplay player(1);
    for (int i = 0; i < 600; ++i)
    {
        player.BeforeUpdate();
        HeadlessUpdate();
    }
    for (auto _ : state)
    {
        player.BeforeUpdate();
        HeadlessUpdate();
    }
    StopSession();
}
BENCHMARK(BM_GameUpdate)->MinTime(2.0);

// The floor: a bare b2World::Step of the same table, flippers and a ball in play, with no contact listener,
// no debug draw and no game logic. The ball is thrown back in whenever it leaves the table.
void BM_BareStep(benchmark::State &state)
{
    StartSession(BenchDir(), 1, false);
    World->SetContactListener(nullptr);
    World->SetDebugDraw(nullptr);
    WakeUp(Ball.Body);
    int64_t steps = 0;
    for (auto _ : state)
    {
        const b2Vec2 p = Ball.Body->GetPosition();
        if (p.y < -31 || p.x < -25 || p.x > 25 || p.y > 31)
        {
            state.PauseTiming();
            Ball.Body->SetTransform(b2Vec2(5.0f + static_cast<float>(steps % 7), 0), 0);
            Ball.Body->SetLinearVelocity(b2Vec2(static_cast<float>(steps % 11) - 5, 20));
            state.ResumeTiming();
        }
        World->Step(TimeStep, StepIterations, StepIterations);
        ++steps;
    }
    StopSession();
}
BENCHMARK(BM_BareStep)->MinTime(2.0);

// One rendered frame into an 800 x 600 offscreen Mesa context, in CPU time of the whole process (Mesa's
// rasteriser threads included) and wall-clock time.
void BM_RenderFrame(benchmark::State &state)
{
    StartSession(BenchDir(), 1, true);
    TAutoplay player(1);
    for (int i = 0; i < 600; ++i)
    {
        player.BeforeUpdate();
        HeadlessUpdate();
    }
    for (auto _ : state)
    {
        HeadlessRender();
        // The renderer's threads finish the frame inside the timing.
        glFinish();
    }
    StopSession();
}
BENCHMARK(BM_RenderFrame)->MinTime(2.0)->MeasureProcessCPUTime()->UseRealTime();

// A table of the given numbers of walls and cylinders (on a grid inside the bounds, none under the ball's
// start or a flipper's pivot) with one score group per cylinder. Valid while both are at most 100; with more
// cylinders it has no groups, so that the number of objects is its one fault.
std::string GridTable(int walls, int cylinders)
{
    std::string text =
        "format = 1\nname = \"grid\"\n[bounds]\nleft = -25\nright = 25\nbottom = -31\ntop = 90\n"
        "[lower]\ntop = 35\nview = 0\n[upper]\nbottom = 30\nview = -60\n[ball]\nx = 5\ny = -23\n"
        "[[flippers]]\nx = 0\ny = -23\n[[flippers]]\nx = 0\ny = 40\n";
    for (int i = 0; i < walls; ++i)
        text += "[[walls]]\nslot = " + std::to_string(i) + (i == 0 ? "\ngate = true" : "") +
                "\nx = " + std::to_string(-24 + (i % 20) * 2.5) +
                "\ny = " + std::to_string(80 + (i / 20) * 2) + "\nangle = 0\nhx = 0.5\nhy = 0.5\n";
    for (int i = 0; i < cylinders; ++i)
        text += "[[cylinders]]\nindex = " + std::to_string(i) +
                "\nx = " + std::to_string(-20 + (i % 10) * 4.4) +
                "\ny = " + std::to_string(-10 + (i / 10) * 8 % 80) + "\nradius = 0.5\npoints = 100\n";
    for (int i = 0; cylinders <= 100 && i < cylinders; ++i)
        text += "[[groups]]\nmembers = [" + std::to_string(i) + "]\n";
    return text;
}

// A table whose ball falls again and again through 50 bonus triggers of 1,000,000 points laid on one spot:
// every pass of each throws thousands of numbers into the full particle manager. Against BM_GameUpdate, its
// update costs what spawning into a full manager costs.
std::string OverlappingTriggersTable()
{
    std::string text =
        "format = 1\nname = \"overlap\"\n[bounds]\nleft = -25\nright = 25\nbottom = -31\ntop = 90\n"
        "[lower]\ntop = 35\nview = 0\n[upper]\nbottom = 30\nview = -60\n[ball]\nx = 5\ny = -10\n"
        "[[flippers]]\nx = 0\ny = -23\n[[flippers]]\nx = 0\ny = 40\n"
        "[[walls]]\nslot = 0\ngate = true\nx = 0\ny = 33\nangle = 0\nhx = 20\nhy = 0.5\n";
    for (int i = 0; i < 50; ++i)
        text += "[[triggers]]\nindex = " + std::to_string(i) +
                "\nbonus = true\nx = 5\ny = -12\nradius = 3\npoints = 1000000\n";
    return text;
}

void BM_OverlappingBonusTriggers(benchmark::State &state)
{
    const TTableLoad load = LoadTableText(OverlappingTriggersTable());
    if (!load.Errors.empty())
    {
        state.SkipWithError("the overlapping triggers table does not load");
        return;
    }
    SetCurrentTable(load.Table);
    StartSession(BenchDir(), 1, false);
    const auto throwBall = [] {
        Ball.Body->SetTransform(b2Vec2(5, -8), 0);
        Ball.Body->SetLinearVelocity(b2Vec2(0, -10));
        WakeUp(Ball.Body);
    };
    throwBall();
    for (auto _ : state)
    {
        if (Ball.Body->GetPosition().y < -16)
        {
            state.PauseTiming();
            throwBall();
            state.ResumeTiming();
        }
        HeadlessUpdate();
    }
    StopSession();
    SetCurrentTable(BuiltInTable());
}
BENCHMARK(BM_OverlappingBonusTriggers)->MinTime(2.0);

// Reading and checking a table file's text, as every start-up does for the table it plays: the built-in
// table, the largest table the game takes (100 walls, 100 objects, 100 groups), and a 500-object file,
// which is refused for its size once it is parsed.
void BM_LoadTable(benchmark::State &state)
{
    const int kind = static_cast<int>(state.range(0));
    const std::string text = kind == 0   ? std::string(BuiltInTableText())
                             : kind == 1 ? GridTable(100, 100)
                                         : GridTable(100, 500);
    size_t errors = 0;
    for (auto _ : state)
    {
        const TTableLoad load = LoadTableText(text);
        errors = load.Errors.size();
        benchmark::DoNotOptimize(load.Table.Objects.data());
    }
    state.SetLabel(std::string(kind == 0   ? "built-in"
                               : kind == 1 ? "100+100+100"
                                           : "500 objects") +
                   ", " + std::to_string(text.size()) + " bytes, " + std::to_string(errors) + " errors");
}
BENCHMARK(BM_LoadTable)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The warnings of --check on a table that loaded: the built-in table, the largest grid table above, and the
// costliest layout the format allows: bounds of 2,000 by 2,000 units with 100 walls of 200 by 200 units
// and 100 cylinders of the largest radius, all crossing one another.
void BM_TableWarnings(benchmark::State &state)
{
    const int kind = static_cast<int>(state.range(0));
    std::string text = kind == 0 ? std::string(BuiltInTableText()) : GridTable(100, 100);
    if (kind == 2)
    {
        text =
            "format = 1\nname = \"huge\"\n[bounds]\nleft = -1000\nright = 1000\nbottom = -1000\ntop = 1000\n"
            "[lower]\ntop = 35\nview = 0\n[upper]\nbottom = 30\nview = -60\n[ball]\nx = 5\ny = -23\n"
            "[[flippers]]\nx = 0\ny = -23\n[[flippers]]\nx = 0\ny = 40\n";
        for (int i = 0; i < 100; ++i)
            text += "[[walls]]\nslot = " + std::to_string(i) + (i == 0 ? "\ngate = true" : "") +
                    "\nx = " + std::to_string(-900 + 18 * i) + "\ny = " + std::to_string(100 + 8 * i) +
                    "\nangle = " + std::to_string(i % 90) + "\nhx = 100\nhy = 100\n";
        for (int i = 0; i < 100; ++i)
            text += "[[cylinders]]\nindex = " + std::to_string(i) + "\nx = " + std::to_string(-900 + 18 * i) +
                    "\ny = " + std::to_string(900 - 8 * i) + "\nradius = 20\n";
    }
    const TTableLoad load = LoadTableText(text);
    if (!load.Errors.empty())
    {
        state.SkipWithError(load.Errors.front().Message.c_str());
        return;
    }
    size_t warnings = 0;
    for (auto _ : state)
    {
        const std::vector<TTableError> found = TableWarnings(load.Table, text);
        warnings = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.SetLabel(std::string(kind == 0   ? "built-in"
                               : kind == 1 ? "100+100+100"
                                           : "2000 x 2000, crossing") +
                   ", " + std::to_string(warnings) + " warnings");
}
BENCHMARK(BM_TableWarnings)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    if (BenchDir() != "/tmp")
        std::filesystem::remove_all(BenchDir(), ignored);
    return 0;
}
