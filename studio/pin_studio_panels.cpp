/*
 * Draws the studio's side panel and groups window afresh each frame from the model's loaded
 * description, and sends what the user enters back through the model. Each edit's result goes to
 * edited; where the code still holds references into the description it returns at once, since an
 * edit reads the text again and leaves them stale. ChecksOf builds the list that DrawChecks shows,
 * with ItemOfLine finding the item to select for a fault's line. The chosen group is the caller's,
 * and DrawGroupsPanel keeps it in range.
 */
#include "studio/pin_studio_panels.h"

#include "studio/pin_table_values.h"
#include "table/pin_table_warnings.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <imgui.h>
#include <string>

namespace
{
// The line of the file a byte stands on (1 for the first).
int LineOf(const std::string &text, size_t offset)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + std::min(offset, text.size()), '\n'));
}

// The unit and range of a key as docs/table-format.md gives them.
struct TKeyInfo
{
    // Key is at once the name Field looks up and the label shown; Unit and Range are words for the
    // tooltip and limit nothing.
    const char *Key;
    const char *Unit;
    const char *Range;
};
constexpr TKeyInfo kKeyInfo[] = {
    {"x", "world units", "within the bounds"},
    {"y", "world units", "within the bounds"},
    {"radius", "world units", "above 0, at most 20"},
    {"hx", "world units (half-extent)", "above 0, at most 100 (walls) or 20"},
    {"hy", "world units (half-extent)", "above 0, at most 100 (walls) or 20"},
    {"angle", "degrees", "-360 to 360"},
    {"kick_angle", "degrees", "-360 to 360"},
    {"strip_angle", "degrees", "-360 to 360"},
    {"points", "points", "0 to 1,000,000"},
    {"index", "", "0-99, unique across all objects"},
    {"slot", "", "0-99, unique among walls"},
    {"kick_from", "corner number", "0-2, not kick_to"},
    {"kick_to", "corner number", "0-2, not kick_from"},
};

void KeyTooltip(const TKeyInfo &info)
{
    // Asks about the widget drawn last, so it must be called straight after its field. An empty
    // unit drops the comma too.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s%s%s", info.Unit, info.Unit[0] != '\0' ? ", " : "", info.Range);
}

// A number typed into a field: true when it was entered and differs.
bool NumberField(const char *label, double value, double &entered, bool integer)
{
    // Typing alone reports nothing: the field answers on Enter, and Enter on the same value is no
    // edit, so the model is not called.
    entered = value;
    ImGui::SetNextItemWidth(150);
    return ImGui::InputDouble(label, &entered, 0, 0, integer ? "%.0f" : "%.7g",
                              ImGuiInputTextFlags_EnterReturnsTrue) &&
           entered != value;
}

// The table's frame, when nothing is selected: the bounds and the parts' edges and views.
void DrawFrameProperties(TStudioTable &table, TEditedProc edited)
{
    const TTableDesc &desc = table.Load().Table;
    const struct
    {
        const char *Section, *Key;
        float Value;
        const char *Range;
    } fields[] = {{"bounds", "left", desc.Left, "-1000 to 1000, below right"},
                  {"bounds", "right", desc.Right, "-1000 to 1000, above left"},
                  {"bounds", "bottom", desc.Bottom, "-1000 to 1000, below top"},
                  {"bounds", "top", desc.Top, "-1000 to 1000, above bottom"},
                  {"lower", "top", desc.Lower.Edge, "-1000 to 1000"},
                  {"lower", "view", desc.Lower.View, "-1000 to 1000 (the camera's offset)"},
                  {"upper", "bottom", desc.Upper.Edge, "-1000 to lower.top"},
                  {"upper", "view", desc.Upper.View, "-1000 to 1000 (the camera's offset)"}};
    ImGui::TextUnformatted("the table (nothing selected; Tab: the first item)");
    for (const auto &field : fields)
    {
        // The label is also the widget's ID in Dear ImGui: without the section, bounds.top and
        // lower.top would share one.
        const std::string label = std::string(field.Section) + "." + field.Key;
        double entered = 0;
        if (NumberField(label.c_str(), Decimal(field.Value), entered, false))
            return edited(table.SetFrameNumber(field.Section, field.Key, entered));
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("world units, %s", field.Range);
    }
}

} // namespace

void DrawProperties(TStudioTable &table, TEditedProc edited)
{
    const auto &selection = table.Selection();
    if (selection.empty())
    {
        DrawFrameProperties(table, edited);
        return;
    }
    // An index past the items also ends here, so the lookup below stays in range.
    if (selection.size() != 1 || selection.front() >= table.Items().size())
    {
        ImGui::TextDisabled("%zu items selected", selection.size());
        return;
    }
    const size_t itemIndex = selection.front();
    const TSourceItem item = table.Items()[itemIndex];
    const TTableDesc &desc = table.Load().Table;
    ImGui::Text("%s #%zu (hover a value for its unit and range)", item.Key.c_str(), item.Entry);
    for (const TKeyInfo &info : kKeyInfo)
    {
        // Field gives nothing for a key the item does not have, so one list of keys serves every
        // kind.
        const std::optional<double> value = Field(desc, item, info.Key, -1);
        if (!value)
            continue;
        double entered = 0;
        // An edit reads the text again: the description above is gone, so the rest waits for the next frame.
        if (NumberField(info.Key, *value, entered, IsIntegerKey(info.Key)))
            return edited(table.SetNumber(itemIndex, info.Key, entered));
        KeyTooltip(info);
    }
    for (const char *flag : {"gate", "bonus"})
        if (const std::optional<double> value = Field(desc, item, flag, -1))
        {
            // Field gives a flag as a number; anything but 0 is on.
            bool on = *value != 0;
            if (ImGui::Checkbox(flag, &on))
                return edited(table.SetFlag(itemIndex, flag, on));
        }
    // The corners are one flat run of six numbers, corner c at 2c and 2c + 1 (corner 2 at 4 and
    // 5); finding the first is taken to mean that all are there.
    if (Field(desc, item, "corners", 0))
        for (int corner = 0; corner < 3; ++corner)
        {
            double xy[2] = {*Field(desc, item, "corners", 2 * corner),
                            *Field(desc, item, "corners", 2 * corner + 1)};
            // The widget writes into xy, so the old pair is kept to tell a real change; both
            // numbers go to the model even when one changed.
            const double before[2] = {xy[0], xy[1]};
            const std::string label = "corner " + std::to_string(corner);
            ImGui::SetNextItemWidth(150);
            if (ImGui::InputScalarN(label.c_str(), ImGuiDataType_Double, xy, 2, nullptr, nullptr, "%.7g",
                                    ImGuiInputTextFlags_EnterReturnsTrue) &&
                (xy[0] != before[0] || xy[1] != before[1]))
                return edited(table.SetCorner(itemIndex, corner,
                                              b2Vec2(static_cast<float>(xy[0]), static_cast<float>(xy[1]))));
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("world units relative to x, y; each -100 to 100, counter-clockwise");
        }
}

void DrawPalette(TStudioTable &table, b2Vec2 at, TEditedProc edited)
{
    static const struct
    {
        const char *Name;
        TAddKind Kind;
    } kKinds[] = {{"wall", TAddKind::Wall},        {"cylinder", TAddKind::Cylinder},
                  {"hole", TAddKind::Hole},        {"trigger", TAddKind::Trigger},
                  {"slingshot", TAddKind::Huinya}, {"kicker", TAddKind::Kicker},
                  {"speeder", TAddKind::Speeder}};
    for (size_t i = 0; i < std::size(kKinds); ++i)
    {
        // Four to a row: buttons 0 to 3, then 4 to 6 below.
        if (i % 4 != 0)
            ImGui::SameLine();
        // The loop may go on after an edit, for it holds nothing of the table's description.
        if (ImGui::Button(kKinds[i].Name))
            edited(table.Add(kKinds[i].Kind, at));
    }
}

void DrawChecks(TStudioTable &table, const std::vector<TCheck> &checks)
{
    // Counted from the model, not from checks, so that warnings do not make the heading say that
    // play is refused.
    const size_t errors = table.Load().Errors.size();
    if (errors == 0)
        ImGui::TextColored(ImVec4(0.5f, 0.9f, 0.5f, 1), "no errors: F5 plays the table");
    else
        ImGui::TextColored(ImVec4(1, 0.5f, 0.4f, 1), "%zu error(s): play refused until fixed", errors);
    for (size_t i = 0; i < checks.size(); ++i)
    {
        const TCheck &check = checks[i];
        const std::string line = std::to_string(check.Fault.Line) + ":" + std::to_string(check.Fault.Column) +
                                 (check.Error ? ": error: " : ": warning: ") + check.Fault.Message;
        ImGui::PushID(static_cast<int>(i));
        ImGui::PushStyleColor(ImGuiCol_Text,
                              check.Error ? ImVec4(1, 0.55f, 0.45f, 1) : ImVec4(1, 0.85f, 0.4f, 1));
        // Through %s, so that a percent sign in a message is not read as a format.
        ImGui::TextWrapped("%s", line.c_str());
        ImGui::PopStyleColor();
        if (ImGui::IsItemHovered())
            ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                                IM_COL32(120, 120, 160, 255));
        // Still asks about the text line: the outline goes straight to the draw list and is no
        // widget.
        if (ImGui::IsItemClicked() && check.Item)
            table.Select(*check.Item);
        ImGui::PopID();
    }
}

void DrawGroupsPanel(TStudioTable &table, std::optional<size_t> &chosen, float right, float top,
                     TEditedProc edited)
{
    const auto &groups = table.Load().Table.Groups;
    // Done before anything below uses the choice as an index.
    if (chosen && *chosen >= groups.size())
        chosen.reset();
    ImGui::SetNextWindowPos(ImVec2(right, top), ImGuiCond_FirstUseEver, ImVec2(1, 0));
    // A table's hundred groups scroll inside a third of the window's height.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, ImGui::GetIO().DisplaySize.y / 3));
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::Begin("score groups", nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoSavedSettings);
    if (ImGui::Button("new group"))
    {
        // Of the selected objects; the rest of the selection is no member.
        std::vector<int32_t> members;
        for (const size_t item : table.Selection())
            if (const std::optional<int32_t> index = table.ObjectIndex(item))
                members.push_back(*index);
        // Taken before the edit, which leaves groups stale. The old size is the index of a group
        // added at the end: with 3 groups the new one is 3, listed as group 4.
        const size_t made = groups.size();
        const bool done = table.AddGroup(members);
        if (done)
            chosen = made;
        edited(done);
        // Begin needs its End on the early returns too, or Dear ImGui's window stack is left
        // unbalanced.
        ImGui::End();
        return;
    }
    if (chosen)
    {
        ImGui::SameLine();
        if (ImGui::Button("delete group"))
        {
            const bool done = table.DeleteGroup(*chosen);
            if (done)
                chosen.reset();
            edited(done);
            ImGui::End();
            return;
        }
        ImGui::SameLine();
        // No edit, so the list below is still good; the hint at the end goes in this same frame.
        if (ImGui::Button("done"))
            chosen.reset();
    }
    if (groups.empty())
        ImGui::TextDisabled("none: every object kicks but scores nothing");
    for (size_t g = 0; g < groups.size(); ++g)
    {
        std::string label = "group " + std::to_string(g + 1) + ":";
        for (size_t m = 0; m < groups[g].size(); ++m)
        {
            // Looked at before each member is added, so a label can pass 28 a little: with members
            // from 10 up, group 1 shows 10 to 15 (31 characters) and then the dots.
            if (label.size() > 28)
            {
                label += " ...";
                break;
            }
            label += (m == 0 ? " " : ", ") + std::to_string(groups[g][m]);
        }
        if (groups[g].empty())
            label += " no members";
        ImGui::PushID(static_cast<int>(g));
        if (ImGui::Selectable(label.c_str(), chosen == g))
            chosen = chosen == g ? std::nullopt : std::optional<size_t>(g);
        ImGui::PopID();
    }
    if (chosen)
    {
        // The window sizes itself to its contents: without a wrap position this one line would
        // widen it.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 240);
        ImGui::TextColored(ImVec4(0.4f, 1, 0.6f, 1),
                           "members outlined in green; a click on an object adds or removes it");
        ImGui::PopTextWrapPos();
    }
    ImGui::End();
}

void ClickInGroup(TStudioTable &table, size_t group, const std::vector<size_t> &hits, TEditedProc edited)
{
    if (hits.empty())
        return;
    const auto object = std::find_if(hits.begin(), hits.end(),
                                     [&](size_t item) { return table.ObjectIndex(item).has_value(); });
    edited(table.ToggleGroupMember(group, object != hits.end() ? *object : hits.front()));
}

std::optional<size_t> ItemOfLine(const TStudioTable &table, int line)
{
    const auto &items = table.Items();
    std::optional<size_t> found;
    for (size_t i = 0; i < items.size(); ++i)
        if (LineOf(table.Text(), items[i].Begin) <= line)
            found = i;
    return found;
}

std::vector<TCheck> ChecksOf(const TStudioTable &table)
{
    std::vector<TCheck> checks;
    const TTableLoad &load = table.Load();
    // An error above the first item gets no Item, and a click on it then selects nothing.
    for (const TTableError &error : load.Errors)
        checks.push_back({true, error, ItemOfLine(table, error.Line)});
    if (load.Errors.empty())
        for (const TTableError &warning : TableWarnings(load.Table, table.Text()))
            checks.push_back({false, warning, ItemOfLine(table, warning.Line)});
    return checks;
}
