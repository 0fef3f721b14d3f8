#pragma once

#include <cstdint>
#include <string>

// The arcade-style entry of three initials after a game that enters the high scores: left and right change
// the current letter, the restart control (or Return) confirms it, a typed character sets it and moves on;
// Escape or a minute without input keeps "???". The third letter confirmed saves the entry.
struct TInitialsEntry
{
    bool Active = false;
    // The three letters as shown: those confirmed, the current one at Position, '_' for those to come.
    std::string Letters = "___";
    int32_t Position = 0;
    int32_t Score = 0;
    // Updates since the last input.
    int64_t IdleUpdates = 0;
    // The restart key is down: its release confirms unless a character was typed with it (the R key types
    // an R; a gamepad's Start types nothing).
    bool RestartDown = false;
    bool TypedWithRestart = false;
};

extern TInitialsEntry InitialsEntry;

// A minute of updates.
constexpr int64_t kInitialsTimeoutUpdates = 60 * 60;
// The letters left and right cycle through, in order.
constexpr const char *kInitialsAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-!";

void StartInitialsEntry(int32_t score);
// -1 or 1: the previous or next letter of kInitialsAlphabet, wrapping around.
void StepInitialsLetter(int32_t direction);
void ConfirmInitialsLetter();
// A typed character (a Unicode code point): a lower-case letter counts as its capital; one IsInitialsChar
// refuses is ignored.
void TypeInitialsLetter(int32_t codePoint);
// Ends the entry keeping "???".
void CancelInitialsEntry();
// One update of the entry: a minute without input cancels it.
void TickInitialsEntry();
// Every window message goes here first; true when the entry took it (the game must not act on it as well):
// while the entry is active, and for the release of a key pressed during it.
bool InitialsEntryMessage(int32_t message, int32_t wParam, int32_t lParam);
