#pragma once

#include <cstdint>
#include <string>

// A game run through the headless engine in this process, with its settings in settingsDir (physics.ini and
// system.ini), its log in logFile ("" for none) and its random numbers seeded with seed. One session at a
// time.
void StartSession(const std::string &settingsDir, uint64_t seed, bool offscreenGL,
                  const std::string &logFile);
// The same with the log in settingsDir/log.txt.
void StartSession(const std::string &settingsDir, uint64_t seed, bool offscreenGL);
void StopSession();

struct TBenchResult
{
    double UpdateMicros; // median over the batches of the cost of one whole game update during autoplay
    double StepMicros;   // median over the batches of the time spent in b2World::Step within those updates
    double Ratio;        // median over the batches of update time / step time, each pair from the same batch
};
// Measures both in the current process (no session may be running) while the seeded autoplay game runs:
// each batch of updates times the whole updates and, inside them, b2World::Step with its callbacks (the
// contact listener), so the two figures of a batch come from the same updates under the same load.
TBenchResult RunBench(int batches, int updatesPerBatch);
