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

namespace
{
struct TRecordedUpdate
{
    bool Stepped;
    b2Vec2 Position, Velocity;
    float Angle, AngularVelocity;
    bool Awake;
    float MotorSpeeds[2];
};

void StartBenchSession(const std::string &dir)
{
    StartSession(dir, 1, false);
}
} // namespace

TBenchResult RunBench(int batches, int updatesPerBatch)
{
    char pattern[] = "/tmp/pinball-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    const int warmup = 600;
    const int measured = batches * updatesPerBatch;
    TBenchResult result{};

    std::vector<TRecordedUpdate> recording(measured);
    StartBenchSession(dir);
    {
        TAutoplay player(1);
        for (int i = 0; i < warmup; ++i)
        {
            player.BeforeUpdate();
            HeadlessUpdate();
        }
        for (TRecordedUpdate &r : recording)
        {
            player.BeforeUpdate();
            r.Stepped = !CameraMoving;
            r.Position = Ball.Body->GetPosition();
            r.Velocity = Ball.Body->GetLinearVelocity();
            r.Angle = Ball.Body->GetAngle();
            r.AngularVelocity = Ball.Body->GetAngularVelocity();
            r.Awake = Ball.Body->IsAwake();
            HeadlessUpdate();
            for (int f = 0; f < 2; ++f)
                r.MotorSpeeds[f] = Flippers[f].Joint->GetMotorSpeed();
        }
    }
    StopSession();

    StartBenchSession(dir);
    {
        TAutoplay player(1);
        const auto update = [&] {
            player.BeforeUpdate();
            HeadlessUpdate();
        };
        for (int i = 0; i < warmup; ++i)
            update();
        result.UpdateMicros = MedianMicros(batches, updatesPerBatch, update);
    }
    StopSession();

    StartBenchSession(dir);
    {
        World->SetContactListener(nullptr);
        World->SetDebugDraw(nullptr);
        size_t next = 0;
        const auto setState = [&] {
            const TRecordedUpdate &r = recording[next];
            Ball.Body->SetTransform(r.Position, r.Angle);
            Ball.Body->SetLinearVelocity(r.Velocity);
            Ball.Body->SetAngularVelocity(r.AngularVelocity);
            Ball.Body->SetAwake(r.Awake);
            return r.Stepped;
        };
        const auto step = [&] {
            if (setState())
                World->Step(TimeStep, StepIterations, StepIterations);
            const TRecordedUpdate &r = recording[next];
            for (int f = 0; f < 2; ++f)
                Flippers[f].Joint->SetMotorSpeed(r.MotorSpeeds[f]);
            next = (next + 1) % recording.size();
        };
        const auto setOnly = [&] {
            setState();
            const TRecordedUpdate &r = recording[next];
            for (int f = 0; f < 2; ++f)
                Flippers[f].Joint->SetMotorSpeed(r.MotorSpeeds[f]);
            next = (next + 1) % recording.size();
        };
        const double withSetting = MedianMicros(batches, updatesPerBatch, step);
        next = 0;
        const double settingOnly = MedianMicros(batches, updatesPerBatch, setOnly);
        result.StepMicros = withSetting - settingOnly;
        World->SetContactListener(ContactListener);
        World->SetDebugDraw(DebugDraw);
    }
    StopSession();

    std::error_code ignored;
    if (dir != "/tmp")
        std::filesystem::remove_all(dir, ignored);
    return result;
}
