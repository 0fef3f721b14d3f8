#include "presentation/eng_draw.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>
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

// A pixel in window coordinates, (x, y).
using TPixel = std::pair<int64_t, int64_t>;

// Window coordinates beyond this are left to the renderer: all 361 points are drawn.
constexpr double kMaxWindowCoordinate = 1 << 30;

// Calls run(line, first, last) for every run of consecutive second values among pixels with the same first
// value, in sorted pixels: the runs of a row or column.
template <class TRun> void ForEachRun(const std::vector<TPixel> &sorted, TRun run)
{
    for (size_t i = 0; i < sorted.size();)
    {
        size_t j = i + 1;
        while (j < sorted.size() && sorted[j].first == sorted[i].first &&
               sorted[j].second == sorted[j - 1].second + 1)
            ++j;
        run(sorted[i].first, sorted[i].second, sorted[j - 1].second);
        i = j;
    }
}

// The object-to-window transform of the current matrices, in double precision, or false when it is not
// plainly affine. The viewport it was read with goes to viewportOut when one is given.
using TWindowTransform = std::array<double, 6>;

bool CurrentWindowTransform(TWindowTransform &m, GLint *viewportOut = nullptr)
{
    GLfloat modelView[16], projection[16];
    GLint viewport[4] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewportOut != nullptr)
        std::copy(viewport, viewport + 4, viewportOut);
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

// What is drawn for a circle under one window transform: the same pixels as its 361 points, with far fewer
// primitives (every point costs llvmpipe a setup). Pixels the points certainly light are covered by
// one-pixel-wide segments through the pixel centres along rows and columns, ending a quarter pixel past the
// pixel edges, so that neither the single-precision transform nor the 1/256-pixel snapping can move a pixel
// in or out; a lone pixel gets a point at its centre. A point near a pixel edge, which may light either
// pixel, is drawn as it is unless every pixel it may light is certainly lit. All in one colour, so overlaps
// change nothing.
struct TCircleDrawing
{
    std::vector<float> Points;   // x, y pairs in the circle's own coordinates
    std::vector<float> Segments; // two x, y pairs each
};

// The working lists of BuildCircleDrawing, kept between calls: the moving ball needs a new drawing every
// frame, and these should not cost an allocation each time.
struct TCircleScratch
{
    std::vector<TPixel> Lit;   // the pixels certainly lit, sorted by column
    std::vector<TPixel> ByRow; // the same as (y, x), sorted by row
    std::vector<TPixel> Left;  // lit pixels no row segment covers
};
TCircleScratch CircleScratch;

void BuildCircleDrawing(const float *points, const TWindowTransform &m, TCircleDrawing &drawing)
{
    drawing.Points.clear();
    drawing.Segments.clear();
    std::array<TSpan, 2 * kCirclePoints> spans;
    std::vector<TPixel> &lit = CircleScratch.Lit;
    lit.clear();
    for (int i = 0; i < kCirclePoints; ++i)
    {
        const double x = points[2 * i], y = points[2 * i + 1];
        const double wx = m[0] * x + m[1] * y + m[2], wy = m[3] * x + m[4] * y + m[5];
        if (!(std::abs(wx) < kMaxWindowCoordinate && std::abs(wy) < kMaxWindowCoordinate))
        {
            drawing.Points.assign(points, points + 2 * kCirclePoints);
            return;
        }
        spans[2 * i] = PixelSpan(wx);
        spans[2 * i + 1] = PixelSpan(wy);
        if (spans[2 * i].First == spans[2 * i].Last && spans[2 * i + 1].First == spans[2 * i + 1].Last)
            lit.emplace_back(spans[2 * i].First, spans[2 * i + 1].First);
    }
    std::sort(lit.begin(), lit.end());
    lit.erase(std::unique(lit.begin(), lit.end()), lit.end());
    const auto isLit = [&](int64_t x, int64_t y) {
        return std::binary_search(lit.begin(), lit.end(), TPixel(x, y));
    };
    for (int i = 0; i < kCirclePoints; ++i)
    {
        const TSpan &sx = spans[2 * i], &sy = spans[2 * i + 1];
        if (sx.First == sx.Last && sy.First == sy.Last)
            continue;
        if (isLit(sx.First, sy.First) && isLit(sx.First, sy.Last) && isLit(sx.Last, sy.First) &&
            isLit(sx.Last, sy.Last))
            continue;
        drawing.Points.insert(drawing.Points.end(), {points[2 * i], points[2 * i + 1]});
    }

    // Window position to the circle's coordinates.
    const double det = m[0] * m[4] - m[1] * m[3];
    const auto local = [&](double wx, double wy, std::vector<float> &out) {
        const double dx = wx - m[2], dy = wy - m[5];
        out.push_back(static_cast<float>((m[4] * dx - m[1] * dy) / det));
        out.push_back(static_cast<float>((m[0] * dy - m[3] * dx) / det));
    };
    const auto segment = [&](double x0, double y0, double x1, double y1) {
        local(x0, y0, drawing.Segments);
        local(x1, y1, drawing.Segments);
    };
    // Rows: runs of two or more pixels become segments; the pixels left are covered by columns or points.
    std::vector<TPixel> &byRow = CircleScratch.ByRow;
    byRow.clear();
    for (const auto &[x, y] : lit)
        byRow.emplace_back(y, x);
    std::sort(byRow.begin(), byRow.end());
    std::vector<TPixel> &left = CircleScratch.Left;
    left.clear();
    ForEachRun(byRow, [&](int64_t y, int64_t first, int64_t last) {
        if (last > first)
            segment(static_cast<double>(first) + 0.25, static_cast<double>(y) + 0.5,
                    static_cast<double>(last) + 1.25, static_cast<double>(y) + 0.5);
        else
            left.emplace_back(first, y);
    });
    std::sort(left.begin(), left.end());
    // Columns over all lit pixels, kept where they cover a pixel no row covered.
    ForEachRun(lit, [&](int64_t x, int64_t first, int64_t last) {
        if (last == first)
            return;
        const auto from = std::lower_bound(left.begin(), left.end(), TPixel(x, first));
        const auto to = std::upper_bound(from, left.end(), TPixel(x, last));
        if (from == to)
            return;
        segment(static_cast<double>(x) + 0.5, static_cast<double>(first) + 0.25, static_cast<double>(x) + 0.5,
                static_cast<double>(last) + 1.25);
        left.erase(from, to);
    });
    for (const auto &[x, y] : left)
        local(static_cast<double>(x) + 0.5, static_cast<double>(y) + 0.5, drawing.Points);
}

// Static circles are drawn at the same place frame after frame: what to draw is remembered per radius and
// window transform, the least recently used entry making way for a new one.
struct TKeptCircle
{
    double Radius;
    TWindowTransform Transform;
    uint64_t LastUse;
    TCircleDrawing Drawing;
};

constexpr size_t kMaxKeptCircles = 64;
std::vector<std::unique_ptr<TKeptCircle>> KeptCircles;
uint64_t KeptUseClock = 0;

// What to draw for a circle of this radius about the current origin, or nullptr when the transform is not
// plainly affine (then all 361 points are drawn).
const TCircleDrawing *CircleToDraw(double radius)
{
    TWindowTransform transform;
    if (!CurrentWindowTransform(transform))
        return nullptr;
    ++KeptUseClock;
    for (const std::unique_ptr<TKeptCircle> &circle : KeptCircles)
        if (circle->Radius == radius && circle->Transform == transform)
        {
            circle->LastUse = KeptUseClock;
            return &circle->Drawing;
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
    BuildCircleDrawing(CirclePoints(radius), transform, entry->Drawing);
    return &entry->Drawing;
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

TDrawBox VisibleBox(double marginPixels)
{
    constexpr float kEverything = std::numeric_limits<float>::max();
    const TDrawBox everything{-kEverything, -kEverything, kEverything, kEverything};
    TWindowTransform m;
    GLint viewport[4] = {};
    const double det = CurrentWindowTransform(m, viewport) ? m[0] * m[4] - m[1] * m[3] : 0;
    if (!(std::abs(det) > 1e-12))
        return everything;
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (int corner = 0; corner < 4; ++corner)
    {
        const double wx =
            (corner & 1 ? viewport[0] + viewport[2] + marginPixels : viewport[0] - marginPixels);
        const double wy =
            (corner & 2 ? viewport[1] + viewport[3] + marginPixels : viewport[1] - marginPixels);
        const double dx = wx - m[2], dy = wy - m[5];
        const double x = (m[4] * dx - m[1] * dy) / det, y = (m[0] * dy - m[3] * dx) / det;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (!(std::abs(minX) < kEverything && std::abs(maxX) < kEverything && std::abs(minY) < kEverything &&
          std::abs(maxY) < kEverything))
        return everything;
    return {static_cast<float>(minX), static_cast<float>(minY), static_cast<float>(maxX),
            static_cast<float>(maxY)};
}

bool BoxesOverlap(const TDrawBox &a, const TDrawBox &b)
{
    return a.MinX <= b.MaxX && b.MinX <= a.MaxX && a.MinY <= b.MaxY && b.MinY <= a.MaxY;
}

void DrawVertexArray(GLenum mode, const float *points, int count)
{
    if (count <= 0)
        return;
    // The vertex array is left enabled: switching it on and off around every draw made Mesa revalidate its
    // vertex arrays each time, which cost more than the drawing itself (figures in docs/performance.md).
    // Nothing else draws from client arrays, and immediate-mode drawing ignores them.
    if (!glIsEnabled(GL_VERTEX_ARRAY))
        glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, points);
    glDrawArrays(mode, 0, count);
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
    if (const TCircleDrawing *drawing = CircleToDraw(circle->m_radius))
    {
        DrawVertexArray(GL_LINES, drawing->Segments.data(), static_cast<int>(drawing->Segments.size() / 2));
        DrawVertexArray(GL_POINTS, drawing->Points.data(), static_cast<int>(drawing->Points.size() / 2));
    }
    else
        DrawVertexArray(GL_POINTS, CirclePoints(circle->m_radius), kCirclePoints);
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
