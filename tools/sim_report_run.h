#pragma once

#include "tools/sim_report.h"

#include <cstdint>
#include <functional>
#include <string>

// How a report run plays its games.
struct TReportRun
{
    std::string SettingsDir; // physics.ini and system.ini every game starts from (they are not written)
    uint64_t Seed = 1;
    int64_t Games = 1;
    int Jobs = 1;               // processes playing games at once; 1 plays them in this process
    bool CollectHeat = false;   // count the ball's position after every update
    bool KeepLastState = false; // keep the simulator's JSON state after the last game
    // Told the games done so far: at the start, after each game, and at the end (on the calling process).
    std::function<void(int64_t done)> Progress;
};

// The seed of game k of a run: the game's random numbers and the player's both start from it, so a game
// plays the same whichever process plays it and whatever was played before.
uint64_t GameSeed(uint64_t seed, int64_t game);

// A ball that for this many updates neither scores nor moves farther than two of its radii is stuck.
constexpr int64_t kStuckUpdates = 600;
// A game that lasts longer than this is ended and marked truncated.
constexpr int64_t kMaxReportGameUpdates = 60 * 60 * 30;

// Plays game k from a fresh start (a new session, seeded with GameSeed) with the built-in player, and adds
// what it saw to totals. The game's settings are copies of run.SettingsDir's, made afresh in workDir, so no
// game sees the best score another one saved. The session must not be running.
void PlayReportGame(const TReportRun &run, int64_t game, const std::string &workDir, TReportTotals &totals);

// Plays all games of the run, on run.Jobs processes (each taking the next game not yet played whenever it is
// free), and returns their totals, sorted; the totals do not depend on Jobs nor on which process played
// which game. False with a one-line reason when a process failed.
bool RunReportGames(const TReportRun &run, TReportTotals &totals, std::string &error);
