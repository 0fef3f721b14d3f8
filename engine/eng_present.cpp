/*
 * Fits the logical frame into the drawable and maps mouse positions back through the same
 * rectangle. WindowToFrame must get the rectangle FitFrame made for the drawable size passed with
 * it.
 */
#include "engine/eng_present.h"

#include <algorithm>
#include <cstdint>

TPresentRect FitFrame(int logicalWidth, int logicalHeight, int drawableWidth, int drawableHeight)
{
    TPresentRect rect;
    if (logicalWidth <= 0 || logicalHeight <= 0 || drawableWidth <= 0 || drawableHeight <= 0)
        return rect;
    // Compare drawableWidth / drawableHeight with logicalWidth / logicalHeight without rounding.
    const int64_t wide = static_cast<int64_t>(drawableWidth) * logicalHeight;
    const int64_t tall = static_cast<int64_t>(drawableHeight) * logicalWidth;
    // Cross-multiplied in 64 bits: for 800 x 600 in 1920 x 1080, 1152000 against 864000 gives 1440
    // x 1080 with X at 240.
    if (wide >= tall)
    {
        // Full height, bars left and right.
        rect.Height = drawableHeight;
        rect.Width = static_cast<int>((tall + logicalHeight / 2) / logicalHeight);
    }
    else
    {
        // Full width, bars above and below.
        rect.Width = drawableWidth;
        rect.Height = static_cast<int>((wide + logicalWidth / 2) / logicalWidth);
    }
    // Rounding can reach 0 in a very thin drawable; one pixel is kept so that WindowToFrame can
    // divide.
    rect.Width = std::clamp(rect.Width, 1, drawableWidth);
    rect.Height = std::clamp(rect.Height, 1, drawableHeight);
    rect.X = (drawableWidth - rect.Width) / 2;
    rect.Y = (drawableHeight - rect.Height) / 2;
    rect.Bars = rect.Width != drawableWidth || rect.Height != drawableHeight;
    return rect;
}

void WindowToFrame(const TPresentRect &rect, int drawableWidth, int drawableHeight, int windowWidth,
                   int windowHeight, int logicalWidth, int logicalHeight, int &x, int &y)
{
    // With an empty rectangle x and y stay unchanged.
    if (rect.Width <= 0 || rect.Height <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return;
    // Window coordinates to drawable pixels (y still down), then into the frame.
    const double px = static_cast<double>(x) * drawableWidth / windowWidth;
    const double py = static_cast<double>(y) * drawableHeight / windowHeight;
    // Y counts from the bottom, the mouse from the top.
    const double top = drawableHeight - rect.Y - rect.Height;
    // Positions on the bars are not clamped and fall outside the frame.
    x = static_cast<int>((px - rect.X) * logicalWidth / rect.Width);
    y = static_cast<int>((py - top) * logicalHeight / rect.Height);
}
