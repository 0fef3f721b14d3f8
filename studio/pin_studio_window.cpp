#include "studio/pin_studio_window.h"

#include "engine/eng_engine.h"
#include "engine/eng_file.h"
#include "engine/eng_gl.h"
#include "engine/eng_imgui.h"
#include "engine/eng_log.h"
#include "engine/eng_paths.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_game.h"
#include "frame/pin_key_bindings.h"
#include "frame/pin_table_choice.h"
#include "presentation/eng_draw.h"
#include "studio/pin_balance_overlay.h"
#include "studio/pin_balance_run.h"
#include "studio/pin_starter_table.h"
#include "studio/pin_studio_file.h"
#include "studio/pin_studio_handles.h"
#include "studio/pin_studio_panels.h"
#include "studio/pin_studio_table.h"
#include "studio/pin_studio_view.h"
#include "studio/pin_table_values.h"
#include "table/pin_ball.h"
#include "table/pin_flipper.h"
#include "table/pin_map.h"
#include "table/pin_play_state.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <imgui.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The tables the program ships (data/tables/), which a build folder keeps beside the user's own.
constexpr const char *kShippedTables[] = {PINCLIMB_SHIPPED_TABLES};
constexpr int32_t kKeyTab = 0x09;
constexpr int32_t kKeyShift = 0x10;
constexpr int32_t kKeyControl = 0x11;
constexpr int32_t kKeySpace = 0x20;
constexpr int32_t kKeyDelete = 0x2E;
constexpr int32_t kKeyF5 = 0x74;
constexpr float kPanelWidth = 380;
constexpr int kStudioWidth = 1280;
constexpr int kStudioHeight = 800;
constexpr int kGameWidth = 800;
constexpr int kGameHeight = 600;
// The recovery file is written at most this often while there are unsaved changes.
constexpr auto kRecoveryInterval = std::chrono::seconds(3);
// How far (pixels) the mouse must move with a button down before a click becomes a drag.
constexpr float kDragPixels = 3;

// A table being edited, with its file and what the window shows of it.
struct TStudio
{
    std::vector<TCheck> Checks;
    std::string CheckedText;
    std::unique_ptr<TStudioTable> Table;
    TStudioFile File;
    std::string Path; // empty for the built-in table
    // The built-in and shipped tables are saved under a new name into the user's tables folder.
    bool Protected = false;
    TStudioView View;
    bool Fitted = false;
    bool Playing = false;
    std::optional<b2Vec2> TrialStart;
    // The text the view's bodies were last built from.
    std::string BuiltText;
    std::string Status;
    std::string RecoveryPath;
    std::string RecoveryWritten;
    std::chrono::steady_clock::time_point RecoveryDue{};
    std::chrono::steady_clock::time_point DiskCheckDue{};
    std::string RecoveredText; // a recovery file's text offered at the start
    // The mouse: a press on the view, where, and what it became.
    enum class TGesture : uint8_t
    {
        None,
        Press,
        Move,
        Rectangle,
        Pan,
        Handle
    } Gesture = TGesture::None;
    ImVec2 PressAt{0, 0};
    b2Vec2 PressWorld{0, 0};
    bool PressShift = false;
    std::vector<size_t> PressHits;
    b2Vec2 Mouse{0, 0};
    bool MouseOverView = false;
    // Popups asked for by keys (opened inside the next frame).
    bool AskSaveAs = false, AskClose = false, AskDiskChange = false, AskRecover = false;
    char SaveAsName[48] = {};
    // The handle a drag holds, as it stood when the drag began, its item, and its offset from the mouse then.
    THandle Handle;
    size_t HandleItem = 0;
    b2Vec2 HandleGrab{0, 0};
    // A run of arrow-key moves is one step of the undo history, as a drag is: it ends at any other key or
    // click.
    bool Nudging = false;
    // The user chose to close without saving: no recovery file is left.
    bool Discarded = false;
    // The balance run of the table as edited, on by default; the text it was last given (empty: none, so
    // that turning it on again or fixing the last error starts a run).
    TBalanceRun Balance;
    bool BalanceOn = true, ShowHeat = true;
    std::string BalanceText;
    TBalanceState BalanceWas = TBalanceState::Idle;
    // The results drawn: the heat map's quads, and the items never hit (in the table as edited).
    std::vector<THeatQuad> Heat;
    std::string ResultsText; // the text of the results drawn; the table may have changed since
    // The score group chosen in its panel: a click on the table adds an object to it or takes it out.
    std::optional<size_t> Group;
};

TStudio *Studio = nullptr;

bool KeyHeld(int32_t key)
{
    return EngineInput != nullptr && EngineInput->KeyDown(key);
}

std::string Caption()
{
    return "Pinclimb studio: " + Studio->Table->Load().Table.Name + (Studio->Table->Modified() ? " *" : "");
}

uint64_t Fnv1a(const std::string &text)
{
    uint64_t hash = 1469598103934665603ull;
    for (const unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// Beside the settings: one recovery file per table file, named by a hash of its path.
std::string RecoveryPathOf(const std::string &path)
{
    const std::string prefix = SystemSettingsFile.substr(0, SystemSettingsFile.rfind('/') + 1);
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(path)));
    return SettingsPath(prefix + "studio-recovery-" + hash + ".toml");
}

// A recovery file is the table's path on its first line, then the text.
void WriteRecovery()
{
    const std::string &text = Studio->Table->Text();
    if (text == Studio->RecoveryWritten)
        return;
    const std::string contents = (Studio->Path.empty() ? "built-in" : Studio->Path) + "\n" + text;
    if (ReplaceFileContents(Studio->RecoveryPath, contents.data(), contents.size(), false, 0))
    {
        if (Studio->RecoveryWritten.empty())
            LogLine("studio: unsaved work kept in " + Studio->RecoveryPath);
        Studio->RecoveryWritten = text;
    }
    else
        LogLine("studio: the recovery file " + Studio->RecoveryPath +
                " is not written: " + std::strerror(errno));
}

void RemoveRecovery()
{
    std::remove(Studio->RecoveryPath.c_str());
    Studio->RecoveryWritten.clear();
}

void ReadRecovery()
{
    std::string contents, error;
    if (!ReadRegularFile(Studio->RecoveryPath, kMaxTableFileBytes * 2, contents, error))
        return;
    const size_t end = contents.find('\n');
    if (end == std::string::npos ||
        contents.substr(0, end) != (Studio->Path.empty() ? "built-in" : Studio->Path))
        return;
    std::string text = contents.substr(end + 1);
    if (text == Studio->Table->Text())
        return;
    Studio->RecoveredText = std::move(text);
    Studio->AskRecover = true;
    LogLine("studio: unsaved work of an earlier session offered from " + Studio->RecoveryPath);
}

// The view's bodies: the game's own set-up of the table as edited, so the game's drawing code shows it.
void BuildView()
{
    const TTableLoad &load = Studio->Table->Load();
    if (!load.Errors.empty() || Studio->BuiltText == Studio->Table->Text())
        return;
    Studio->BuiltText = Studio->Table->Text();
    SetCurrentTable(load.Table);
    // The view stays in the lower part: no scroll, no sound.
    CameraY = load.Table.Lower.View;
    CameraTargetY = CameraY;
    RestartGame();
    CameraMoving = false;
}

void EndNudges();

void StartPlay()
{
    EndNudges();
    const TTableLoad &load = Studio->Table->Load();
    if (!load.Errors.empty())
    {
        Studio->Status = "play refused: the table has " + std::to_string(load.Errors.size()) +
                         " error(s); fix them first (the checks list says why)";
        LogLine("studio: " + Studio->Status + "; the first: " + std::to_string(load.Errors[0].Line) + ":" +
                std::to_string(load.Errors[0].Column) + ": " + load.Errors[0].Message);
        return;
    }
    TTableDesc table = load.Table;
    if (Studio->TrialStart)
        table.BallStart = *Studio->TrialStart;
    Studio->BuiltText.clear();
    CameraY = table.Lower.View;
    PlayTable(table);
    Studio->Playing = true;
    Studio->Gesture = TStudio::TGesture::None;
    EngineWindow->Open("pinball", 0);
    EngineWindow->SetMode(0, kGameWidth, kGameHeight, 32, 75);
    LogLine("studio: play");
}

void StopPlay()
{
    Studio->Playing = false;
    LeftPressed = RightPressed = false;
    EngineWindow->Open(Caption().c_str(), 0);
    EngineWindow->SetMode(0, kStudioWidth, kStudioHeight, 32, 75);
    Studio->BuiltText.clear();
    LogLine("studio: back from play");
}

bool SaveTo(bool overwrite)
{
    switch (Studio->File.Save(Studio->Table->Text(), overwrite))
    {
    case TSaveResult::Saved:
        Studio->Table->MarkSaved();
        RemoveRecovery();
        Studio->Status = "saved " + Studio->File.Path();
        LogLine("studio: " + Studio->Status);
        return true;
    case TSaveResult::ChangedOnDisk:
        Studio->AskDiskChange = true;
        Studio->Status = "not saved: the file was changed by another program";
        LogLine("studio: " + Studio->File.Path() + " not saved: it was changed by another program");
        return false;
    case TSaveResult::Failed:
        Studio->Status = "not saved: " + Studio->File.Message();
        LogLine("studio: " + Studio->Status);
        return false;
    }
    return false;
}

void Save()
{
    if (Studio->Protected)
    {
        Studio->AskSaveAs = true;
        return;
    }
    SaveTo(false);
}

// The built-in or a shipped table saved as a new table into the user's tables folder.
void SaveAs(const std::string &name)
{
    if (!IsTableName(name) || TableLookupFolders.empty())
    {
        Studio->Status = "not saved: a table's name is 1 to 40 of a-z, 0-9, - and _";
        return;
    }
    const std::string folder = TableLookupFolders.front();
    std::string error;
    if (!CreateFolders(folder, error))
    {
        Studio->Status = "not saved: cannot create " + folder + ": " + std::strerror(errno);
        return;
    }
    const std::string path = folder + name + ".toml";
    TStudioFile file;
    if (!file.Open(path) || !file.IsNew())
    {
        Studio->Status = "not saved: " + path + " exists; choose another name";
        return;
    }
    // The copy is a table of its own: its name is the new one, so its best scores stay apart.
    std::string text = Studio->Table->Text();
    const std::string oldName = Studio->Table->Load().Table.Name;
    const size_t at = text.find("name = \"" + oldName + "\"");
    if (at != std::string::npos)
        text.replace(at, oldName.size() + 9, "name = \"" + name + "\"");
    Studio->File = std::move(file);
    if (Studio->File.Save(text) != TSaveResult::Saved)
    {
        Studio->Status = "not saved: " + Studio->File.Message();
        return;
    }
    RemoveRecovery();
    Studio->Path = path;
    Studio->Protected = false;
    Studio->RecoveryPath = RecoveryPathOf(path);
    Studio->Table->Reset(text);
    Studio->Table->MarkSaved();
    Studio->Status = "saved as " + path;
    LogLine("studio: " + Studio->Status);
}

void Edited(bool done)
{
    if (!done && !Studio->Table->LastError().empty())
    {
        // A drag held where the checker refuses it is refused again every frame: log it once.
        const std::string status = "refused: " + Studio->Table->LastError();
        if (status != Studio->Status)
            LogLine("studio: " + status);
        Studio->Status = status;
    }
}

void EndNudges()
{
    if (Studio->Nudging)
        Studio->Table->EndGesture();
    Studio->Nudging = false;
}

void Nudge(int stepsX, int stepsY)
{
    if (!Studio->Nudging)
        Studio->Table->BeginGesture();
    Studio->Nudging = true;
    Edited(Studio->Table->Nudge(stepsX, stepsY));
}

bool IsArrow(int32_t key)
{
    return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
}

void OnStudioKey(int32_t key, bool repeat)
{
    TStudioTable &table = *Studio->Table;
    const bool control = KeyHeld(kKeyControl);
    const bool shift = KeyHeld(kKeyShift);
    // The modifiers themselves and a save leave a run of arrow moves open.
    const bool modifier = key == kKeyShift || key == kKeyControl || key == VK_MENU;
    if (!modifier && !(IsArrow(key) && !control) && !(control && key == 'S'))
        EndNudges();
    if (key == kKeyF5 && !repeat)
    {
        StartPlay();
        return;
    }
    if (control)
    {
        if (key == 'Z' && !shift)
            Edited(table.Undo());
        else if (key == 'Y' || (key == 'Z' && shift))
            Edited(table.Redo());
        else if (key == 'S' && !repeat)
            Save();
        else if (key == 'D' && !repeat)
            Edited(table.DuplicateSelection());
        return;
    }
    const int steps = shift ? 10 : 1;
    switch (key)
    {
    case kKeyTab:
        if (shift)
            table.SelectPrevious();
        else
            table.SelectNext();
        break;
    case VK_LEFT:
        Nudge(-steps, 0);
        break;
    case VK_RIGHT:
        Nudge(steps, 0);
        break;
    case VK_UP:
        Nudge(0, steps);
        break;
    case VK_DOWN:
        Nudge(0, -steps);
        break;
    case kKeyDelete:
        Edited(table.DeleteSelection());
        break;
    case 'M':
        if (!repeat)
            Edited(table.MirrorSelection());
        break;
    case 'B':
        if (!repeat && Studio->MouseOverView)
        {
            const TTableDesc &desc = Studio->Table->Load().Table;
            const b2Vec2 at = Studio->Mouse;
            if (at.x <= desc.Left || at.x >= desc.Right || at.y <= desc.Bottom || at.y >= desc.Top)
            {
                Studio->Status = "a trial start must lie within the bounds";
                break;
            }
            Studio->TrialStart = Studio->Mouse;
            char place[64];
            std::snprintf(place, sizeof place, "(%.2f, %.2f)", at.x, at.y);
            Studio->Status = std::string("trial start for F5 at ") + place +
                             " (not saved; Escape with nothing selected clears it)";
        }
        break;
    case VK_ESCAPE:
        Studio->Group.reset();
        if (table.Selection().empty())
            Studio->TrialStart.reset();
        table.ClearSelection();
        break;
    default:
        break;
    }
}

void StudioMessage(int32_t message, int32_t wParam, int32_t lParam)
{
    if (Studio->Playing)
    {
        // F5 and the quit keys (Escape) go back to the studio; everything else plays.
        const bool quitKey = message == WM_KEYDOWN && KeyBindings.ActionOf(wParam) == ActionQuit;
        if (message == WM_KEYDOWN && (wParam == kKeyF5 || wParam == VK_ESCAPE || quitKey))
        {
            StopPlay();
            return;
        }
        OnMessage(message, wParam, lParam);
        return;
    }
    // No studio key acts while a dialog is open or asked for, or while a field is being typed in.
    const TStudio &s = *Studio;
    if (message != WM_KEYDOWN || s.AskSaveAs || s.AskClose || s.AskDiskChange || s.AskRecover ||
        (UiRunning() &&
         (ImGui::GetIO().WantTextInput ||
          ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))))
        return;
    OnStudioKey(wParam, (static_cast<uint32_t>(lParam) & (1u << 30)) != 0);
}

// The heat map's blocks are at least this many world units on a side, and at most this many (Dear ImGui's
// draw lists index their vertices in 16 bits: 10000 quads leave room for the grid's lines).
constexpr double kHeatBlock = 0.5;
constexpr size_t kMostHeatQuads = 10000;

// The balance run's part of each frame: the table as it is now given to the run (never while it has errors),
// the run's children watched without waiting, and new results taken up for drawing.
void UpdateBalance()
{
    TStudio &s = *Studio;
    const auto now = std::chrono::steady_clock::now();
    const bool loads = s.Table->Load().Errors.empty();
    if (!s.BalanceOn || !loads)
    {
        if (!s.BalanceText.empty())
            s.Balance.Stop();
        s.BalanceText.clear();
    }
    else if (s.BalanceText != s.Table->Text())
    {
        s.BalanceText = s.Table->Text();
        s.Balance.TableChanged(s.BalanceText, now);
    }
    s.Balance.Update(now);
    const TBalanceState state = s.Balance.State();
    if (state == s.BalanceWas)
        return;
    s.BalanceWas = state;
    if (state == TBalanceState::Running)
        LogLine("studio: balance run of " + std::to_string(s.Balance.GamesTotal()) + " games started");
    else if (state == TBalanceState::Failed)
        LogLine("studio: balance run failed: " + s.Balance.Error());
    else if (state == TBalanceState::Done)
    {
        const TBalanceResults &results = s.Balance.Results();
        s.Heat = HeatQuads(results.Heat, kHeatBlock, kMostHeatQuads);
        s.ResultsText = s.BalanceText;
        int passed = 0;
        for (const TBalanceFigure &figure : results.Figures)
            passed += figure.Pass ? 1 : 0;
        LogLine("studio: balance results: " + std::to_string(results.Games) + " games, " +
                std::to_string(passed) + " of " + std::to_string(results.Figures.size()) + " figures pass, " +
                std::to_string(results.Stuck.size()) + " stuck places, " +
                std::to_string(results.NeverHit.size()) + " never hit");
    }
}

void StudioUpdate()
{
    UpdateBalance();
    if (Studio->Playing)
    {
        // The quit keys were taken by the message above; the game must not see them held.
        bool quitHeld = false;
        for (const int32_t key : KeyBindings.Keys[ActionQuit])
            quitHeld = quitHeld || KeyHeld(key);
        if (!quitHeld)
            OnUpdate();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (Studio->Table->Modified() && now >= Studio->RecoveryDue)
    {
        WriteRecovery();
        Studio->RecoveryDue = now + kRecoveryInterval;
    }
    if (now >= Studio->DiskCheckDue)
    {
        Studio->DiskCheckDue = now + std::chrono::seconds(1);
        if (!Studio->Path.empty() && Studio->File.Status() != TDiskStatus::Same && !Studio->AskDiskChange)
        {
            Studio->AskDiskChange = true;
            LogLine("studio: " + Studio->File.Path() + " was changed by another program");
        }
    }
    if (UiTakeCloseRequest())
    {
        if (Studio->Table->Modified())
        {
            Studio->AskClose = true;
            LogLine("studio: the window is closing with unsaved changes: asked first");
        }
        else
            Engine->Quit();
    }
}

ImU32 Colour(int r, int g, int b, int a = 255)
{
    return IM_COL32(r, g, b, a);
}

void DrawOutline(ImDrawList *list, const TItemShape &shape, ImU32 colour, float thickness)
{
    const TStudioView &view = Studio->View;
    if (shape.Corners.empty())
    {
        float x = 0, y = 0;
        WorldToScreen(view, shape.Centre, x, y);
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
    list->AddPolyline(points.data(), static_cast<int>(points.size()), colour, ImDrawFlags_Closed, thickness);
}

// Whether the game's bodies show the text as it is (a table with errors is not set up).
bool ViewCurrent()
{
    return Studio->BuiltText == Studio->Table->Text();
}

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
    glTranslatef(static_cast<float>(view.X + view.Width / 2 - view.Centre.x * view.Scale),
                 static_cast<float>(view.Y + view.Height / 2 + view.Centre.y * view.Scale), 0);
    glScalef(static_cast<float>(view.Scale), static_cast<float>(-view.Scale), 1);
    DrawFlipper(Flippers[0]);
    DrawFlipper(Flippers[1]);
    DrawMap(Map);
    DrawBall(Ball);
    glLoadIdentity();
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
            WorldToScreen(view, quad.Low, x0, y1);
            WorldToScreen(view, quad.High, x1, y0);
            if (x1 < view.X || x0 > view.X + view.Width || y1 < view.Y || y0 > view.Y + view.Height)
                continue;
            // Cold blue to hot yellow, more opaque where the ball spent more time.
            const float heat = quad.Heat;
            back->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1),
                                Colour(static_cast<int>(40 + 215 * heat), static_cast<int>(80 + 140 * heat),
                                       static_cast<int>(255 - 215 * heat),
                                       static_cast<int>(50 + 110 * heat)));
        }
    const TBalanceResults &results = s.Balance.Results();
    const TTableDesc &table = s.Table->Load().Table;
    const auto &items = s.Table->Items();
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

// The balance panel over the view's top left corner: the switch, the heat map's toggle, progress, and the
// five figures against their targets.
void DrawBalancePanel()
{
    TStudio &s = *Studio;
    // Over the view's top left corner at first; it can be moved off a wide table.
    ImGui::SetNextWindowPos(ImVec2(s.View.X + 8, s.View.Y + 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::Begin("balance", nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoSavedSettings);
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
    ImGui::End();
}

void DrawOverlay()
{
    ImDrawList *list = ImGui::GetBackgroundDrawList();
    const TStudioView &view = Studio->View;
    const TTableDesc &table = Studio->Table->Load().Table;
    const double grid = Studio->Table->Grid;
    // The grid, where its lines are far enough apart to see.
    if (grid > 0 && grid * view.Scale >= 6)
    {
        const b2Vec2 low = ScreenToWorld(view, view.X, view.Y + view.Height);
        const b2Vec2 high = ScreenToWorld(view, view.X + view.Width, view.Y);
        const ImU32 colour = Colour(60, 60, 80, 90);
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
    for (const TCheck &check : Studio->Checks)
        if (check.Item && *check.Item < items.size())
            DrawOutline(front, ShapeOf(table, items[*check.Item]),
                        check.Error ? Colour(255, 70, 60) : Colour(255, 160, 40, 200),
                        check.Error ? 2.0f : 1.0f);
    if (Studio->Group)
        for (const size_t member : Studio->Table->GroupMemberItems(*Studio->Group))
            DrawOutline(front, ShapeOf(table, items[member]), Colour(80, 255, 140), 3);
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
        const ImU32 colour = partView                               ? Colour(80, 160, 255)
                             : frame                                ? Colour(120, 230, 120)
                             : handle.Kind == THandleKind::KickEdge ? Colour(255, 110, 200)
                             : turn                                 ? Colour(80, 200, 255)
                                                                    : Colour(255, 220, 40);
        front->AddRectFilled(ImVec2(hx - 4, hy - 4), ImVec2(hx + 4, hy + 4), colour);
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        if (std::hypot(mouse.x - hx, mouse.y - hy) <= 6)
            front->AddText(ImVec2(hx + 7, hy - 7), colour, HandleLabel(handle).c_str());
    }
    if (Studio->TrialStart)
    {
        float tx = 0, ty = 0;
        WorldToScreen(view, *Studio->TrialStart, tx, ty);
        front->AddCircle(ImVec2(tx, ty), 6, Colour(80, 200, 255), 12, 2);
    }
    if (Studio->Gesture == TStudio::TGesture::Rectangle)
        front->AddRect(Studio->PressAt, ImGui::GetIO().MousePos, Colour(120, 200, 255), 0, 0, 1);
}

void HandleMouse()
{
    ImGuiIO &io = ImGui::GetIO();
    TStudio &s = *Studio;
    TStudioTable &table = *s.Table;
    const ImVec2 mouse = io.MousePos;
    s.MouseOverView = !io.WantCaptureMouse && mouse.x >= s.View.X && mouse.x < s.View.X + s.View.Width &&
                      mouse.y >= s.View.Y && mouse.y < s.View.Y + s.View.Height;
    if (s.MouseOverView)
        s.Mouse = ScreenToWorld(s.View, mouse.x, mouse.y);
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Right) ||
        ImGui::IsMouseClicked(ImGuiMouseButton_Middle))
        EndNudges();
    if (s.MouseOverView && io.MouseWheel != 0)
        ZoomAbout(s.View, mouse.x, mouse.y, std::pow(1.2, io.MouseWheel));
    const bool panButton = ImGui::IsMouseDown(ImGuiMouseButton_Middle) ||
                           (ImGui::IsMouseDown(ImGuiMouseButton_Left) && KeyHeld(kKeySpace));
    if (s.Gesture == TStudio::TGesture::None && s.MouseOverView && panButton &&
        (ImGui::IsMouseClicked(ImGuiMouseButton_Middle) || ImGui::IsMouseClicked(ImGuiMouseButton_Left)))
    {
        s.Gesture = TStudio::TGesture::Pan;
        return;
    }
    if (s.Gesture == TStudio::TGesture::Pan)
    {
        if (!panButton)
            s.Gesture = TStudio::TGesture::None;
        else
            PanBy(s.View, io.MouseDelta.x, io.MouseDelta.y);
        return;
    }
    if (s.Gesture == TStudio::TGesture::None && s.MouseOverView &&
        ImGui::IsMouseClicked(ImGuiMouseButton_Left))
        for (const THandle &handle : ShownHandles(table))
        {
            float hx = 0, hy = 0;
            WorldToScreen(s.View, handle.At, hx, hy);
            // A place's handle marks the item, which drags as any item does: a click there again still
            // selects what lies below.
            if (handle.Kind != THandleKind::Place && std::hypot(mouse.x - hx, mouse.y - hy) <= 6)
            {
                s.Gesture = TStudio::TGesture::Handle;
                s.Handle = handle;
                s.HandleItem = table.Selection().empty() ? 0 : table.Selection().front();
                s.HandleGrab = handle.At - s.Mouse;
                table.BeginGesture();
                return;
            }
        }
    if (s.Gesture == TStudio::TGesture::Handle)
    {
        const bool held = ImGui::IsMouseDown(ImGuiMouseButton_Left);
        // A frame's handle drags with nothing selected, an item's with its item alone.
        const bool frame = s.Handle.Kind == THandleKind::Frame;
        if (frame ? table.Selection().empty()
                  : table.Selection().size() == 1 && table.Selection().front() == s.HandleItem)
            Edited(DragHandle(table, s.HandleItem, s.Handle,
                              ScreenToWorld(s.View, mouse.x, mouse.y) + s.HandleGrab, KeyHeld(kKeyControl)));
        if (!held)
        {
            table.EndGesture();
            s.Gesture = TStudio::TGesture::None;
        }
        return;
    }
    if (s.Gesture == TStudio::TGesture::None && s.MouseOverView &&
        ImGui::IsMouseClicked(ImGuiMouseButton_Left))
    {
        s.Gesture = TStudio::TGesture::Press;
        s.PressAt = mouse;
        s.PressWorld = s.Mouse;
        s.PressShift = KeyHeld(kKeyShift);
        s.PressHits = ItemsAt(table.Load().Table, table.Items(), s.Mouse, 3 / s.View.Scale);
        return;
    }
    if (s.Gesture == TStudio::TGesture::None)
        return;
    const bool down = ImGui::IsMouseDown(ImGuiMouseButton_Left);
    const b2Vec2 world = ScreenToWorld(s.View, mouse.x, mouse.y);
    if (s.Gesture == TStudio::TGesture::Press && down &&
        std::hypot(mouse.x - s.PressAt.x, mouse.y - s.PressAt.y) >= kDragPixels)
    {
        if (s.PressHits.empty())
            s.Gesture = TStudio::TGesture::Rectangle;
        else
        {
            const auto &selection = table.Selection();
            const bool held = std::any_of(s.PressHits.begin(), s.PressHits.end(), [&](size_t hit) {
                return std::find(selection.begin(), selection.end(), hit) != selection.end();
            });
            if (!held)
                table.Select(s.PressHits.front(), s.PressShift);
            table.BeginGesture();
            s.Gesture = TStudio::TGesture::Move;
        }
    }
    if (s.Gesture == TStudio::TGesture::Move)
    {
        Edited(table.MoveFromGestureStart(world - s.PressWorld, KeyHeld(kKeyControl)));
        if (!down)
        {
            table.EndGesture();
            s.Gesture = TStudio::TGesture::None;
        }
        return;
    }
    if (down)
        return;
    if (s.Gesture == TStudio::TGesture::Rectangle)
    {
        if (!s.PressShift)
            table.ClearSelection();
        for (const size_t item : ItemsInside(table.Load().Table, table.Items(), s.PressWorld, world))
            table.Select(item, true);
    }
    else if (s.PressHits.empty())
    {
        if (!s.PressShift)
            table.ClearSelection();
    }
    else if (s.Group)
        ClickInGroup(table, *s.Group, s.PressHits, Edited);
    else
        table.Select(NextHit(s.PressHits, table.Selection()), s.PressShift);
    s.Gesture = TStudio::TGesture::None;
}

// The checks of the text as it is, worked out once per change.
void UpdateChecks()
{
    if (Studio->CheckedText == Studio->Table->Text() && !Studio->CheckedText.empty())
        return;
    Studio->CheckedText = Studio->Table->Text();
    Studio->Checks = ChecksOf(*Studio->Table);
}

void Popups()
{
    TStudio &s = *Studio;
    if (std::exchange(s.AskSaveAs, false))
    {
        std::snprintf(s.SaveAsName, sizeof s.SaveAsName, "%s-copy", s.Table->Load().Table.Name.c_str());
        ImGui::OpenPopup("Save as a new table");
    }
    if (std::exchange(s.AskClose, false))
        ImGui::OpenPopup("Unsaved changes");
    if (s.AskDiskChange && !ImGui::IsPopupOpen("Changed on disk"))
        ImGui::OpenPopup("Changed on disk");
    if (std::exchange(s.AskRecover, false))
        ImGui::OpenPopup("Recover");
    if (ImGui::BeginPopupModal("Save as a new table", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    {
        ImGui::TextUnformatted("The built-in and shipped tables are not overwritten:");
        ImGui::TextUnformatted("save a copy under a new name into your tables folder.");
        ImGui::InputText("name", s.SaveAsName, sizeof s.SaveAsName);
        if (ImGui::Button("Save"))
        {
            SaveAs(s.SaveAsName);
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel"))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    if (ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    {
        ImGui::TextUnformatted("The table has changes that are not saved.");
        if (ImGui::Button("Save and close"))
        {
            Save();
            if (!s.Table->Modified())
                Engine->Quit();
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Close without saving"))
        {
            RemoveRecovery();
            s.Discarded = true;
            Engine->Quit();
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel"))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    if (ImGui::BeginPopupModal("Changed on disk", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    {
        ImGui::Text("%s was changed by another program.", s.File.Path().c_str());
        if (ImGui::Button("Reload it (my changes go)"))
        {
            TStudioFile file;
            if (file.Open(s.File.Path()))
            {
                s.File = std::move(file);
                s.Table->Reset(s.File.IsNew() ? StarterTableText(StarterTableName(s.Path)) : s.File.Text());
                s.Status = "reloaded " + s.File.Path();
            }
            else
                s.Status = "cannot reload: " + file.Message();
            s.AskDiskChange = false;
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Overwrite it with mine"))
        {
            s.AskDiskChange = false;
            SaveTo(true);
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Keep editing"))
        {
            // Asked again at the next save; the file is never overwritten unseen.
            s.AskDiskChange = false;
            s.DiskCheckDue = std::chrono::steady_clock::now() + std::chrono::hours(24 * 365);
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    if (ImGui::BeginPopupModal("Recover", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    {
        ImGui::TextUnformatted("Unsaved work on this table was kept from the last session.");
        if (ImGui::Button("Recover it"))
        {
            // Still unsaved, as the file on disk is the old one; an undo goes back to it.
            s.Table->Replace(s.RecoveredText);
            s.Status = "recovered the unsaved work; Ctrl+S saves it";
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Discard it"))
        {
            RemoveRecovery();
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
}

void DrawPanel(float width, float height)
{
    TStudioTable &table = *Studio->Table;
    ImGui::SetNextWindowPos(ImVec2(width - kPanelWidth, 0));
    ImGui::SetNextWindowSize(ImVec2(kPanelWidth, height));
    ImGui::Begin("studio", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoTitleBar);
    ImGui::Text("%s%s", Studio->Path.empty() ? "built-in table" : Studio->Path.c_str(),
                table.Modified() ? " (modified)" : "");
    if (Studio->Protected)
        ImGui::TextDisabled("shipped table: Ctrl+S saves a copy under a new name");
    ImGui::Text("mouse (%.2f, %.2f)  zoom %.1f px/unit", Studio->Mouse.x, Studio->Mouse.y,
                Studio->View.Scale);
    static const double kGrids[] = {0.1, 0.25, 0.5, 1, 2};
    ImGui::TextUnformatted("grid");
    for (const double grid : kGrids)
    {
        ImGui::SameLine();
        char label[16];
        std::snprintf(label, sizeof label, "%g", grid);
        if (ImGui::RadioButton(label, table.Grid == grid))
            table.Grid = grid;
    }
    if (ImGui::Button("fit"))
        FitView(Studio->View, table.Load().Table);
    ImGui::SameLine();
    if (ImGui::Button("undo"))
        Edited(table.Undo());
    ImGui::SameLine();
    if (ImGui::Button("redo"))
        Edited(table.Redo());
    ImGui::SameLine();
    if (ImGui::Button("save"))
        Save();
    ImGui::SameLine();
    if (ImGui::Button("play (F5)"))
        StartPlay();
    ImGui::Separator();
    ImGui::TextUnformatted("add at the mouse");
    DrawPalette(table, Studio->Mouse, Edited);
    ImGui::Separator();
    DrawProperties(table, Edited);
    // Below the fields, so that a message never moves them.
    if (!Studio->Status.empty())
        ImGui::TextWrapped("%s", Studio->Status.c_str());
    ImGui::Separator();
    ImGui::TextUnformatted("checks");
    DrawChecks(table, Studio->Checks);
    ImGui::End();
}

void StudioRender()
{
    if (Studio->Playing)
    {
        OnRender();
        return;
    }
    int width = 0, height = 0;
    UiWindowSize(width, height);
    if (width > 0 && height > 0 && (width != EngineWindow->Width() || height != EngineWindow->Height()))
        EngineWindow->SetMode(0, width, height, 32, 75);
    BuildView();
    UpdateChecks();
    TStudioView &view = Studio->View;
    view.X = 0;
    view.Y = 0;
    view.Width = std::max(1.0f, static_cast<float>(EngineWindow->Width()) - kPanelWidth);
    view.Height = static_cast<float>(EngineWindow->Height());
    if (!Studio->Fitted)
    {
        FitView(view, Studio->Table->Load().Table);
        Studio->Fitted = true;
    }
    EngineRender->Clear(true, true, false);
    DrawTableView();
    UiBeginFrame();
    HandleMouse();
    DrawOverlay();
    DrawPanel(static_cast<float>(EngineWindow->Width()), view.Height);
    DrawBalancePanel();
    DrawGroupsPanel(*Studio->Table, Studio->Group, view.X + view.Width - 8, view.Y + 8, Edited);
    Popups();
    // ImGui's Tab moves between the fields of a focused panel; the studio's Tab selects items, so the panel
    // keeps the focus only while one of its fields is being typed in.
    if (!ImGui::IsAnyItemActive() && !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId))
        ImGui::SetWindowFocus(nullptr);
    UiEndFrame();
    const std::string caption = Caption();
    static std::string shown;
    if (caption != shown)
    {
        shown = caption;
        EngineWindow->Open(caption.c_str(), 0);
    }
}

// A file of the install's tables folder, or, in a build folder (one tables folder, the user's and the
// shipped tables' at once), a file of a shipped table's name there.
bool IsShippedTableFile(const std::string &path)
{
    if (TableLookupFolders.empty())
        return false;
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(path, error);
    std::string last = TableLookupFolders.back();
    while (last.size() > 1 && last.back() == '/')
        last.pop_back();
    const auto folder = std::filesystem::weakly_canonical(file.parent_path(), error);
    const auto shipped = std::filesystem::weakly_canonical(last, error);
    if (error || folder != shipped)
        return false;
    if (TableLookupFolders.size() > 1)
        return true;
    const std::string name = file.stem().string();
    for (const char *shippedName : kShippedTables)
        if (name == shippedName)
            return true;
    return false;
}

// Opens the table the argument names: a path as it is (a new table when nothing is there yet), a name in the
// tables folders (a new table in the user's folder when no folder has it), the built-in table by its name.
bool OpenTable(const std::string &argument, std::string &error)
{
    auto studio = std::make_unique<TStudio>();
    std::string path;
    if (IsTablePath(argument))
        path = argument;
    else if (!IsTableName(argument))
    {
        error = "pinclimb: --edit: `" + argument + "` is neither a table's name nor a path";
        return false;
    }
    else
    {
        path = FindTableFile(argument, TableLookupFolders);
        // The name of the built-in table is the built-in table unless the user has a file of that name.
        if (argument == kBuiltInTableName && (path.empty() || IsShippedTableFile(path)))
            path.clear();
        else if (path.empty() && !TableLookupFolders.empty())
            path = TableLookupFolders.front() + argument + ".toml";
    }
    studio->Protected = path.empty() || IsShippedTableFile(path);
    std::string text;
    if (path.empty())
        text = std::string(BuiltInTableText());
    else
    {
        if (!studio->File.Open(path))
        {
            error = "pinclimb: --edit: " + studio->File.Message();
            return false;
        }
        text = studio->File.IsNew() ? StarterTableText(StarterTableName(path)) : studio->File.Text();
    }
    studio->Path = path;
    studio->Table = std::make_unique<TStudioTable>(text);
    studio->RecoveryPath = RecoveryPathOf(path.empty() ? "built-in" : path);
    delete Studio;
    Studio = studio.release();
    return true;
}

// The studio takes the window: its callbacks, its caption and its size.
void EnterStudio()
{
    if (!UiStart())
        FatalError("pinclimb: the studio needs a window");
    UiHoldClose(true);
    Engine->RegisterCallback(kCallbackUpdate, StudioUpdate);
    Engine->RegisterCallback(kCallbackRender, StudioRender);
    Engine->RegisterCallback(kCallbackMessage, StudioMessage);
    EngineWindow->Open(Caption().c_str(), 0);
    EngineWindow->SetMode(0, kStudioWidth, kStudioHeight, 32, 75);
    ReadRecovery();
    LogLine("studio: editing " + (Studio->Path.empty() ? std::string("the built-in table") : Studio->Path));
}

void StudioInit()
{
    const TTableLoad &load = Studio->Table->Load();
    SetCurrentTable(load.Errors.empty() ? load.Table : BuiltInTable());
    OnInit();
    EnterStudio();
}

void StudioFree()
{
    // A quit signal or a close without saving that was not chosen keeps the unsaved work for next time.
    if (Studio->Table->Modified() && !Studio->Discarded)
        WriteRecovery();
    OnFree();
    UiStop();
    delete Studio;
    Studio = nullptr;
}
} // namespace

int StudioEditMain(const std::string &argument, const std::string &logFile)
{
    std::string error;
    if (!OpenTable(argument, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    exInit(&Engine, logFile.c_str(), 0);
    GameOpen();
    Engine->RegisterCallback(kCallbackInit, StudioInit);
    Engine->RegisterCallback(kCallbackFree, StudioFree);
    Engine->RunMainLoop(60);
    exFree();
    return 0;
}

void StudioEditFromGame()
{
    // The edit key while the studio plays its table: back to the studio, the work kept.
    if (Studio != nullptr)
    {
        if (Studio->Playing)
            StopPlay();
        return;
    }
    const std::string name = CurrentTable().Name;
    std::string error;
    const bool fromFile = !PlayedTableFile.empty() && OpenTable(PlayedTableFile, error) &&
                          Studio->Table->Load().Table.Name == name;
    if (!fromFile && !OpenTable(name, error))
    {
        LogLine("studio: " + error);
        return;
    }
    Engine->RegisterCallback(kCallbackFree, StudioFree);
    EnterStudio();
}
