#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Keys by name, for bindings in settings files and scripts: SDL's key names ("Left", "Left Shift", "Z",
// "/", "Keypad 4", ...), matched without regard to case, plus words for the punctuation keys ("Slash",
// "Comma", ...) so that a comma can be named in a comma-separated list. A key is its virtual key, except
// that the left and right Shift, Ctrl and Alt keys are told apart (kKeyLeftShift ... kKeyRightAlt); the
// table lives here, without SDL, so the headless programs resolve the same names as the window.

constexpr int32_t kKeyLeftShift = 0xA0;
constexpr int32_t kKeyRightShift = 0xA1;
constexpr int32_t kKeyLeftCtrl = 0xA2;
constexpr int32_t kKeyRightCtrl = 0xA3;
constexpr int32_t kKeyLeftAlt = 0xA4;
constexpr int32_t kKeyRightAlt = 0xA5;

// Bit 24 of a key message's lParam: the right-hand key of a Shift, Ctrl or Alt pair (the virtual key names
// the pair only).
constexpr uint32_t kKeyRightHandFlag = 1u << 24;
// Bit 25 of a key message's lParam: a control with a fixed meaning (a gamepad, the simulator's flipper and
// restart events), read by its virtual key whatever the keyboard bindings say.
constexpr uint32_t kKeyFixedControlFlag = 1u << 25;

// The gamepad's face buttons X, B and A as key messages carry them.
constexpr int32_t kKeyPadX = 0xC5;
constexpr int32_t kKeyPadB = 0xC4;
constexpr int32_t kKeyPadA = 0xC3;

struct TKeyName
{
    const char *Name;
    int32_t Key;
    // False for the words added beside SDL's names.
    bool SdlName;
};
// Every name, SDL's own name of a key first.
extern const TKeyName KeyNames[];
extern const int KeyNameCount;

// The key of a name (spaces around it ignored), 0 for an unknown name.
int32_t KeyFromName(std::string_view name);
// The first name of a key ("Left Shift", "/", "Z"); "" for a key without one.
std::string KeyName(int32_t key);
// The key a key message means: its virtual key, with the pair members of Shift, Ctrl and Alt told apart by
// the right-hand flag of lParam.
int32_t KeyOfMessage(int32_t wParam, int32_t lParam);
// The virtual key and the lParam flags of a key message for key (the reverse of KeyOfMessage).
int32_t MessageKeyOf(int32_t key, uint32_t &flags);
