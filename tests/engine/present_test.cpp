/*
 * Checks, without opening a window, the arithmetic that places an 800 x 600 frame on a drawable
 * and the way back from a window position to the frame. Both tests walk a table and name the
 * failing row through SCOPED_TRACE. The first holds FitFrame's rectangle against exact numbers and
 * then against general rules; the second passes such a rectangle on to WindowToFrame, so a wrong
 * fit can show in both.
 */
#include "engine/eng_present.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
TEST(PresentFrame, TheFrameFillsTheFullWidthOrHeightWithItsAspectKept)
{
    struct TCase
    {
        const char *Name;
        int DrawableWidth, DrawableHeight;
        // X, Y, width, height and whether bars are left. Full HD: the smaller of 1920 / 800 and
        // 1080 / 600 is 1.8, so the frame is 1440 x 1080 at X = (1920 - 1440) / 2 = 240.
        TPresentRect Expected;
    };
    const TCase cases[] = {
        {"the frame's own size", 800, 600, {0, 0, 800, 600, false}},
        {"1.75 times as large", 1400, 1050, {0, 0, 1400, 1050, false}},
        {"full HD: bars left and right", 1920, 1080, {240, 0, 1440, 1080, true}},
        {"wider: bars left and right", 1000, 600, {100, 0, 800, 600, true}},
        {"smaller, same shape", 640, 480, {0, 0, 640, 480, false}},
        {"taller: bars above and below", 800, 800, {0, 100, 800, 600, true}},
        {"high-DPI drawable of twice the window", 1600, 1200, {0, 0, 1600, 1200, false}},
        {"high-DPI full HD window", 3840, 2160, {480, 0, 2880, 2160, true}},
        {"odd bar split", 801, 600, {0, 0, 800, 600, true}},
        {"a sliver", 3, 1000, {0, 499, 3, 2, true}},
        {"minimised to nothing", 0, 0, {0, 0, 0, 0, false}},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TPresentRect rect = FitFrame(800, 600, c.DrawableWidth, c.DrawableHeight);
        EXPECT_EQ(rect.X, c.Expected.X);
        EXPECT_EQ(rect.Y, c.Expected.Y);
        EXPECT_EQ(rect.Width, c.Expected.Width);
        EXPECT_EQ(rect.Height, c.Expected.Height);
        EXPECT_EQ(rect.Bars, c.Expected.Bars);
        if (c.DrawableWidth == 0)
            continue;
        // Centred, inside the drawable, and one of the two sides fills it.
        EXPECT_LE(rect.X + rect.Width, c.DrawableWidth);
        EXPECT_LE(rect.Y + rect.Height, c.DrawableHeight);
        // An odd leftover cannot be halved: 801 - 800 leaves 1 pixel, X is 0, and the difference
        // of 1 is allowed.
        EXPECT_LE(std::abs((c.DrawableWidth - rect.Width) - 2 * rect.X), 1);
        EXPECT_LE(std::abs((c.DrawableHeight - rect.Height) - 2 * rect.Y), 1);
        EXPECT_TRUE(rect.Width == c.DrawableWidth || rect.Height == c.DrawableHeight);
    }
}

TEST(PresentFrame, WindowPositionsMapIntoTheFrame)
{
    struct TCase
    {
        const char *Name;
        int WindowWidth, WindowHeight, DrawableWidth, DrawableHeight;
        int X, Y;
        // Not clamped to the frame: in the left bar (120 - 240) / 1.8 = -66.7 is expected as -66,
        // cut toward zero.
        int FrameX, FrameY;
    };
    const TCase cases[] = {
        {"unscaled", 800, 600, 800, 600, 123, 456, 123, 456},
        {"1.75 times", 1400, 1050, 1400, 1050, 700, 525, 400, 300},
        {"full HD, left edge of the frame", 1920, 1080, 1920, 1080, 240, 0, 0, 0},
        {"full HD, in the left bar", 1920, 1080, 1920, 1080, 120, 540, -66, 300},
        {"taller, bottom-right corner of the frame", 800, 800, 800, 800, 799, 699, 799, 599},
        {"high-DPI: window coordinates are half the pixels", 960, 540, 1920, 1080, 480, 270, 400, 300},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TPresentRect rect = FitFrame(800, 600, c.DrawableWidth, c.DrawableHeight);
        // WindowToFrame writes its result over the position it is given, hence copies of the const
        // row.
        int x = c.X, y = c.Y;
        WindowToFrame(rect, c.DrawableWidth, c.DrawableHeight, c.WindowWidth, c.WindowHeight, 800, 600, x, y);
        EXPECT_EQ(x, c.FrameX);
        EXPECT_EQ(y, c.FrameY);
    }
}
} // namespace
