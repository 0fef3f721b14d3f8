/*
 * Turns the text of a TOML table into a TTableDesc, and keeps the table in play. LoadTableText
 * prepares the bytes and parses them; TTableReader then walks the parsed tree, filling the
 * description and gathering faults with their line and column instead of stopping at the first.
 * Later steps of the reader lean on earlier ones: positions on the bounds, groups on the object
 * indices, the free-space checks on walls and objects. Sizes that Box2D would refuse are answered
 * with the least size that works, found by trying the real shapes. The built-in table takes the
 * same path and stands in until another is chosen.
 */
#include "table/pin_table_file.h"

#include "engine/eng_file.h"
#include "table/pin_map.h"
#include "table/pin_object_shapes.h"
#include "table/pin_table_text.h"
#include "table/pin_toml_reader.h"
#include "table/pin_toml_syntax.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>

namespace
{
constexpr double kMaxCoordinate = 1000;
constexpr double kMaxRadius = 20;
// Bounds the slingshot corners too, and the message in ReadHuinyaShape spells out the 100, so the
// two change together.
constexpr double kMaxHalfExtent = 100;
constexpr double kMaxAngle = 360;
// Must stay within int32_t, as ReadObject narrows the points to that type.
constexpr int64_t kMaxPoints = 1000000;
constexpr size_t kMaxTitleLength = 100;
constexpr size_t kMaxAuthorLength = 100;
constexpr size_t kMaxVersionLength = 40;
constexpr size_t kMaxDescriptionLength = 1000;

// One top-level array of the file that holds objects: its key, the kind its entries become, and
// the keys an entry may have. Two specs may share a kind, as the two slingshot keys do.
struct TKindSpec
{
    const char *Key;
    uint8_t Kind;
    std::vector<std::string_view> Keys;
};

// A function-local table: the built-in table may be read while other units are still being initialised.
const std::vector<TKindSpec> &Kinds()
{
    // The order here does not decide the order of building, since ReadObjects sorts the entries by
    // their place in the file. ReadObjects also keeps pointers to these specs, so the list must
    // not change once made.
    static const std::vector<TKindSpec> kinds = {
        {"cylinders", KindCylinder, {"index", "x", "y", "radius", "points"}},
        {"holes", KindHole, {"index", "x", "y", "radius", "kick_angle", "points"}},
        {"triggers", KindTrigger, {"index", "x", "y", "radius", "bonus", "points"}},
        {"slingshots",
         KindHuinya,
         {"index", "x", "y", "corners", "kick_from", "kick_to", "strip_angle", "points"}},
        // The slingshots' first key, still read (TableWarnings names the new one); both keys may share a
        // file, their objects taken in the order of the file as for any two kinds.
        {"huinya",
         KindHuinya,
         {"index", "x", "y", "corners", "kick_from", "kick_to", "strip_angle", "points"}},
        {"speeders", KindSpeeder, {"index", "x", "y", "hx", "hy", "angle"}},
        {"kickers", KindKicker, {"index", "x", "y", "hx", "hy", "angle", "points"}},
    };
    return kinds;
}

// "kind[position]", with the object's own number when the file gives one: "cylinders[3] (index 5)".
std::string ObjectName(std::string_view kind, size_t position, const toml::table &table,
                       std::string_view idKey)
{
    std::string name = std::string(kind) + "[" + std::to_string(position) + "]";
    // A number that is missing or not an integer is left out; the position, counted from 0, still
    // names the entry.
    if (const toml::node *id = table.get(idKey); id != nullptr && id->is_integer())
        name += " (" + std::string(idKey) + " " + std::to_string(id->as_integer()->get()) + ")";
    return name;
}

// Orders by line, then by column, so entries written inline on one line keep their order as well.
bool Before(const toml::source_region &a, const toml::source_region &b)
{
    return a.begin.line != b.begin.line ? a.begin.line < b.begin.line : a.begin.column < b.begin.column;
}

// Narrows to the single precision the descriptions store. An absent value becomes 0, so a
// description can still be filled in after a faulty key.
float F(std::optional<double> value)
{
    return static_cast<float>(value.value_or(0));
}

// The first shape of an object that Box2D would not take: its name and why; why is empty when it takes all.
struct TShapeFault
{
    // Points at the part's name, a string literal in the shape functions, so it stays valid after
    // the temporary TObjectShapes is gone.
    const char *Part = "";
    std::string Why;
};

TShapeFault FirstShapeFault(const TObjectShapes &shapes)
{
    // Parts are tried in building order and the first refused one is reported, so one object
    // yields one shape fault at a time.
    for (int i = 0; i < shapes.Count; ++i)
        if (std::string why = ShapeFault(shapes.Parts[i].Geometry); !why.empty())
            return {shapes.Parts[i].Name, std::move(why)};
    return {};
}

// A size key of a wall or an object, and how the loader stores a value of it.
template <class TDesc> struct TSizeKey
{
    std::string_view Key;
    // Must convert the value just as the reader does, through F for a float field. Otherwise a
    // trial would test a different number from the one a typed value is stored as.
    std::function<void(TDesc &, double)> Set;
    std::function<double(const TDesc &)> Get;
    // The largest value the reader accepts for the key, so a size offered in a message is not
    // refused for its range.
    double Max;
};

// The least value of the key from `from` up to key.Max at which accepts holds, written as the shortest
// decimal within a ten-thousandth above it that is accepted when typed; nothing when even key.Max is
// refused. Growing a size never makes a shape worse.
template <class TDesc, class TAccepts>
std::optional<std::string> LeastAccepted(TDesc desc, const TSizeKey<TDesc> &key, double from,
                                         TAccepts accepts)
{
    // Works on desc, which was passed by value, so the trials leave the caller's object as it was.
    const auto acceptsAt = [&](double value) {
        key.Set(desc, value);
        return accepts(desc);
    };
    if (!acceptsAt(key.Max))
        return std::nullopt;
    // From here on `accepted` is a value that passes, and the bound sought lies between the two.
    // With a bound of 0.3 and a range of 0 to 20, the trials 10, 5, 2.5, 1.25, 0.625 and 0.3125
    // pass and 0.15625 is refused, which leaves 0.15625 to 0.3125.
    double refused = from, accepted = key.Max;
    for (int i = 0; i < 200; ++i)
    {
        const double middle = refused + (accepted - refused) / 2;
        // The middle equals one of the ends once no double lies between them, and halving further
        // would change nothing.
        if (!(middle > refused && middle < accepted))
            break;
        (acceptsAt(middle) ? accepted : refused) = middle;
    }
    // The shortest decimal near the bound that is accepted: the number offered must pass when typed.
    char text[40];
    for (int digits = 1; digits <= 17; ++digits)
    {
        // If the bound is 0.0123456, then 0.01, 0.012 and 0.0123 are refused as too small, 0.01235
        // lies more than a ten-thousandth above it, and five digits give 0.012346, which is
        // returned.
        std::snprintf(text, sizeof text, "%.*g", digits, accepted);
        const double typed = std::strtod(text, nullptr);
        if (typed <= accepted * (1 + 1e-4) && typed <= key.Max && acceptsAt(typed))
            return std::string(text);
    }
    // Seventeen significant digits read back as the same double, so this fallback names a value
    // already known to pass.
    std::snprintf(text, sizeof text, "%.17g", accepted);
    return std::string(text);
}

// Messages set keys between backquotes, and LoadTableText passes the same mark to BoundMessage; a
// different quote here would no longer match it.
std::string Backquoted(std::string_view key)
{
    std::string text = "`";
    text.append(key);
    text += '`';
    return text;
}

const std::vector<TSizeKey<TWallDesc>> &WallSizeKeys()
{
    // Both keys share the limit and the conversion that ReadWalls uses, so a trial size is stored
    // exactly as a typed one.
    static const std::vector<TSizeKey<TWallDesc>> keys = {
        {"hx", [](TWallDesc &w, double v) { w.Hx = F(v); }, [](const TWallDesc &w) { return double(w.Hx); },
         kMaxHalfExtent},
        {"hy", [](TWallDesc &w, double v) { w.Hy = F(v); }, [](const TWallDesc &w) { return double(w.Hy); },
         kMaxHalfExtent},
    };
    return keys;
}

// The keys that size an object of the kind, read as ReadObject reads them.
std::vector<TSizeKey<TObjectDesc>> ObjectSizeKeys(uint8_t kind)
{
    // The half-extents of these two kinds are held to kMaxRadius, as in ReadObject, not to the
    // larger kMaxHalfExtent of the walls.
    if (kind == KindSpeeder || kind == KindKicker)
        return {{"hx", [](TObjectDesc &o, double v) { o.Hx = F(v); },
                 [](const TObjectDesc &o) { return double(o.Hx); }, kMaxRadius},
                {"hy", [](TObjectDesc &o, double v) { o.Hy = F(v); },
                 [](const TObjectDesc &o) { return double(o.Hy); }, kMaxRadius}};
    // Serves cylinders, holes and triggers. Slingshots do not come here: they have no single size
    // key, and ReadObject sends them to CheckHuinyaShapes.
    return {{"radius", [](TObjectDesc &o, double v) { o.Radius = v; },
             [](const TObjectDesc &o) { return o.Radius; }, kMaxRadius}};
}

// Reads one parsed document into one TTableLoad. It is meant for a single call of Read, which
// moves the gathered errors out at its end, and it holds references, so the document and the load
// must outlive it.
class TTableReader
{
  public:
    TTableReader(const toml::table &root, TTableLoad &load) : Root(root), Load(load), Table(load.Table)
    {
    }

    void Read()
    {
        std::vector<std::string_view> keys = {"format",      "name",   "title", "author", "version",
                                              "description", "bounds", "lower", "upper",  "ball",
                                              "flippers",    "walls",  "groups"};
        // The keys of the object kinds come from Kinds(), so a kind added there is known at the
        // top level as well.
        for (const TKindSpec &kind : Kinds())
            keys.push_back(kind.Key);
        TReader top(Checker, Root, "", keys);
        if (const toml::node *format = top.Find("format", true))
        {
            // A wrong format is recorded but does not stop the reading, so the other faults of the
            // file are reported along with it.
            if (!format->is_integer() || format->as_integer()->get() != 1)
                Checker.Error(format->source(), "`format` must be 1, the only format this program reads");
        }
        ReadName(top);
        Table.Title = BoundedText(top, "title", kMaxTitleLength);
        Table.Author = BoundedText(top, "author", kMaxAuthorLength);
        Table.Version = BoundedText(top, "version", kMaxVersionLength);
        Table.Description = BoundedText(top, "description", kMaxDescriptionLength);
        // Must come before anything with a position, because Position compares with the bounds
        // read here.
        ReadBounds(top);
        ReadParts(top);
        ReadBall(top);
        ReadFlippers(top);
        ReadWalls(top);
        ReadObjects(top);
        // Needs Indices and RefusedIndices, which ReadObjects fills, to tell whether a member
        // exists.
        ReadGroups(top);
        // These checks wait until walls and objects have been read, since SolidAt searches the
        // finished lists; the ball and the flippers are read before those.
        CheckFreePoint(Table.BallStart, "ball", "the ball's start");
        for (int i = 0; i < 2; ++i)
            CheckFreePoint(Table.FlipperPivots[i], "flippers", "flipper " + std::to_string(i) + "'s pivot");
        Load.Errors = std::move(Checker.Errors);
        // The faults were found in the order of the steps above, not of the file. The sort is
        // stable, so faults at the same place keep the order they were found in.
        std::stable_sort(Load.Errors.begin(), Load.Errors.end(),
                         [](const TTableError &a, const TTableError &b) {
                             return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
                         });
    }

  private:
    // An optional top-level string of at most maxBytes; empty when absent or refused.
    std::string BoundedText(TReader &top, std::string_view key, size_t maxBytes)
    {
        std::string text = top.Text(key, false).value_or("");
        if (text.size() <= maxBytes)
            return text;
        // The key is sure to exist here: an absent one gives the empty text, which passed the
        // length test above.
        Checker.Error(Root.get(key)->source(),
                      Backquoted(key) + " must be at most " + std::to_string(maxBytes) + " bytes long");
        return "";
    }

    // The name of the first solid shape (wall, cylinder or slingshot) that holds the point; empty when none.
    std::string SolidAt(const b2Vec2 &point) const
    {
        // Covers the gate as well, which is a wall like the others in this list.
        for (const TWallDesc &w : Table.Walls)
        {
            // Carries the point into the wall's own frame by undoing its turn. For a wall at (10,
            // 0) turned by 90 with half-extents 4 and 0.5, the point (10, 3) becomes (3, 0) and
            // lies inside. The comparison is strict, so a point on the edge is free.
            const b2Rot rotation(w.Angle * b2_pi / 180);
            const b2Vec2 local = b2MulT(rotation, point - b2Vec2(w.X, w.Y));
            if (std::abs(local.x) < w.Hx && std::abs(local.y) < w.Hy)
                return "wall " + std::to_string(w.Slot);
        }
        for (const TObjectDesc &o : Table.Objects)
        {
            // The bodies of cylinders and slingshots are not turned, so moving the point by the
            // object's position is enough.
            const b2Vec2 local = point - b2Vec2(o.X, o.Y);
            // Measured against the full radius, so the sensor ring around the smaller solid core
            // counts as inside too.
            if (o.Kind == KindCylinder && local.Length() < o.Radius)
                return "cylinder " + std::to_string(o.Index);
            if (o.Kind != KindHuinya)
                continue;
            // The point is inside when it lies to the left of all three edges, which relies on the
            // corners going counter-clockwise. A point on an edge gives a cross product of 0 and
            // counts as outside.
            bool inside = true;
            for (int i = 0; i < 3; ++i)
                inside = inside && b2Cross(o.Corners[(i + 1) % 3] - o.Corners[i], local - o.Corners[i]) > 0;
            if (inside)
                return "slingshot " + std::to_string(o.Index);
        }
        return "";
    }

    void CheckFreePoint(const b2Vec2 &point, std::string_view key, const std::string &what)
    {
        const toml::node *node = Root.get(key);
        // Without the key there is no point from the file to check and no place to report a fault
        // at.
        if (node == nullptr)
            return;
        const std::string solid = SolidAt(point);
        if (!solid.empty())
            Checker.Error(node->source(), what + " (" + NumberText(point.x) + ", " + NumberText(point.y) +
                                              ") lies inside " + solid + "; it must be in free space");
    }

    // Holds the shapes that desc builds to Box2D's rules; a fault is reported at the first size key that
    // can cure it, with the least size that is accepted.
    template <class TDesc, class TShapesOf>
    void CheckShapes(TReader &r, const toml::table &table, const TDesc &desc, TShapesOf shapesOf,
                     const std::vector<TSizeKey<TDesc>> &keys)
    {
        const TShapeFault fault = FirstShapeFault(shapesOf(desc));
        if (fault.Why.empty())
            return;
        // Rebuilds the shapes for each trial and asks for no fault in any part, so curing the
        // reported part while another stays refused does not count.
        const auto accepts = [&](const TDesc &d) { return FirstShapeFault(shapesOf(d)).Why.empty(); };
        const auto report = [&](const TSizeKey<TDesc> &key, const std::string &least, bool alone,
                                const std::string &others) {
            // A fault of a key that the file leaves out is reported at the entry as a whole.
            const toml::node *node = table.get(key.Key);
            // The value as the file writes it: the stored single-precision value may have rounded to 0.
            const double value =
                node != nullptr ? node->value<double>().value_or(key.Get(desc)) : key.Get(desc);
            r.Checker.Error(node != nullptr ? node->source() : r.Where(),
                            r.Prefix() + Backquoted(key.Key) + " " + NumberText(value) +
                                " is too small for its " + fault.Part + " (" + fault.Why + "); at least " +
                                least + " is accepted" + (alone ? "" : " with the other sizes large enough") +
                                others);
        };
        // Each size that cures the shape alone, the one that needs the least growth first.
        struct TCure
        {
            // Points into the caller's list of keys, which outlives the cures.
            const TSizeKey<TDesc> *Key;
            std::string Least;
            // The least accepted size divided by the present one. If `hx` must go from 0.001 to
            // 0.01 and `hy` from 0.002 to 0.004, the growths are 10 and 2, so `hy` is named first.
            double Growth;
        };
        std::vector<TCure> cures;
        for (const TSizeKey<TDesc> &key : keys)
            if (const std::optional<std::string> least = LeastAccepted(desc, key, key.Get(desc), accepts))
                cures.push_back({&key, *least, std::strtod(least->c_str(), nullptr) / key.Get(desc)});
        std::stable_sort(cures.begin(), cures.end(),
                         [](const TCure &a, const TCure &b) { return a.Growth < b.Growth; });
        if (!cures.empty())
        {
            // The remaining cures go into the same message as alternatives, since any one of them
            // is enough; separate errors would read as if all were needed.
            std::string others;
            for (size_t i = 1; i < cures.size(); ++i)
                others += "; or " + Backquoted(cures[i].Key->Key) + " at least " + cures[i].Least;
            report(*cures[0].Key, cures[0].Least, true, others);
            return;
        }
        // No one size cures it alone: each size below what it needs with the others at their largest.
        bool reported = false;
        // Example: if `hx` and `hy` are both far too small, growing either alone still leaves the
        // box refused. Each then gets its own error, as both have to grow.
        for (const TSizeKey<TDesc> &key : keys)
        {
            // With the others at their largest, a refusal can only come from this key, so the
            // search finds what this size needs by itself.
            TDesc wide = desc;
            for (const TSizeKey<TDesc> &other : keys)
                if (&other != &key)
                    other.Set(wide, other.Max);
            const std::optional<std::string> least = LeastAccepted(wide, key, key.Get(desc), accepts);
            // A size that is already large enough is not blamed; only one whose least exceeds its
            // present value is.
            if (least && std::strtod(least->c_str(), nullptr) > key.Get(desc))
            {
                report(key, *least, false, "");
                reported = true;
            }
        }
        // Reached when no size within the limits can be named as the cause, so the reason is given
        // for the entry as a whole.
        if (!reported)
            r.Checker.Error(r.Where(),
                            r.Prefix() + "Box2D cannot build its " + fault.Part + ": " + fault.Why);
    }

    // A huinya's triangle too thin for Box2D: the corner across its longest edge is too near that edge.
    void CheckHuinyaShapes(TReader &r, const toml::table &table, const TObjectDesc &object)
    {
        const TShapeFault fault = FirstShapeFault(ObjectShapes(object));
        if (fault.Why.empty())
            return;
        const toml::node *corners = table.get("corners");
        const toml::source_region &where = corners != nullptr ? corners->source() : r.Where();
        const b2Vec2 *c = object.Corners;
        // Starts with edge 0 and moves on only to a strictly longer one, so of equal edges the
        // first is kept. Edge i runs from corner i to corner (i + 1) % 3.
        int from = 0;
        for (int i = 1; i < 3; ++i)
            if (b2DistanceSquared(c[i], c[(i + 1) % 3]) > b2DistanceSquared(c[from], c[(from + 1) % 3]))
                from = i;
        // The modulo wraps round the triangle: a longest edge from corner 2 ends at corner 0, and
        // corner 1 lies across it.
        const int to = (from + 1) % 3, across = (from + 2) % 3;
        const double ex = static_cast<double>(c[to].x) - c[from].x,
                     ey = static_cast<double>(c[to].y) - c[from].y;
        // Cannot be 0: this check runs only for an object without earlier faults, and
        // ReadHuinyaShape refuses corners closer than b2_linearSlop.
        const double length = std::sqrt(ex * ex + ey * ey);
        // The corners go counter-clockwise, so the triangle lies to the left of the edge.
        const double nx = -ey / length, ny = ex / length;
        const double ax = static_cast<double>(c[across].x) - c[from].x,
                     ay = static_cast<double>(c[across].y) - c[from].y;
        // Splits the third corner into its distance along the edge and its height above it. For an
        // edge from (0, 0) to (4, 0) and a corner at (1, 0.01), along is 1 and height 0.01.
        const double along = (ax * ex + ay * ey) / length, height = ax * nx + ay * ny;
        // Presents the height as if it were a size key, so LeastAccepted can search it. Setting it
        // slides the corner straight away from the edge and leaves its place along the edge alone;
        // the search goes up to the length of the edge.
        const TSizeKey<TObjectDesc> key{"corners",
                                        [&](TObjectDesc &d, double h) {
                                            // Computed from the original corners in `c`, not from
                                            // those of `d`, so repeated trials do not add up.
                                            d.Corners[across] = b2Vec2(
                                                static_cast<float>(c[from].x + along * ex / length + h * nx),
                                                static_cast<float>(c[from].y + along * ey / length + h * ny));
                                        },
                                        [&](const TObjectDesc &) { return height; }, length};
        const auto accepts = [](const TObjectDesc &d) {
            return FirstShapeFault(ObjectShapes(d)).Why.empty();
        };
        // Only a thin triangle is cured by more height. The strip depends on the kicking edge, so
        // its fault gets the plain message below. The string_view makes this a comparison of the
        // text, not of two pointers.
        const std::optional<std::string> least =
            fault.Part == std::string_view("triangle")
                ? LeastAccepted(object, key, std::max(height, 0.0), accepts)
                : std::nullopt;
        if (!least)
        {
            r.Checker.Error(where, r.Prefix() + "Box2D cannot build its " + fault.Part + ": " + fault.Why);
            return;
        }
        r.Checker.Error(where, r.Prefix() + "corner " + std::to_string(across) + " is " + NumberText(height) +
                                   " from the edge between corners " + std::to_string(from) + " and " +
                                   std::to_string(to) + ", too thin for its triangle (" + fault.Why +
                                   "); at least " + *least + " from that edge is accepted");
    }

    void ReadName(TReader &top)
    {
        const std::optional<std::string> name = top.Text("name", true);
        if (!name)
            return;
        // Only a name that passes is stored, so a refused one cannot be taken for the built-in
        // table's name later.
        if (!IsTableName(*name))
            Checker.Error(Root.get("name")->source(),
                          "`name` must be 1 to 40 characters of a-z, 0-9, - and _");
        else
            Table.Name = *name;
    }

    void ReadBounds(TReader &top)
    {
        const toml::table *bounds = top.SubTable("bounds");
        if (bounds == nullptr)
            return;
        TReader r(Checker, *bounds, "bounds", {"left", "right", "bottom", "top"});
        const auto left = r.Number("left", -kMaxCoordinate, kMaxCoordinate);
        const auto right = r.Number("right", -kMaxCoordinate, kMaxCoordinate);
        const auto bottom = r.Number("bottom", -kMaxCoordinate, kMaxCoordinate);
        const auto topEdge = r.Number("top", -kMaxCoordinate, kMaxCoordinate);
        // Leaves HaveBounds false, so one bad bound does not also bring a fault for each position
        // in the file.
        if (!left || !right || !bottom || !topEdge)
            return;
        // Equal edges are refused too, as they would leave a table without width or height.
        if (*left >= *right || *bottom >= *topEdge)
        {
            Checker.Error(bounds->source(),
                          "bounds: `left` must be less than `right` and `bottom` less than `top`");
            return;
        }
        Table.Left = F(left);
        Table.Right = F(right);
        Table.Bottom = F(bottom);
        Table.Top = F(topEdge);
        HaveBounds = true;
    }

    void ReadParts(TReader &top)
    {
        const toml::table *lower = top.SubTable("lower");
        const toml::table *upper = top.SubTable("upper");
        // Kept as optionals so that the edges are compared only when both were read. A `bottom` of
        // 38 or 40 passes with a `top` of 40; 42 is refused.
        std::optional<double> lowerTop, upperBottom;
        if (lower != nullptr)
        {
            TReader r(Checker, *lower, "lower", {"top", "view"});
            lowerTop = r.Number("top", -kMaxCoordinate, kMaxCoordinate);
            Table.Lower = {F(lowerTop), F(r.Number("view", -kMaxCoordinate, kMaxCoordinate))};
        }
        if (upper != nullptr)
        {
            TReader r(Checker, *upper, "upper", {"bottom", "view"});
            upperBottom = r.Number("bottom", -kMaxCoordinate, kMaxCoordinate);
            Table.Upper = {F(upperBottom), F(r.Number("view", -kMaxCoordinate, kMaxCoordinate))};
        }
        // Otherwise a ball between the two edges would switch parts on every update.
        if (lowerTop && upperBottom && *upperBottom > *lowerTop)
            Checker.Error(upper->get("bottom")->source(),
                          "upper: `bottom` must be at most the lower part's `top` (" + NumberText(*lowerTop) +
                              ")");
    }

    // A position's x and y, checked against the bounds.
    b2Vec2 Position(TReader &r)
    {
        const auto x = r.Number("x", -kMaxCoordinate, kMaxCoordinate);
        const auto y = r.Number("y", -kMaxCoordinate, kMaxCoordinate);
        // A position exactly on a bound passes. Until valid bounds have been read, only the limit
        // of kMaxCoordinate applies.
        if (x && y && HaveBounds &&
            (*x < Table.Left || *x > Table.Right || *y < Table.Bottom || *y > Table.Top))
            r.Checker.Error(r.Find("x", false)->source(),
                            r.Prefix() + "position (" + NumberText(*x) + ", " + NumberText(*y) +
                                ") is outside the table's bounds: x from " + NumberText(Table.Left) + " to " +
                                NumberText(Table.Right) + ", y from " + NumberText(Table.Bottom) + " to " +
                                NumberText(Table.Top));
        // A coordinate that could not be read becomes 0, so the caller can go on and find further
        // faults.
        return b2Vec2(F(x), F(y));
    }

    void ReadBall(TReader &top)
    {
        const toml::table *ball = top.SubTable("ball");
        if (ball == nullptr)
            return;
        TReader r(Checker, *ball, "ball", {"x", "y"});
        Table.BallStart = Position(r);
    }

    void ReadFlippers(TReader &top)
    {
        const std::vector<const toml::table *> flippers = top.Tables("flippers", true, 2);
        if (flippers.size() != 2)
        {
            // Adds a message only for an array of tables that is too short. A missing key or
            // another type does not match this condition.
            if (const toml::node *node = Root.get("flippers");
                node != nullptr && node->is_array_of_tables() && node->as_array()->size() < 2)
                Checker.Error(node->source(),
                              "`flippers` must have 2 entries, the lower flipper and the upper");
            return;
        }
        // Entry 0 is the lower flipper and entry 1 the upper, so their order in the file matters.
        for (size_t i = 0; i < 2; ++i)
        {
            TReader r(Checker, *flippers[i], "flippers[" + std::to_string(i) + "]", {"x", "y"});
            Table.FlipperPivots[i] = Position(r);
        }
    }

    void ReadWalls(TReader &top)
    {
        std::set<int64_t> slots;
        // Places of the `gate` keys that are true, as pointers into the parsed document; they stay
        // valid while Root does.
        std::vector<const toml::source_region *> gates;
        bool badGate = false;
        const std::vector<const toml::table *> walls = top.Tables("walls", true, kMaxWalls);
        for (size_t i = 0; i < walls.size(); ++i)
        {
            TReader r(Checker, *walls[i], ObjectName("walls", i, *walls[i], "slot"),
                      {"slot", "gate", "x", "y", "angle", "hx", "hy"});
            TWallDesc wall;
            const size_t faults = Checker.Errors.size();
            if (const auto slot = r.Integer("slot", 0, kMaxWalls - 1))
            {
                // insert reports whether the slot was new, so the first wall keeps the slot and
                // each later one with the same number is reported.
                if (!slots.insert(*slot).second)
                    Checker.Error(walls[i]->get("slot")->source(),
                                  r.Prefix() + "slot " + std::to_string(*slot) +
                                      " is already used by another wall; each wall needs its own slot");
                wall.Slot = static_cast<int32_t>(*slot);
            }
            const std::optional<bool> gate = r.Flag("gate", false);
            // An empty optional means the value was refused, not that it is false; it is
            // remembered for the check after the loop.
            badGate = badGate || !gate;
            wall.Gate = gate.value_or(false);
            if (wall.Gate)
                gates.push_back(&walls[i]->get("gate")->source());
            const b2Vec2 position = Position(r);
            wall.X = position.x;
            wall.Y = position.y;
            wall.Angle = F(r.Number("angle", -kMaxAngle, kMaxAngle));
            wall.Hx = F(r.Number("hx", 0, kMaxHalfExtent, true));
            wall.Hy = F(r.Number("hy", 0, kMaxHalfExtent, true));
            if (wall.Gate)
                Table.GateSlot = wall.Slot;
            if (Checker.Errors.size() == faults)
                CheckShapes(r, *walls[i], wall, WallShapes, WallSizeKeys());
            // Stored even when faulty, so that the free-space checks still see it; the recorded
            // errors tell the caller that the table is not usable.
            Table.Walls.push_back(wall);
        }
        // A `gate` of another type is reported where it is read; it is not also "no gate".
        if (gates.empty() && Root.get("walls") != nullptr && !badGate)
            Checker.Error(Root.get("walls")->source(),
                          "no wall is the gate; mark exactly one with `gate = true`");
        // Starts at 1, as the first gate is the one allowed: three gates give two errors.
        for (size_t i = 1; i < gates.size(); ++i)
            Checker.Error(*gates[i], "a second gate; exactly one wall may have `gate = true`");
    }

    void ReadHuinyaShape(TReader &r, const toml::table &table, TObjectDesc &object)
    {
        const toml::node *node = r.Find("corners", true);
        if (node == nullptr)
            return;
        const toml::array *corners = node->as_array();
        // Once this is false both loops end, so no element is fetched from an array of the wrong
        // length.
        bool valid = corners != nullptr && corners->size() == 3;
        for (size_t i = 0; valid && i < 3; ++i)
        {
            const toml::array *pair = corners->get(i)->as_array();
            valid = pair != nullptr && pair->size() == 2;
            for (size_t j = 0; valid && j < 2; ++j)
            {
                const std::optional<double> value = pair->get(j)->value<double>();
                // TOML can write inf and nan as numbers, so being a number is not enough; the
                // limit applies to either sign.
                valid = pair->get(j)->is_number() && value && std::isfinite(*value) &&
                        std::abs(*value) <= kMaxHalfExtent;
                if (valid)
                    (j == 0 ? object.Corners[i].x : object.Corners[i].y) = static_cast<float>(*value);
            }
        }
        if (!valid)
        {
            r.Checker.Error(node->source(), r.Prefix() +
                                                "`corners` must be 3 points [x, y] of finite numbers "
                                                "from -100 to 100, relative to the position");
            return;
        }
        const b2Vec2 *c = object.Corners;
        for (int i = 0; i < 3; ++i)
        {
            // Checks all three edges, the last from corner 2 back to 0. CheckHuinyaShapes relies
            // on this when it divides by the length of an edge.
            if (b2Distance(c[i], c[(i + 1) % 3]) < b2_linearSlop)
            {
                r.Checker.Error(node->source(), r.Prefix() + "corners " + std::to_string(i) + " and " +
                                                    std::to_string((i + 1) % 3) + " are closer than " +
                                                    NumberText(b2_linearSlop) + "; corners must be apart");
                return;
            }
        }
        // The cross product is twice the signed area. Corners (0, 0), (4, 0), (0, 3) give 12 and
        // pass; with the last two swapped they give -12, and three corners on one line give 0.
        if (b2Cross(c[1] - c[0], c[2] - c[0]) <= 0)
            r.Checker.Error(node->source(),
                            r.Prefix() +
                                "`corners` must go counter-clockwise around a triangle with an area");
        (void)table;
    }

    void ReadObject(const TKindSpec &kind, const toml::table &table, size_t position)
    {
        TReader r(Checker, table, ObjectName(kind.Key, position, table, "index"), kind.Keys);
        TObjectDesc object;
        object.Kind = kind.Kind;
        // As for the walls: the shapes are tried only if the entry adds no fault of its own from
        // here on.
        const size_t faults = Checker.Errors.size();
        if (const auto index = r.Integer("index", 0, kMapObjectSlots - 1))
        {
            object.Index = static_cast<int32_t>(*index);
            // A repeated index is reported at the later object; the set still holds it, so group
            // members that name it are found.
            if (!Indices.insert(object.Index).second)
                Checker.Error(table.get("index")->source(),
                              r.Prefix() + "index " + std::to_string(*index) +
                                  " is already used by another object; each object needs its own index");
        }
        else
        {
            // Marks an object without a usable index. A refused integer is remembered, so that a
            // group naming it does not bring a second error for the same mistake.
            object.Index = -1;
            if (const toml::node *index = table.get("index"); index != nullptr && index->is_integer())
                RefusedIndices.insert(index->as_integer()->get());
        }
        const b2Vec2 at = Position(r);
        object.X = at.x;
        object.Y = at.y;
        switch (kind.Kind)
        {
        case KindCylinder:
        case KindHole:
        case KindTrigger:
            object.Radius = r.Number("radius", 0, kMaxRadius, true).value_or(1);
            break;
        case KindSpeeder:
        case KindKicker:
            object.Hx = F(r.Number("hx", 0, kMaxRadius, true));
            object.Hy = F(r.Number("hy", 0, kMaxRadius, true));
            object.Angle = r.Number("angle", -kMaxAngle, kMaxAngle).value_or(0);
            break;
        case KindHuinya:
            ReadHuinyaShape(r, table, object);
            {
                const auto from = r.Integer("kick_from", 0, 2);
                const auto to = r.Integer("kick_to", 0, 2);
                object.KickFrom = static_cast<int>(from.value_or(0));
                object.KickTo = static_cast<int>(to.value_or(1));
                if (from && to && *from == *to)
                    Checker.Error(table.get("kick_to")->source(),
                                  r.Prefix() +
                                      "`kick_from` and `kick_to` must name two different corners (0, 1, 2)");
                object.Angle = r.Number("strip_angle", -kMaxAngle, kMaxAngle).value_or(0);
                break;
            }
        default:
            break;
        }
        // Holes share the radius case above, so their extra key is read here; the same holds for
        // the triggers' `bonus`.
        if (kind.Kind == KindHole)
            object.Angle = r.Number("kick_angle", -kMaxAngle, kMaxAngle).value_or(0);
        if (kind.Kind == KindTrigger)
            object.Bonus = r.Flag("bonus", false).value_or(false);
        // Speeders have no `points` in their list of keys, so theirs is not asked for.
        if (kind.Kind != KindSpeeder)
            object.Points = static_cast<int32_t>(r.Integer("points", 0, kMaxPoints, 0).value_or(0));
        if (Checker.Errors.size() == faults)
        {
            // A slingshot is sized by its corners, not by a key with one number, so its faults
            // need their own search and message.
            if (kind.Kind == KindHuinya)
                CheckHuinyaShapes(r, table, object);
            else
                CheckShapes(r, table, object, ObjectShapes, ObjectSizeKeys(kind.Kind));
        }
        Table.Objects.push_back(object);
    }

    void ReadObjects(TReader &top)
    {
        struct TPlaced
        {
            const TKindSpec *Kind;
            const toml::table *Table;
            // The place within its own array, kept because the sort below mixes the kinds and
            // messages still say "holes[2]".
            size_t Position;
        };
        std::vector<TPlaced> placed;
        for (const TKindSpec &kind : Kinds())
        {
            const std::vector<const toml::table *> tables = top.Tables(kind.Key, false, kMapObjectSlots);
            for (size_t i = 0; i < tables.size(); ++i)
                placed.push_back({&kind, tables[i], i});
        }
        // The limit handed to Tables is for one array; the kinds share the same slots, so their
        // total has to be checked here as well.
        if (placed.size() > static_cast<size_t>(kMapObjectSlots))
        {
            Checker.Error(Root.source(), std::to_string(placed.size()) + " objects; a table holds at most " +
                                             std::to_string(kMapObjectSlots));
            return;
        }
        // Bodies are created in the order of the file.
        std::stable_sort(placed.begin(), placed.end(), [](const TPlaced &a, const TPlaced &b) {
            return Before(a.Table->source(), b.Table->source());
        });
        for (const TPlaced &p : placed)
            ReadObject(*p.Kind, *p.Table, p.Position);
    }

    void ReadGroups(TReader &top)
    {
        const std::vector<const toml::table *> groups = top.Tables("groups", false, kMaxGroups);
        for (size_t g = 0; g < groups.size(); ++g)
        {
            TReader r(Checker, *groups[g], "groups[" + std::to_string(g) + "]", {"members"});
            std::vector<int32_t> members;
            const toml::node *node = r.Find("members", true);
            const toml::array *array = node != nullptr ? node->as_array() : nullptr;
            if (node != nullptr && array == nullptr)
                Checker.Error(node->source(), r.Prefix() + "`members` must be an array of object indices");
            if (array != nullptr)
            {
                for (const toml::node &member : *array)
                {
                    // A faulty member is skipped, not the whole group, so the other members are
                    // still checked.
                    if (!member.is_integer())
                    {
                        Checker.Error(member.source(), r.Prefix() + "a member must be an object's index");
                        continue;
                    }
                    const int64_t index = member.as_integer()->get();
                    // An object whose own `index` was refused is reported there, not again here.
                    if (RefusedIndices.count(index) != 0)
                        continue;
                    // The range is tested before the cast: 4294967296 would narrow to 0 and pass
                    // for the object with index 0.
                    if (index < 0 || index >= kMapObjectSlots ||
                        Indices.count(static_cast<int32_t>(index)) == 0)
                    {
                        Checker.Error(member.source(), r.Prefix() + "no object has index " +
                                                           std::to_string(index) +
                                                           "; members name the `index` of cylinders, holes, "
                                                           "triggers, slingshots, speeders or kickers");
                        continue;
                    }
                    members.push_back(static_cast<int32_t>(index));
                }
            }
            // Added even when empty or faulty, so that a group's number stays its place in the
            // file.
            Table.Groups.push_back(std::move(members));
        }
    }

    const toml::table &Root;
    TTableLoad &Load;
    // The same object as Load.Table, so the description is filled in place.
    TTableDesc &Table;
    TChecker Checker;
    // Set by ReadBounds once all four bounds are valid; Position asks for it before it compares.
    bool HaveBounds = false;
    // The indices accepted so far, used to find duplicates and to check the members of groups.
    std::set<int32_t> Indices;
    // Wider than Indices, because a value refused for its range may not fit in 32 bits.
    std::set<int64_t> RefusedIndices;
};
} // namespace

// Faults come back in the load rather than as exceptions. A file that is too large, holds a
// refused character or is not valid TOML returns at once with a single error; otherwise the reader
// reports all it finds.
TTableLoad LoadTableText(std::string_view text)
{
    TTableLoad load;
    // A byte-order mark, as some editors write at the start of a UTF-8 file: invisible, so the columns of the
    // first line count from after it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // Keeps the bytes as they were written, without the mark, for the comparison with the built-in
    // text; `text` may be replaced by the shielded copy below.
    const std::string_view unshielded = text;
    if (text.size() > kMaxTableFileBytes)
    {
        // The size has no place of its own in the file, so the error points at its first
        // character.
        load.Errors.push_back({1, 1, "the file is larger than 1 MB; a table file is at most 1 MB"});
        return load;
    }
    // Most tables are plain ASCII: one quick pass over the bytes spares them the scan of strings and
    // comments.
    const bool ascii =
        std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    // Declared outside the branch because `text` becomes a view of it and is parsed after the
    // branch ends.
    std::string shielded;
    if (!ascii)
    {
        // Both scans have to pass before the letters are shielded; a Line of 0 means that a scan
        // found nothing.
        for (const TTableError &place : {NonAsciiPlace(text), ShieldedPlace(text)})
            if (place.Line != 0)
            {
                load.Errors.push_back({place.Line, place.Column, "TOML syntax: " + place.Message});
                return load;
            }
        shielded = ShieldLetters(text);
        text = shielded;
    }
    // No source path: every node would share a counted copy of it, and the messages name the file themselves.
    toml::parse_result parsed = toml::parse(text);
    if (!parsed)
    {
        const toml::parse_error &error = parsed.error();
        const std::string description(error.description());
        TTableError plain = PlainSyntaxError(text, static_cast<int>(error.source().begin.line),
                                             static_cast<int>(error.source().begin.column), description);
        // The parser's own words quote the file between single quotes; the plain words quote nothing of it
        // but a number, which the bound of the whole message cuts.
        const bool parserWords = plain.Message == "TOML syntax: " + description;
        // The letters are put back before the message is cut, so the bound applies to the text the
        // user will read.
        plain.Message = BoundMessage(UnshieldLetters(plain.Message), parserWords ? '\'' : '`');
        load.Errors.push_back(std::move(plain));
        return load;
    }
    TTableReader(parsed.table(), load).Read();
    // Compared byte for byte, so an exact copy of the built-in file may keep the name. The fault
    // goes into CheckErrors, apart from the errors of loading.
    if (load.Table.Name == kBuiltInTableName && unshielded != BuiltInTableText())
        if (const toml::node *name = parsed.table().get("name"))
            load.CheckErrors.push_back({static_cast<int>(name->source().begin.line),
                                        static_cast<int>(name->source().begin.column),
                                        std::string("`name` ") + kBuiltInTableName +
                                            " belongs to the built-in table (its best score is that "
                                            "table's); give this table a name of its own"});
    // Done last, when both lists are complete. Only text that was shielded is turned back; a plain
    // ASCII message is taken as it is.
    for (std::vector<TTableError> *errors : {&load.Errors, &load.CheckErrors})
        for (TTableError &error : *errors)
            error.Message = BoundMessage(ascii ? error.Message : UnshieldLetters(error.Message), '`');
    return load;
}

TTableLoad LoadTableFile(const std::string &path, bool &unreadable)
{
    TTableLoad load;
    std::string text, error;
    // Tells the caller apart a file that could not be read from one that was read but holds
    // faults; both leave entries in Errors.
    unreadable = !ReadRegularFile(path, kMaxTableFileBytes, text, error);
    if (unreadable)
        load.Errors.push_back({0, 0, "cannot read the table: " + error});
    else
        load = LoadTableText(text);
    return load;
}

// Gives "path:3:7: error: message", or "path: error: message" when the line is 0, as for a file
// that could not be read. Path and message both go through EscapeControls, as either may carry
// text from outside the program.
std::string FormatTableError(const std::string &path, const TTableError &error)
{
    const std::string where = EscapeControls(path);
    if (error.Line == 0)
        return where + ": error: " + EscapeControls(error.Message);
    return where + ":" + std::to_string(error.Line) + ":" + std::to_string(error.Column) +
           ": error: " + EscapeControls(error.Message);
}

const TTableDesc &BuiltInTable()
{
    // Parsed once, at the first call, and kept until the program ends, so the reference stays
    // valid. LoadTableText asks for BuiltInTableText and not for this function; calling back here
    // would enter the initialisation again.
    static const TTableDesc table = [] {
        TTableLoad load = LoadTableText(BuiltInTableText());
        if (!load.Errors.empty())
        {
            // The built-in table is checked by the tests; a broken one is a broken build.
            for (const TTableError &error : load.Errors)
                std::fprintf(stderr, "%s\n", FormatTableError("classic.toml", error).c_str());
            std::abort();
        }
        // A member of a local is not moved by a plain return, so without std::move the whole
        // description would be copied.
        return std::move(load.Table);
    }();
    return table;
}

namespace
{
std::optional<TTableDesc> &ChosenTable()
{
    // Local to the function, so it is ready at the first call, even while other units are still
    // being initialised. It is empty until a table is chosen.
    static std::optional<TTableDesc> chosen;
    return chosen;
}
} // namespace

// Falls back to the built-in table while none is chosen. Choosing another assigns into the same
// object, so a reference kept from here shows the new table, but pointers into its walls or
// objects do not survive the change.
const TTableDesc &CurrentTable()
{
    return ChosenTable() ? *ChosenTable() : BuiltInTable();
}

void SetCurrentTable(const TTableDesc &table)
{
    // Stores a copy, so the caller's table may go away afterwards. TableInPlayFromFile is left as
    // it is; SetTableInPlay sets the two together.
    ChosenTable() = table;
}

namespace
{
// False only while the built-in table itself plays (SetTableInPlay).
bool TableInPlayFromFile = false;
} // namespace

void SetTableInPlay(const TTableDesc &table, bool fromFile)
{
    SetCurrentTable(table);
    TableInPlayFromFile = fromFile;
}

std::string ScoresTableName()
{
    // A file that carries the built-in table's name gets ".file" added, so its scores stay apart
    // from the built-in table's. Other tables, and the built-in one itself, use their plain name.
    const std::string &name = CurrentTable().Name;
    // Not a table name (it has a '.'), so it is no other table's either.
    return TableInPlayFromFile && name == kBuiltInTableName ? name + ".file" : name;
}
