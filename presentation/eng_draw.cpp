#include "presentation/eng_draw.h"

#include "engine/eng_gl.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <cmath>
#include <numbers>

namespace
{
// position + R * local, R's columns being (q.c, q.s) and (-q.s, q.c).
b2Vec2 ToWorld(const b2Transform &transform, const b2Vec2 &local)
{
    const b2Vec2 col1(transform.q.c, transform.q.s);
    const b2Vec2 col2(-transform.q.s, transform.q.c);
    return b2Vec2(transform.p.x + col1.x * local.x + col2.x * local.y,
                  transform.p.y + col1.y * local.x + col2.y * local.y);
}
} // namespace

void DrawPolygonShape(const b2Fixture *shape, const b2Transform &transform)
{
    const auto *polygon = static_cast<const b2PolygonShape *>(shape->GetShape());
    b2Vec2 points[b2_maxPolygonVertices];
    const int count = polygon->m_count < b2_maxPolygonVertices ? polygon->m_count : b2_maxPolygonVertices;
    for (int i = 0; i < count; ++i)
        points[i] = ToWorld(transform, polygon->m_vertices[i]);

    glPushMatrix();
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < count; ++i)
        glVertex2f(static_cast<float>(points[i].x), static_cast<float>(points[i].y));
    glEnd();
    glPopMatrix();
}

void DrawCircleShape(const b2Fixture *shape, const b2Transform &transform)
{
    const auto *circle = static_cast<const b2CircleShape *>(shape->GetShape());
    const b2Vec2 centre = ToWorld(transform, circle->m_p);
    const double radius = circle->m_radius;

    glPushMatrix();
    glTranslatef(static_cast<float>(centre.x), static_cast<float>(centre.y), 0);
    glPointSize(1.0f);
    glBegin(GL_POINTS);
    for (int i = 0; i <= 360; ++i)
    {
        const double angle = i * std::numbers::pi / 180;
        glVertex2f(static_cast<float>(radius * std::cos(angle)),
                   static_cast<float>(radius * std::sin(angle)));
    }
    glEnd();
    glPopMatrix();
}

void DrawRotatedLine(double x, double y, double length, double angle)
{
    glPushMatrix();
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0);
    glRotatef(static_cast<float>(angle), 0, 0, 1);
    glBegin(GL_LINES);
    glVertex2f(0, 0);
    glVertex2f(static_cast<float>(length), 0);
    glEnd();
    glPopMatrix();
}
