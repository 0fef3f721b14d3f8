/*
 * Packs circles, boxes and polygons into one tagged record and puts into words what is wrong with
 * such a record. The builders judge nothing; ShapeFault picks its checks by Type and passes
 * polygons on to PolygonFault. Checks run in a fixed order, later ones relying on earlier ones
 * having passed, and the first fault found is the one returned.
 */
#include "physics/eng_shape_rules.h"

#include <box2d/b2_common.h>

#include <cmath>
#include <cstdio>

TShapeGeometry CircleGeometry(float radius, const b2Vec2 &center)
{
    TShapeGeometry shape;
    shape.Type = TShapeGeometry::Circle;
    shape.Radius = radius;
    shape.Center = center;
    return shape;
}

TShapeGeometry BoxGeometry(float hx, float hy, const b2Vec2 &center, float angle)
{
    TShapeGeometry shape;
    shape.Type = TShapeGeometry::Box;
    shape.Hx = hx;
    shape.Hy = hy;
    shape.Center = center;
    shape.Angle = angle;
    return shape;
}

TShapeGeometry PolygonGeometry(const b2Vec2 *points, int count)
{
    TShapeGeometry shape;
    shape.Type = TShapeGeometry::Polygon;
    // An oversized count is kept as one above the limit, so that PolygonFault still refuses it
    // although only the corners that fit are copied. With a limit of 8, 12 points give Count 9 and
    // 8 stored corners; a negative count becomes 0 and is refused too.
    shape.Count = count < 0 ? 0 : count > b2_maxPolygonVertices ? b2_maxPolygonVertices + 1 : count;
    for (int i = 0; i < count && i < b2_maxPolygonVertices; ++i)
        shape.Points[i] = points[i];
    return shape;
}

namespace
{
std::string Number(double value)
{
    char text[32];
    // %g keeps tiny limits readable: b2_epsilon prints as 1.19209e-07, where std::to_string would
    // give 0.000000.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

bool Finite(const b2Vec2 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The rules of b2PolygonShape::Set, computed as it computes them, in single precision and in its order: the
// weld of near corners, the gift-wrapped convex hull from the rightmost corner, the edges' length and the
// signed area its centroid is divided by.
std::string PolygonFault(const b2Vec2 *points, int count)
{
    // Must come first: the loops and the fixed arrays below rely on count being within the limit.
    if (count < 3 || count > b2_maxPolygonVertices)
        return "a polygon needs 3 to " + std::to_string(b2_maxPolygonVertices) + " corners";
    for (int i = 0; i < count; ++i)
        if (!Finite(points[i]))
            return "a corner is not a finite point";
    // Repeated corners have distance 0 and end here, so the hull walk below meets only distinct
    // points.
    for (int i = 1; i < count; ++i)
        for (int j = 0; j < i; ++j)
            if (b2DistanceSquared(points[i], points[j]) < kWeldDistance * kWeldDistance)
                return "two corners are closer than " + Number(kWeldDistance) +
                       ", which Box2D welds into one";
    int rightmost = 0;
    for (int i = 1; i < count; ++i)
        if (points[i].x > points[rightmost].x ||
            (points[i].x == points[rightmost].x && points[i].y < points[rightmost].y))
            rightmost = i;
    int hull[b2_maxPolygonVertices];
    int hullCount = 0;
    for (int current = rightmost;;)
    {
        // Tested before the write, so a walk that never returns to its start stops after count
        // entries instead of overrunning hull.
        if (hullCount == count)
            return "its corners do not wrap into a convex hull";
        hull[hullCount++] = current;
        // The next corner of the hull: the one with every other corner on its left, the farthest on a tie.
        int next = current == 0 ? 1 : 0;
        for (int j = 0; j < count; ++j)
        {
            if (j == current || j == next)
                continue;
            const b2Vec2 r = points[next] - points[current];
            const b2Vec2 v = points[j] - points[current];
            const float c = b2Cross(r, v);
            // A negative cross product puts j to the right of the current candidate, so j replaces
            // it. The walk therefore runs counterclockwise, which makes the area below positive.
            if (c < 0 || (c == 0 && v.LengthSquared() > r.LengthSquared()))
                next = j;
        }
        current = next;
        if (current == rightmost)
            break;
    }
    // The hull skipped a corner. For (0,0), (1,0), (2,0) the walk goes from the third to the first
    // and back, so hullCount is 2; a square with a fifth point at its middle gives 4 of 5.
    if (hullCount < count)
        return hullCount < 3 ? "its corners lie on one line"
                             : "a corner lies inside or on the hull of the others";
    b2Vec2 corners[b2_maxPolygonVertices];
    for (int i = 0; i < hullCount; ++i)
        corners[i] = points[hull[i]];
    for (int i = 0; i < hullCount; ++i)
        if ((corners[(i + 1) % hullCount] - corners[i]).LengthSquared() <= b2_epsilon * b2_epsilon)
            return "an edge is shorter than " + Number(b2_epsilon);
    const b2Vec2 origin = corners[0];
    float area = 0;
    for (int i = 0; i < hullCount; ++i)
    {
        const b2Vec2 e1 = corners[i] - origin;
        const b2Vec2 e2 = (i + 1 < hullCount ? corners[i + 1] : corners[0]) - origin;
        area += 0.5f * b2Cross(e1, e2);
    }
    // Written as a negated comparison so that a NaN area is refused as well.
    if (!(area > b2_epsilon))
        return "its area " + Number(area) + " is not above Box2D's least, " + Number(b2_epsilon);
    return "";
}
} // namespace

std::string ShapeFault(const TShapeGeometry &shape)
{
    switch (shape.Type)
    {
    case TShapeGeometry::Circle:
        if (!std::isfinite(shape.Radius) || !Finite(shape.Center))
            return "a circle needs a finite radius and centre";
        // A positive radius too small for a float, such as 1e-50, has already become 0 on its way
        // into the record.
        if (!(shape.Radius > 0))
            return "its radius is 0 in single precision";
        return "";
    case TShapeGeometry::Box:
        // SetAsBox places the four corners as given, without Set's weld and hull.
        if (!std::isfinite(shape.Hx) || !std::isfinite(shape.Hy) || !std::isfinite(shape.Angle) ||
            !Finite(shape.Center))
            return "a box needs finite sizes, centre and angle";
        if (!(shape.Hx > 0 && shape.Hy > 0))
            return "a half size is 0 in single precision";
        return "";
    case TShapeGeometry::Polygon:
        return PolygonFault(shape.Points, shape.Count);
    }
    // Reached only when Type holds none of the enumerators.
    return "an unknown kind of shape";
}
