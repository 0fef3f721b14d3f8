#include "presentation/eng_draw.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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
// llvmpipe's 1/256-pixel snapping cannot move it to another pixel; nearer to an edge it lights the pixel on
// one side of it or the other.
constexpr double kEdgeMargin = 1.0 / 128;

// The pixels along one axis a point at this window coordinate may light: one, or two across an edge.
struct TSpan
{
    int64_t First, Last;
};

TSpan PixelSpan(double position)
{
    return {static_cast<int64_t>(std::floor(position - kEdgeMargin)),
            static_cast<int64_t>(std::floor(position + kEdgeMargin))};
}

// A pixel as one sortable number (window coordinates are far below 2^31).
int64_t PixelKey(int64_t x, int64_t y)
{
    return x * (int64_t{1} << 32) + y;
}

// The object-to-window transform of the current matrices, in double precision, or false when it is not
// plainly affine.
using TWindowTransform = std::array<double, 6>;

bool CurrentWindowTransform(TWindowTransform &m)
{
    GLfloat modelView[16], projection[16];
    GLint viewport[4] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const bool affine = modelView[3] == 0 && modelView[7] == 0 && modelView[15] == 1 && projection[3] == 0 &&
                        projection[7] == 0 && projection[15] == 1 && viewport[2] > 0 && viewport[3] > 0;
    if (!affine)
        return false;
    // Object (x, y, 0, 1) to window coordinates.
    for (int row = 0; row < 2; ++row)
    {
        const double scale = viewport[2 + row] / 2.0;
        const double p0 = projection[row], p1 = projection[4 + row], p2 = projection[8 + row];
        const double p3 = projection[12 + row];
        m[3 * row] = scale * (p0 * modelView[0] + p1 * modelView[1] + p2 * modelView[2]);
        m[3 * row + 1] = scale * (p0 * modelView[4] + p1 * modelView[5] + p2 * modelView[6]);
        m[3 * row + 2] =
            scale * (p0 * modelView[12] + p1 * modelView[13] + p2 * modelView[14] + p3 + 1) + viewport[row];
    }
    for (double value : m)
        if (!std::isfinite(value))
            return false;
    return true;
}

// The circle's points without those that add nothing to the picture: at 361 points a circle has several
// points per pixel, and every point costs llvmpipe a setup. A point is left out when the pixels it may light
// are all certainly lit by points kept from the same circle (one draw, one colour): the frame is unchanged.
// Of the points certain of their pixel the first on each pixel is kept; a point near a pixel edge is kept
// unless every pixel it may light is certainly lit.
int VisiblePoints(const float *points, const TWindowTransform &m, float *kept)
{
    std::array<TSpan, 2 * kCirclePoints> spans;
    std::array<int64_t, kCirclePoints> certain;
    int certainCount = 0;
    for (int i = 0; i < kCirclePoints; ++i)
    {
        const double x = points[2 * i], y = points[2 * i + 1];
        spans[2 * i] = PixelSpan(m[0] * x + m[1] * y + m[2]);
        spans[2 * i + 1] = PixelSpan(m[3] * x + m[4] * y + m[5]);
        if (spans[2 * i].First == spans[2 * i].Last && spans[2 * i + 1].First == spans[2 * i + 1].Last)
            certain[certainCount++] = PixelKey(spans[2 * i].First, spans[2 * i + 1].First);
    }
    std::sort(certain.begin(), certain.begin() + certainCount);
    const auto lit = certain.begin(), litEnd = std::unique(certain.begin(), certain.begin() + certainCount);
    std::array<bool, kCirclePoints> taken{};
    const auto isLit = [&](int64_t key) { return std::binary_search(lit, litEnd, key); };
    int count = 0;
    for (int i = 0; i < kCirclePoints; ++i)
    {
        const TSpan &sx = spans[2 * i], &sy = spans[2 * i + 1];
        bool keep;
        if (sx.First == sx.Last && sy.First == sy.Last)
        {
            bool &first = taken[std::lower_bound(lit, litEnd, PixelKey(sx.First, sy.First)) - lit];
            keep = !first;
            first = true;
        }
        else
            keep = !(isLit(PixelKey(sx.First, sy.First)) && isLit(PixelKey(sx.First, sy.Last)) &&
                     isLit(PixelKey(sx.Last, sy.First)) && isLit(PixelKey(sx.Last, sy.Last)));
        if (!keep)
            continue;
        kept[2 * count] = points[2 * i];
        kept[2 * count + 1] = points[2 * i + 1];
        ++count;
    }
    return count;
}

// Static circles are drawn at the same place frame after frame: their kept points are remembered per
// radius and window transform, the least recently used entry making way for a new one.
struct TKeptCircle
{
    double Radius;
    TWindowTransform Transform;
    uint64_t LastUse;
    int Count;
    TCircleTable Points;
};

constexpr size_t kMaxKeptCircles = 64;
std::vector<std::unique_ptr<TKeptCircle>> KeptCircles;
uint64_t KeptUseClock = 0;

// The points to draw for a circle of this radius about the current origin, and their number.
const float *CircleToDraw(double radius, int &count)
{
    const float *points = CirclePoints(radius);
    TWindowTransform transform;
    if (!CurrentWindowTransform(transform))
    {
        count = kCirclePoints;
        return points;
    }
    ++KeptUseClock;
    for (const std::unique_ptr<TKeptCircle> &circle : KeptCircles)
        if (circle->Radius == radius && circle->Transform == transform)
        {
            circle->LastUse = KeptUseClock;
            count = circle->Count;
            return circle->Points.data();
        }
    TKeptCircle *entry;
    if (KeptCircles.size() < kMaxKeptCircles)
        entry = KeptCircles.emplace_back(std::make_unique<TKeptCircle>()).get();
    else
        entry = std::min_element(KeptCircles.begin(), KeptCircles.end(), [](const auto &a, const auto &b) {
                    return a->LastUse < b->LastUse;
                })->get();
    entry->Radius = radius;
    entry->Transform = transform;
    entry->LastUse = KeptUseClock;
    entry->Count = VisiblePoints(points, transform, entry->Points.data());
    count = entry->Count;
    return entry->Points.data();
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

    glPushMatrix();
    glTranslatef(static_cast<float>(centre.x), static_cast<float>(centre.y), 0);
    glPointSize(1.0f);
    int count = 0;
    const float *kept = CircleToDraw(circle->m_radius, count);
    DrawVertexArray(GL_POINTS, kept, count);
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
