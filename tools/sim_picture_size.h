#pragma once

// The pictures pinclimb-sim draws of a whole table (--picture, --heatmap) share one layout, so one lies over
// the other: the same world rectangle at the same scale and the same size, no side above kMaxPictureSide
// pixels, whatever the table's bounds.
constexpr double kMaxPictureSide = 4096;
// Pixels right of the drawing: the heat map's colour bar and counts; black in the picture.
constexpr int kPictureKeyWidth = 108;

struct TPictureLayout
{
    double Left = 0, Top = 0;                // the world point at the drawing's top left corner
    double Right = 0, Bottom = 0;            // and at its bottom right corner
    double Scale = 0;                        // pixels per world unit
    int DrawingWidth = 0, DrawingHeight = 0; // the table's drawing, from the picture's left edge
    int Width = 0, Height = 0;               // the whole picture: the drawing and the key right of it
    double GridStep = 0;                     // world units between the grid's labelled lines

    // The picture's pixel coordinates (y down, fractions within a pixel) of a world point.
    double X(double x) const
    {
        return (x - Left) * Scale;
    }
    double Y(double y) const
    {
        return (Top - y) * Scale;
    }
};

// The layout for a table's bounds: the bounds and two units around them, out to whole units; the game's own
// 8 pixels a unit, more where the drawing would have fewer than 600 rows, fewer where a side of the picture
// would pass kMaxPictureSide; a grid line every 1, 2 or 5 times a power of ten units, the first that lies at
// least 48 pixels from the next.
TPictureLayout PictureLayout(double left, double right, double bottom, double top);
