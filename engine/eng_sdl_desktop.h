#pragma once

#include <SDL.h>

#include <cstddef>
#include <string>

// The window as a desktop knows it: its class, which docks and task bars match to the desktop entry of that
// name, and its icon. Both come from the build (the entry's id and its PNG icon, embedded in the program).

// Gives the windows of this process the build's class, unless the environment chose one
// (SDL_VIDEO_X11_WMCLASS, SDL_VIDEO_WAYLAND_WMCLASS). SDL reads them when its video starts, so this comes
// first, while the process has no other thread.
void SdlNameWindowClass();

// The largest icon side accepted, in pixels.
constexpr unsigned kMaxWindowIconSide = 512;

// Sets the window's icon (_NET_WM_ICON under X11) from a PNG file's bytes; false with the reason in error
// when they are not a PNG, are cut short, or give a side of 0 or above kMaxWindowIconSide (nothing is
// decoded then).
bool SdlSetWindowIcon(SDL_Window *window, const unsigned char *png, size_t size, std::string &error);
// The build's icon on the window; a failure is logged and the window goes on without one.
void SdlSetDesktopIcon(SDL_Window *window);
