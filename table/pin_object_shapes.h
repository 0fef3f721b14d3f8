#pragma once

#include "physics/eng_shape_rules.h"

#include <box2d/b2_math.h>

// What each kind of wall and object is made of, as plain shapes (physics/eng_shape_rules.h): the
// constructors in table/pin_map_objects.h and CreateMap build them, and the table loader holds them to
// Box2D's rules, so one description serves both.

// The shapes of one object in its body's coordinates, in the order they are built, each with the name the
// table check calls it by.
struct TObjectShapes
{
    struct TPart
    {
        const char *Name;
        TShapeGeometry Geometry;
    };
    TPart Parts[4];
    int Count = 0;
    void Add(const char *name, const TShapeGeometry &geometry)
    {
        Parts[Count++] = {name, geometry};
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
