#pragma once

#include <SDL.h>

// What the X server itself says about the game's window, where SDL's own idea can be wrong: SDL takes a
// fullscreen request as done before the window manager has done it, and without a window manager it is never
// done.

// The window's size in window coordinates (what mouse events carry) and in drawable pixels. Under X11 both
// are the window's geometry as the X server reports it; under other video drivers SDL's sizes.
void SdlRealWindowSize(SDL_Window *window, int &windowWidth, int &windowHeight, int &drawableWidth,
                       int &drawableHeight);
// False under X11 when no running window manager announces EWMH fullscreen (_NET_WM_STATE_FULLSCREEN in
// _NET_SUPPORTED): SDL's fullscreen then leaves the window as it is. True under other video drivers.
bool SdlWindowManagerFullscreen(SDL_Window *window);
