/*
 * Holds the global state of play and its statistics, caps the score, and puts all of it back for a
 * fresh start.
 */
#include "table/pin_play_state.h"

#include "table/pin_contact_listener.h"
#include "table/pin_nudge.h"

#include <algorithm>
#include <iterator>

int32_t Lives = 0;
int32_t Scores = 0;
double BestScores = 0;
int32_t Section = 1;
float CameraY = 0;
float CameraTargetY = 0;
bool CameraMoving = false;
bool LeftPressed = false;
bool RightPressed = false;
bool Tilted = false;

int64_t BallsLost = 0;
int64_t GamesOver = 0;
int64_t GateOpenings = 0;
int64_t UpperReached = 0;
int64_t TiltWarnings = 0;
int32_t LastGameScore = 0;

void AddScore(int64_t points)
{
    // Summed in 64 bits before the cap, so 2147483640 plus 100 gives kMaxScore; negative points
    // count as 0.
    Scores = static_cast<int32_t>(std::min<int64_t>(kMaxScore, Scores + std::max<int64_t>(0, points)));
}

void ResetGameState()
{
    Lives = 0;
    Scores = 0;
    BestScores = 0;
    Section = 1;
    CameraY = 0;
    CameraTargetY = 0;
    CameraMoving = false;
    LeftPressed = false;
    RightPressed = false;
    BallsLost = 0;
    GamesOver = 0;
    GateOpenings = 0;
    UpperReached = 0;
    TiltWarnings = 0;
    LastGameScore = 0;
    std::fill(std::begin(ObjectHits), std::end(ObjectHits), 0);
    // Also clears Tilted, through EndTilt, which is why it is not set above.
    ResetNudges();
}
