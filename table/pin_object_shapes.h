#pragma once

#include "physics/eng_shape_rules.h"

#include <box2d/b2_math.h>

// What each kind of wall and object is made of, as plain shapes (physics/eng_shape_rules.h), written once:
// the constructors in table/pin_map_objects.h and CreateMap build them, the table loader holds them to
// Box2D's rules, and the warnings of --check (table/pin_table_geometry.h) read the table's geometry from
// them without a world.

// The shapes of one object in its body's coordinates, in the order they are built, each with the name the
// table check calls it by and whether the ball bounces off it (solid) or passes through it (a sensor).
struct TObjectShapes
{
    struct TPart
    {
        const char *Name;
        TShapeGeometry Geometry;
        bool Solid;
    };
    TPart Parts[4];
    int Count = 0;
    // The angle in degrees the body is turned by, about its position: a wall's angle, a speeder's angle - 90
    // (its arrow points up unturned); the others' bodies stay unturned.
    double BodyAngle = 0;
    void Add(const char *name, const TShapeGeometry &geometry, bool solid)
    {
        Parts[Count++] = {name, geometry, solid};
    }
};

TObjectShapes CylinderShapes(double radius);
TObjectShapes HoleShapes(double radius, double kickAngle);
TObjectShapes TriggerShapes(double radius);
TObjectShapes HuinyaShapes(const b2Vec2 points[3], int i, int j, float stripAngle);
TObjectShapes SpeederShapes(const b2Vec2 &size);
TObjectShapes KickerShapes(float hx, float hy, float angle);

struct TObjectDesc;
struct TWallDesc;
// The shapes CreateMap builds for a wall or an object of a table.
TObjectShapes WallShapes(const TWallDesc &wall);
TObjectShapes ObjectShapes(const TObjectDesc &object);
