#pragma once

#include "table/pin_table_file.h"

#include <string>
#include <vector>

// A table's shapes as the game builds them, in world coordinates and without a world: the solid shapes the
// ball bounces off and the sensors it passes through, each naming the wall or object it belongs to. The
// checks of the table's geometry (the warnings of --check) read them.

struct TPoint
{
    double X = 0, Y = 0;
};

struct TBounds
{
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

// A circle, or a convex polygon of 3 or 4 corners counter-clockwise.
struct TShape
{
    bool Circle = false;
    TPoint Centre;
    double Radius = 0;
    TPoint Corners[4];
    int CornerCount = 0;
    TBounds Box;
    bool Solid = false;
    // The element it belongs to: a wall (position in TTableDesc::Walls) or an object (in Objects).
    bool Wall = false;
    size_t Element = 0;
};

struct TTableShapes
{
    // Every wall's box (the gate's too), then each object's shapes, in the order of the file.
    std::vector<TShape> Shapes;
};

// The shapes of the table, each element's as table/pin_object_shapes.h describes them, its sensors first:
// a hole gives its sensor and its cup's three boxes, a huinya its strip and its triangle, a cylinder its
// sensor and its solid core.
TTableShapes TableShapes(const TTableDesc &table);

// "wall 3", "hole 6": an element as the messages name it.
std::string ElementName(const TTableDesc &table, bool wall, size_t element);

// The distance from the point to the shape's edge, negative inside it.
double PointDistance(const TShape &shape, TPoint point);
// The distance between two shapes, or minus the depth of their overlap.
double ShapeDistance(const TShape &a, const TShape &b);
// The pair of points, one on each shape, at the distance between them (for shapes apart).
void ClosestPoints(const TShape &a, const TShape &b, TPoint &onA, TPoint &onB);

// The bat: how far it reaches from its pivot (its farthest corner), and whether a ball centred at the point
// lies within the sweep of the bat pivoted at pivot, over its whole swing, for a ball of the radius.
double BatReach();
bool WithinBatSweep(TPoint pivot, TPoint point, double ballRadius);
