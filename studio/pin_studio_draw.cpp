/*
 * Draws the studio's picture of the table being edited, with everything read through the Studio
 * pointer, which must be set. DrawTableView paints the built bodies in OpenGL, while the panel and
 * the overlay go through ImGui; both place world points by the same View, its centre, scale and
 * upward y. When the built bodies no longer match the text, the OpenGL picture is left out and the
 * overlay outlines the items instead. The panel's switches write flags in Studio, and the overlay
 * reads the heat map's flag when it draws the balance results.
 */
#include "studio/pin_studio_draw.h"

#include "engine/eng_engine.h"
#include "engine/eng_gl.h"
#include "engine/eng_log.h"
#include "presentation/eng_draw.h"
#include "studio/pin_studio_state.h"
#include "table/pin_ball.h"
#include "table/pin_flipper.h"
#include "table/pin_map.h"
#include "table/pin_play_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <imgui.h>
#include <string>
#include <vector>

namespace
{
// Each channel must be within 0 to 255: IM_COL32 only shifts and joins them, so a larger value
// would spill into a neighbouring channel.
ImU32 Colour(int r, int g, int b, int a = 255)
{
    return IM_COL32(r, g, b, a);
}

// A shape without corners is taken as a circle, otherwise its corners are joined into a closed
// line. Thickness is in pixels, so outlines keep their width at any zoom.
void DrawOutline(ImDrawList *list, const TItemShape &shape, ImU32 colour, float thickness)
{
    const TStudioView &view = Studio->View;
    if (shape.Corners.empty())
    {
        float x = 0, y = 0;
        WorldToScreen(view, shape.Centre, x, y);
        // The radius is scaled from world units to pixels, and 2 more keep the ring just outside
        // the body: radius 0.5 at scale 40 gives 22.
        list->AddCircle(ImVec2(x, y), static_cast<float>(shape.Radius * view.Scale) + 2, colour, 32,
                        thickness);
        return;
    }
    std::vector<ImVec2> points;
    for (const b2Vec2 &corner : shape.Corners)
    {
        float x = 0, y = 0;
        WorldToScreen(view, corner, x, y);
        points.emplace_back(x, y);
    }
    // The closed flag joins the last corner to the first, so the shape need not repeat its first
    // corner.
    list->AddPolyline(points.data(), static_cast<int>(points.size()), colour, ImDrawFlags_Closed, thickness);
}

// Whether the game's bodies show the text as it is (a table with errors is not set up).
bool ViewCurrent()
{
    // Comparing whole texts means that a change taken back counts as current again.
    return Studio->BuiltText == Studio->Table->Text();
}

// The balance results on the table: the heat map under everything (behind the outlines), never-hit items
// outlined and the stuck places marked, with what the ball touched there as the marker's tooltip.
void DrawBalanceResults(ImDrawList *back, ImDrawList *front)
{
    TStudio &s = *Studio;
    if (!s.Balance.HasResults())
        return;
    const TStudioView &view = s.View;
    if (s.ShowHeat)
        for (const THeatQuad &quad : s.Heat)
        {
            float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            // World y points up and screen y down, so the low corner gives the left and bottom
            // edges (x0, y1) and the high corner the right and top ones (x1, y0). The test below
            // relies on x0 <= x1 and y0 <= y1.
            WorldToScreen(view, quad.Low, x0, y1);
            WorldToScreen(view, quad.High, x1, y0);
            if (x1 < view.X || x0 > view.X + view.Width || y1 < view.Y || y0 > view.Y + view.Height)
                continue;
            // Cold blue to hot yellow, more opaque where the ball spent more time.
            const float heat = quad.Heat;
            // Heat must lie in 0 to 1 to keep the channels in range: 0 gives (40, 80, 255) at
            // opacity 50, and 1 gives (255, 220, 40) at opacity 160. Even the hottest quad stays
            // see-through.
            back->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1),
                                Colour(static_cast<int>(40 + 215 * heat), static_cast<int>(80 + 140 * heat),
                                       static_cast<int>(255 - 215 * heat),
                                       static_cast<int>(50 + 110 * heat)));
        }
    const TBalanceResults &results = s.Balance.Results();
    const TTableDesc &table = s.Table->Load().Table;
    const auto &items = s.Table->Items();
    // The results may be older than the table, so an element is looked up among the present items
    // and skipped when no item is found for it.
    for (const TBalanceElement &element : results.NeverHit)
        if (const auto item = ItemOfElement(table, items, element))
            DrawOutline(front, ShapeOf(table, items[*item]), Colour(255, 120, 200), 3);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const TBalanceStuck *hovered = nullptr;
    for (const TBalanceStuck &stuck : results.Stuck)
    {
        float x = 0, y = 0;
        WorldToScreen(view, b2Vec2(static_cast<float>(stuck.X), static_cast<float>(stuck.Y)), x, y);
        front->AddCircleFilled(ImVec2(x, y), 6, Colour(255, 40, 40, 220), 12);
        front->AddLine(ImVec2(x - 4, y - 4), ImVec2(x + 4, y + 4), Colour(255, 255, 255), 2);
        front->AddLine(ImVec2(x - 4, y + 4), ImVec2(x + 4, y - 4), Colour(255, 255, 255), 2);
        // The reach of 8 pixels is a little more than the mark's radius of 6. The first match is
        // kept, so overlapping marks give one tooltip, opened after the loop.
        if (s.MouseOverView && std::hypot(mouse.x - x, mouse.y - y) <= 8 && hovered == nullptr)
            hovered = &stuck;
    }
    if (hovered != nullptr)
    {
        ImGui::BeginTooltip();
        ImGui::Text("stuck: %lld ball(s) at (%.2f, %.2f)", static_cast<long long>(hovered->Balls), hovered->X,
                    hovered->Y);
        if (hovered->Touched.empty())
            ImGui::TextUnformatted("touching nothing");
        for (const auto &[element, balls] : hovered->Touched)
            ImGui::Text("touching %s %d (%lld ball(s))", element.Kind.c_str(), element.Index,
                        static_cast<long long>(balls));
        ImGui::EndTooltip();
    }
}
} // namespace

void DrawTableView()
{
    if (!ViewCurrent())
        return;
    const TStudioView &view = Studio->View;
    const float width = static_cast<float>(EngineWindow->Width()),
                height = static_cast<float>(EngineWindow->Height());
    EngineRender->Set2DView(0, 0, width, height);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    EngineTextures->BindTexture(0);
    // OpenGL applies the scale below to a vertex first and this shift after it, which puts the
    // view's centre in the middle of its area. With X 0, width 800, centre x 5 and scale 40 the
    // shift is 200, and world x 5 lands at 200 + 200 = 400.
    glTranslatef(static_cast<float>(view.X + view.Width / 2 - view.Centre.x * view.Scale),
                 static_cast<float>(view.Y + view.Height / 2 + view.Centre.y * view.Scale), 0);
    // The negative y scale turns the table's upward y into the screen's downward y; the shift
    // above adds the centre's y for the same reason.
    glScalef(static_cast<float>(view.Scale), static_cast<float>(-view.Scale), 1);
    DrawFlipper(Flippers[0]);
    DrawFlipper(Flippers[1]);
    DrawMap(Map);
    DrawBall(Ball);
    // Drops the table's shift and scale so that they do not carry over into what is drawn next.
    glLoadIdentity();
}

// Shows the run's state first and then the last results, whatever the state is, so old figures
// stay readable while a new run waits, plays or fails. The switch only sets BalanceOn here; the
// run itself is neither started nor stopped by this function.
void DrawBalancePanel()
{
    TStudio &s = *Studio;
    // Over the view's top left corner at first; it can be moved off a wide table.
    ImGui::SetNextWindowPos(ImVec2(s.View.X + 8, s.View.Y + 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::Begin("balance", nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoSavedSettings);
    // Checkbox returns true only in the frame of the click, so each switch is logged once and not
    // every frame.
    if (ImGui::Checkbox("balance run", &s.BalanceOn))
        LogLine(s.BalanceOn ? "studio: balance run turned on" : "studio: balance run turned off");
    ImGui::SameLine();
    ImGui::Checkbox("heat map", &s.ShowHeat);
    const size_t errors = s.Table->Load().Errors.size();
    switch (s.Balance.State())
    {
    case TBalanceState::Idle:
        if (!s.BalanceOn)
            ImGui::TextDisabled("off");
        else if (errors > 0)
            ImGui::TextColored(ImVec4(1, 0.4f, 0.3f, 1),
                               "no run: the table has %zu error(s) (see the checks)", errors);
        break;
    case TBalanceState::Resting:
        ImGui::TextUnformatted("waiting for the change to rest");
        break;
    case TBalanceState::Running: {
        // At least 1, so that a run of no games does not divide by zero. With 75 of 300 games done
        // the bar stands at 0.25.
        const double total = static_cast<double>(std::max<int64_t>(s.Balance.GamesTotal(), 1));
        char label[48];
        std::snprintf(label, sizeof label, "%lld of %lld games",
                      static_cast<long long>(s.Balance.GamesDone()),
                      static_cast<long long>(s.Balance.GamesTotal()));
        ImGui::ProgressBar(static_cast<float>(static_cast<double>(s.Balance.GamesDone()) / total),
                           ImVec2(260, 0), label);
        break;
    }
    case TBalanceState::Done:
        break;
    case TBalanceState::Failed:
        // The window sizes itself to its content, so without a wrap position a long error would
        // stretch it across the table. The push must be matched by the pop below.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 320);
        ImGui::TextColored(ImVec4(1, 0.4f, 0.3f, 1), "failed: %s", s.Balance.Error().c_str());
        ImGui::PopTextWrapPos();
        break;
    }
    if (s.Balance.HasResults())
    {
        const TBalanceResults &results = s.Balance.Results();
        if (s.ResultsText != s.Table->Text())
            ImGui::TextDisabled("results of the table before the last change");
        ImGui::Text("%lld games", static_cast<long long>(results.Games));
        // Each figure on two lines, so the panel fits beside a tall table.
        for (const TBalanceFigure &figure : results.Figures)
        {
            if (figure.Pass)
                ImGui::TextColored(ImVec4(0.4f, 1, 0.4f, 1), "pass");
            else
                ImGui::TextColored(ImVec4(1, 0.4f, 0.3f, 1), "miss");
            ImGui::SameLine();
            ImGui::TextUnformatted(figure.Name.c_str());
            ImGui::Text("  %s", figure.Value.c_str());
            ImGui::TextDisabled("  target %s", figure.Target.c_str());
        }
        ImGui::Text("%zu stuck place(s) (red marks)", results.Stuck.size());
        ImGui::Text("%zu never hit (outlined in pink)", results.NeverHit.size());
    }
    // ImGui wants End after every Begin, whatever Begin returned, so nothing above may return
    // early.
    ImGui::End();
}

// Uses two ImGui lists: the background one, behind ImGui's windows, for the grid and heat, and the
// foreground one, in front of them, for outlines and marks. Within a list later shapes cover
// earlier ones, so the order of the steps below decides what stays visible.
void DrawOverlay()
{
    ImDrawList *list = ImGui::GetBackgroundDrawList();
    const TStudioView &view = Studio->View;
    const TTableDesc &table = Studio->Table->Load().Table;
    // Also the step of the loops below, which would never end with 0; hence the test for more than
    // 0. A grid of 0.25 first shows at scale 24, where its lines are 6 pixels apart.
    const double grid = Studio->Table->Grid;
    // The grid, where its lines are far enough apart to see.
    if (grid > 0 && grid * view.Scale >= 6)
    {
        const b2Vec2 low = ScreenToWorld(view, view.X, view.Y + view.Height);
        const b2Vec2 high = ScreenToWorld(view, view.X + view.Width, view.Y);
        const ImU32 colour = Colour(60, 60, 80, 90);
        // Starts at the multiple of the grid at or before the view's edge, so lines stay fixed to
        // the table as the view moves. For low.x -1.3 and grid 0.5, floor(-2.6) is -3 and the
        // first line is at -1.5.
        for (double x = std::floor(low.x / grid) * grid; x <= high.x; x += grid)
        {
            float sx = 0, sy = 0;
            WorldToScreen(view, b2Vec2(static_cast<float>(x), 0), sx, sy);
            list->AddLine(ImVec2(sx, view.Y), ImVec2(sx, view.Y + view.Height), colour);
        }
        for (double y = std::floor(low.y / grid) * grid; y <= high.y; y += grid)
        {
            float sx = 0, sy = 0;
            WorldToScreen(view, b2Vec2(0, static_cast<float>(y)), sx, sy);
            list->AddLine(ImVec2(view.X, sy), ImVec2(view.X + view.Width, sy), colour);
        }
    }
    ImDrawList *front = ImGui::GetForegroundDrawList();
    DrawBalanceResults(list, front);
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    WorldToScreen(view, b2Vec2(table.Left, table.Top), x0, y0);
    WorldToScreen(view, b2Vec2(table.Right, table.Bottom), x1, y1);
    front->AddRect(ImVec2(x0, y0), ImVec2(x1, y1), Colour(90, 90, 140));
    // x0 and x1 still hold the table's sides here; the part views further down reuse them, so this
    // must come first.
    for (const float edge : {table.Lower.Edge, table.Upper.Edge})
    {
        float ex = 0, ey = 0;
        WorldToScreen(view, b2Vec2(0, edge), ex, ey);
        front->AddLine(ImVec2(x0, ey), ImVec2(x1, ey), Colour(90, 140, 90, 160));
    }
    const auto &items = Studio->Table->Items();
    // A table with errors is shown as the outlines of what loaded of it.
    if (!ViewCurrent())
        for (const TSourceItem &item : items)
            DrawOutline(front, ShapeOf(table, item), Colour(150, 150, 150), 1);
    // Checks that name no item have nothing to outline, and an index beyond the present items is
    // skipped.
    for (const TCheck &check : Studio->Checks)
        if (check.Item && *check.Item < items.size())
            DrawOutline(front, ShapeOf(table, items[*check.Item]),
                        check.Error ? Colour(255, 70, 60) : Colour(255, 160, 40, 200),
                        check.Error ? 2.0f : 1.0f);
    if (Studio->Group)
        for (const size_t member : Studio->Table->GroupMemberItems(*Studio->Group))
            DrawOutline(front, ShapeOf(table, items[member]), Colour(80, 255, 140), 3);
    // Drawn after the group and thinner, so a selected member shows yellow with green on both
    // sides.
    for (const size_t selected : Studio->Table->Selection())
        if (selected < items.size())
            DrawOutline(front, ShapeOf(table, items[selected]), Colour(255, 220, 40), 2);
    // With nothing selected, the frame's handles and what each part's view shows.
    if (Studio->Table->Selection().empty())
        for (const bool upper : {false, true})
        {
            b2Vec2 low, high;
            PartViewArea(table, upper, low, high);
            WorldToScreen(view, b2Vec2(low.x, high.y), x0, y0);
            WorldToScreen(view, b2Vec2(high.x, low.y), x1, y1);
            front->AddRect(ImVec2(x0, y0), ImVec2(x1, y1), Colour(80, 160, 255, 70));
        }
    for (const THandle &handle : ShownHandles(*Studio->Table))
    {
        float hx = 0, hy = 0;
        WorldToScreen(view, handle.At, hx, hy);
        const bool turn = handle.Key.find("angle") != std::string::npos;
        const bool frame = handle.Kind == THandleKind::Frame, partView = frame && handle.Key == "view";
        // The first match wins: a frame handle keeps its frame colour even if its key contains
        // "angle".
        const ImU32 colour = partView                               ? Colour(80, 160, 255)
                             : frame                                ? Colour(120, 230, 120)
                             : handle.Kind == THandleKind::KickEdge ? Colour(255, 110, 200)
                             : turn                                 ? Colour(80, 200, 255)
                                                                    : Colour(255, 220, 40);
        front->AddRectFilled(ImVec2(hx - 4, hy - 4), ImVec2(hx + 4, hy + 4), colour);
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        // The square's corners lie about 5.7 pixels from its middle, so a reach of 6 covers all of
        // it.
        if (std::hypot(mouse.x - hx, mouse.y - hy) <= 6)
            front->AddText(ImVec2(hx + 7, hy - 7), colour, HandleLabel(handle).c_str());
    }
    if (Studio->TrialStart)
    {
        float tx = 0, ty = 0;
        WorldToScreen(view, *Studio->TrialStart, tx, ty);
        front->AddCircle(ImVec2(tx, ty), 6, Colour(80, 200, 255), 12, 2);
    }
    // Both corners are already in screen pixels and need no WorldToScreen.
    if (Studio->Gesture == TStudio::TGesture::Rectangle)
        front->AddRect(Studio->PressAt, ImGui::GetIO().MousePos, Colour(120, 200, 255), 0, 0, 1);
}
