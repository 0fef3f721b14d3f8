#pragma once

#include "studio/pin_table_source.h"
#include "table/pin_table_file.h"

#include <box2d/b2_math.h>

#include <cstddef>
#include <vector>

// The studio's view of the table: where the world lands in the window (zoom about a point, pan, the whole
// table fitted), and which items lie under a point or inside a rectangle.

struct TStudioView
{
    // The world point at the centre of the view area, and the pixels per world unit.
    b2Vec2 Centre{0, 0};
    double Scale = 8;
    // The view area in window pixels: its top-left corner and size.
    float X = 0, Y = 0, Width = 800, Height = 600;
};

// The whole table, both parts, fitted into the area with a small margin.
void FitView(TStudioView &view, const TTableDesc &table);
b2Vec2 ScreenToWorld(const TStudioView &view, float x, float y);
void WorldToScreen(const TStudioView &view, b2Vec2 world, float &x, float &y);
// Zooms by factor (> 1: in) keeping the world point under (x, y) there; the scale stays within 0.5 to 400.
void ZoomAbout(TStudioView &view, float x, float y, double factor);
// Moves the view by a mouse movement in pixels.
void PanBy(TStudioView &view, float dx, float dy);

// An item's outline in world units: its corners (a polygon, counter-clockwise), or a circle when Radius > 0.
struct TItemShape
{
    b2Vec2 Centre{0, 0};
    double Radius = 0;
    std::vector<b2Vec2> Corners;
};
TItemShape ShapeOf(const TTableDesc &table, const TSourceItem &item);
// The items whose shapes hold the point (within tolerance world units), the last in the file first (drawn
// last, it lies on top).
std::vector<size_t> ItemsAt(const TTableDesc &table, const std::vector<TSourceItem> &items, b2Vec2 point,
                            double tolerance);
// The items whose centres lie inside the rectangle of two corners.
std::vector<size_t> ItemsInside(const TTableDesc &table, const std::vector<TSourceItem> &items, b2Vec2 a,
                                b2Vec2 b);
// What a click at a point selects among the hits: the first, or, when the one selected is a hit, the next
// below it (round to the first again).
size_t NextHit(const std::vector<size_t> &hits, const std::vector<size_t> &selection);
