// Placeholder until the debug view lands.
#include "presentation/eng_debug_draw.h"

void TDebugDraw::DrawPolygon(const b2Vec2 *, int32, const b2Color &)
{
}
void TDebugDraw::DrawPolygon4(const b2Vec2 *, int32, const b2Color &)
{
}
void TDebugDraw::DrawSolidPolygon(const b2Vec2 *, int32, const b2Color &)
{
}
void TDebugDraw::DrawCircle(const b2Vec2 &, float, const b2Color &)
{
}
void TDebugDraw::DrawSolidCircle(const b2Vec2 &, float, const b2Vec2 &, const b2Color &)
{
}
void TDebugDraw::DrawSegment(const b2Vec2 &, const b2Vec2 &, const b2Color &)
{
}
void TDebugDraw::DrawTransform(const b2Transform &)
{
}
void TDebugDraw::DrawPoint(const b2Vec2 &, float, const b2Color &)
{
}
