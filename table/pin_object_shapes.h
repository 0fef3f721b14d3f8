#pragma once

#include <box2d/b2_math.h>

// The shapes the map objects' constructors build, in the coordinates of the object's body: written once, for
// the constructors and for the checks that read a table's geometry without a world.

// The direction (cos, sin) of an angle in degrees, scaled.
b2Vec2 Direction(double degrees, double scale);

// A box of an object's body: its half-extents, and its centre and angle (radians) relative to the body.
struct TBoxPlace
{
    float Hx = 0, Hy = 0;
    b2Vec2 Centre{0, 0};
    float Angle = 0;
};

// A cylinder's solid core; the sensor around it has the cylinder's radius.
float CylinderCoreRadius(double radius);
// A hole's cup: a back wall across the kick direction and two sides, open towards the kick.
void HoleCupBoxes(double radius, double kickAngle, TBoxPlace boxes[3]);
// A huinya's kicking strip along the edge from points[i] to points[j], turned to stripAngle (degrees).
TBoxPlace HuinyaStrip(const b2Vec2 points[3], int i, int j, float stripAngle);
