#pragma once

#include "physics/eng_contact_bridge.h"
#include "table/pin_map.h"
#include "table/pin_object_shapes.h"

#include <box2d/b2_math.h>

#include <memory>

class TMapObjectCylinder : public TMapObject
{
  public:
    int32_t ColorState = 0; // 0..3: yellow, green, blue, red
    void Draw() const override;
};

class TMapObjectHole : public TMapObject
{
  public:
    double KickAngle = 0; // degrees
    double KickForce = 0;
    b2Fixture *CupShapes[3] = {};
    void Draw() const override;
};

class TMapObjectTrigger : public TMapObject
{
  public:
    bool Lit = false;
    bool Bonus = false;
    void Draw() const override;
};

class TMapObjectHuinya : public TMapObject
{
  public:
    b2Fixture *StripShape = nullptr; // the kicking sensor strip
    void Draw() const override;
};

class TMapObjectSpeeder : public TMapObject
{
  public:
    double Angle = 0; // degrees
    bool Active = false;
    b2Vec2 Size{0, 0};
    void Draw() const override;
};

class TMapObjectKicker : public TMapObject
{
  public:
    void Draw() const override;
};

// Constructors: each builds one static body with its shapes and sets the object's fields.
std::unique_ptr<TMapObjectCylinder> CreateCylinder(b2World *world, float x, float y, double radius,
                                                   int32_t index);
std::unique_ptr<TMapObjectHole> CreateHole(b2World *world, float x, float y, double radius, double kickAngle,
                                           int32_t index);
std::unique_ptr<TMapObjectTrigger> CreateTrigger(b2World *world, float x, float y, double radius, bool bonus,
                                                 int32_t index);
// points are counter-clockwise; the kicking edge runs from points[i] to points[j].
std::unique_ptr<TMapObjectHuinya> CreateHuinya(b2World *world, float x, float y, const b2Vec2 points[3],
                                               int i, int j, float stripAngle, int32_t index);
std::unique_ptr<TMapObjectSpeeder> CreateSpeeder(b2World *world, const b2Vec2 &position, const b2Vec2 &size,
                                                 float angle, int32_t index);
std::unique_ptr<TMapObjectKicker> CreateKicker(b2World *world, float x, float y, float hx, float hy,
                                               float angle, int32_t index);

// Reactions to a new contact point with the ball, called from the contact listener's Add.
void OnCylinderHit(const TContactPoint &point);
void OnHuinyaHit(const TContactPoint &point);
void OnKickerHit(const TContactPoint &point);
void OnSpeederHit(const TContactPoint &point);
