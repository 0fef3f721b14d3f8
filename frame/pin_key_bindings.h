#pragma once

#include "table/pin_params.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The actions the keyboard drives, in the order of system.ini's [keys] section, whose keys name them.
enum TKeyAction : int32_t
{
    ActionNone = -1,
    ActionLeft,
    ActionRight,
    ActionRestart,
    ActionPause,
    ActionMute,
    ActionFullscreen,
    ActionScreenshot,
    ActionPhysicsView,
    ActionQuit,
    ActionNudgeLeft,
    ActionNudgeRight,
    ActionNudgeUp,
    ActionEdit,
    kKeyActionCount
};

// The [keys] key of each action: "left", "right", ... "nudge_up", "edit".
extern const char *const KeyActionNames[kKeyActionCount];

// The keys of a list of key names ("Left, Left Shift"); false, with the first name no key has in unknown,
// when a name is unknown or the list names no key.
bool ParseKeyList(std::string_view text, std::vector<int32_t> &keys, std::string &unknown);
// The Accepts check of the [keys] settings: a list ParseKeyList takes.
bool IsKeyList(std::string_view text);

// The keys of every action.
struct TKeyBindings
{
    std::vector<int32_t> Keys[kKeyActionCount];

    // The action a key is bound to, ActionNone for a key of none.
    TKeyAction ActionOf(int32_t key) const;
    // The keys of an action by name, as the settings write them ("Left, Left Shift").
    std::string Describe(TKeyAction action) const;
};

// The bindings of the settings' [keys]. A list the loader did not accept is already its default; a key that
// two lists name keeps the action whose list is its default (of two changed lists, the earlier one), and
// the other falls back to its default, one log line each when log is set.
TKeyBindings BindingsFromSettings(const TSystemParams &params, bool log);
// The bindings of the settings file at path, read without writing anything and without log lines (for
// --help); a file that cannot be read gives the defaults.
TKeyBindings BindingsFromFile(const std::string &path);

// The bindings the game reads its keys through, set at start-up.
extern TKeyBindings KeyBindings;
// The action a fixed control means (a gamepad's, the simulator's events): the left and right arrows, R,
// Escape and the gamepad's face buttons.
TKeyAction FixedControlAction(int32_t virtualKey);
