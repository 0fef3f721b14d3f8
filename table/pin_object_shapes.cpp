/*
 * Lists the solid and sensor parts of each kind of object and of a wall, in the coordinates of the
 * body that will carry them. ObjectShapes picks the function by kind and WallShapes serves the
 * walls; both set BodyAngle where the body itself is to be turned. Angles stay in degrees until
 * DegToRad hands a box its own.
 */
#include "table/pin_object_shapes.h"

#include "physics/eng_utils.h"
#include "table/pin_map.h"
#include "table/pin_table_file.h"

#include <cmath>

TObjectShapes CylinderShapes(double radius)
{
    // The core is smaller than the sensor, so a ball reaches the sensor before it bounces: radius
    // 1.1 gives a core of 1 inside a sensor of 1.1.
    TObjectShapes shapes;
    // The solid core the ball bounces off, then the sensor that kicks.
    shapes.Add("core", CircleGeometry(static_cast<float>(radius / 1.1), b2Vec2(0, 0)), true);
    shapes.Add("sensor", CircleGeometry(static_cast<float>(radius), b2Vec2(0, 0)), false);
    return shapes;
}

TObjectShapes HoleShapes(double radius, double kickAngle)
{
    // The sensor and three cup walls fill Parts to its size of 4; a further part needs a larger
    // array in TObjectShapes.
    TObjectShapes shapes;
    shapes.Add("sensor", CircleGeometry(static_cast<float>(radius), b2Vec2(0, 0)), false);
    // The cup: a back wall across the kick direction and two sides, open towards the kick.
    const double cupRadius = 1.1 * radius;
    const float hx = static_cast<float>(cupRadius);
    struct TCupBox
    {
        double centreAngle;
        double boxAngle;
    };
    // The negative distance puts each centre opposite its angle. For a kick at 90 (up) the back
    // lies at (0, -cupRadius), and the sides, with angles 180 and 0, lie right and left.
    const TCupBox boxes[3] = {
        {kickAngle, kickAngle + 90}, {kickAngle + 90, kickAngle}, {kickAngle - 90, kickAngle}};
    for (const TCupBox &box : boxes)
        shapes.Add("cup",
                   BoxGeometry(hx, 0.3f, Direction(box.centreAngle, -cupRadius),
                               DegToRad(static_cast<float>(box.boxAngle))),
                   true);
    return shapes;
}

TObjectShapes TriggerShapes(double radius)
{
    TObjectShapes shapes;
    shapes.Add("sensor", CircleGeometry(static_cast<float>(radius), b2Vec2(0, 0)), false);
    return shapes;
}

TObjectShapes HuinyaShapes(const b2Vec2 points[3], int i, int j, float stripAngle)
{
    TObjectShapes shapes;
    const b2Vec2 &from = points[i];
    const b2Vec2 &to = points[j];
    const double dx = static_cast<double>(to.x) - from.x;
    const double dy = static_cast<double>(to.y) - from.y;
    // Dividing by 2.2 instead of 2 keeps the strip clear of the corners: an edge 11 long gets a
    // half-length of 5, so the strip covers 10 of it.
    const float halfLength = static_cast<float>(std::sqrt(dx * dx + dy * dy) / 2.2);
    const b2Vec2 middle = Vector(static_cast<float>((static_cast<double>(from.x) + to.x) / 2),
                                 static_cast<float>((static_cast<double>(from.y) + to.y) / 2));
    // The kicking sensor strip, then the solid triangle.
    shapes.Add("strip", BoxGeometry(halfLength, 0.25f, middle, DegToRad(stripAngle)), false);
    shapes.Add("triangle", PolygonGeometry(points, 3), true);
    return shapes;
}

TObjectShapes SpeederShapes(const b2Vec2 &size)
{
    TObjectShapes shapes;
    const b2Vec2 arrow[3] = {Vector(0, size.y), Vector(-size.x, -size.y), Vector(size.x, -size.y)};
    shapes.Add("arrow", PolygonGeometry(arrow, 3), false);
    return shapes;
}

TObjectShapes KickerShapes(float hx, float hy, float angle)
{
    TObjectShapes shapes;
    // The body stays unturned; the box carries the angle.
    shapes.Add("box", BoxGeometry(hx, hy, b2Vec2(0, 0), DegToRad(angle)), false);
    return shapes;
}

TObjectShapes WallShapes(const TWallDesc &wall)
{
    TObjectShapes shapes;
    // The body carries the wall's angle; the box stays unturned on it.
    shapes.Add("box", BoxGeometry(wall.Hx, wall.Hy, b2Vec2(0, 0), 0), true);
    shapes.BodyAngle = wall.Angle;
    return shapes;
}

TObjectShapes ObjectShapes(const TObjectDesc &o)
{
    switch (o.Kind)
    {
    case KindCylinder:
        return CylinderShapes(o.Radius);
    case KindHole:
        return HoleShapes(o.Radius, o.Angle);
    case KindTrigger:
        return TriggerShapes(o.Radius);
    case KindHuinya:
        return HuinyaShapes(o.Corners, o.KickFrom, o.KickTo, static_cast<float>(o.Angle));
    case KindSpeeder: {
        TObjectShapes shapes = SpeederShapes(Vector(o.Hx, o.Hy));
        // An angle of 90 means up, where the arrow points unturned, so it gives a body angle of 0.
        shapes.BodyAngle = o.Angle - 90;
        return shapes;
    }
    case KindKicker:
        return KickerShapes(o.Hx, o.Hy, static_cast<float>(o.Angle));
    default:
        // An unknown kind has no parts, so a loop over Count does nothing.
        return {};
    }
}
