#pragma once

#include <cstdint>
#include <string>

// A game run through the headless engine in this process, with its settings in settingsDir (physics.ini and
// system.ini) and its random numbers seeded with seed. One session at a time.
void StartSession(const std::string &settingsDir, uint64_t seed, bool offscreenGL);
void StopSession();

// The bare Box2D world of the game's table, flippers and ball with no game logic: no contact listener, no
// reactions, no bookkeeping. The flippers swing back and forth and a lost ball is put back in play, so the
// scene stays like a game in progress. Built inside a running session; Step replaces one game update.
class TBareScene
{
  public:
    TBareScene();
    ~TBareScene();
    void Step();

  private:
    int64_t Steps = 0;
};

struct TBenchResult
{
    double UpdateMicros; // median cost of one full game update during autoplay
    double StepMicros;   // median cost of one bare step of the same scene
};
// Measures both in the current process (no session may be running).
TBenchResult RunBench(int batches, int updatesPerBatch);
