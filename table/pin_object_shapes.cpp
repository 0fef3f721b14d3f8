#include "table/pin_object_shapes.h"

#include "physics/eng_utils.h"

#include <cmath>

// The direction (cos, sin) of an angle in degrees, scaled.
b2Vec2 Direction(double degrees, double scale)
{
    const double radians = DegToRad(static_cast<float>(degrees));
    return Vector(static_cast<float>(std::cos(radians) * scale),
                  static_cast<float>(std::sin(radians) * scale));
}

float CylinderCoreRadius(double radius)
{
    return static_cast<float>(radius / 1.1);
}

void HoleCupBoxes(double radius, double kickAngle, TBoxPlace boxes[3])
{
    const double cupRadius = 1.1 * radius;
    const float hx = static_cast<float>(cupRadius);
    struct TCupBox
    {
        double centreAngle;
        double boxAngle;
    };
    const TCupBox cup[3] = {
        {kickAngle, kickAngle + 90}, {kickAngle + 90, kickAngle}, {kickAngle - 90, kickAngle}};
    for (int i = 0; i < 3; ++i)
        boxes[i] = {hx, 0.3f, Direction(cup[i].centreAngle, -cupRadius),
                    DegToRad(static_cast<float>(cup[i].boxAngle))};
}

TBoxPlace HuinyaStrip(const b2Vec2 points[3], int i, int j, float stripAngle)
{
    const b2Vec2 &from = points[i];
    const b2Vec2 &to = points[j];
    const double dx = static_cast<double>(to.x) - from.x;
    const double dy = static_cast<double>(to.y) - from.y;
    const float halfLength = static_cast<float>(std::sqrt(dx * dx + dy * dy) / 2.2);
    const b2Vec2 middle = Vector(static_cast<float>((static_cast<double>(from.x) + to.x) / 2),
                                 static_cast<float>((static_cast<double>(from.y) + to.y) / 2));
    return {halfLength, 0.25f, middle, DegToRad(stripAngle)};
}
