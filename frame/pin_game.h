#pragma once

#include <cstdint>

// The rules of play above the physics: set-up, lives, the two parts of the table with the scrolling view,
// ball loss, restart and the best score.
extern int32_t Lives;
extern int32_t Scores;
extern double BestScores;
// 1: the lower part of the table; 2: the upper part.
extern int32_t Section;
extern float CameraY;
extern float CameraTargetY;
extern bool CameraMoving;

// Play statistics beyond the rules, reported by the simulator.
extern int64_t BallsLost;
extern int64_t GamesOver;
extern int64_t GateOpenings;
extern int64_t UpperReached;
// The score of the last game, taken at its game over.
extern int32_t LastGameScore;

// The ball starts here, beside the lower flipper.
constexpr float kBallStartX = 5;
constexpr float kBallStartY = -23;

void SetupGame();
void LoseBall();
void RestartGame();
// Saves Scores as the best score when strictly higher than the best known and the best on disk (which may
// have been raised by another game since the start-up); a failed write is reported and play goes on.
void SaveBestScore();
// Up and down rules on the ball's position after the step.
void ApplySectionRules();
// One update of the view's scroll.
void ScrollStep();
// True when the ball's body has left the table (y < -31, x < -25 or x > 25).
bool BallIsLost();
// Releases what the game built (world, table, particles); used by tests and tools between games.
void FreeGame();
