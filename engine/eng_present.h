#pragma once

// Where the game's frame lands in the window: the game always draws a frame of the logical size (800 x 600);
// the engine shows it scaled to fit the drawable (the window in real pixels), aspect kept, centred, with
// black bars on the sides that the frame does not fill.
struct TPresentRect
{
    // In drawable pixels, origin bottom-left as glViewport takes it.
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    // True when the frame does not cover the whole drawable.
    bool Bars = false;
};

TPresentRect FitFrame(int logicalWidth, int logicalHeight, int drawableWidth, int drawableHeight);

// A window position in window coordinates (what mouse events carry) as a position in the logical frame;
// windowWidth/Height are the window's size in the same coordinates (smaller than the drawable on high-DPI
// displays).
void WindowToFrame(const TPresentRect &rect, int drawableWidth, int drawableHeight, int windowWidth,
                   int windowHeight, int logicalWidth, int logicalHeight, int &x, int &y);
