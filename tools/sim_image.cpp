/*
 * Draws into a block of RGB bytes in memory: single pixels at the bottom, with lines, dot-matrix
 * text and a labelled world grid built on them. Pixels are written through Set, which drops points
 * outside the picture, so the shapes above it may overhang an edge without clipping of their own.
 * DrawGrid collects its lines first, paints them, then writes the labels, so that the text lies
 * over the lines.
 */
#include "tools/sim_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

TRgbImage::TRgbImage(int width, int height)
    : Width(width), Height(height), Rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0)
{
}

void TRgbImage::Set(int x, int y, TColour c)
{
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        return;
    // Widened to size_t before multiplying, so a large picture cannot overflow int. In a picture
    // 100 wide, pixel (2, 1) starts at byte (100 + 2) * 3 = 306.
    uint8_t *p = &Rgb[(static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 3];
    p[0] = c.R;
    p[1] = c.G;
    p[2] = c.B;
}

TColour TRgbImage::Get(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        return {0, 0, 0};
    const uint8_t *p =
        &Rgb[(static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 3];
    return {p[0], p[1], p[2]};
}

void TRgbImage::Blend(int x, int y, TColour c, double alpha)
{
    const TColour was = Get(x, y);
    // b - a is an int and may be negative. With alpha clamped the result stays between a and b, so
    // it fits a byte: 60 towards 255 at 0.25 gives 108.75, rounded to 109.
    const auto mix = [alpha](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>(std::lround(a + (b - a) * std::clamp(alpha, 0.0, 1.0)));
    };
    Set(x, y, {mix(was.R, c.R), mix(was.G, c.G), mix(was.B, c.B)});
}

void TRgbImage::Line(double x0, double y0, double x1, double y1, TColour c)
{
    // One step more than the longer side needs, so no step moves a whole pixel and the line has no
    // gaps. It is at least 1, which keeps the division below valid for a line of no length.
    const int steps = static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1;
    for (int i = 0; i <= steps; ++i)
    {
        const double t = static_cast<double>(i) / steps;
        // floor, not a plain cast: a cast would turn -0.5 into column 0, while floor gives -1,
        // which Set drops.
        Set(static_cast<int>(std::floor(x0 + (x1 - x0) * t)),
            static_cast<int>(std::floor(y0 + (y1 - y0) * t)), c);
    }
}

namespace
{
constexpr int kDot = 2;
constexpr int kAdvance = 4 * kDot;

// One row of 3 bits per dot row, the top row in the highest bits.
uint16_t Glyph(char ch)
{
    static constexpr uint16_t digits[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9,
                                            0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};
    if (ch >= '0' && ch <= '9')
        return digits[ch - '0'];
    // Bits 8 to 6 are the middle row; bit 1, used for the point, is the middle dot of the bottom
    // row.
    if (ch == '-')
        return 0x01C0;
    if (ch == '.')
        return 0x0002;
    return 0;
}

// A grid value as written: whole numbers without a fraction.
std::string GridLabel(double value)
{
    char text[32];
    // Rounding left over from repeated adding, and negative zero, would otherwise show up as a
    // tiny number or "-0".
    std::snprintf(text, sizeof text, "%.10g", std::fabs(value) < 1e-9 ? 0.0 : value);
    return text;
}
} // namespace

int TextWidth(const std::string &text)
{
    // The gap after the last character is not counted: three characters take 3 * 8 - 2 = 22
    // pixels.
    return static_cast<int>(text.size()) * kAdvance - kDot;
}

void DrawText(TRgbImage &image, int x, int y, const std::string &text, TColour c)
{
    for (char ch : text)
    {
        const uint16_t bits = Glyph(ch);
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if ((bits >> (14 - (row * 3 + col))) & 1)
                    for (int dy = 0; dy < kDot; ++dy)
                        for (int dx = 0; dx < kDot; ++dx)
                            image.Set(x + col * kDot + dx, y + row * kDot + dy, c);
        x += kAdvance;
    }
}

void DrawGrid(TRgbImage &image, const TPictureLayout &layout)
{
    const TColour line{60, 60, 60}, light{255, 255, 255}, label{150, 200, 255};
    const auto mark = [&](int x, int y) {
        const TColour c = image.Get(x, y);
        if (c.R == 0 && c.G == 0 && c.B == 0)
            image.Set(x, y, line);
        else
            image.Blend(x, y, light, 0.25);
    };
    // Must be positive, or the loops below would not advance towards their ends. With Left -7 and
    // a step of 5 the first column is ceil(-1.4) * 5 = -5.
    const double step = layout.GridStep;
    std::vector<std::pair<int, double>> columns, rows;
    for (double x = std::ceil(layout.Left / step) * step; x <= layout.Right; x += step)
        columns.push_back({static_cast<int>(std::floor(layout.X(x))), x});
    for (double y = std::ceil(layout.Bottom / step) * step; y <= layout.Top; y += step)
        rows.push_back({static_cast<int>(std::floor(layout.Y(y))), y});
    // The picture may be wider than its drawing part, so Set's own bounds are not enough here.
    for (const auto &[px, x] : columns)
        if (px >= 0 && px < layout.DrawingWidth)
            for (int py = 0; py < layout.DrawingHeight; ++py)
                mark(px, py);
    // Crossings were painted with the columns. A second mark would find them grey instead of black
    // and lighten them into visible dots.
    for (const auto &[py, y] : rows)
        if (py >= 0 && py < layout.DrawingHeight)
            for (int px = 0; px < layout.DrawingWidth; ++px)
                if (std::none_of(columns.begin(), columns.end(),
                                 [px](const auto &c) { return c.first == px; }))
                    mark(px, py);
    // Labels beside their lines, kept inside the drawing.
    const auto place = [](int at, int size, int room) { return std::clamp(at, 0, std::max(0, room - size)); };
    // Centred on the line, then pushed inside: a label 22 wide at column 5 would start at -6 and
    // is moved to 0.
    for (const auto &[px, x] : columns)
    {
        const std::string text = GridLabel(x);
        const int left = place(px - TextWidth(text) / 2, TextWidth(text), layout.DrawingWidth);
        DrawText(image, left, 2, text, label);
        DrawText(image, left, layout.DrawingHeight - kTextHeight - 2, text, label);
    }
    for (const auto &[py, y] : rows)
    {
        const std::string text = GridLabel(y);
        const int top = place(py - kTextHeight - 2, kTextHeight, layout.DrawingHeight);
        DrawText(image, 2, top, text, label);
        DrawText(image, layout.DrawingWidth - TextWidth(text) - 2, top, text, label);
    }
}
