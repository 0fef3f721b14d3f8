/*
 * Turns a table description into flat shapes in world coordinates and measures how far apart they
 * are. TableShapes places the parts that WallShapes and ObjectShapes give for each element and
 * tags every result with its bounding box and its source. The distance functions take such shapes:
 * a circle by centre and radius, a polygon (boxes included) by its corners, which must be convex
 * and run counter-clockwise. PointDistance and ShapeDistance are signed, negative meaning overlap.
 * Nothing here keeps state between calls.
 */
#include "table/pin_table_geometry.h"

#include "table/pin_flipper.h"
#include "table/pin_map.h"
#include "table/pin_object_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double kPi = 3.14159265358979323846;

TPoint Add(TPoint a, TPoint b)
{
    return {a.X + b.X, a.Y + b.Y};
}

TPoint Sub(TPoint a, TPoint b)
{
    return {a.X - b.X, a.Y - b.Y};
}

double Dot(TPoint a, TPoint b)
{
    return a.X * b.X + a.Y * b.Y;
}

double Cross(TPoint a, TPoint b)
{
    // Positive when b points to the left of a, that is counter-clockwise from it; InsidePolygon
    // relies on this sign.
    return a.X * b.Y - a.Y * b.X;
}

double Length(TPoint a)
{
    return std::sqrt(Dot(a, a));
}

TPoint Rotate(TPoint a, double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    return {c * a.X - s * a.Y, s * a.X + c * a.Y};
}

// Needs the final centre and radius, or the final corners, so it must run after placing. A polygon
// must have at least one corner, since the box starts from the first one.
void FinishBox(TShape &shape)
{
    if (shape.Circle)
    {
        shape.Box = {shape.Centre.X - shape.Radius, shape.Centre.Y - shape.Radius,
                     shape.Centre.X + shape.Radius, shape.Centre.Y + shape.Radius};
        return;
    }
    shape.Box = {shape.Corners[0].X, shape.Corners[0].Y, shape.Corners[0].X, shape.Corners[0].Y};
    for (int i = 1; i < shape.CornerCount; ++i)
    {
        shape.Box.MinX = std::min(shape.Box.MinX, shape.Corners[i].X);
        shape.Box.MinY = std::min(shape.Box.MinY, shape.Corners[i].Y);
        shape.Box.MaxX = std::max(shape.Box.MaxX, shape.Corners[i].X);
        shape.Box.MaxY = std::max(shape.Box.MaxY, shape.Corners[i].Y);
    }
}

// A box of half-extents hx, hy centred at centre and turned by radians.
TShape Box(TPoint centre, double hx, double hy, double radians)
{
    TShape shape;
    shape.CornerCount = 4;
    // Counter-clockwise from the lower left, the order that InsidePolygon and Separation depend
    // on. The corners are turned about the origin first and shifted afterwards, so the box turns
    // about its own centre.
    const TPoint corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    for (int i = 0; i < 4; ++i)
        shape.Corners[i] = Add(centre, Rotate(corners[i], radians));
    return shape;
}

TShape Circle(TPoint centre, double radius)
{
    TShape shape;
    shape.Circle = true;
    shape.Centre = centre;
    shape.Radius = radius;
    return shape;
}

TPoint Of(const b2Vec2 &v)
{
    return {v.x, v.y};
}

// The nearest point of the segment ab to p.
TPoint NearestOnSegment(TPoint a, TPoint b, TPoint p)
{
    const TPoint ab = Sub(b, a);
    const double length2 = Dot(ab, ab);
    // The clamp keeps the result between the ends. With a = (0, 0), b = (4, 0) and p = (6, 3), t
    // is 24 / 16 = 1.5, cut to 1, which gives b. A segment of no length has t = 0 and so gives a,
    // avoiding a division by zero.
    const double t = length2 > 0 ? std::clamp(Dot(Sub(p, a), ab) / length2, 0.0, 1.0) : 0;
    return {a.X + ab.X * t, a.Y + ab.Y * t};
}

// The nearest point of the polygon's outline to p.
TPoint NearestOnOutline(const TShape &polygon, TPoint p)
{
    TPoint best = polygon.Corners[0];
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < polygon.CornerCount; ++i)
    {
        const TPoint q =
            NearestOnSegment(polygon.Corners[i], polygon.Corners[(i + 1) % polygon.CornerCount], p);
        const double d = Length(Sub(p, q));
        if (d < bestDistance)
        {
            bestDistance = d;
            best = q;
        }
    }
    return best;
}

// A point is inside when it lies to the right of no edge. A point exactly on an edge gives a cross
// product of 0 and counts as inside.
bool InsidePolygon(const TShape &polygon, TPoint p)
{
    for (int i = 0; i < polygon.CornerCount; ++i)
        if (Cross(Sub(polygon.Corners[(i + 1) % polygon.CornerCount], polygon.Corners[i]),
                  Sub(p, polygon.Corners[i])) < 0)
            return false;
    return true;
}

// The largest separation of b from a along a's edge normals (negative when every edge overlaps).
double Separation(const TShape &a, const TShape &b)
{
    double best = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < a.CornerCount; ++i)
    {
        const TPoint edge = Sub(a.Corners[(i + 1) % a.CornerCount], a.Corners[i]);
        const double length = Length(edge);
        // An edge of no length has no direction, and dividing by its length would spoil the
        // normal.
        if (length == 0)
            continue;
        // The edge turned a quarter clockwise, which points outward only because the corners run
        // counter-clockwise.
        const TPoint normal = {edge.Y / length, -edge.X / length};
        // The corner of b least far out decides this edge. If a's right side is at x = 1 and b
        // spans x = 3 to 4, this is 2; if b starts at x = 0.75, it is -0.25.
        double least = std::numeric_limits<double>::infinity();
        for (int j = 0; j < b.CornerCount; ++j)
            least = std::min(least, Dot(normal, Sub(b.Corners[j], a.Corners[i])));
        best = std::max(best, least);
    }
    return best;
}
// A part of a wall's or an object's shapes in world coordinates, its body at `at` turned by bodyAngle
// (degrees).
TShape Placed(const TShapeGeometry &geometry, TPoint at, double bodyAngle)
{
    const double turn = bodyAngle * kPi / 180;
    // The part's offset turns with the body before the body's position is added. Turning and
    // shifting keep the corners' order, so a counter-clockwise polygon stays so.
    const auto place = [at, turn](const b2Vec2 &v) { return Add(at, Rotate(Of(v), turn)); };
    switch (geometry.Type)
    {
    case TShapeGeometry::Circle:
        return Circle(place(geometry.Center), geometry.Radius);
    case TShapeGeometry::Box:
        // The part's own angle is already in radians, unlike bodyAngle, so it is added to the
        // converted turn.
        return Box(place(geometry.Center), geometry.Hx, geometry.Hy, geometry.Angle + turn);
    case TShapeGeometry::Polygon:
        break;
    }
    TShape polygon;
    // Corners beyond the array's capacity are dropped rather than written past its end.
    polygon.CornerCount = std::min(geometry.Count, static_cast<int>(std::size(polygon.Corners)));
    for (int c = 0; c < polygon.CornerCount; ++c)
        polygon.Corners[c] = place(geometry.Points[c]);
    return polygon;
}
} // namespace

TTableShapes TableShapes(const TTableDesc &table)
{
    TTableShapes result;
    // Each element's sensors, then its solid shapes.
    const auto add = [&result](const TObjectShapes &shapes, TPoint at, bool wall, size_t element) {
        for (const bool solid : {false, true})
            for (int p = 0; p < shapes.Count; ++p)
            {
                if (shapes.Parts[p].Solid != solid)
                    continue;
                TShape shape = Placed(shapes.Parts[p].Geometry, at, shapes.BodyAngle);
                shape.Solid = solid;
                shape.Wall = wall;
                // An index into Walls or Objects, depending on the wall flag, not the slot or
                // index number from the file.
                shape.Element = element;
                FinishBox(shape);
                result.Shapes.push_back(shape);
            }
    };
    for (size_t i = 0; i < table.Walls.size(); ++i)
        add(WallShapes(table.Walls[i]), {table.Walls[i].X, table.Walls[i].Y}, true, i);
    for (size_t i = 0; i < table.Objects.size(); ++i)
        add(ObjectShapes(table.Objects[i]), {table.Objects[i].X, table.Objects[i].Y}, false, i);
    return result;
}

// The element must be a valid position in the chosen list, as it isn't checked. The name shows the
// table's own number: an object of kind 1 with Index 7 gives "cylinder 7", and a kind past the
// list gives "object".
std::string ElementName(const TTableDesc &table, bool wall, size_t element)
{
    if (wall)
        return "wall " + std::to_string(table.Walls[element].Slot);
    static const char *const kNames[] = {"ball",    "cylinder", "hole", "trigger", "slingshot",
                                         "flipper", "speeder",  "wall", "kicker"};
    const TObjectDesc &o = table.Objects[element];
    const char *kind = o.Kind < std::size(kNames) ? kNames[o.Kind] : "object";
    return std::string(kind) + " " + std::to_string(o.Index);
}

double PointDistance(const TShape &shape, TPoint point)
{
    if (shape.Circle)
        return Length(Sub(point, shape.Centre)) - shape.Radius;
    const double outline = Length(Sub(point, NearestOnOutline(shape, point)));
    // The outline distance has no sign of its own, so a point inside gets minus its depth.
    return InsidePolygon(shape, point) ? -outline : outline;
}

double ShapeDistance(const TShape &a, const TShape &b)
{
    // Radii 1 and 2 with centres 5 apart give 2; with centres 2 apart they give -1.
    if (a.Circle && b.Circle)
        return Length(Sub(a.Centre, b.Centre)) - a.Radius - b.Radius;
    if (a.Circle)
        return PointDistance(b, a.Centre) - a.Radius;
    if (b.Circle)
        return PointDistance(a, b.Centre) - b.Radius;
    // Both orders are needed, because the edge that separates two polygons best may belong to
    // either one.
    const double separation = std::max(Separation(a, b), Separation(b, a));
    if (separation <= 0)
        return separation;
    // Once the polygons are apart, the separation can be less than the real distance. Two upright
    // squares with gaps of 3 across and 4 up have a separation of 4, but their nearest corners are
    // 5 apart.
    TPoint onA, onB;
    ClosestPoints(a, b, onA, onB);
    return Length(Sub(onA, onB));
}

void ClosestPoints(const TShape &a, const TShape &b, TPoint &onA, TPoint &onB)
{
    if (a.Circle || b.Circle)
    {
        const TShape &round = a.Circle ? a : b;
        const TShape &other = a.Circle ? b : a;
        const TPoint near = other.Circle ? other.Centre : NearestOnOutline(other, round.Centre);
        TPoint toward = Sub(near, round.Centre);
        const double length = Length(toward);
        // When the two points coincide there is no direction to normalise, so an arbitrary one is
        // used instead of dividing by zero.
        toward = length > 0 ? TPoint{toward.X / length, toward.Y / length} : TPoint{1, 0};
        const TPoint onRound = Add(round.Centre, {toward.X * round.Radius, toward.Y * round.Radius});
        const TPoint onOther =
            other.Circle ? Sub(other.Centre, {toward.X * other.Radius, toward.Y * other.Radius}) : near;
        // The work was done as round and other, so the points are put back in the caller's order.
        onA = a.Circle ? onRound : onOther;
        onB = a.Circle ? onOther : onRound;
        return;
    }
    // Two convex polygons apart: the nearest pair has a corner of one of them.
    double best = std::numeric_limits<double>::infinity();
    // Each pass tries the corners of one polygon against the outline of the other. On a tie the
    // first pair found stays, as between parallel sides.
    for (int pass = 0; pass < 2; ++pass)
    {
        const TShape &from = pass == 0 ? a : b;
        const TShape &to = pass == 0 ? b : a;
        for (int i = 0; i < from.CornerCount; ++i)
        {
            const TPoint q = NearestOnOutline(to, from.Corners[i]);
            const double d = Length(Sub(q, from.Corners[i]));
            if (d < best)
            {
                best = d;
                onA = pass == 0 ? from.Corners[i] : q;
                onB = pass == 0 ? q : from.Corners[i];
            }
        }
    }
}

double BatReach()
{
    // The distance from the pivot to a lower corner of the bat, taken as hanging straight down.
    return Length({kBatHalfWidth, kBatCentreDrop + kBatHalfLength});
}

bool WithinBatSweep(TPoint pivot, TPoint point, double ballRadius)
{
    const TPoint p = Sub(point, pivot);
    const double limit = kFlipperLimitDegrees * kPi / 180;
    // The angle of the point from straight down, counter-clockwise, as the bat's joint angle counts.
    const double phi = std::atan2(p.X, -p.Y);
    // The angle that turns the bat's upper end toward the point, kept within half a turn either
    // way: 170 degrees becomes -10.
    const double opposite = phi > 0 ? phi - kPi : phi + kPi;
    // The pivot is the origin here. The bounding box stays unset, since PointDistance doesn't read
    // it.
    const TShape bat = Box({0, -kBatCentreDrop}, kBatHalfWidth, kBatHalfLength, 0);
    for (const double angle :
         {std::clamp(phi, -limit, limit), std::clamp(opposite, -limit, limit), -limit, limit})
        if (PointDistance(bat, Rotate(p, -angle)) <= ballRadius)
            return true;
    return false;
}
