#include "tools/sim_heatmap.h"

#include "engine/eng_screenshot.h"
#include "table/pin_table_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr int kMargin = 12;
constexpr int kBarWidth = 20;
constexpr int kDigitScale = 2;
// Room right of the table for the bar and its numbers.
constexpr int kLegendWidth = kBarWidth + 16 + 8 * 4 * kDigitScale;

struct TColour
{
    uint8_t R, G, B;
};

struct TImage
{
    int Width, Height;
    std::vector<uint8_t> Rgb;

    void Set(int x, int y, TColour c)
    {
        if (x < 0 || y < 0 || x >= Width || y >= Height)
            return;
        uint8_t *p = &Rgb[(static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 3];
        p[0] = c.R;
        p[1] = c.G;
        p[2] = c.B;
    }
    void Line(double x0, double y0, double x1, double y1, TColour c)
    {
        const int steps = static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1;
        for (int i = 0; i <= steps; ++i)
        {
            const double t = static_cast<double>(i) / steps;
            Set(static_cast<int>(std::floor(x0 + (x1 - x0) * t)),
                static_cast<int>(std::floor(y0 + (y1 - y0) * t)), c);
        }
    }
};

// Dark blue through purple and orange to pale yellow, for t from 0 to 1.
TColour Scale(double t)
{
    static const double stops[][3] = {{20, 20, 90}, {130, 30, 150}, {235, 90, 30}, {255, 250, 170}};
    t = std::clamp(t, 0.0, 1.0) * 3;
    const int i = std::min(static_cast<int>(t), 2);
    const double f = t - i;
    const auto mix = [&](int k) {
        return static_cast<uint8_t>(std::lround(stops[i][k] + (stops[i + 1][k] - stops[i][k]) * f));
    };
    return {mix(0), mix(1), mix(2)};
}

// Digits of 3 x 5 dots, one row per 3 bits.
constexpr uint16_t kDigits[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9,
                                  0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};

void DrawNumber(TImage &image, int x, int y, int64_t value, TColour c)
{
    const std::string text = std::to_string(value);
    for (char ch : text)
    {
        const uint16_t bits = kDigits[ch - '0'];
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if ((bits >> (14 - (row * 3 + col))) & 1)
                    for (int dy = 0; dy < kDigitScale; ++dy)
                        for (int dx = 0; dx < kDigitScale; ++dx)
                            image.Set(x + col * kDigitScale + dx, y + row * kDigitScale + dy, c);
        x += 4 * kDigitScale;
    }
}
} // namespace

std::string HeatmapPng(const TTableDesc &table, const THeatGrid &grid)
{
    TImage image{grid.Width + 2 * kMargin + kLegendWidth, grid.Height + 2 * kMargin, {}};
    image.Rgb.assign(static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height) * 3, 0);
    int64_t low = 0, high = 0;
    for (int64_t count : grid.Counts)
        if (count > 0)
        {
            low = low == 0 ? count : std::min(low, count);
            high = std::max(high, count);
        }
    const double span = high > low ? std::log(static_cast<double>(high) / static_cast<double>(low)) : 1;
    for (int row = 0; row < grid.Height; ++row)
        for (int col = 0; col < grid.Width; ++col)
        {
            const int64_t count = grid.Counts[static_cast<size_t>(row) * static_cast<size_t>(grid.Width) +
                                              static_cast<size_t>(col)];
            if (count > 0)
                image.Set(kMargin + col, kMargin + row,
                          Scale(std::log(static_cast<double>(count) / static_cast<double>(low)) / span));
        }

    // World to picture: x right, y down from the table's top.
    const auto px = [&](double x) { return kMargin + (x - table.Left) * grid.Scale; };
    const auto py = [&](double y) { return kMargin + (table.Top - y) * grid.Scale; };
    const TColour object{90, 90, 90};
    for (const TObjectDesc &o : table.Objects)
        if (o.Radius > 0)
        {
            const int steps = std::max(16, static_cast<int>(o.Radius * grid.Scale * 6));
            for (int i = 0; i < steps; ++i)
            {
                const double a0 = 2 * M_PI * i / steps, a1 = 2 * M_PI * (i + 1) / steps;
                image.Line(px(o.X + o.Radius * std::cos(a0)), py(o.Y + o.Radius * std::sin(a0)),
                           px(o.X + o.Radius * std::cos(a1)), py(o.Y + o.Radius * std::sin(a1)), object);
            }
        }
    const TColour wall{170, 170, 170};
    for (const TWallDesc &w : table.Walls)
    {
        const double a = w.Angle * M_PI / 180;
        const double c = std::cos(a), s = std::sin(a);
        double x[4], y[4];
        const double corners[4][2] = {{-w.Hx, -w.Hy}, {w.Hx, -w.Hy}, {w.Hx, w.Hy}, {-w.Hx, w.Hy}};
        for (int i = 0; i < 4; ++i)
        {
            x[i] = px(w.X + corners[i][0] * c - corners[i][1] * s);
            y[i] = py(w.Y + corners[i][0] * s + corners[i][1] * c);
        }
        for (int i = 0; i < 4; ++i)
            image.Line(x[i], y[i], x[(i + 1) % 4], y[(i + 1) % 4], wall);
    }

    // The colour bar, largest count at the top, with both ends' counts beside it.
    const int barX = kMargin + grid.Width + 8;
    const TColour text{220, 220, 220};
    for (int row = 0; row < grid.Height; ++row)
    {
        const TColour c =
            high > 0 ? Scale(1 - static_cast<double>(row) / std::max(1, grid.Height - 1)) : TColour{};
        for (int col = 0; col < kBarWidth; ++col)
            image.Set(barX + col, kMargin + row, c);
    }
    DrawNumber(image, barX + kBarWidth + 4, kMargin, high, text);
    DrawNumber(image, barX + kBarWidth + 4, kMargin + grid.Height - 5 * kDigitScale, low, text);
    return EncodePng(image.Rgb, image.Width, image.Height);
}
