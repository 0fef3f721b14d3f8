/*
 * Translates both ways between key names and key codes, and between key codes and the wParam and
 * lParam of key messages. Names and codes share one table that is searched from the top, so the
 * order of its rows decides which name a code gets back. The message side rests on a second small
 * table that joins each shared virtual key of Shift, Ctrl and Alt to its left and right codes.
 * Nothing here keeps state, so calls may come in any order.
 */
#include "engine/eng_key_names.h"

#include "engine/eng_engine.h"

#include <iterator>

// Several rows may share a code, and the earlier one names it: VK_RETURN reads back as "Return",
// though "Keypad Enter" resolves to it too. Moving rows changes what KeyName returns.
const TKeyName KeyNames[] = {
    {"A", 'A', true},
    {"B", 'B', true},
    {"C", 'C', true},
    {"D", 'D', true},
    {"E", 'E', true},
    {"F", 'F', true},
    {"G", 'G', true},
    {"H", 'H', true},
    {"I", 'I', true},
    {"J", 'J', true},
    {"K", 'K', true},
    {"L", 'L', true},
    {"M", 'M', true},
    {"N", 'N', true},
    {"O", 'O', true},
    {"P", 'P', true},
    {"Q", 'Q', true},
    {"R", 'R', true},
    {"S", 'S', true},
    {"T", 'T', true},
    {"U", 'U', true},
    {"V", 'V', true},
    {"W", 'W', true},
    {"X", 'X', true},
    {"Y", 'Y', true},
    {"Z", 'Z', true},
    {"0", '0', true},
    {"1", '1', true},
    {"2", '2', true},
    {"3", '3', true},
    {"4", '4', true},
    {"5", '5', true},
    {"6", '6', true},
    {"7", '7', true},
    {"8", '8', true},
    {"9", '9', true},
    {"F1", 0x70, true},
    {"F2", 0x71, true},
    {"F3", 0x72, true},
    {"F4", 0x73, true},
    {"F5", 0x74, true},
    {"F6", 0x75, true},
    {"F7", 0x76, true},
    {"F8", 0x77, true},
    {"F9", 0x78, true},
    {"F10", 0x79, true},
    {"F11", 0x7A, true},
    {"F12", 0x7B, true},
    {"Left", VK_LEFT, true},
    {"Right", VK_RIGHT, true},
    {"Up", VK_UP, true},
    {"Down", VK_DOWN, true},
    {"Left Shift", kKeyLeftShift, true},
    {"Right Shift", kKeyRightShift, true},
    {"Left Ctrl", kKeyLeftCtrl, true},
    {"Right Ctrl", kKeyRightCtrl, true},
    {"Left Alt", kKeyLeftAlt, true},
    {"Right Alt", kKeyRightAlt, true},
    {"Space", 0x20, true},
    {"Return", VK_RETURN, true},
    {"Keypad Enter", VK_RETURN, true},
    {"Escape", VK_ESCAPE, true},
    {"Backspace", 0x08, true},
    {"Tab", 0x09, true},
    {"Pause", 0x13, true},
    {"CapsLock", 0x14, true},
    {"PageUp", 0x21, true},
    {"PageDown", 0x22, true},
    {"End", 0x23, true},
    {"Home", 0x24, true},
    {"PrintScreen", VK_SNAPSHOT, true},
    {"SysReq", VK_SNAPSHOT, true},
    {"Insert", 0x2D, true},
    {"Delete", 0x2E, true},
    {"Left GUI", 0x5B, true},
    {"Right GUI", 0x5C, true},
    {"Application", 0x5D, true},
    {"Keypad 0", 0x60, true},
    {"Keypad 1", 0x61, true},
    {"Keypad 2", 0x62, true},
    {"Keypad 3", 0x63, true},
    {"Keypad 4", 0x64, true},
    {"Keypad 5", 0x65, true},
    {"Keypad 6", 0x66, true},
    {"Keypad 7", 0x67, true},
    {"Keypad 8", 0x68, true},
    {"Keypad 9", 0x69, true},
    {"Keypad *", 0x6A, true},
    {"Keypad +", 0x6B, true},
    {"Keypad -", 0x6D, true},
    {"Keypad .", 0x6E, true},
    {"Keypad /", 0x6F, true},
    {"Numlock", 0x90, true},
    {"ScrollLock", 0x91, true},
    {";", 0xBA, true},
    {"=", 0xBB, true},
    {",", 0xBC, true},
    {"-", 0xBD, true},
    {".", 0xBE, true},
    {"/", 0xBF, true},
    {"`", 0xC0, true},
    {"[", 0xDB, true},
    {"\\", 0xDC, true},
    {"]", 0xDD, true},
    {"'", 0xDE, true},
    {"Semicolon", 0xBA, false},
    {"Equals", 0xBB, false},
    {"Comma", 0xBC, false},
    {"Minus", 0xBD, false},
    {"Period", 0xBE, false},
    {"Slash", 0xBF, false},
    {"Backquote", 0xC0, false},
    {"Left Bracket", 0xDB, false},
    {"Backslash", 0xDC, false},
    {"Right Bracket", 0xDD, false},
    {"Apostrophe", 0xDE, false},
};
const int KeyNameCount = static_cast<int>(std::size(KeyNames));

namespace
{
// Folds ASCII letters only, independent of the locale; digits, punctuation and other bytes pass
// through unchanged.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    // Equal lengths keep b[i] in range below, and stop "Left" from matching "Left Shift".
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t';
}

struct TPair
{
    int32_t VirtualKey, Left, Right;
};
// Both message conversions read this table, which keeps them each other's reverse.
constexpr TPair kPairs[] = {
    {0x10, kKeyLeftShift, kKeyRightShift},
    {0x11, kKeyLeftCtrl, kKeyRightCtrl},
    {VK_MENU, kKeyLeftAlt, kKeyRightAlt},
};
} // namespace

int32_t KeyFromName(std::string_view name)
{
    // Trimming narrows the view only, not the caller's text. Spaces inside a name still count, and
    // a name of nothing but spaces ends up empty, matches no row and gives 0.
    while (!name.empty() && IsSpace(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && IsSpace(name.back()))
        name.remove_suffix(1);
    for (const TKeyName &key : KeyNames)
        if (SameName(name, key.Name))
            return key.Key;
    return 0;
}

// The first row with the code wins, so 0xBC gives "," and not "Comma". The shared code 0x10 has no
// row and gives "", while 0xA0 gives "Left Shift".
std::string KeyName(int32_t key)
{
    for (const TKeyName &name : KeyNames)
        if (name.Key == key)
            return name.Name;
    return "";
}

int32_t KeyOfMessage(int32_t wParam, int32_t lParam)
{
    const bool right = (static_cast<uint32_t>(lParam) & kKeyRightHandFlag) != 0;
    // The flag matters for the paired keys only: wParam 0x11 with bit 24 set gives 0xA3, without
    // it 0xA2, while 'Z' stays 'Z' either way.
    for (const TPair &pair : kPairs)
        if (pair.VirtualKey == wParam)
            return right ? pair.Right : pair.Left;
    return wParam;
}

int32_t MessageKeyOf(int32_t key, uint32_t &flags)
{
    // Overwrites whatever the caller had in flags, so other bits must be added after the call.
    flags = 0;
    for (const TPair &pair : kPairs)
    {
        if (key == pair.Left)
            return pair.VirtualKey;
        if (key == pair.Right)
        {
            flags = kKeyRightHandFlag;
            return pair.VirtualKey;
        }
    }
    // A shared code such as 0x10 also ends here, unchanged and without a flag; KeyOfMessage would
    // then read it as the left key.
    return key;
}
