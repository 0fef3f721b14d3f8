// Placeholder until the drawing primitives land.
#include "presentation/eng_draw.h"

void DrawPolygonShape(const b2Fixture *, const b2Transform &)
{
}
void DrawCircleShape(const b2Fixture *, const b2Transform &)
{
}
void DrawRotatedLine(double, double, double, double)
{
}
