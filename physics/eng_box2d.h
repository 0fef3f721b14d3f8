#pragma once

#include <box2d/b2_math.h>

#include <cstdint>

class b2Body;
class b2Fixture;
class b2World;
class b2Draw;
class TContactBridge;
struct TShapeGeometry;

// The game's physics vocabulary on top of Box2D 2.4: world, bodies, shapes (Box2D fixtures), sleep and
// wake, impulses. Every other unit builds and changes bodies through these functions.

extern b2World *World;
extern b2Vec2 Gravity;
extern float TimeStep;
extern int32_t StepIterations;

// Builds World with that gravity and sleeping off. contacts (when set) receives every contact point and
// debugDraw (when set) Box2D's view of the shapes at the end of every step (shapes only); both stay the
// caller's, as Box2D's own listeners do, and must outlive the world.
void CreateWorld(const b2Vec2 &gravity, TContactBridge *contacts, b2Draw *debugDraw);
// Reports every remaining contact point as removed, then destroys World with all its bodies.
void DestroyWorld();
// One step of TimeStep with StepIterations velocity and position iterations; the contact points are
// reported during it, and the debug view is handed its shapes at its end.
void StepWorld();

// Body user data: the TBodyTag the body carries, or nullptr.
struct TBodyTag;
TBodyTag *BodyTag(const b2Body *body);
void SetBodyTag(b2Body *body, TBodyTag *tag);

// Shape parameters; the defaults are Box2D's.
struct TShapeDef
{
    float density = 0;
    float friction = 0.2f;
    float restitution = 0;
    bool isSensor = false;
};

b2Body *CreateStaticBody(b2World *world, const b2Vec2 &position, float angle);
b2Body *CreateDynamicBody(b2World *world, const b2Vec2 &position, float angle, float linearDamping,
                          float angularDamping, bool isBullet);
// Shapes get a creation number: in every contact point the shape created first is shape1.
b2Fixture *CreateCircleShape(b2Body *body, const TShapeDef &def, float radius, const b2Vec2 &localPosition);
b2Fixture *CreateBoxShape(b2Body *body, const TShapeDef &def, float hx, float hy, const b2Vec2 &center,
                          float angle);
b2Fixture *CreatePolygonShape(b2Body *body, const TShapeDef &def, const b2Vec2 *points, int count);
// A circle, box or polygon as the geometry gives it (physics/eng_shape_rules.h); ShapeFault must have found
// nothing wrong with it, or Box2D stops the program.
b2Fixture *CreateShape(b2Body *body, const TShapeDef &def, const TShapeGeometry &geometry);
// Mass and inertia from the shapes' densities.
void SetMassFromShapes(b2Body *body);
// Explicit mass and rotational inertia, centre of mass at the body origin.
void SetMassData(b2Body *body, float mass, float inertia);
void SetBullet(b2Body *body, bool bullet);
void SetXForm(b2Body *body, const b2Vec2 &position, float angle);
// Velocities and forces become zero; the body is not moved by steps until something wakes it.
void PutToSleep(b2Body *body);
void WakeUp(b2Body *body);
bool IsSleeping(const b2Body *body);
bool IsStatic(const b2Body *body);
// Applies an impulse at a world point, waking the body.
void ApplyImpulse(b2Body *body, const b2Vec2 &impulse, const b2Vec2 &point);

b2Body *ShapeBody(const b2Fixture *shape);
bool IsSensor(const b2Fixture *shape);
// Changes the sensor flag of a live shape. The change applies to contacts that begin afterwards: a contact
// keeps the solidity it began with until it ends (a ball resting on a shape that turns into a sensor keeps
// resting on it, one crossing a sensor that turns solid keeps passing).
void SetSensor(b2Fixture *shape, bool sensor);
// The shape's creation number (0 for fixtures made without these helpers).
uintptr_t ShapeNumber(const b2Fixture *shape);
float ShapeRestitution(const b2Fixture *shape);
float CircleRadius(const b2Fixture *shape);
// The smallest box around all of the body's shapes where they stand now; false for a body without shapes.
bool BodyBounds(const b2Body *body, b2Vec2 &lower, b2Vec2 &upper);
// Writes a circle's radius in place; collision honours it from the next step on.
void SetCircleRadius(b2Fixture *shape, float radius);
