// Placeholder until the object kinds land.
#include "table/pin_map_objects.h"

void TMapObjectCylinder::Draw() const
{
}
void TMapObjectHole::Draw() const
{
}
void TMapObjectTrigger::Draw() const
{
}
void TMapObjectHuinya::Draw() const
{
}
void TMapObjectSpeeder::Draw() const
{
}
void TMapObjectKicker::Draw() const
{
}
std::unique_ptr<TMapObjectCylinder> CreateCylinder(b2World *, float, float, double, int32_t)
{
    return nullptr;
}
std::unique_ptr<TMapObjectHole> CreateHole(b2World *, float, float, double, double, int32_t)
{
    return nullptr;
}
std::unique_ptr<TMapObjectTrigger> CreateTrigger(b2World *, float, float, double, bool, int32_t)
{
    return nullptr;
}
std::unique_ptr<TMapObjectHuinya> CreateHuinya(b2World *, float, float, const b2Vec2[3], int, int, float, int32_t)
{
    return nullptr;
}
std::unique_ptr<TMapObjectSpeeder> CreateSpeeder(b2World *, const b2Vec2 &, const b2Vec2 &, float, int32_t)
{
    return nullptr;
}
std::unique_ptr<TMapObjectKicker> CreateKicker(b2World *, float, float, float, float, float, int32_t)
{
    return nullptr;
}
void OnCylinderHit(const TContactPoint &)
{
}
void OnHuinyaHit(const TContactPoint &)
{
}
void OnKickerHit(const TContactPoint &)
{
}
void OnSpeederHit(const TContactPoint &)
{
}
