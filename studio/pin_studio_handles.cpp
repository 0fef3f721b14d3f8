#include "studio/pin_studio_handles.h"

#include "studio/pin_studio_view.h"
#include "studio/pin_table_values.h"

#include <algorithm>
#include <cmath>

std::vector<THandle> HandlesOf(const TStudioTable &table, size_t itemIndex)
{
    std::vector<THandle> handles;
    if (itemIndex >= table.Items().size())
        return handles;
    const TSourceItem &item = table.Items()[itemIndex];
    const TTableDesc &desc = table.Load().Table;
    const TItemShape shape = ShapeOf(desc, item);
    const std::optional<double> hx = Field(desc, item, "hx", -1), hy = Field(desc, item, "hy", -1);
    const std::optional<double> radius = Field(desc, item, "radius", -1);
    double reach = radius ? *radius : 2;
    if (hx && hy)
        reach = std::max(*hx, *hy);
    for (const char *key : {"angle", "kick_angle", "strip_angle"})
        if (const std::optional<double> degrees = Field(desc, item, key, -1))
        {
            const double a = *degrees * M_PI / 180;
            handles.push_back({key, shape.Centre + b2Vec2(static_cast<float>((reach + 1.5) * std::cos(a)),
                                                          static_cast<float>((reach + 1.5) * std::sin(a)))});
        }
    if (radius)
        handles.push_back({"radius", shape.Centre + b2Vec2(0, static_cast<float>(-*radius))});
    if (hx && hy)
    {
        const double a = Field(desc, item, "angle", -1).value_or(0) * M_PI / 180;
        const double c = std::cos(a), sn = std::sin(a);
        handles.push_back(
            {"hx", shape.Centre + b2Vec2(static_cast<float>(*hx * c), static_cast<float>(*hx * sn))});
        handles.push_back(
            {"hy", shape.Centre + b2Vec2(static_cast<float>(-*hy * sn), static_cast<float>(*hy * c))});
    }
    return handles;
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
        const double a = Field(desc, item, "angle", -1).value_or(0) * M_PI / 180;
        value = key == "hx" ? std::abs(d.x * std::cos(a) + d.y * std::sin(a))
                            : std::abs(-d.x * std::sin(a) + d.y * std::cos(a));
    }
    else
    {
        if (d.Length() < 1e-3)
            return std::nullopt;
        value = std::atan2(d.y, d.x) * 180 / M_PI;
        return free ? Tidy(value) : std::round(value);
    }
    return free ? Tidy(value) : std::max(0.1, std::round(value * 10) / 10);
}
