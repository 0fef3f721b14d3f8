#pragma once

#include <X11/Xlib.h>
#include <vector>

// Seconds on the monotonic clock, the one the X-server clocks of the benchmarks time with.
double Now();

// An X error handler that ignores errors on windows that vanish while they are looked at.
int IgnoreErrors(Display *display, XErrorEvent *error);

// Whether the window's name is name.
bool HasName(Display *display, Window window, const char *name);

// The first window named name at or below parent, depth first; 0 when there is none.
Window FindWindow(Display *display, Window parent, const char *name);

// A rectangle of a window, in its pixels.
struct TArea
{
    int X = 0, Y = 0, Width = 0, Height = 0;
};

// The pixels of an area of the window, 24 bits each; empty when the window cannot be read.
std::vector<unsigned long> Pixels(Display *display, Window window, const TArea &area);

// The nearest-rank percentile (fraction 0 to 1) of sorted values, which must not be empty.
double Percentile(const std::vector<double> &sorted, double fraction);
