#pragma once

#include <box2d/b2_math.h>
#include <box2d/b2_settings.h>

#include <string>

// A shape as it is handed to Box2D, in its body's coordinates, and the rules by which Box2D 2.4.1 takes it:
// a table is checked against the same shapes its objects are built from, so nothing it accepts aborts the
// world that builds it.

struct TShapeGeometry
{
    enum TType : uint8_t
    {
        Circle,
        Box,
        Polygon
    } Type = Circle;
    float Radius = 0;     // circles
    b2Vec2 Center{0, 0};  // circles and boxes
    float Hx = 0, Hy = 0; // boxes, turned by Angle (radians) about Center
    float Angle = 0;
    b2Vec2 Points[b2_maxPolygonVertices] = {}; // polygons, Count of them
    int Count = 0;
};

TShapeGeometry CircleGeometry(float radius, const b2Vec2 &center);
TShapeGeometry BoxGeometry(float hx, float hy, const b2Vec2 &center, float angle);
TShapeGeometry PolygonGeometry(const b2Vec2 *points, int count);

// Box2D welds polygon corners closer than this into one (b2PolygonShape::Set).
constexpr float kWeldDistance = 0.5f * b2_linearSlop;

// Why Box2D 2.4.1 would refuse the shape or not build it as given; empty when it takes it whole. A polygon
// (b2PolygonShape::Set) must keep every corner through the weld of corners nearer than kWeldDistance and the
// convex hull, with edges longer than b2_epsilon and an area above b2_epsilon (its centroid's bound). A box
// (SetAsBox, which places its corners without a weld) and a circle need finite sizes above 0 as the single-
// precision values Box2D keeps.
std::string ShapeFault(const TShapeGeometry &shape);
