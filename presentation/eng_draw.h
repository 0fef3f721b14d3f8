#pragma once

#include "engine/eng_gl.h"

#include <box2d/b2_math.h>

#include <vector>

class b2Fixture;

// The world as the 800 x 600 frame shows it: world (x, y) lands at window pixel
// (kFrameCentreX + kPixelsPerUnit * x, kFrameCentreY - kPixelsPerUnit * (y + cameraY - kCameraLift)), y up.
constexpr float kPixelsPerUnit = 8;
constexpr float kFrameCentreX = 400;
constexpr float kFrameCentreY = 300;
// The world moves down by this many units under the camera: a view shows y from kCameraLift - cameraY
// - kFrameCentreY / kPixelsPerUnit to kCameraLift - cameraY + kFrameCentreY / kPixelsPerUnit.
constexpr float kCameraLift = 3;

// The drawing primitives of the table, the ball and the flippers, in world units under the current
// model-view transform, in the current colour. Each is one vertex-array draw.

// One closed line loop through the polygon shape's vertices, placed by the body transform.
void DrawPolygonShape(const b2Fixture *shape, const b2Transform &transform);
// Appends the polygon shape's closed outline, placed by the body transform, as separate segments (x, y
// pairs, two per edge) for one GL_LINES draw of many outlines in one colour: the same pixels as its loop.
void AppendPolygonEdges(const b2Fixture *shape, const b2Transform &transform, std::vector<float> &segments);
// The pixels of 361 one-pixel points at whole degrees on the circle shape, placed by the body transform:
// under a plainly affine transform drawn as fewer segments and points that light exactly those pixels.
void DrawCircleShape(const b2Fixture *shape, const b2Transform &transform);
// A segment from (x, y) of the given length at the angle in degrees.
void DrawRotatedLine(double x, double y, double length, double angle);

// A rectangle in the coordinates of the current model-view transform.
struct TDrawBox
{
    float MinX, MinY, MaxX, MaxY;
};
// The region whose drawing can light a pixel of the viewport under the current transform: the viewport
// widened by marginPixels on every side, mapped back into model-view coordinates (all of the plane when the
// transform is not plainly affine). Drawing that lies wholly outside it may be left out: it changes no pixel.
TDrawBox VisibleBox(double marginPixels);
bool BoxesOverlap(const TDrawBox &a, const TDrawBox &b);

// The 361 points (x, y pairs) at the whole degrees 0 to 360 of a circle about the origin: x is
// float(radius * cos(degrees)), y likewise with sin. Computed once per radius and kept.
constexpr int kCirclePoints = 361;
const float *CirclePoints(double radius);
// Draws count points (x, y pairs) as one primitive of the mode. Leaves the vertex array enabled (and pointing
// at points); every draw from a client array here sets its own pointer.
void DrawVertexArray(GLenum mode, const float *points, int count);
