/*
 * Builds the heat map picture in layers, each drawn over the last: the table's drawing if it fits,
 * the visited cells, plain outlines when there was no drawing, the grid, the exit marks, the stuck
 * marks and the colour bar. One heat cell is one pixel, its column and row used directly as
 * picture coordinates, while outlines and stuck marks are converted from table units by the
 * layout. The two agree only if the heat grid was laid out like the picture for the same table.
 */
#include "tools/sim_heatmap.h"

#include "engine/eng_screenshot.h"
#include "table/pin_table_file.h"
#include "tools/sim_image.h"
#include "tools/sim_picture_size.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr int kBarWidth = 20;
// How much a visited cell's colour covers the table's drawing under it.
constexpr double kOverDrawing = 0.7;

// Dark blue through purple and orange to pale yellow, for t from 0 to 1.
TColour Scale(double t)
{
    static const double stops[][3] = {{20, 20, 90}, {130, 30, 150}, {235, 90, 30}, {255, 250, 170}};
    // Three equal segments join the four stops. For t = 0.5 this gives 1.5, so segment 1 at f =
    // 0.5, which is the colour (183, 60, 90). Capping the segment at 2 lets t = 1 land on the last
    // stop with f = 1 instead of reading past the table.
    t = std::clamp(t, 0.0, 1.0) * 3;
    const int i = std::min(static_cast<int>(t), 2);
    const double f = t - i;
    const auto mix = [&](int k) {
        return static_cast<uint8_t>(std::lround(stops[i][k] + (stops[i + 1][k] - stops[i][k]) * f));
    };
    return {mix(0), mix(1), mix(2)};
}

void DrawOutlines(TRgbImage &image, const TTableDesc &table, const TPictureLayout &layout)
{
    const TColour object{90, 90, 90};
    for (const TObjectDesc &o : table.Objects)
        if (o.Radius > 0)
        {
            // A radius of 2 at a scale of 10 is drawn with 120 segments; the floor of 16 keeps
            // small circles round.
            const int steps = std::max(16, static_cast<int>(o.Radius * layout.Scale * 6));
            for (int i = 0; i < steps; ++i)
            {
                const double a0 = 2 * M_PI * i / steps, a1 = 2 * M_PI * (i + 1) / steps;
                image.Line(layout.X(o.X + o.Radius * std::cos(a0)), layout.Y(o.Y + o.Radius * std::sin(a0)),
                           layout.X(o.X + o.Radius * std::cos(a1)), layout.Y(o.Y + o.Radius * std::sin(a1)),
                           object);
            }
        }
    const TColour wall{170, 170, 170};
    for (const TWallDesc &w : table.Walls)
    {
        // Angle is in degrees, and Hx and Hy are half sizes measured from the wall's centre. With
        // Hx 2, Hy 1 and 90 degrees, the corner (-2, -1) turns to (1, -2). The corners are listed
        // in order round the wall, so joining each to the next, and the last to the first, closes
        // the outline.
        const double a = w.Angle * M_PI / 180;
        const double c = std::cos(a), s = std::sin(a);
        double x[4], y[4];
        const double corners[4][2] = {{-w.Hx, -w.Hy}, {w.Hx, -w.Hy}, {w.Hx, w.Hy}, {-w.Hx, w.Hy}};
        for (int i = 0; i < 4; ++i)
        {
            x[i] = layout.X(w.X + corners[i][0] * c - corners[i][1] * s);
            y[i] = layout.Y(w.Y + corners[i][0] * s + corners[i][1] * c);
        }
        for (int i = 0; i < 4; ++i)
            image.Line(x[i], y[i], x[(i + 1) % 4], y[(i + 1) % 4], wall);
    }
}

// A cross 11 pixels wide, two thick, in white on a dark rim so it shows on any colour.
void DrawStuckMark(TRgbImage &image, int x, int y)
{
    // The whole cross is laid down in black before any white, so the rim of one arm cannot cut
    // through the other. The black pass reaches one pixel further to the left and right only.
    for (int pass = 0; pass < 2; ++pass)
        for (int d = -5; d <= 5; ++d)
            for (int t = 0; t < 2; ++t)
            {
                const TColour c = pass == 0 ? TColour{0, 0, 0} : TColour{255, 255, 255};
                const int rim = pass == 0 ? 1 : 0;
                for (int r = -rim; r <= rim; ++r)
                {
                    image.Set(x + d + t + r, y + d, c);
                    image.Set(x + d + t + r, y - d, c);
                }
            }
}

// A square 5 pixels wide in green with a dark rim.
void DrawExitMark(TRgbImage &image, int x, int y)
{
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            image.Set(x + dx, y + dy,
                      std::abs(dx) == 3 || std::abs(dy) == 3 ? TColour{0, 0, 0} : TColour{60, 230, 90});
}
} // namespace

std::string HeatmapPng(const TTableDesc &table, const TReportTotals &totals,
                       const std::vector<uint8_t> &drawing)
{
    const TPictureLayout layout = PictureLayout(table.Left, table.Right, table.Bottom, table.Top);
    const THeatGrid &grid = totals.Heat;
    TRgbImage image(layout.Width, layout.Height);
    // The drawing is used only if it has exactly as many bytes as the picture; otherwise the cells
    // are blended at full weight and outlines stand in for it.
    const bool overDrawing = drawing.size() == image.Rgb.size();
    if (overDrawing)
    {
        image.Rgb = drawing;
        // The key's strip is the heat map's own.
        for (int y = 0; y < image.Height; ++y)
            for (int x = layout.DrawingWidth; x < image.Width; ++x)
                image.Set(x, y, {0, 0, 0});
    }
    // Only positive counts are compared, so a low of 0 can mean that no visited cell has been
    // found yet.
    int64_t low = 0, high = 0;
    for (int64_t count : grid.Counts)
        if (count > 0)
        {
            low = low == 0 ? count : std::min(low, count);
            high = std::max(high, count);
        }
    // Colours follow the logarithm of the count, so a few very busy cells do not flatten the rest:
    // with low 1 and high 1000, a count of 10 sits a third of the way up. When all visited cells
    // have the same count, a span of 1 avoids dividing by zero and they all take the lowest
    // colour.
    const double span = high > low ? std::log(static_cast<double>(high) / static_cast<double>(low)) : 1;
    for (int row = 0; row < grid.Height; ++row)
        for (int col = 0; col < grid.Width; ++col)
        {
            const int64_t count = grid.Counts[static_cast<size_t>(row) * static_cast<size_t>(grid.Width) +
                                              static_cast<size_t>(col)];
            if (count > 0)
                image.Blend(col, row,
                            Scale(std::log(static_cast<double>(count) / static_cast<double>(low)) / span),
                            overDrawing ? kOverDrawing : 1.0);
        }
    // Drawn after the cells, so that the heat does not cover the outlines.
    if (!overDrawing)
        DrawOutlines(image, table, layout);
    DrawGrid(image, layout);
    // An exit is keyed by its cell index: in a grid 100 wide, cell 250 is column 50 of row 2. The
    // width check keeps the division from being by zero. The mark is the same however many balls
    // left there.
    for (const auto &[cell, balls] : totals.Exits)
        if (grid.Width > 0)
            DrawExitMark(image, static_cast<int>(cell % static_cast<size_t>(grid.Width)),
                         static_cast<int>(cell / static_cast<size_t>(grid.Width)));
    // Rounding down, not towards zero, keeps a place just off the left or top edge at -1 instead
    // of moving it onto pixel 0.
    for (const TStuckEvent &s : totals.Stuck)
        DrawStuckMark(image, static_cast<int>(std::floor(layout.X(s.X))),
                      static_cast<int>(std::floor(layout.Y(s.Y))));

    // The colour bar, largest count at the top, with both ends' counts beside it.
    const int barX = layout.DrawingWidth + 8;
    const int top = 4, height = std::max(1, layout.Height - 8);
    const TColour text{220, 220, 220};
    for (int row = 0; row < height; ++row)
    {
        // The top row gets t = 1 and the bottom row t = 0. As the cells use logarithms, the middle
        // of the bar stands for the geometric mean of the two ends: 100 for counts from 1 to
        // 10000. With no visited cell the bar is black.
        const TColour c =
            high > 0 ? Scale(1 - static_cast<double>(row) / std::max(1, height - 1)) : TColour{0, 0, 0};
        for (int col = 0; col < kBarWidth; ++col)
            image.Set(barX + col, top + row, c);
    }
    DrawText(image, barX + kBarWidth + 4, top, std::to_string(high), text);
    DrawText(image, barX + kBarWidth + 4, top + height - kTextHeight, std::to_string(low), text);
    return EncodePng(image.Rgb, image.Width, image.Height);
}
