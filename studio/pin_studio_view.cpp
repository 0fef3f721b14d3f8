/*
 * Maps between window pixels and the table's world, and works out which items a point or a
 * rectangle picks. The mapping is a centre and a scale, with y turned over because pixels grow
 * downward and world units upward; fitting, zooming and panning change only those two. Picking
 * goes through ShapeOf, which gives an item a circle or a polygon: ItemsAt tests a point against
 * that outline, ItemsInside only its centre. NextHit then chooses among the hits. No state is kept
 * here.
 */
#include "studio/pin_studio_view.h"

#include "table/pin_map.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 400;
// The ball's and a flipper's size for picking them: a little over the ball, about a bat's pivot.
constexpr double kBallPickRadius = 0.6;
constexpr double kFlipperPickRadius = 1.0;

// The corners of a box with half sizes hx and hy, turned about its centre. They run
// counter-clockwise from the lower left, the order InsidePolygon needs: with hx 2, hy 1 and 90
// degrees, the corner (-2, -1) lands at (1, -2) from the centre.
std::vector<b2Vec2> Box(float x, float y, float hx, float hy, double degrees)
{
    const double a = degrees * M_PI / 180;
    const double c = std::cos(a), s = std::sin(a);
    std::vector<b2Vec2> corners;
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto &sign : signs)
    {
        const double px = sign[0] * hx, py = sign[1] * hy;
        corners.emplace_back(static_cast<float>(x + px * c - py * s),
                             static_cast<float>(y + px * s + py * c));
    }
    return corners;
}

bool InsidePolygon(const std::vector<b2Vec2> &corners, b2Vec2 p, double tolerance)
{
    // Inside every edge of a convex, counter-clockwise polygon, by at most tolerance outside.
    const size_t n = corners.size();
    for (size_t i = 0; i < n; ++i)
    {
        const b2Vec2 a = corners[i], b = corners[(i + 1) % n];
        const b2Vec2 edge = b - a;
        const double length = edge.Length();
        // An edge of no length has no side to test and would divide by zero below.
        if (length <= 0)
            continue;
        // Divided by the edge's length, the cross product is the point's distance from the edge's
        // line, positive inside, so tolerance is in world units.
        const double cross = (edge.x * (p.y - a.y) - edge.y * (p.x - a.x)) / length;
        if (cross < -tolerance)
            return false;
    }
    return n >= 3;
}
} // namespace

void FitView(TStudioView &view, const TTableDesc &table)
{
    // At least one unit each way, so that empty bounds cannot divide by zero.
    const double width = std::max(1.0f, table.Right - table.Left);
    const double height = std::max(1.0f, table.Top - table.Bottom);
    view.Centre.Set((table.Left + table.Right) / 2, (table.Bottom + table.Top) / 2);
    // The tighter direction decides: a table 40 by 60 in an area of 800 by 600 gives min(20, 10) *
    // 0.95 = 9.5 pixels per unit.
    view.Scale = std::clamp(0.95 * std::min(view.Width / width, view.Height / height), kMinScale, kMaxScale);
}

b2Vec2 ScreenToWorld(const TStudioView &view, float x, float y)
{
    const double cx = view.X + view.Width / 2, cy = view.Y + view.Height / 2;
    return b2Vec2(static_cast<float>(view.Centre.x + (x - cx) / view.Scale),
                  static_cast<float>(view.Centre.y - (y - cy) / view.Scale));
}

void WorldToScreen(const TStudioView &view, b2Vec2 world, float &x, float &y)
{
    x = static_cast<float>(view.X + view.Width / 2 + (world.x - view.Centre.x) * view.Scale);
    y = static_cast<float>(view.Y + view.Height / 2 - (world.y - view.Centre.y) * view.Scale);
}

void ZoomAbout(TStudioView &view, float x, float y, double factor)
{
    const b2Vec2 before = ScreenToWorld(view, x, y);
    view.Scale = std::clamp(view.Scale * factor, kMinScale, kMaxScale);
    const b2Vec2 after = ScreenToWorld(view, x, y);
    // The drift is measured after the clamp, so at either limit of the scale the view stays put.
    view.Centre += before - after;
}

void PanBy(TStudioView &view, float dx, float dy)
{
    view.Centre.x -= static_cast<float>(dx / view.Scale);
    view.Centre.y += static_cast<float>(dy / view.Scale);
}

TItemShape ShapeOf(const TTableDesc &table, const TSourceItem &item)
{
    TItemShape shape;
    switch (item.Kind)
    {
    case TItemKind::Ball:
        shape.Centre = table.BallStart;
        shape.Radius = kBallPickRadius;
        break;
    case TItemKind::Flipper:
        shape.Centre = table.FlipperPivots[std::min<size_t>(item.Entry, 1)];
        shape.Radius = kFlipperPickRadius;
        break;
    case TItemKind::Wall: {
        // An entry past the description's end leaves the default shape, a circle of no radius at
        // the origin.
        if (item.Entry >= table.Walls.size())
            break;
        const TWallDesc &wall = table.Walls[item.Entry];
        shape.Centre.Set(wall.X, wall.Y);
        shape.Corners = Box(wall.X, wall.Y, wall.Hx, wall.Hy, wall.Angle);
        break;
    }
    case TItemKind::Object: {
        if (item.Entry >= table.Objects.size())
            break;
        const TObjectDesc &object = table.Objects[item.Entry];
        shape.Centre.Set(object.X, object.Y);
        if (object.Kind == KindHuinya)
            for (const b2Vec2 &corner : object.Corners)
                shape.Corners.push_back(shape.Centre + corner);
        else if (object.Kind == KindSpeeder || object.Kind == KindKicker)
            shape.Corners = Box(object.X, object.Y, object.Hx, object.Hy, object.Angle);
        else
            shape.Radius = object.Radius;
        break;
    }
    }
    return shape;
}

std::vector<size_t> ItemsAt(const TTableDesc &table, const std::vector<TSourceItem> &items, b2Vec2 point,
                            double tolerance)
{
    std::vector<size_t> hits;
    // Counting down with the test before the decrement reaches index 0 without the unsigned index
    // wrapping inside the loop.
    for (size_t i = items.size(); i-- > 0;)
    {
        const TItemShape shape = ShapeOf(table, items[i]);
        const bool hit = shape.Corners.empty() ? (point - shape.Centre).Length() <= shape.Radius + tolerance
                                               : InsidePolygon(shape.Corners, point, tolerance);
        if (hit)
            hits.push_back(i);
    }
    return hits;
}

std::vector<size_t> ItemsInside(const TTableDesc &table, const std::vector<TSourceItem> &items, b2Vec2 a,
                                b2Vec2 b)
{
    const b2Vec2 low(std::min(a.x, b.x), std::min(a.y, b.y)), high(std::max(a.x, b.x), std::max(a.y, b.y));
    std::vector<size_t> inside;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const b2Vec2 c = ShapeOf(table, items[i]).Centre;
        if (c.x >= low.x && c.x <= high.x && c.y >= low.y && c.y <= high.y)
            inside.push_back(i);
    }
    return inside;
}

size_t NextHit(const std::vector<size_t> &hits, const std::vector<size_t> &selection)
{
    // Hits must not be empty. With hits 7, 4, 2 and only 4 selected the answer is 2; with only 2
    // selected it is 7 again.
    if (selection.size() == 1)
        for (size_t i = 0; i < hits.size(); ++i)
            if (hits[i] == selection.front())
                return hits[(i + 1) % hits.size()];
    return hits.front();
}
