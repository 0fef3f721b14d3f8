#pragma once

#include <SDL.h>

#include <cstdint>

// Translation of SDL events into the window messages and virtual keys the game's message callback expects.

struct TEngineMessage
{
    int32_t Message = 0;
    int32_t WParam = 0;
    int32_t LParam = 0;
};

enum class TSdlEventResult
{
    Ignored,
    Message,
    // The window's close button: the main loop ends.
    Quit,
};

// Key events give WM_KEYDOWN (auto-repeat included) or WM_KEYUP with the virtual key as wParam; keys without
// a virtual key are ignored; the right-hand Shift, Ctrl and Alt set kKeyRightHandFlag in lParam. Left and
// right mouse buttons give WM_[LR]BUTTON(DOWN|UP) with the position in lParam (x in the low, y in the high 16
// bits). Losing the focus and being minimised give WM_ACTIVATE with WA_INACTIVE, getting the focus
// WM_ACTIVATE with WA_ACTIVE. Typed text gives WM_CHAR with the code point of its first character as wParam.
TSdlEventResult TranslateSdlEvent(const SDL_Event &event, TEngineMessage &message);
// The virtual key of a key: letters and digits by the layout's symbol (or, for symbols of other alphabets,
// by the key's position), other keys by position. 0 when the key has none.
int32_t VirtualKeyOf(SDL_Keycode symbol, SDL_Scancode scancode);
