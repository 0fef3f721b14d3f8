#pragma once

#include <cstdint>
#include <string>

// A game run through the headless engine in this process, with its settings in settingsDir (physics.ini and
// system.ini) and its random numbers seeded with seed. One session at a time.
void StartSession(const std::string &settingsDir, uint64_t seed, bool offscreenGL);
void StopSession();

struct TBenchResult
{
    double UpdateMicros; // median cost of one full game update during autoplay
    double StepMicros;   // median cost of one bare Box2D step of the same scene
};
// Measures both in the current process (no session may be running). The same seeded autoplay game is played
// three times: once to record the ball's state and the flipper motors before every update, once timing the
// full updates, and once timing bare b2World::Step calls of a world with the same table, flippers and ball
// but no contact listener, no debug draw and no game logic, with the ball and the motors set to the recorded
// values before each step (the cost of setting them is measured and taken off).
TBenchResult RunBench(int batches, int updatesPerBatch);
