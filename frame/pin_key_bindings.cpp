/*
 * Turns the key lists of the settings into the table that maps a key to its action.
 * BindingsFromSettings parses each action's list, puts the default in place of an empty one and
 * then settles keys claimed twice until no changed list shares a key with another.
 * BindingsFromFile fills fresh parameters from a file and goes through the same steps without
 * logging. FixedControlAction stands apart: its keys mean the same whatever the settings say.
 */
#include "frame/pin_key_bindings.h"

#include "engine/eng_engine.h"
#include "engine/eng_key_names.h"
#include "engine/eng_log.h"
#include "frame/ini_file.h"
#include "frame/ini_params.h"

#include <algorithm>

// Indexed by TKeyAction, so the order must match the enum; each name is also the key looked up in
// the [keys] section.
const char *const KeyActionNames[kKeyActionCount] = {
    "left",         "right", "restart",    "pause",       "mute",     "fullscreen", "screenshot",
    "physics_view", "quit",  "nudge_left", "nudge_right", "nudge_up", "edit",
};

// Until it is assigned its lists are empty, and ActionOf gives ActionNone for every key.
TKeyBindings KeyBindings;

// Stops at the first unknown name, leaving in keys those found before it. A key named twice is
// kept once, at its first place.
bool ParseKeyList(std::string_view text, std::vector<int32_t> &keys, std::string &unknown)
{
    keys.clear();
    unknown.clear();
    for (;;)
    {
        const std::size_t comma = text.find(',');
        const std::string_view name = text.substr(0, comma);
        if (const int32_t key = KeyFromName(name); key != 0)
        {
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
        }
        else
        {
            unknown = std::string(name);
            return false;
        }
        if (comma == std::string_view::npos)
            return true;
        text.remove_prefix(comma + 1);
    }
}

bool IsKeyList(std::string_view text)
{
    std::vector<int32_t> keys;
    std::string unknown;
    return ParseKeyList(text, keys, unknown);
}

TKeyAction TKeyBindings::ActionOf(int32_t key) const
{
    for (int action = 0; action < kKeyActionCount; ++action)
        if (std::find(Keys[action].begin(), Keys[action].end(), key) != Keys[action].end())
            return static_cast<TKeyAction>(action);
    return ActionNone;
}

std::string TKeyBindings::Describe(TKeyAction action) const
{
    std::string text;
    // Keeps the order of the list; an action without keys gives an empty text.
    for (const int32_t key : Keys[action])
        text += (text.empty() ? "" : ", ") + KeyName(key);
    return text;
}

namespace
{
// The settings key of an action, from the table every key of the files is listed in.
const TSettingKey *SettingOf(int action)
{
    for (const TSettingKey &key : SettingKeys)
        if (std::string_view(key.Section) == "keys" && std::string_view(key.Key) == KeyActionNames[action])
            return &key;
    // A new action needs its row in SettingKeys too: without one ListOf gives an empty list, and
    // BindingsFromFile relies on finding it.
    return nullptr;
}

std::string ListOf(const TSystemParams &params, int action)
{
    const TSettingKey *key = SettingOf(action);
    // The cast is only there because TextField takes a non-const pointer; the text is copied out
    // and params is not changed.
    return key != nullptr ? *key->TextField(nullptr, const_cast<TSystemParams *>(&params)) : "";
}

std::vector<int32_t> KeysOf(const std::string &list)
{
    std::vector<int32_t> keys;
    std::string unknown;
    ParseKeyList(list, keys, unknown);
    return keys;
}

bool Shared(const std::vector<int32_t> &a, const std::vector<int32_t> &b, int32_t &key)
{
    for (const int32_t k : a)
        if (std::find(b.begin(), b.end(), k) != b.end())
        {
            key = k;
            return true;
        }
    return false;
}
} // namespace

TKeyBindings BindingsFromSettings(const TSystemParams &params, bool log)
{
    const TSystemParams defaults;
    TKeyBindings bindings;
    bool isDefault[kKeyActionCount];
    for (int action = 0; action < kKeyActionCount; ++action)
    {
        std::vector<int32_t> keys = KeysOf(ListOf(params, action));
        isDefault[action] = keys.empty();
        bindings.Keys[action] = keys.empty() ? KeysOf(ListOf(defaults, action)) : keys;
        // A list that spells out the default counts as default and so wins conflicts. The
        // comparison includes order: the same keys in another order count as changed.
        if (!isDefault[action])
            isDefault[action] = bindings.Keys[action] == KeysOf(ListOf(defaults, action));
    }
    // A changed list that takes another action's key falls back to its default; the defaults share no key,
    // so this ends within one pass per action.
    for (bool changed = true; changed;)
    {
        // The search restarts after each replacement, because the restored default may hold a key
        // that another changed list has taken; that list then falls back in turn.
        changed = false;
        for (int a = 0; a < kKeyActionCount && !changed; ++a)
            for (int b = a + 1; b < kKeyActionCount && !changed; ++b)
            {
                int32_t key = 0;
                if ((isDefault[a] && isDefault[b]) || !Shared(bindings.Keys[a], bindings.Keys[b], key))
                    continue;
                // Two defaults were skipped above, so at least one list is changed. If only a is
                // changed, a loses; if only b or both are, b loses, which lets the earlier action
                // keep the key.
                const int loser = !isDefault[b] ? b : a;
                const int keeper = loser == b ? a : b;
                if (log)
                    LogLine(std::string("settings: [keys] ") + KeyActionNames[loser] + ": " + KeyName(key) +
                            " is the key of " + KeyActionNames[keeper] + " already; using the default " +
                            ListOf(defaults, loser));
                bindings.Keys[loser] = KeysOf(ListOf(defaults, loser));
                isDefault[loser] = true;
                changed = true;
            }
    }
    return bindings;
}

TKeyBindings BindingsFromFile(const std::string &path)
{
    const TIniFile file(path);
    TSystemParams params;
    for (int action = 0; action < kKeyActionCount; ++action)
    {
        const std::string text = file.ReadString("keys", KeyActionNames[action], "");
        // A missing or refused list leaves the default that params was built with.
        if (IsKeyList(text))
            *SettingOf(action)->TextField(nullptr, &params) = text;
    }
    return BindingsFromSettings(params, false);
}

TKeyAction FixedControlAction(int32_t virtualKey)
{
    switch (virtualKey)
    {
    case VK_LEFT:
        return ActionLeft;
    case VK_RIGHT:
        return ActionRight;
    case 'R':
        return ActionRestart;
    case VK_ESCAPE:
        return ActionQuit;
    case kKeyPadX:
        return ActionNudgeLeft;
    case kKeyPadB:
        return ActionNudgeRight;
    case kKeyPadA:
        return ActionNudgeUp;
    default:
        return ActionNone;
    }
}
