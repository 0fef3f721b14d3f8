// Benchmarks of the game's hot paths. Built by the normal build (BUILD/pinclimb_bench), not run by the tests.
#include "engine/eng_gl.h"
#include "engine/eng_headless.h"
#include "frame/game.h"
#include "frame/pin_game.h"
#include "physics/eng_box2d.h"
#include "table/pin_ball.h"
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
