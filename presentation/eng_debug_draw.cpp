#include "presentation/eng_debug_draw.h"

#include "engine/eng_gl.h"

#include <cmath>
#include <numbers>

namespace
{
// Length of the axis lines of a transform, in world units.
constexpr float kAxisLength = 0.4f;

// cos and sin of every whole degree from 0 to 360: the view is drawn after every step, so its circles
// should not cost 722 trigonometric calls each.
struct TUnitCircle
{
    double Cos[361], Sin[361];
    TUnitCircle()
    {
        for (int i = 0; i <= 360; ++i)
        {
            const double angle = i * std::numbers::pi / 180;
            Cos[i] = std::cos(angle);
            Sin[i] = std::sin(angle);
        }
    }
};
const TUnitCircle UnitCircle;

void SetColour(const b2Color &color)
{
    const GLfloat rgba[4] = {color.r, color.g, color.b, color.a};
    glColor4fv(rgba);
}

void Vertex(const b2Vec2 &v)
{
    glVertex2f(static_cast<float>(v.x), static_cast<float>(v.y));
}

void Outline(const b2Vec2 *vertices, int32 vertexCount, const b2Color &color)
{
    glPushMatrix();
    SetColour(color);
    glBegin(GL_LINE_LOOP);
    for (int32 i = 0; i < vertexCount; ++i)
        Vertex(vertices[i]);
    glEnd();
    glPopMatrix();
}

void AxisLine(const b2Vec2 &from, const b2Vec2 &axis, const b2Color &color)
{
    glPushMatrix();
    SetColour(color);
    glBegin(GL_LINES);
    Vertex(from);
    Vertex(from + kAxisLength * axis);
    glEnd();
    glPopMatrix();
}
} // namespace

void TDebugDraw::DrawPolygon(const b2Vec2 *vertices, int32 vertexCount, const b2Color &color)
{
    Outline(vertices, vertexCount, color);
}

void TDebugDraw::DrawPolygon4(const b2Vec2 *vertices, int32, const b2Color &color)
{
    Outline(vertices, 4, color);
}

void TDebugDraw::DrawSolidPolygon(const b2Vec2 *vertices, int32 vertexCount, const b2Color &color)
{
    DrawPolygon(vertices, vertexCount, color);
}

void TDebugDraw::DrawCircle(const b2Vec2 &center, float radius, const b2Color &color)
{
    glPushMatrix();
    SetColour(color);
    glTranslatef(static_cast<float>(center.x), static_cast<float>(center.y), 0);
    glBegin(GL_POINTS);
    for (int i = 0; i <= 360; ++i)
        glVertex2f(static_cast<float>(radius * UnitCircle.Cos[i]),
                   static_cast<float>(radius * UnitCircle.Sin[i]));
    glEnd();
    glPopMatrix();
}

void TDebugDraw::DrawSolidCircle(const b2Vec2 &center, float radius, const b2Vec2 &, const b2Color &color)
{
    DrawCircle(center, radius, color);
}

void TDebugDraw::DrawSegment(const b2Vec2 &p1, const b2Vec2 &p2, const b2Color &color)
{
    glPushMatrix();
    SetColour(color);
    glBegin(GL_LINES);
    Vertex(p1);
    Vertex(p2);
    glEnd();
    glPopMatrix();
}

void TDebugDraw::DrawTransform(const b2Transform &xf)
{
    const b2Vec2 col1(xf.q.c, xf.q.s);
    const b2Vec2 col2(-xf.q.s, xf.q.c);
    AxisLine(xf.p, col1, b2Color(1, 0, 0, 1));
    AxisLine(xf.p, col2, b2Color(0, 1, 0, 1));
}

void TDebugDraw::DrawPoint(const b2Vec2 &p, float, const b2Color &color)
{
    glPushMatrix();
    SetColour(color);
    glBegin(GL_POINTS);
    Vertex(p);
    glEnd();
    glPopMatrix();
}
