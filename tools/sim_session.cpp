#include "tools/sim_session.h"

#include "engine/eng_engine.h"
#include "engine/eng_headless.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_game.h"
#include "physics/eng_box2d.h"
#include "physics/pin_ball.h"
#include "physics/pin_contact_listener.h"
#include "physics/pin_flipper.h"
#include "presentation/eng_debug_draw.h"
#include "tools/sim_autoplay.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

void StartSession(const std::string &settingsDir, uint64_t seed, bool offscreenGL)
{
    SettingsDir = settingsDir.empty() || settingsDir.back() == '/' ? settingsDir : settingsDir + "/";
    PhysicsSettingsFile = "physics.ini";
    SystemSettingsFile = "system.ini";
    FixedRandomSeed = seed;
    Scores = 0;
    BestScores = 0;
    Section = 1;
    CameraY = CameraTargetY = 0;
    CameraMoving = false;
    BallsLost = GamesOver = GateOpenings = UpperReached = 0;
    LastGameScore = 0;
    std::fill(std::begin(ObjectHits), std::end(ObjectHits), 0);
    HeadlessUseOffscreenGL(offscreenGL);
    exInit(&Engine, "log.txt", 0);
    GameOpen();
    HeadlessInit();
}

void StopSession()
{
    HeadlessFree();
    FreeGame();
    exFree();
}

TBareScene::TBareScene()
{
    World->SetContactListener(nullptr);
    World->SetDebugDraw(nullptr);
    WakeUp(Ball.Body);
}

TBareScene::~TBareScene()
{
    World->SetContactListener(ContactListener);
    World->SetDebugDraw(DebugDraw);
}

void TBareScene::Step()
{
    // Swing both bats every half second, as a player would.
    if (Steps % 30 == 0)
    {
        const float speed = (Steps / 30) % 2 == 0 ? 25.0f : -25.0f;
        for (TFlipper &flipper : Flippers)
            flipper.Joint->SetMotorSpeed(speed);
    }
    const b2Vec2 p = Ball.Body->GetPosition();
    if (p.y < -31 || p.x < -25 || p.x > 25 || p.y > 31)
    {
        Ball.Body->SetTransform(b2Vec2(5.0f + static_cast<float>(Steps % 7), 0), 0);
        Ball.Body->SetLinearVelocity(b2Vec2(static_cast<float>(Steps % 11) - 5, 20));
    }
    World->Step(TimeStep, StepIterations, StepIterations);
    ++Steps;
}

namespace
{
template <typename TWork> double MedianMicros(int batches, int perBatch, TWork work)
{
    std::vector<double> perUpdate;
    perUpdate.reserve(batches);
    for (int b = 0; b < batches; ++b)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < perBatch; ++i)
            work();
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
        perUpdate.push_back(spent.count() / perBatch);
    }
    std::nth_element(perUpdate.begin(), perUpdate.begin() + batches / 2, perUpdate.end());
    return perUpdate[batches / 2];
}
} // namespace

TBenchResult RunBench(int batches, int updatesPerBatch)
{
    char pattern[] = "/tmp/pinball-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    TBenchResult result{};
    StartSession(dir, 1, false);
    TAutoplay player;
    const auto update = [&] {
        player.BeforeUpdate();
        HeadlessUpdate();
    };
    for (int i = 0; i < 600; ++i)
        update();
    result.UpdateMicros = MedianMicros(batches, updatesPerBatch, update);
    {
        TBareScene scene;
        for (int i = 0; i < 600; ++i)
            scene.Step();
        result.StepMicros = MedianMicros(batches, updatesPerBatch, [&] { scene.Step(); });
    }
    StopSession();
    std::error_code ignored;
    if (dir != "/tmp")
        std::filesystem::remove_all(dir, ignored);
    return result;
}
