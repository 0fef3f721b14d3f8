#pragma once

#include "tools/sim_picture_size.h"

#include <cstdint>
#include <string>
#include <vector>

struct TColour
{
    uint8_t R, G, B;
};

// An RGB picture, rows from the top, drawn into on the CPU so the same input always gives the same bytes.
struct TRgbImage
{
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb; // Width * Height * 3

    TRgbImage(int width, int height);
    // Points outside are left out.
    void Set(int x, int y, TColour c);
    TColour Get(int x, int y) const;
    // c over what is there, alpha from 0 (nothing) to 1 (c alone).
    void Blend(int x, int y, TColour c, double alpha);
    void Line(double x0, double y0, double x1, double y1, TColour c);
};

// Digits, '-' and '.' in dots 3 wide and 5 high, each dot 2 x 2 pixels, 8 pixels a character; other
// characters are left blank.
constexpr int kTextHeight = 10;
int TextWidth(const std::string &text);
void DrawText(TRgbImage &image, int x, int y, const std::string &text, TColour c);

// The grid in world units over the drawing part of a picture of that layout: a line every layout.GridStep
// units, dark grey where the picture is black and lightening what is drawn elsewhere, each labelled with its
// x at the top and the bottom, its y at the left and the right.
void DrawGrid(TRgbImage &image, const TPictureLayout &layout);
