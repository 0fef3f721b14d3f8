#pragma once

#include <box2d/b2_draw.h>

// Box2D's own view of the shapes, in OpenGL immediate mode. Attached to the world with the shape flag only
// and drawn at the end of every step.
class TDebugDraw : public b2Draw
{
  public:
    void DrawPolygon(const b2Vec2 *vertices, int32 vertexCount, const b2Color &color) override;
    // Closed outline through exactly the first four vertices.
    void DrawPolygon4(const b2Vec2 *vertices, int32 vertexCount, const b2Color &color);
    // An outline, nothing filled.
    void DrawSolidPolygon(const b2Vec2 *vertices, int32 vertexCount, const b2Color &color) override;
    void DrawCircle(const b2Vec2 &center, float radius, const b2Color &color) override;
    // The same as DrawCircle; the axis is not drawn.
    void DrawSolidCircle(const b2Vec2 &center, float radius, const b2Vec2 &axis,
                         const b2Color &color) override;
    void DrawSegment(const b2Vec2 &p1, const b2Vec2 &p2, const b2Color &color) override;
    void DrawTransform(const b2Transform &xf) override;
    void DrawPoint(const b2Vec2 &p, float size, const b2Color &color) override;
};
