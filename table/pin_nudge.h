#pragma once

#include <cstdint>

// Nudging the table: an impulse to the ball, at most one per [game] nudge_interval, and the tilt that
// punishes too many: the nudge before the [game] tilt_nudges-th within tilt_window seconds warns (from the
// second on), that one tilts (Tilted in the play state: the flippers go dead until the ball is lost). Times
// count the updates of play, 60 a second.

enum TNudgeDirection
{
    NudgeLeft,
    NudgeRight,
    NudgeUp,
};

enum class TNudgeResult
{
    Ignored, // nudging is off, the table is tilted, or the last nudge was too recent
    Nudged,
    Warning,
    Tilt,
};

// Updates the view shakes after a nudge that counted (a tenth of a second).
constexpr int32_t kNudgeShakeUpdates = 6;
// How far the view moves while it shakes, in pixels of the 800 x 600 frame.
constexpr float kNudgeShakePixels = 3;

// Nudges the ball in that direction by [game] nudge_strength, under the rules above; the new ball waiting
// asleep beside the bat is not pushed (the nudge counts all the same).
TNudgeResult Nudge(TNudgeDirection direction);
// Once per update of play: the clock of the rules and the shake run on.
void UpdateNudge();
// The offset of the view while it shakes (0, 0 otherwise), in frame pixels, x right and y down.
void NudgeShakeOffset(float &x, float &y);
// True while the overlay shows the warning: tilt_window seconds after it was given, until a tilt or a lost
// ball.
bool TiltWarningShown();
// A lost ball ends the tilt and forgets the nudges before it.
void EndTilt();
// Back to the state of a new game (no nudge yet, no shake, not tilted).
void ResetNudges();
