#include "presentation/eng_draw.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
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

// A one-pixel point at window position (x, y) lights the pixel (floor x, floor y): pixel centres lie at
// half-integers. Where the position is this far from a pixel edge, OpenGL's single-precision transform and
// llvmpipe's 1/256-pixel snapping cannot move it to another pixel.
constexpr double kEdgeMargin = 1.0 / 16;

bool ClearOfEdges(double position)
{
    const double fraction = position - std::floor(position);
    return fraction >= kEdgeMargin && fraction <= 1 - kEdgeMargin;
}

// The circle's points without those that certainly light the same pixel as the point kept just before
// them: at 361 points a small circle has several points per pixel, and every point costs llvmpipe a setup.
// Each dropped point would have written the same colour into the same pixel, so the frame is unchanged.
// Under a transform that is not plainly affine every point is kept.
int VisiblePoints(const float *points, float *kept)
{
    GLfloat modelView[16], projection[16];
    GLint viewport[4] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const bool affine = modelView[3] == 0 && modelView[7] == 0 && modelView[15] == 1 && projection[3] == 0 &&
                        projection[7] == 0 && projection[15] == 1 && viewport[2] > 0 && viewport[3] > 0;
    if (!affine)
    {
        std::copy(points, points + 2 * kCirclePoints, kept);
        return kCirclePoints;
    }
    // Object (x, y, 0, 1) to window coordinates, in double precision.
    double m[2][3];
    for (int row = 0; row < 2; ++row)
    {
        const double scale = viewport[2 + row] / 2.0;
        const double p0 = projection[row], p1 = projection[4 + row], p2 = projection[8 + row];
        const double p3 = projection[12 + row];
        m[row][0] = scale * (p0 * modelView[0] + p1 * modelView[1] + p2 * modelView[2]);
        m[row][1] = scale * (p0 * modelView[4] + p1 * modelView[5] + p2 * modelView[6]);
        m[row][2] =
            scale * (p0 * modelView[12] + p1 * modelView[13] + p2 * modelView[14] + p3 + 1) + viewport[row];
    }
    int count = 0;
    bool lastClear = false;
    double lastX = 0, lastY = 0;
    for (int i = 0; i < kCirclePoints; ++i)
    {
        const double x = points[2 * i], y = points[2 * i + 1];
        const double wx = m[0][0] * x + m[0][1] * y + m[0][2];
        const double wy = m[1][0] * x + m[1][1] * y + m[1][2];
        const bool clear = ClearOfEdges(wx) && ClearOfEdges(wy);
        const double px = std::floor(wx), py = std::floor(wy);
        if (clear && lastClear && px == lastX && py == lastY)
            continue;
        kept[2 * count] = points[2 * i];
        kept[2 * count + 1] = points[2 * i + 1];
        ++count;
        lastClear = clear;
        lastX = px;
        lastY = py;
    }
    return count;
}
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

void AppendPolygonEdges(const b2Fixture *shape, const b2Transform &transform, std::vector<float> &segments)
{
    const auto *polygon = static_cast<const b2PolygonShape *>(shape->GetShape());
    const int count = polygon->m_count < b2_maxPolygonVertices ? polygon->m_count : b2_maxPolygonVertices;
    float points[2 * b2_maxPolygonVertices];
    for (int i = 0; i < count; ++i)
    {
        const b2Vec2 point = ToWorld(transform, polygon->m_vertices[i]);
        points[2 * i] = static_cast<float>(point.x);
        points[2 * i + 1] = static_cast<float>(point.y);
    }
    for (int i = 0; i < count; ++i)
    {
        const int next = i + 1 < count ? i + 1 : 0;
        segments.insert(segments.end(),
                        {points[2 * i], points[2 * i + 1], points[2 * next], points[2 * next + 1]});
    }
}

void DrawCircleShape(const b2Fixture *shape, const b2Transform &transform)
{
    const auto *circle = static_cast<const b2CircleShape *>(shape->GetShape());
    const b2Vec2 centre = ToWorld(transform, circle->m_p);
    const float *points = CirclePoints(circle->m_radius);

    glPushMatrix();
    glTranslatef(static_cast<float>(centre.x), static_cast<float>(centre.y), 0);
    glPointSize(1.0f);
    TCircleTable kept;
    DrawVertexArray(GL_POINTS, kept.data(), VisiblePoints(points, kept.data()));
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
