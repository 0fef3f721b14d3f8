#include "table/pin_table_warnings.h"

#include "presentation/eng_draw.h"
#include "table/pin_ball.h"
#include "table/pin_map.h"
#include "table/pin_object_shapes.h"
#include "table/pin_table_geometry.h"
#include "table/pin_table_reach.h"
#include "table/pin_table_text.h"
#include "table/pin_toml_reader.h"

#include <box2d/b2_common.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// A length or a place as the warnings write it: to two decimals.
std::string Num(double value)
{
    const double rounded = std::round(value * 100) / 100;
    return NumberText(rounded == 0 ? 0 : rounded);
}

std::string At(TPoint p)
{
    std::string text = "(";
    text += Num(p.X);
    text += ", ";
    text += Num(p.Y);
    text += ")";
    return text;
}

// Where each part of the table stands in its file: the tables of the walls and the objects in the order the
// loader keeps them, and the top-level tables.
class TPlaces
{
  public:
    TPlaces(const TTableDesc &table, std::string_view text)
    {
        const bool ascii = std::none_of(text.begin(), text.end(),
                                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        std::string shielded;
        if (!ascii)
        {
            shielded = ShieldLetters(text);
            text = shielded;
        }
        Parsed = toml::parse(text);
        if (!Parsed)
            return;
        const toml::table &root = Parsed.table();
        Root = &root;
        // Every other array of tables holds objects, whatever its kind's key; the loader keeps them in the
        // order of the file.
        for (const auto &[key, node] : root)
        {
            if (!node.is_array_of_tables())
                continue;
            std::vector<const toml::table *> &list = key == "walls" ? Walls : Objects;
            if (key == "flippers" || key == "groups")
                continue;
            for (const toml::node &entry : *node.as_array())
                list.push_back(entry.as_table());
        }
        std::stable_sort(Objects.begin(), Objects.end(), [](const toml::table *a, const toml::table *b) {
            const auto &p = a->source().begin, &q = b->source().begin;
            return p.line != q.line ? p.line < q.line : p.column < q.column;
        });
        if (Walls.size() != table.Walls.size() || Objects.size() != table.Objects.size())
            Walls.clear(), Objects.clear(), Root = nullptr;
    }

    // The place of the element's table, or of its key when it has one.
    TTableError Element(bool wall, size_t element, std::string_view key = {}) const
    {
        const std::vector<const toml::table *> &list = wall ? Walls : Objects;
        return Of(element < list.size() ? list[element] : nullptr, key);
    }
    // The place of a top-level table (`ball`, `lower`), or of one of its keys.
    TTableError Top(std::string_view name, std::string_view key = {}) const
    {
        return Of(Root != nullptr ? Root->get_as<toml::table>(name) : nullptr, key);
    }
    // The place of a top-level key (`name`).
    TTableError Key(std::string_view key) const
    {
        return Of(Root, key);
    }
    // The place of each block written under a top-level array-of-tables key.
    std::vector<TTableError> Blocks(std::string_view key) const
    {
        std::vector<TTableError> places;
        if (const toml::array *array = Root != nullptr ? Root->get_as<toml::array>(key) : nullptr)
            for (const toml::node &entry : *array)
                places.push_back(Of(entry.as_table(), {}));
        return places;
    }
    TTableError Flipper(size_t i) const
    {
        const toml::array *flippers = Root != nullptr ? Root->get_as<toml::array>("flippers") : nullptr;
        return Of(flippers != nullptr && i < flippers->size() ? flippers->get(i)->as_table() : nullptr, {});
    }

  private:
    static TTableError Of(const toml::table *table, std::string_view key)
    {
        if (table == nullptr)
            return {};
        const toml::node *node = key.empty() ? nullptr : table->get(key);
        const toml::source_region &where = node != nullptr ? node->source() : table->source();
        return {static_cast<int>(where.begin.line), static_cast<int>(where.begin.column), ""};
    }

    toml::parse_result Parsed;
    const toml::table *Root = nullptr;
    std::vector<const toml::table *> Walls, Objects;
};

class TWarner
{
  public:
    TWarner(const TTableDesc &table, std::string_view text, const std::vector<TKeyWarning> &more)
        : More(more), Table(table), Places(table, text), Shapes(TableShapes(table)),
          Reach(FloodReach(table, Shapes, kBallRadius, true))
    {
    }

    std::vector<TTableError> Run()
    {
        for (const TKeyWarning &warning : More)
            Warn(Places.Key(warning.Key), warning.Message);
        CheckOldKeys();
        CheckBallStart();
        CheckParts();
        CheckFlippers();
        CheckObjectsReached();
        CheckStrips();
        CheckPairs();
        std::stable_sort(Warnings.begin(), Warnings.end(), [](const TTableError &a, const TTableError &b) {
            return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
        });
        return std::move(Warnings);
    }

  private:
    const std::vector<TKeyWarning> &More;

    void Warn(TTableError place, std::string message)
    {
        place.Message = std::move(message);
        Warnings.push_back(std::move(place));
    }

    // The slingshots' first key is still read; a file to share is better written in the new one.
    void CheckOldKeys()
    {
        // One cause, one message: at the first block, counting the others.
        const std::vector<TTableError> blocks = Places.Blocks("huinya");
        if (blocks.empty())
            return;
        Warn(blocks.front(), "`[[huinya]]` is the slingshots' old key (" + std::to_string(blocks.size()) +
                                 (blocks.size() == 1 ? " block" : " blocks") +
                                 " in this file); write `[[slingshots]]`, which reads the same");
    }

    std::string Name(const TShape &shape) const
    {
        return ElementName(Table, shape.Wall, shape.Element);
    }

    TTableError PlaceOf(const TShape &shape) const
    {
        return Places.Element(shape.Wall, shape.Element);
    }

    // A touch found on the grid: the ball's centre within its radius of the shape, give or take a cell.
    double Touch() const
    {
        return kBallRadius + Reach.Cell;
    }

    void CheckBallStart()
    {
        const TPoint start = {Table.BallStart.x, Table.BallStart.y};
        if (Reach.NoRoomAtStart)
        {
            std::string near;
            double least = 0;
            for (const TShape &shape : Shapes.Shapes)
                if (shape.Solid && (near.empty() || PointDistance(shape, start) < least))
                    least = PointDistance(shape, start), near = Name(shape);
            Warn(Places.Top("ball"), "the ball's start " + At(start) +
                                         " leaves no room for the ball (radius " + Num(kBallRadius) +
                                         "): it overlaps " + near +
                                         "; the checks of where the ball goes are left out");
        }
        for (const TShape &shape : Shapes.Shapes)
        {
            if (shape.Solid || shape.Wall)
                continue;
            const uint8_t kind = Table.Objects[shape.Element].Kind;
            if ((kind == KindHole || kind == KindTrigger) && PointDistance(shape, start) < kBallRadius)
                Warn(Places.Top("ball"), "the ball's start " + At(start) + " lies in " + Name(shape) +
                                             "'s sensor: it " + (kind == KindHole ? "catches" : "sets off") +
                                             " the ball before the first shot");
        }
        const TPoint pivot = {Table.FlipperPivots[0].x, Table.FlipperPivots[0].y};
        if (!WithinBatSweep(pivot, start, kBallRadius))
            Warn(Places.Top("ball"), "the ball's start " + At(start) +
                                         " is out of the lower bat's reach (it sweeps " + Num(BatReach()) +
                                         " around its pivot " + At(pivot) +
                                         "): the ball starts asleep there and no bat can play it");
    }

    void CheckFlippers()
    {
        static const char *const kWhich[2] = {"lower", "upper"};
        for (size_t i = 0; i < 2; ++i)
        {
            const TPoint pivot = {Table.FlipperPivots[i].x, Table.FlipperPivots[i].y};
            if (i == 0 && pivot.Y > Table.Lower.Edge)
                Warn(Places.Flipper(i), "the lower flipper's pivot " + At(pivot) +
                                            " lies above the lower part's top (" + Num(Table.Lower.Edge) +
                                            "): the bat is out of its part");
            if (i == 1 && pivot.Y < Table.Upper.Edge)
                Warn(Places.Flipper(i), "the upper flipper's pivot " + At(pivot) +
                                            " lies below the upper part's bottom (" + Num(Table.Upper.Edge) +
                                            "): the bat is out of its part");
            if (Reach.NoRoomAtStart)
                continue;
            bool reached = false;
            const double reach = BatReach() + Touch();
            int c0, r0, c1, r1;
            Reach.CellRange({pivot.X - reach, pivot.Y - reach, pivot.X + reach, pivot.Y + reach}, c0, r0, c1,
                            r1);
            for (int row = r0; row <= r1 && !reached; ++row)
                for (int column = c0; column <= c1 && !reached; ++column)
                    reached = Reach.IsReached(column, row) &&
                              WithinBatSweep(pivot, Reach.CellCentre(column, row), Touch());
            // An upper part out of reach is one message, not also one for each thing in it.
            if (!reached && (i == 0 || UpperReached))
                Warn(Places.Flipper(i), std::string("the ball cannot reach the ") + kWhich[i] + " flipper (" +
                                            std::to_string(i) + ") from its start, even with the gate open");
        }
    }

    // The lowest reached cell above the line, if any.
    std::optional<TPoint> ReachedAbove(const TReachGrid &grid, double y) const
    {
        int c0, r0, c1, r1;
        grid.CellRange(
            {grid.Left, y, grid.Left + grid.Columns * grid.Cell, grid.Bottom + grid.Rows * grid.Cell}, c0, r0,
            c1, r1);
        for (int row = r0; row <= r1; ++row)
            for (int column = c0; column <= c1; ++column)
                if (grid.IsReached(column, row) && grid.CellCentre(column, row).Y > y)
                    return grid.CellCentre(column, row);
        return std::nullopt;
    }

    void CheckParts()
    {
        // What a view shows: the frame's height around the camera's place.
        const double half = kFrameCentreY / kPixelsPerUnit;
        const struct
        {
            const char *Key;
            const TTablePart &Part;
            double From, To;
        } parts[2] = {{"lower", Table.Lower, Table.Bottom, Table.Lower.Edge},
                      {"upper", Table.Upper, Table.Upper.Edge, Table.Top}};
        for (const auto &p : parts)
        {
            const double low = kCameraLift - p.Part.View - half, high = kCameraLift - p.Part.View + half;
            if (p.From < low - 0.005 || p.To > high + 0.005)
                Warn(Places.Top(p.Key, "view"),
                     std::string(p.Key) + ".view " + Num(p.Part.View) + " shows y from " + Num(low) + " to " +
                         Num(high) + ", but the " + p.Key + " part runs from " + Num(p.From) + " to " +
                         Num(p.To) + ": " +
                         (p.From < low && p.To > high
                              ? "the part is taller than a view"
                              : "a view of " +
                                    Num(p.From < low ? -(p.From + half - kCameraLift)
                                                     : -(p.To - half - kCameraLift)) +
                                    " would show its " + (p.From < low ? "bottom" : "top")));
        }
        if (Reach.NoRoomAtStart)
            return;
        UpperReached = ReachedAbove(Reach, Table.Lower.Edge).has_value();
        if (!UpperReached)
            Warn(Places.Top("upper"), "the ball cannot reach the upper part (above the lower part's top, " +
                                          Num(Table.Lower.Edge) +
                                          ") from its start, even with the gate open");
        else if (const auto it = std::find_if(Table.Walls.begin(), Table.Walls.end(),
                                              [](const TWallDesc &w) { return w.Gate; });
                 it != Table.Walls.end())
        {
            if (const std::optional<TPoint> leak = ReachedAbove(GateClosedReach(), Table.Lower.Edge))
                Warn(Places.Element(true, static_cast<size_t>(it - Table.Walls.begin())),
                     "the gate (wall " + std::to_string(it->Slot) +
                         ") does not close the lower part: with it shut a ball still rises above the lower "
                         "part's top (" +
                         Num(Table.Lower.Edge) + "), at " + At(*leak));
        }
    }

    void CheckObjectsReached()
    {
        if (Reach.NoRoomAtStart)
            return;
        std::vector<bool> reached(Table.Objects.size(), false);
        for (const TShape &shape : Shapes.Shapes)
            if (!shape.Wall && !shape.Solid && !reached[shape.Element])
                // What lies wholly in an upper part out of reach is told by that part's message.
                reached[shape.Element] = (!UpperReached && shape.Box.MinY > Table.Lower.Edge) ||
                                         ReachesShape(Reach, shape, Touch());
        for (size_t i = 0; i < Table.Objects.size(); ++i)
            if (!reached[i])
                Warn(Places.Element(false, i), "the ball cannot reach " + ElementName(Table, false, i) +
                                                   " from its start, even with the gate open");
    }

    void CheckStrips()
    {
        for (size_t i = 0; i < Table.Objects.size(); ++i)
        {
            const TObjectDesc &o = Table.Objects[i];
            if (o.Kind != KindHuinya)
                continue;
            const b2Vec2 edge = o.Corners[o.KickTo] - o.Corners[o.KickFrom];
            const double edgeAngle = std::atan2(edge.y, edge.x) * 180 / kPi;
            // The strip lies along the edge when its ends stay within its own half-thickness of it.
            const TShapeGeometry strip = ObjectShapes(o).Parts[0].Geometry; // the strip, built first
            const double off = strip.Hx * std::abs(std::sin((o.Angle - edgeAngle) * kPi / 180));
            if (off > strip.Hy)
                Warn(Places.Element(false, i, "strip_angle"),
                     ElementName(Table, false, i) + "'s `strip_angle` " + Num(o.Angle) +
                         " does not lie along its kicking edge (corner " + std::to_string(o.KickFrom) +
                         " to corner " + std::to_string(o.KickTo) + ", at " + Num(edgeAngle) +
                         "): the strip's ends stand " + Num(off) + " off the edge; write " + Num(edgeAngle));
        }
    }

    // Gaps narrower than the ball that it can reach, and overlaps, between the solid shapes of two elements.
    // The shapes are swept in the order of their left edges, so only pairs whose boxes come within the
    // ball's diameter of each other are measured; a pair of elements (a hole's cup is three boxes) is told
    // once, by the closest of their shapes.
    void CheckPairs()
    {
        const double diameter = 2 * kBallRadius;
        std::vector<const TShape *> solids;
        for (const TShape &shape : Shapes.Shapes)
            if (shape.Solid)
                solids.push_back(&shape);
        std::sort(solids.begin(), solids.end(),
                  [](const TShape *a, const TShape *b) { return a->Box.MinX < b->Box.MinX; });
        struct TMeeting
        {
            const TShape *A, *B; // the closest pair of their shapes, B the later in the file
            double Distance;
            std::vector<std::pair<const TShape *, const TShape *>> Close; // every pair within the diameter
        };
        std::vector<TMeeting> meetings;
        std::map<std::pair<size_t, size_t>, size_t> byElements;
        auto sameElement = [](const TShape *a, const TShape *b) {
            return a->Wall == b->Wall && a->Element == b->Element;
        };
        for (size_t i = 0; i < solids.size(); ++i)
            for (size_t j = i + 1; j < solids.size() && solids[j]->Box.MinX < solids[i]->Box.MaxX + diameter;
                 ++j)
            {
                const TShape *a = solids[i], *b = solids[j];
                if (sameElement(a, b) || b->Box.MinY > a->Box.MaxY + diameter ||
                    a->Box.MinY > b->Box.MaxY + diameter)
                    continue;
                // Walls are joined by overlapping them: that is how a table is built, not a fault.
                const double distance = ShapeDistance(*a, *b);
                if (distance >= diameter || (a->Wall && b->Wall && distance <= 0))
                    continue;
                if (Later(a, b))
                    std::swap(a, b);
                const auto [at, added] = byElements.try_emplace({Key(*a), Key(*b)}, meetings.size());
                if (added)
                    meetings.push_back({a, b, distance, {}});
                TMeeting &m = meetings[at->second];
                if (distance < m.Distance)
                    m.A = a, m.B = b, m.Distance = distance;
                m.Close.push_back({a, b});
            }
        for (TMeeting &m : meetings)
        {
            if (m.Distance < -b2_linearSlop)
                Warn(PlaceOf(*m.B),
                     Name(*m.A) + " and " + Name(*m.B) + " overlap (by " + Num(-m.Distance) + ")");
            else if (m.Distance > b2_linearSlop && !Reach.NoRoomAtStart && ReachesBoth(m.Close))
            {
                TPoint onA, onB;
                ClosestPoints(*m.A, *m.B, onA, onB);
                Warn(PlaceOf(*m.B), "a gap of " + Num(m.Distance) + " between " + Name(*m.A) + " and " +
                                        Name(*m.B) + " at " + At({(onA.X + onB.X) / 2, (onA.Y + onB.Y) / 2}) +
                                        ", narrower than the ball (" + Num(diameter) +
                                        " across), which the ball reaches: it can wedge there");
            }
        }
    }

    // One number per wall or object.
    size_t Key(const TShape &shape) const
    {
        return shape.Wall ? shape.Element : Table.Walls.size() + shape.Element;
    }

    bool Later(const TShape *a, const TShape *b) const
    {
        const TTableError p = PlaceOf(*a), q = PlaceOf(*b);
        if (p.Line != q.Line)
            return p.Line > q.Line;
        if (p.Column != q.Column)
            return p.Column > q.Column;
        // No places: walls come first in the file's order of building.
        return a->Wall != b->Wall ? b->Wall : a->Element > b->Element;
    }

    // The fill with the gate shut, made when first asked for.
    const TReachGrid &GateClosedReach()
    {
        if (!ClosedReach)
            ClosedReach = FloodReach(Table, Shapes, kBallRadius, false);
        return *ClosedReach;
    }

    // A reached place where a ball touches both elements, around the gaps between their close shapes. The
    // gate is solid only while shut, so a gap beside it counts where the ball goes with the gate shut.
    bool ReachesBoth(const std::vector<std::pair<const TShape *, const TShape *>> &close)
    {
        const double around = Touch();
        for (const auto &[a, b] : close)
        {
            const bool gate =
                (a->Wall && Table.Walls[a->Element].Gate) || (b->Wall && Table.Walls[b->Element].Gate);
            const TReachGrid &grid = gate ? GateClosedReach() : Reach;
            TPoint onA, onB;
            ClosestPoints(*a, *b, onA, onB);
            const TBounds box = {std::min(onA.X, onB.X) - around, std::min(onA.Y, onB.Y) - around,
                                 std::max(onA.X, onB.X) + around, std::max(onA.Y, onB.Y) + around};
            int c0, r0, c1, r1;
            grid.CellRange(box, c0, r0, c1, r1);
            for (int row = r0; row <= r1; ++row)
                for (int column = c0; column <= c1; ++column)
                    if (grid.IsReached(column, row) && Touches(*a, grid.CellCentre(column, row), around) &&
                        Touches(*b, grid.CellCentre(column, row), around))
                        return true;
        }
        return false;
    }

    // A ball centred at the point touches the shape's element (any of its solid shapes, which stand together
    // in the list).
    bool Touches(const TShape &of, TPoint point, double distance) const
    {
        const std::vector<TShape> &all = Shapes.Shapes;
        const auto same = [&of](const TShape &s) { return s.Wall == of.Wall && s.Element == of.Element; };
        size_t first = static_cast<size_t>(&of - all.data()), last = first;
        while (first > 0 && same(all[first - 1]))
            --first;
        while (last + 1 < all.size() && same(all[last + 1]))
            ++last;
        for (size_t i = first; i <= last; ++i)
            if (all[i].Solid && PointDistance(all[i], point) <= distance)
                return true;
        return false;
    }

    const TTableDesc &Table;
    TPlaces Places;
    TTableShapes Shapes;
    TReachGrid Reach;
    std::optional<TReachGrid> ClosedReach;
    bool UpperReached = true;
    std::vector<TTableError> Warnings;
};
} // namespace

std::vector<TTableError> TableWarnings(const TTableDesc &table, std::string_view text,
                                       const std::vector<TKeyWarning> &more)
{
    std::vector<TTableError> warnings = TWarner(table, text, more).Run();
    // As with errors, a table that warns of everything is told so once the list is long.
    if (warnings.size() > kMaxErrors)
    {
        const size_t more = warnings.size() - kMaxErrors;
        warnings.resize(kMaxErrors + 1);
        warnings.back().Message = std::to_string(more) + " more warnings are not listed";
    }
    for (TTableError &warning : warnings)
        warning.Message = EscapeControls(warning.Message);
    return warnings;
}

std::string FormatTableWarning(const std::string &path, const TTableError &warning)
{
    const std::string where = EscapeControls(path);
    if (warning.Line == 0)
        return where + ": warning: " + warning.Message;
    return where + ":" + std::to_string(warning.Line) + ":" + std::to_string(warning.Column) +
           ": warning: " + warning.Message;
}
