#pragma once

#include "engine/eng_gl.h"

#include <box2d/b2_draw.h>

#include <vector>

// Box2D's own view of the shapes. Attached to the world with the shape flag only; the world calls it at the
// end of every step, and it keeps what it is given in arrays without any OpenGL call. Render draws the kept
// view, when the player shows it, under the current model-view transform.
class TDebugDraw : public b2Draw
{
  public:
    void DrawPolygon(const b2Vec2 *vertices, int32 vertexCount, const b2Color &color) override;
    // Closed outline through exactly the first four vertices.
    void DrawPolygon4(const b2Vec2 *vertices, int32 vertexCount, const b2Color &color);
    // An outline, nothing filled.
    void DrawSolidPolygon(const b2Vec2 *vertices, int32 vertexCount, const b2Color &color) override;
    // 361 points at whole degrees.
    void DrawCircle(const b2Vec2 &center, float radius, const b2Color &color) override;
    // The same as DrawCircle; the axis is not drawn.
    void DrawSolidCircle(const b2Vec2 &center, float radius, const b2Vec2 &axis,
                         const b2Color &color) override;
    void DrawSegment(const b2Vec2 &p1, const b2Vec2 &p2, const b2Color &color) override;
    void DrawTransform(const b2Transform &xf) override;
    void DrawPoint(const b2Vec2 &p, float size, const b2Color &color) override;

    // Forgets the kept view; called before the world draws a new one.
    void Clear();
    // Draws the kept view: each outline, segment and point as one vertex-array draw in its colour, each
    // circle as its 361 points about its centre.
    void Render() const;
    // How many primitives are kept.
    size_t PrimitiveCount() const
    {
        return Primitives.size();
    }

  private:
    struct TPrimitive
    {
        GLenum Mode;
        GLfloat Colour[4];
        // Into Points for outlines, segments and points; for a circle its centre and radius.
        int First, Count;
        float CentreX, CentreY, Radius;
    };
    void Add(GLenum mode, const b2Color &color, const b2Vec2 *vertices, int32 count);

    std::vector<TPrimitive> Primitives;
    std::vector<float> Points;
};

// The debug view of the running game's world; none without OpenGL.
extern TDebugDraw *DebugDraw;
