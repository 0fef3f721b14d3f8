#pragma once

#include <cstdint>

// The state of play: lives, score, the part of the table in play with the scrolling view, the held flipper
// inputs and the statistics the simulator reports. Set up by the game's rules, read and changed by the
// table's reactions.
extern int32_t Lives;
extern int32_t Scores;
// The largest score: what the HUD, the best score and the high scores hold. Scores stop there.
constexpr int32_t kMaxScore = 2147483647;
extern double BestScores;
// 1: the lower part of the table; 2: the upper part.
extern int32_t Section;
extern float CameraY;
extern float CameraTargetY;
extern bool CameraMoving;
// True while the left (right) flipper control is held.
extern bool LeftPressed;
extern bool RightPressed;
// True from a tilt until the ball is lost: the flippers are dead.
extern bool Tilted;

// Play statistics beyond the rules, reported by the simulator.
extern int64_t BallsLost;
extern int64_t GamesOver;
extern int64_t GateOpenings;
extern int64_t UpperReached;
// Tilt warnings given (a nudge too many, short of the tilt).
extern int64_t TiltWarnings;
// The score of the last game, taken at its game over.
extern int32_t LastGameScore;

// Adds points (never negative) to Scores, which stops at kMaxScore instead of wrapping.
void AddScore(int64_t points);

// Everything above, the hits per map object slot and the nudges, back to the state of a program that has just
// started; a tool or test calls it before it builds a new game.
void ResetGameState();
