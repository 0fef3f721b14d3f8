/*
 * Gives the studio's selection its draggable points and turns a drag of one back into an edit of
 * the table. HandlesOf and FrameHandles place the points from the loaded description, and
 * ShownHandles picks between them by the selection. DragHandle goes the other way: it works a
 * value out of the world point, snaps it unless the drag is free, and hands it to the model, which
 * may refuse. Placing and dragging are inverses, so a formula changed on one side needs its change
 * on the other.
 */
#include "studio/pin_studio_handles.h"

#include "presentation/eng_draw.h"
#include "studio/pin_studio_view.h"
#include "studio/pin_table_values.h"
#include "table/pin_map.h"

#include <algorithm>
#include <cmath>

namespace
{
// How far outside the bounds the handles of the parts' edges and views stand, in world units, so that they
// do not cover the items near the edges: the edges' on their lines, the lower part's on the right, the upper
// part's on the left.
constexpr float kEdgeHandleOut = 2, kViewHandleOut = 5;

// The world y at the middle of what a part's view shows in the game's frame.
float ViewMiddle(float view)
{
    // Its own inverse: kCameraLift less a world y gives the view again, which is how DragHandle
    // reads a dragged view.
    return kCameraLift - view;
}

// The nearest multiple of step, or the value untouched when step is 0, as a free drag passes it:
// 7.3 with step 0.5 is 14.6 steps, rounded to 15, so 7.5.
double Snapped(double value, double step)
{
    return step > 0 ? Tidy(std::round(value / step) * step) : value;
}

// The world place of a huinya's corner c.
b2Vec2 CornerAt(const TObjectDesc &o, int c)
{
    return b2Vec2(o.X, o.Y) + o.Corners[c];
}

double DistanceToSegment(b2Vec2 p, b2Vec2 a, b2Vec2 b)
{
    const b2Vec2 ab = b - a;
    const double length2 = b2Dot(ab, ab);
    // Clamped to the segment, so beyond an end the distance is to that end: from (6, 0) to the
    // segment (0, 0)-(4, 0), t is 24/16, cut to 1, and the distance 2. A segment of no length
    // counts as the point a instead of dividing by zero.
    const double t = length2 > 0 ? std::clamp(b2Dot(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    const b2Vec2 closest = a + static_cast<float>(t) * ab;
    return (p - closest).Length();
}

} // namespace

std::vector<THandle> HandlesOf(const TStudioTable &table, size_t itemIndex)
{
    std::vector<THandle> handles;
    const auto number = [&](const char *key, b2Vec2 at) {
        handles.push_back({key, at, THandleKind::Number, -1, {}});
    };
    if (itemIndex >= table.Items().size())
        return handles;
    const TSourceItem &item = table.Items()[itemIndex];
    const TTableDesc &desc = table.Load().Table;
    const TItemShape shape = ShapeOf(desc, item);
    const std::optional<double> hx = Field(desc, item, "hx", -1), hy = Field(desc, item, "hy", -1);
    const std::optional<double> radius = Field(desc, item, "radius", -1);
    // How far the item reaches from its centre: the radius, a box's larger half-extent, or 2 where
    // it has neither.
    double reach = radius ? *radius : 2;
    if (hx && hy)
        reach = std::max(*hx, *hy);
    for (const char *key : {"angle", "kick_angle", "strip_angle"})
        if (const std::optional<double> degrees = Field(desc, item, key, -1))
        {
            // The handle of a turn stands 1.5 units beyond the reach, in the direction of the
            // angle: for radius 3 at 90 degrees, 4.5 units straight up from the centre.
            const double a = *degrees * M_PI / 180;
            number(key, shape.Centre + b2Vec2(static_cast<float>((reach + 1.5) * std::cos(a)),
                                              static_cast<float>((reach + 1.5) * std::sin(a))));
        }
    if (radius)
        number("radius", shape.Centre + b2Vec2(0, static_cast<float>(-*radius)));
    if (hx && hy)
    {
        // The half-extents' handles sit on the box's own axes and turn with it: at 90 degrees hx 3
        // stands at (0, 3) from the centre and hy 1 at (-1, 0). A box without an angle counts as
        // unturned.
        const double a = Field(desc, item, "angle", -1).value_or(0) * M_PI / 180;
        const double c = std::cos(a), sn = std::sin(a);
        number("hx", shape.Centre + b2Vec2(static_cast<float>(*hx * c), static_cast<float>(*hx * sn)));
        number("hy", shape.Centre + b2Vec2(static_cast<float>(-*hy * sn), static_cast<float>(*hy * c)));
    }
    if (item.Kind == TItemKind::Object && item.Entry < desc.Objects.size() &&
        desc.Objects[item.Entry].Kind == KindHuinya)
    {
        const TObjectDesc &o = desc.Objects[item.Entry];
        for (int c = 0; c < 3; ++c)
            handles.push_back({"corners", CornerAt(o, c), THandleKind::Corner, c, {}});
        // CornerAt indexes the corners with these unchecked, so an edge with an end outside 0 to 2
        // gets no handle.
        if (o.KickFrom >= 0 && o.KickFrom <= 2 && o.KickTo >= 0 && o.KickTo <= 2)
            handles.push_back({"kick_from",
                               0.5f * (CornerAt(o, o.KickFrom) + CornerAt(o, o.KickTo)),
                               THandleKind::KickEdge,
                               -1,
                               {}});
    }
    if (item.Kind == TItemKind::Ball || item.Kind == TItemKind::Flipper)
        handles.push_back({"x", shape.Centre, THandleKind::Place, -1, {}});
    return handles;
}

std::vector<THandle> FrameHandles(const TTableDesc &table)
{
    const float middleX = (table.Left + table.Right) / 2, middleY = (table.Bottom + table.Top) / 2;
    return {
        {"left", b2Vec2(table.Left, middleY), THandleKind::Frame, -1, "bounds"},
        {"right", b2Vec2(table.Right, middleY), THandleKind::Frame, -1, "bounds"},
        {"bottom", b2Vec2(middleX, table.Bottom), THandleKind::Frame, -1, "bounds"},
        {"top", b2Vec2(middleX, table.Top), THandleKind::Frame, -1, "bounds"},
        {"top", b2Vec2(table.Right + kEdgeHandleOut, table.Lower.Edge), THandleKind::Frame, -1, "lower"},
        {"bottom", b2Vec2(table.Left - kEdgeHandleOut, table.Upper.Edge), THandleKind::Frame, -1, "upper"},
        {"view", b2Vec2(table.Right + kViewHandleOut, ViewMiddle(table.Lower.View)), THandleKind::Frame, -1,
         "lower"},
        {"view", b2Vec2(table.Left - kViewHandleOut, ViewMiddle(table.Upper.View)), THandleKind::Frame, -1,
         "upper"},
    };
}

std::vector<THandle> ShownHandles(const TStudioTable &table)
{
    if (table.Selection().size() == 1)
        return HandlesOf(table, table.Selection().front());
    if (table.Selection().empty())
        return FrameHandles(table.Load().Table);
    // A handle sets one item's value, so several selected items show none.
    return {};
}

std::string HandleLabel(const THandle &handle)
{
    switch (handle.Kind)
    {
    case THandleKind::Corner:
        return "corner " + std::to_string(handle.Corner);
    case THandleKind::KickEdge:
        return "kicking edge (drag onto another edge)";
    case THandleKind::Place:
        return "x, y";
    case THandleKind::Frame:
        return handle.Section + "." + handle.Key;
    case THandleKind::Number:
        break;
    }
    return handle.Key;
}

void PartViewArea(const TTableDesc &table, bool upper, b2Vec2 &low, b2Vec2 &high)
{
    // A view shifts the area in y alone; in x it is centred on 0 for both parts.
    const float middle = ViewMiddle(upper ? table.Upper.View : table.Lower.View);
    const float halfWidth = kFrameCentreX / kPixelsPerUnit, halfHeight = kFrameCentreY / kPixelsPerUnit;
    low.Set(-halfWidth, middle - halfHeight);
    high.Set(halfWidth, middle + halfHeight);
}

bool DragHandle(TStudioTable &table, size_t itemIndex, const THandle &handle, b2Vec2 at, bool free)
{
    const TTableDesc &desc = table.Load().Table;
    const double grid = free ? 0 : table.Grid;
    // Frame handles belong to no item, so they are settled before itemIndex is looked at.
    if (handle.Kind == THandleKind::Frame)
    {
        double value = 0;
        if (handle.Key == "view")
            value = Snapped(ViewMiddle(0) - Decimal(at.y), free ? 0 : 1);
        else
            value = Snapped(Decimal(handle.Key == "left" || handle.Key == "right" ? at.x : at.y), grid);
        return table.SetFrameNumber(handle.Section, handle.Key, value);
    }
    if (itemIndex >= table.Items().size())
        return false;
    // item and desc refer into the model, whose edits read the text again, so each case makes its
    // edit as its last step.
    const TSourceItem &item = table.Items()[itemIndex];
    switch (handle.Kind)
    {
    case THandleKind::Place:
        // The offset is the whole way from where the handle stood when the drag began, not from
        // the last frame.
        return table.MoveFromGestureStart(at - handle.At, free);
    case THandleKind::Corner: {
        if (item.Kind != TItemKind::Object || item.Entry >= desc.Objects.size())
            return false;
        // Corners are kept relative to the item's place, which may itself be off the grid: with X
        // 10.3 and grid 0.5, a drag to 12.4 lands on 12.5 and stores 2.2.
        const TObjectDesc &o = desc.Objects[item.Entry];
        // The corner lands on the grid of the world, where the table maker sees it.
        const b2Vec2 corner(static_cast<float>(Tidy(Snapped(Decimal(at.x), grid) - Decimal(o.X))),
                            static_cast<float>(Tidy(Snapped(Decimal(at.y), grid) - Decimal(o.Y))));
        return table.MoveCorner(itemIndex, handle.Corner, corner);
    }
    case THandleKind::KickEdge: {
        if (item.Kind != TItemKind::Object || item.Entry >= desc.Objects.size())
            return false;
        const TObjectDesc &o = desc.Objects[item.Entry];
        int nearest = 0;
        double distance = 0;
        for (int a = 0; a < 3; ++a)
        {
            // Edge a runs from corner a to the next, the last one back to corner 0; on a tie the
            // lower number wins.
            const double d = DistanceToSegment(at, CornerAt(o, a), CornerAt(o, (a + 1) % 3));
            if (a == 0 || d < distance)
            {
                nearest = a;
                distance = d;
            }
        }
        // The new edge runs the same way round the triangle as the old one (a mirrored copy runs the other
        // way, and keeps doing so).
        const bool counterClockwise = (o.KickTo - o.KickFrom + 3) % 3 == 1;
        // With edge 2 nearest, a kicking edge that ran 0 to 1 becomes 2 to 0, and one that ran 1
        // to 0 becomes 0 to 2.
        const int from = counterClockwise ? nearest : (nearest + 1) % 3;
        const int to = counterClockwise ? (nearest + 1) % 3 : nearest;
        if ((from == o.KickFrom && to == o.KickTo) || (from == o.KickTo && to == o.KickFrom))
            return true;
        return table.MoveKickEdge(itemIndex, from, to);
    }
    case THandleKind::Number: {
        const std::optional<double> value = HandleValue(table, itemIndex, handle.Key, at, free);
        const std::optional<double> now = Field(desc, item, handle.Key, -1);
        // No direction or no change counts as done, not as refused, and makes no edit.
        if (!value || !now || *value == *now)
            return true;
        return table.SetNumber(itemIndex, handle.Key, *value);
    }
    case THandleKind::Frame:
        break;
    }
    return false;
}

std::optional<double> HandleValue(const TStudioTable &table, size_t itemIndex, const std::string &key,
                                  b2Vec2 at, bool free)
{
    const TSourceItem &item = table.Items()[itemIndex];
    const TTableDesc &desc = table.Load().Table;
    const b2Vec2 d = at - ShapeOf(desc, item).Centre;
    double value = 0;
    if (key == "radius")
        value = d.Length();
    else if (key == "hx" || key == "hy")
    {
        // Projects the offset onto the box's own axis, so moving across that axis changes nothing;
        // abs lets the handle be dragged through the centre. At 90 degrees an offset of (0.2, 4)
        // gives hx 4 and hy 0.2.
        const double a = Field(desc, item, "angle", -1).value_or(0) * M_PI / 180;
        value = key == "hx" ? std::abs(d.x * std::cos(a) + d.y * std::sin(a))
                            : std::abs(-d.x * std::sin(a) + d.y * std::cos(a));
    }
    else
    {
        // So near the centre the direction means nothing (atan2 gives 0 for a zero offset), and
        // the item would jump to it.
        if (d.Length() < 1e-3)
            return std::nullopt;
        value = std::atan2(d.y, d.x) * 180 / M_PI;
        return free ? Tidy(value) : std::round(value);
    }
    // 3.27 becomes 3.3, while 0.02 rounds to 0 and is raised to 0.1.
    return free ? Tidy(value) : std::max(0.1, std::round(value * 10) / 10);
}
