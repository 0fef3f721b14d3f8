#pragma once

#include <X11/Xlib.h>

// Seconds on the monotonic clock, the one the X-server clocks of the benchmarks time with.
double Now();

// An X error handler that ignores errors on windows that vanish while they are looked at.
int IgnoreErrors(Display *display, XErrorEvent *error);

// Whether the window's name is name.
bool HasName(Display *display, Window window, const char *name);

// The first window named name at or below parent, depth first; 0 when there is none.
Window FindWindow(Display *display, Window parent, const char *name);
