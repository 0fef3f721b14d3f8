#pragma once

#include <box2d/b2_math.h>

class b2Fixture;

// The drawing primitives of the table, the ball and the flippers, in world units under the current
// model-view transform, in the current colour.

// One closed line loop through the polygon shape's vertices, placed by the body transform.
void DrawPolygonShape(const b2Fixture *shape, const b2Transform &transform);
// 361 one-pixel points at whole degrees on the circle shape, placed by the body transform.
void DrawCircleShape(const b2Fixture *shape, const b2Transform &transform);
// A segment from (x, y) of the given length at the angle in degrees.
void DrawRotatedLine(double x, double y, double length, double angle);
