/*
 * Reads single fields out of a table description, computes new values for them and turns whole
 * walls and objects into pairs of key and text. Arithmetic goes through Decimal and Tidy, so a
 * result has the short decimal a person would type; Sum, StripAngleAlong and MirroredObject build
 * on them. Field, WallValues and ObjectValues have to agree on which kind has which key. No state
 * is kept, and the descriptions passed in are left unchanged.
 */
#include "studio/pin_table_values.h"

#include "table/pin_map.h"

#include <charconv>
#include <cmath>

bool IsIntegerKey(std::string_view key)
{
    return key == "index" || key == "slot" || key == "points" || key == "kick_from" || key == "kick_to";
}

bool IsDoubleKey(const TSourceItem &item, std::string_view key)
{
    return item.Kind == TItemKind::Object &&
           (key == "radius" || key == "angle" || key == "kick_angle" || key == "strip_angle");
}

std::optional<double> Field(const TTableDesc &table, const TSourceItem &item, std::string_view key, int sub)
{
    switch (item.Kind)
    {
    case TItemKind::Ball:
    case TItemKind::Flipper: {
        const b2Vec2 &p = item.Kind == TItemKind::Ball ? table.BallStart : table.FlipperPivots[item.Entry];
        if (key == "x")
            return p.x;
        if (key == "y")
            return p.y;
        return std::nullopt;
    }
    case TItemKind::Wall: {
        if (item.Entry >= table.Walls.size())
            return std::nullopt;
        const TWallDesc &w = table.Walls[item.Entry];
        const std::pair<std::string_view, double> fields[] = {
            {"slot", w.Slot},   {"gate", w.Gate}, {"x", w.X},  {"y", w.Y},
            {"angle", w.Angle}, {"hx", w.Hx},     {"hy", w.Hy}};
        for (const auto &[name, value] : fields)
            if (name == key)
                return value;
        return std::nullopt;
    }
    case TItemKind::Object:
        break;
    }
    if (item.Entry >= table.Objects.size())
        return std::nullopt;
    const TObjectDesc &o = table.Objects[item.Entry];
    if (key == "index")
        return o.Index;
    if (key == "x")
        return o.X;
    if (key == "y")
        return o.Y;
    // A speeder has no points: the key goes on to its case below, matches nothing there and ends
    // as empty, in step with ObjectValues.
    if (key == "points" && o.Kind != KindSpeeder)
        return o.Points;
    switch (o.Kind)
    {
    case KindCylinder:
    case KindHole:
    case KindTrigger:
        if (key == "radius")
            return o.Radius;
        if (o.Kind == KindHole && key == "kick_angle")
            return o.Angle;
        if (o.Kind == KindTrigger && key == "bonus")
            return o.Bonus;
        break;
    case KindSpeeder:
    case KindKicker:
        if (key == "hx")
            return o.Hx;
        if (key == "hy")
            return o.Hy;
        if (key == "angle")
            return o.Angle;
        break;
    case KindHuinya:
        // Even sub is the x and odd the y of corner sub / 2, so 3 is the y of corner 1. Outside 0
        // to 5 the key counts as absent.
        if (key == "corners" && sub >= 0 && sub < 6)
            return sub % 2 == 0 ? o.Corners[sub / 2].x : o.Corners[sub / 2].y;
        if (key == "kick_from")
            return o.KickFrom;
        if (key == "kick_to")
            return o.KickTo;
        if (key == "strip_angle")
            return o.Angle;
        break;
    default:
        break;
    }
    return std::nullopt;
}

double Tidy(double value)
{
    char buffer[64];
    // Writing 15 digits and reading them back gives the double nearest the short decimal: 0.1 +
    // 0.2 is 0.30000000000000004 and comes back as 0.3.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    double tidy = value;
    std::from_chars(buffer, written.ptr, tidy);
    return tidy;
}

double Decimal(float value)
{
    // Widening 0.1f directly gives about 0.100000001490; going through its shortest text gives the
    // double 0.1, so sums start from the decimal as written.
    const std::string text = FloatText(value);
    double decimal = value;
    std::from_chars(text.data(), text.data() + text.size(), decimal);
    return decimal;
}

float Sum(float value, double add)
{
    return static_cast<float>(Tidy(Decimal(value) + add));
}

double WrapAngle(double degrees)
{
    // Takes off whole turns only, so the direction stays: 450 becomes 90 and -400 becomes -40.
    // Both ends are kept; 360 does not become 0.
    while (degrees > 360)
        degrees -= 360;
    while (degrees < -360)
        degrees += 360;
    return degrees;
}

namespace
{
// The strip's half-length on an edge (the edge's length / 2.2, as the loader builds it) and half-thickness.
double StripHalfLength(const b2Vec2 &from, const b2Vec2 &to)
{
    return static_cast<float>(
        std::hypot(static_cast<double>(to.x) - from.x, static_cast<double>(to.y) - from.y) / 2.2);
}
constexpr double kStripHalfThickness = 0.25;

double EdgeAngle(const b2Vec2 &from, const b2Vec2 &to)
{
    return std::atan2(static_cast<double>(to.y) - from.y, static_cast<double>(to.x) - from.x) * 180 / M_PI;
}

} // namespace

bool StripLiesAlong(const TObjectDesc &huinya)
{
    // The corner numbers are checked first because they index the three corners below.
    if (huinya.KickFrom < 0 || huinya.KickFrom > 2 || huinya.KickTo < 0 || huinya.KickTo > 2)
        return false;
    const b2Vec2 &from = huinya.Corners[huinya.KickFrom], &to = huinya.Corners[huinya.KickTo];
    // Half-length times the sine of the angle between strip and edge is how far a strip end stands
    // off the edge. The absolute value lets a strip turned by 180 degrees pass too.
    return StripHalfLength(from, to) *
               std::abs(std::sin((huinya.Angle - EdgeAngle(from, to)) * M_PI / 180)) <=
           kStripHalfThickness;
}

double StripAngleAlong(const b2Vec2 corners[3], int from, int to, double near)
{
    const double edge = EdgeAngle(corners[from], corners[to]);
    // Adds the number of half turns that lands closest to near: with an edge at -63.43 and near at
    // 100, 163.43 / 180 rounds to 1, which gives 116.57.
    const double exact = edge + 180 * std::round((near - edge) / 180);
    const double halfLength = StripHalfLength(corners[from], corners[to]);
    for (double step = 1; step >= 1e-6; step /= 10)
    {
        const double angle = Tidy(std::round(exact / step) * step);
        // Whole degrees are off by at most 0.5, which meets this limit of 0.125 for a half-length
        // up to about 14.3; a longer strip may need tenths or finer. The limit is half of what
        // StripLiesAlong accepts, which leaves a margin.
        if (halfLength * std::abs(std::sin((angle - edge) * M_PI / 180)) <= kStripHalfThickness / 2)
            return WrapAngle(angle);
    }
    return WrapAngle(Tidy(exact));
}

std::string CornersText(const b2Vec2 corners[3])
{
    std::string text = "[";
    for (int i = 0; i < 3; ++i)
        text += std::string(i == 0 ? "" : ", ") + "[" + FloatText(corners[i].x) + ", " +
                FloatText(corners[i].y) + "]";
    return text + "]";
}

TValues WallValues(const TWallDesc &w)
{
    TValues values = {{"slot", std::to_string(w.Slot)}};
    if (w.Gate)
        values.push_back({"gate", "true"});
    values.insert(values.end(), {{"x", FloatText(w.X)},
                                 {"y", FloatText(w.Y)},
                                 {"angle", FloatText(w.Angle)},
                                 {"hx", FloatText(w.Hx)},
                                 {"hy", FloatText(w.Hy)}});
    return values;
}

TValues ObjectValues(const TObjectDesc &o)
{
    // Pairs are written in the order they are pushed, so bonus has to go in between index and x.
    TValues values = {{"index", std::to_string(o.Index)}};
    if (o.Kind == KindTrigger && o.Bonus)
        values.push_back({"bonus", "true"});
    values.insert(values.end(), {{"x", FloatText(o.X)}, {"y", FloatText(o.Y)}});
    switch (o.Kind)
    {
    case KindCylinder:
    case KindTrigger:
        values.push_back({"radius", DoubleText(Tidy(o.Radius))});
        break;
    case KindHole:
        values.push_back({"radius", DoubleText(Tidy(o.Radius))});
        values.push_back({"kick_angle", DoubleText(Tidy(o.Angle))});
        break;
    case KindHuinya:
        values.push_back({"corners", CornersText(o.Corners)});
        values.push_back({"kick_from", std::to_string(o.KickFrom)});
        values.push_back({"kick_to", std::to_string(o.KickTo)});
        values.push_back({"strip_angle", DoubleText(Tidy(o.Angle))});
        break;
    case KindSpeeder:
    case KindKicker:
        values.push_back({"hx", FloatText(o.Hx)});
        values.push_back({"hy", FloatText(o.Hy)});
        values.push_back({"angle", DoubleText(Tidy(o.Angle))});
        break;
    default:
        break;
    }
    if (o.Kind != KindSpeeder)
        values.push_back({"points", std::to_string(o.Points)});
    return values;
}

const char *ObjectKey(uint8_t kind)
{
    switch (kind)
    {
    case KindCylinder:
        return "cylinders";
    case KindHole:
        return "holes";
    case KindTrigger:
        return "triggers";
    case KindHuinya:
        return "slingshots";
    case KindKicker:
        return "kickers";
    default:
        break;
    }
    // Also the answer for a kind that matches no case, just as NewObject turns such a kind into a
    // speeder.
    return "speeders";
}

TObjectDesc MirroredObject(TObjectDesc o, float centre)
{
    // Mirroring is 2 * centre - x: an object at 5 mirrored across 1 goes to -3.
    o.X = Sum(-o.X, 2 * Decimal(centre));
    switch (o.Kind)
    {
    // The subtraction can leave the allowed range: an angle of -270 gives 450, which WrapAngle
    // brings back to 90.
    case KindHole:
    case KindSpeeder:
        // A direction: (cos a, sin a) mirrored is (-cos a, sin a).
        o.Angle = WrapAngle(Tidy(180 - o.Angle));
        break;
    case KindKicker:
        o.Angle = -o.Angle;
        break;
    case KindHuinya: {
        // The new place of each corner. A kick from 1 to 0 becomes one from 2 to 0; both numbers
        // must be 0 to 2, since they index this array.
        const int moved[3] = {0, 2, 1};
        // The copy is needed because writing the mirror of corner 1 into place 2 would overwrite
        // corner 2 before it is read.
        const b2Vec2 corners[3] = {o.Corners[0], o.Corners[1], o.Corners[2]};
        // Only the sign of x flips, as the centre has gone into o.X already. Adding 0.0f turns the
        // -0 that comes from negating a zero into plain 0.
        for (int i = 0; i < 3; ++i)
            o.Corners[moved[i]].Set(-corners[i].x + 0.0f, corners[i].y);
        o.KickFrom = moved[o.KickFrom];
        o.KickTo = moved[o.KickTo];
        o.Angle = -o.Angle;
        break;
    }
    default:
        break;
    }
    return o;
}

TWallDesc NewWall(int32_t slot, b2Vec2 at)
{
    TWallDesc wall;
    wall.Slot = slot;
    wall.X = at.x;
    wall.Y = at.y;
    wall.Hx = 3;
    wall.Hy = 0.5f;
    return wall;
}

TObjectDesc NewObject(uint8_t kind, int32_t index, b2Vec2 at)
{
    TObjectDesc o;
    o.Kind = kind;
    o.Index = index;
    o.X = at.x;
    o.Y = at.y;
    switch (kind)
    {
    case KindCylinder:
        o.Radius = 1.5;
        o.Points = 100;
        break;
    case KindHole:
        o.Radius = 1.5;
        o.Angle = 90;
        o.Points = 500;
        break;
    case KindTrigger:
        o.Radius = 1;
        o.Points = 100;
        break;
    case KindHuinya:
        // The edge from corner 1 at (0, 6) to corner 0 at (3, 0) has the angle atan2(-6, 3), about
        // -63.43 degrees, the strip angle set below. If the corners or kick numbers change, the
        // angle has to follow, or the strip no longer lies along the edge.
        o.Corners[0].Set(3, 0);
        o.Corners[1].Set(0, 6);
        o.Corners[2].Set(0, 2);
        o.KickFrom = 1;
        o.KickTo = 0;
        o.Angle = -63.43;
        o.Points = 50;
        break;
    case KindKicker:
        o.Hx = 3;
        o.Hy = 0.5f;
        o.Points = 20;
        break;
    default:
        // Overwrites a kind that matched no case, so the fields set here fit the kind returned. An
        // angle of 90 is the direction (0, 1).
        o.Kind = KindSpeeder;
        o.Hx = 2;
        o.Hy = 2;
        o.Angle = 90;
        break;
    }
    return o;
}
