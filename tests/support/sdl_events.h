#pragma once

#include <SDL.h>

// SDL events as a window or a gamepad delivers them, for the tests of their translation.

// A key press (SDL_KEYDOWN, auto-repeated when repeat) or release (SDL_KEYUP).
SDL_Event KeyEvent(Uint32 type, SDL_Keycode symbol, SDL_Scancode scancode, bool repeat = false);
// A mouse button press (SDL_MOUSEBUTTONDOWN) or release (SDL_MOUSEBUTTONUP) at x, y.
SDL_Event MouseButtonEvent(Uint32 type, Uint8 button, int x, int y);
// A window event such as SDL_WINDOWEVENT_FOCUS_LOST.
SDL_Event WindowEvent(Uint8 windowEvent);
// An event of the type with nothing else filled in.
SDL_Event PlainEvent(Uint32 type);
// A game controller's button pressed or released.
SDL_Event PadButtonEvent(SDL_JoystickID pad, Uint8 button, bool down);
SDL_Event PadAxisEvent(SDL_JoystickID pad, Uint8 axis, Sint16 value);
SDL_Event PadRemovedEvent(SDL_JoystickID pad);
