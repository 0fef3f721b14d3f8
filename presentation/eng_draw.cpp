#include "presentation/eng_draw.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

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

using TCircleTable = std::array<float, 2 * kCirclePoints>;

void FillCircle(TCircleTable &table, double radius)
{
    for (int i = 0; i < kCirclePoints; ++i)
    {
        const double angle = i * std::numbers::pi / 180;
        table[2 * i] = static_cast<float>(radius * std::cos(angle));
        table[2 * i + 1] = static_cast<float>(radius * std::sin(angle));
    }
}

// The table has a handful of radii; a bounded cache keeps odd values (a NaN never equals itself) from
// growing it without end.
constexpr size_t kMaxCachedRadii = 32;

struct TCachedCircle
{
    double Radius;
    TCircleTable Points;
};

std::vector<std::unique_ptr<TCachedCircle>> CachedCircles;
TCircleTable UncachedCircle;
} // namespace

const float *CirclePoints(double radius)
{
    for (const std::unique_ptr<TCachedCircle> &circle : CachedCircles)
        if (circle->Radius == radius)
            return circle->Points.data();
    if (CachedCircles.size() >= kMaxCachedRadii)
    {
        FillCircle(UncachedCircle, radius);
        return UncachedCircle.data();
    }
    auto circle = std::make_unique<TCachedCircle>();
    circle->Radius = radius;
    FillCircle(circle->Points, radius);
    CachedCircles.push_back(std::move(circle));
    return CachedCircles.back()->Points.data();
}

void DrawVertexArray(GLenum mode, const float *points, int count)
{
    if (count <= 0)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, points);
    glDrawArrays(mode, 0, count);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void DrawPolygonShape(const b2Fixture *shape, const b2Transform &transform)
{
    const auto *polygon = static_cast<const b2PolygonShape *>(shape->GetShape());
    float points[2 * b2_maxPolygonVertices];
    const int count = polygon->m_count < b2_maxPolygonVertices ? polygon->m_count : b2_maxPolygonVertices;
    for (int i = 0; i < count; ++i)
    {
        const b2Vec2 point = ToWorld(transform, polygon->m_vertices[i]);
        points[2 * i] = static_cast<float>(point.x);
        points[2 * i + 1] = static_cast<float>(point.y);
    }
    DrawVertexArray(GL_LINE_LOOP, points, count);
}

void DrawCircleShape(const b2Fixture *shape, const b2Transform &transform)
{
    const auto *circle = static_cast<const b2CircleShape *>(shape->GetShape());
    const b2Vec2 centre = ToWorld(transform, circle->m_p);
    const float *points = CirclePoints(circle->m_radius);

    glPushMatrix();
    glTranslatef(static_cast<float>(centre.x), static_cast<float>(centre.y), 0);
    glPointSize(1.0f);
    DrawVertexArray(GL_POINTS, points, kCirclePoints);
    glPopMatrix();
}

void DrawRotatedLine(double x, double y, double length, double angle)
{
    const float points[4] = {0, 0, static_cast<float>(length), 0};
    glPushMatrix();
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0);
    glRotatef(static_cast<float>(angle), 0, 0, 1);
    DrawVertexArray(GL_LINES, points, 2);
    glPopMatrix();
}
