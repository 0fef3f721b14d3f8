/*
 * Records debug shapes as plain data and issues the OpenGL calls later. The Draw callbacks add
 * entries to Primitives, with outline, segment and point vertices appended to the shared Points
 * array, and Render walks the entries in the order they arrived. Entries pile up until Clear,
 * while Render leaves them in place and can repeat the same view.
 */
#include "presentation/eng_debug_draw.h"

#include "presentation/eng_draw.h"

TDebugDraw *DebugDraw = nullptr;

namespace
{
// Length of the axis lines of a transform, in world units.
constexpr float kAxisLength = 0.4f;
// Circles are marked by this mode in the kept view.
constexpr GLenum kCircle = GL_POLYGON;
} // namespace

void TDebugDraw::Add(GLenum mode, const b2Color &color, const b2Vec2 *vertices, int32 count)
{
    if (count <= 0)
        return;
    // First has to be read before the vertices are appended. It counts points, not floats: after
    // one four-vertex outline Points holds 8 floats, so the next segment gets First 4.
    Primitives.push_back(TPrimitive{
        mode, {color.r, color.g, color.b, color.a}, static_cast<int>(Points.size() / 2), count, 0, 0, 0});
    for (int32 i = 0; i < count; ++i)
    {
        Points.push_back(static_cast<float>(vertices[i].x));
        Points.push_back(static_cast<float>(vertices[i].y));
    }
}

void TDebugDraw::DrawPolygon(const b2Vec2 *vertices, int32 vertexCount, const b2Color &color)
{
    Add(GL_LINE_LOOP, color, vertices, vertexCount);
}

void TDebugDraw::DrawPolygon4(const b2Vec2 *vertices, int32, const b2Color &color)
{
    Add(GL_LINE_LOOP, color, vertices, 4);
}

void TDebugDraw::DrawSolidPolygon(const b2Vec2 *vertices, int32 vertexCount, const b2Color &color)
{
    DrawPolygon(vertices, vertexCount, color);
}

void TDebugDraw::DrawCircle(const b2Vec2 &center, float radius, const b2Color &color)
{
    // No vertices are stored for a circle, so First stays 0 and is not an offset; Render takes the
    // outline from CirclePoints.
    Primitives.push_back(TPrimitive{kCircle,
                                    {color.r, color.g, color.b, color.a},
                                    0,
                                    kCirclePoints,
                                    static_cast<float>(center.x),
                                    static_cast<float>(center.y),
                                    radius});
}

void TDebugDraw::DrawSolidCircle(const b2Vec2 &center, float radius, const b2Vec2 &, const b2Color &color)
{
    DrawCircle(center, radius, color);
}

void TDebugDraw::DrawSegment(const b2Vec2 &p1, const b2Vec2 &p2, const b2Color &color)
{
    const b2Vec2 ends[2] = {p1, p2};
    Add(GL_LINES, color, ends, 2);
}

void TDebugDraw::DrawTransform(const b2Transform &xf)
{
    // The rotation's columns are the local axes in world space: a quarter turn (c 0, s 1) puts red
    // along (0, 1) and green along (-1, 0).
    const b2Vec2 col1(xf.q.c, xf.q.s);
    const b2Vec2 col2(-xf.q.s, xf.q.c);
    DrawSegment(xf.p, xf.p + kAxisLength * col1, b2Color(1, 0, 0, 1));
    DrawSegment(xf.p, xf.p + kAxisLength * col2, b2Color(0, 1, 0, 1));
}

void TDebugDraw::DrawPoint(const b2Vec2 &p, float, const b2Color &color)
{
    Add(GL_POINTS, color, &p, 1);
}

void TDebugDraw::Clear()
{
    Primitives.clear();
    Points.clear();
}

void TDebugDraw::Render() const
{
    for (const TPrimitive &primitive : Primitives)
    {
        glColor4fv(primitive.Colour);
        if (primitive.Mode != kCircle)
        {
            // The pointer is formed only here because Points can move in memory while it grows.
            DrawVertexArray(primitive.Mode, Points.data() + 2 * primitive.First, primitive.Count);
            continue;
        }
        glPushMatrix();
        glTranslatef(primitive.CentreX, primitive.CentreY, 0);
        DrawVertexArray(GL_POINTS, CirclePoints(primitive.Radius), kCirclePoints);
        glPopMatrix();
    }
}
