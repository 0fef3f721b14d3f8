/*
 * Sets the game's globals, brings the headless engine up and down around them, and measures update
 * cost on top of that. RunBench opens a session in a temporary folder, lets the autoplayer drive
 * some untimed updates, then times batches and closes the session. The state is global to the
 * process, so each start must be matched by a stop before the next one.
 */
#include "tools/sim_session.h"

#include "engine/eng_engine.h"
#include "engine/eng_headless.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_game.h"
#include "frame/pin_high_scores.h"
#include "frame/pin_table_reader.h"
#include "physics/eng_box2d.h"
#include "presentation/eng_debug_draw.h"
#include "table/pin_ball.h"
#include "table/pin_contact_listener.h"
#include "table/pin_flipper.h"
#include "tools/sim_autoplay.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

void StartSession(const std::string &settingsDir, uint64_t seed, bool offscreenGL, const std::string &logFile)
{
    // "a/b" becomes "a/b/", while an empty folder stays empty instead of turning into "/", the
    // root.
    SettingsDir = settingsDir.empty() || settingsDir.back() == '/' ? settingsDir : settingsDir + "/";
    PhysicsSettingsFile = "physics.ini";
    SystemSettingsFile = "system.ini";
    ScoresSettingsFile = "scores.ini";
    FixedRandomSeed = seed;
    TableReadsWait = true;
    ResetGameState();
    HeadlessUseOffscreenGL(offscreenGL);
    exInit(&Engine, logFile.c_str(), 0);
    GameOpen();
    HeadlessInit();
}

void StartSession(const std::string &settingsDir, uint64_t seed, bool offscreenGL)
{
    const std::string folder =
        settingsDir.empty() || settingsDir.back() == '/' ? settingsDir : settingsDir + "/";
    StartSession(settingsDir, seed, offscreenGL, folder + "log.txt");
}

void StopSession()
{
    // Teardown mirrors StartSession: what was brought up last goes first, and the engine goes
    // last.
    HeadlessFree();
    FreeGame();
    exFree();
}

namespace
{
// Takes a copy because nth_element reorders it. For an even count it gives the upper middle: of
// four values, the third smallest. The list must not be empty, so RunBench needs at least one
// batch.
double Median(std::vector<double> values)
{
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    return values[middle];
}
} // namespace

TBenchResult RunBench(int batches, int updatesPerBatch)
{
    char pattern[] = "/tmp/pinclimb-bench-XXXXXX";
    const bool made = mkdtemp(pattern) != nullptr;
    // When no folder could be made, the shared one is used; made then also keeps the cleanup below
    // from deleting it.
    const std::string dir = made ? pattern : "/tmp";
    const int warmup = 600;
    std::vector<double> updateMicros, stepMicros, ratios;

    // No log in a shared folder.
    StartSession(dir, 1, false, made ? dir + "/log.txt" : "");
    {
        TAutoplay player(1);
        for (int i = 0; i < warmup; ++i)
        {
            player.BeforeUpdate();
            HeadlessUpdate();
        }
        for (int b = 0; b < batches; ++b)
        {
            std::chrono::steady_clock::duration updateTime{};
            double stepMillis = 0;
            for (int i = 0; i < updatesPerBatch; ++i)
            {
                // The player's own work stays outside the timed interval.
                player.BeforeUpdate();
                // The step's own time comes from Box2D's profile of it, which covers the whole of
                // b2World::Step with the contact callbacks. An update steps unless the view scrolls or
                // the game is paused; a restart inside it replaces the world, whose profile is then new.
                const bool steps = !CameraMoving && !Paused;
                const b2World *world = World;
                const auto start = std::chrono::steady_clock::now();
                HeadlessUpdate();
                updateTime += std::chrono::steady_clock::now() - start;
                if (steps && World == world)
                    stepMillis += static_cast<double>(World->GetProfile().step);
            }
            const double update =
                std::chrono::duration<double, std::micro>(updateTime).count() / updatesPerBatch;
            // Box2D reports milliseconds: 30 ms over 600 updates is 50 microseconds each.
            const double step = stepMillis * 1000 / updatesPerBatch;
            updateMicros.push_back(update);
            stepMicros.push_back(step);
            ratios.push_back(step > 0 ? update / step : 0);
        }
    }
    StopSession();

    std::error_code ignored;
    if (made)
        std::filesystem::remove_all(dir, ignored);
    // Ratio need not equal the quotient of the other two medians: batches of 10/5, 20/4 and 30/10
    // give 20, 5 and 3, not 4.
    return TBenchResult{Median(updateMicros), Median(stepMicros), Median(ratios)};
}
