/*
 * Runs the table editor in the game's window, switching between editing a table and playing it.
 * OpenTable fills the global Studio, which must exist before the callbacks of EnterStudio run and
 * which StudioFree deletes. Keys come in through StudioMessage, the mouse is read once a frame
 * within StudioRender, and both edit through TStudioTable, with refusals shown by Edited. The
 * bodies, the checks and the balance run each remember the text they were made from and are
 * renewed when it differs. While Playing is set, messages, updates and drawing go on to the game
 * until StopPlay.
 */
#include "studio/pin_studio_window.h"

#include "engine/eng_engine.h"
#include "engine/eng_imgui.h"
#include "engine/eng_log.h"
#include "engine/eng_paths.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_game.h"
#include "frame/pin_key_bindings.h"
#include "frame/pin_table_choice.h"
#include "studio/pin_balance_overlay.h"
#include "studio/pin_balance_run.h"
#include "studio/pin_starter_table.h"
#include "studio/pin_studio_draw.h"
#include "studio/pin_studio_file.h"
#include "studio/pin_studio_handles.h"
#include "studio/pin_studio_panels.h"
#include "studio/pin_studio_saving.h"
#include "studio/pin_studio_state.h"
#include "studio/pin_studio_table.h"
#include "studio/pin_studio_view.h"
#include "studio/pin_table_values.h"
#include "table/pin_flipper.h"
#include "table/pin_play_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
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
// Virtual-key codes as WM_KEYDOWN carries them in wParam. Letter keys arrive as their upper-case
// character, which is why the key handler compares with 'Z' or 'S' directly.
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

// A key counts as released while there is no engine input to ask.
bool KeyHeld(int32_t key)
{
    return EngineInput != nullptr && EngineInput->KeyDown(key);
}

std::string Caption()
{
    return "Pinclimb studio: " + Studio->Table->Load().Table.Name + (Studio->Table->Modified() ? " *" : "");
}

// The view's bodies: the game's own set-up of the table as edited, so the game's drawing code shows it.
void BuildView()
{
    const TTableLoad &load = Studio->Table->Load();
    // A table with errors keeps the bodies of the last text that loaded, so the view does not go
    // blank halfway through an edit. Clearing BuiltText is how the play functions force a new
    // set-up.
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
    // The run of arrow moves is closed first, so that moves made after play become a step of their
    // own in the history.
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
    // A copy, so that the trial start moves the ball only in the table played; the text and its
    // description keep the real start.
    TTableDesc table = load.Table;
    if (Studio->TrialStart)
        table.BallStart = *Studio->TrialStart;
    // Forgetting the built text makes BuildView set the edited table up again once play is over.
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
    // A flipper key still held now is released in the studio, where StudioMessage drops messages
    // other than key presses. The flags are cleared here because that release will not reach the
    // game.
    LeftPressed = RightPressed = false;
    // The caption has to be set here: StudioRender sets it only when it differs from the last one
    // it showed, and it knows nothing of the caption used for play.
    EngineWindow->Open(Caption().c_str(), 0);
    EngineWindow->SetMode(0, kStudioWidth, kStudioHeight, 32, 75);
    Studio->BuiltText.clear();
    LogLine("studio: back from play");
}

// Takes the result of an edit and shows a refusal in the status line. The panels, the handles and
// the keys report through it; an edit that returns false without a reason leaves the status alone.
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

// Closes the run of arrow moves that Nudge opened, and does nothing when none is open. It must run
// before another gesture begins or an undo is asked for, or those would fall inside the run.
void EndNudges()
{
    if (Studio->Nudging)
        Studio->Table->EndGesture();
    Studio->Nudging = false;
}

// The first arrow press opens a gesture and later ones join it, so a held arrow is one step of the
// history: five presses to the right with a grid of 0.5 move the selection 2.5 units, and one undo
// takes all of it back.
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
    // Arrows without Control continue the run, with or without Shift. Control with an arrow closes
    // it like other keys do.
    if (!modifier && !(IsArrow(key) && !control) && !(control && key == 'S'))
        EndNudges();
    // Repeats are ignored, so an F5 still held after it ended play does not start play again.
    if (key == kKeyF5 && !repeat)
    {
        StartPlay();
        return;
    }
    // With Control held the function ends here whatever the key, so Control+M does not mirror and
    // Control+B sets no trial start. Undo and redo accept repeats, and holding the keys walks
    // through the history; saving and duplicating act once per press.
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
    // Counted in grid steps: with a grid of 0.5, Shift and an arrow move by 5 units.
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
            // The edges themselves are refused too: the start must lie strictly between them.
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
        // Tested before the selection is cleared. With items selected, the first Escape drops only
        // the chosen group and the selection, and a second one drops the trial start.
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
    // UiRunning is asked before the ImGui calls, as those need a live ImGui context.
    if (message != WM_KEYDOWN || s.AskSaveAs || s.AskClose || s.AskDiskChange || s.AskRecover ||
        (UiRunning() &&
         (ImGui::GetIO().WantTextInput ||
          ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))))
        return;
    // Bit 30 of a WM_KEYDOWN's lParam says the key was already down, which marks the message as an
    // automatic repeat.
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
    // BalanceText is the text last given to the run, and empty means none was given. Stop is
    // therefore called once when the run is turned off or the table breaks, not on each frame
    // after that, and turning it on again hands the text over afresh.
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
    // Going on only when the state changes means each outcome is logged once and the heat map is
    // built once per finished run, not on every frame.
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
        // The quads are made here and kept for drawing. ResultsText records the text that the run
        // was given, so the results can be told apart from those of a text edited since.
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
    // Called before the test for play, so a balance run is still watched while the table is being
    // played.
    UpdateBalance();
    if (Studio->Playing)
    {
        // The quit keys were taken by the message above; the game must not see them held.
        bool quitHeld = false;
        for (const int32_t key : KeyBindings.Keys[ActionQuit])
            quitHeld = quitHeld || KeyHeld(key);
        // The game stands still while a quit key is down, and goes on when it is released.
        if (!quitHeld)
            OnUpdate();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The first unsaved change is kept as soon as the time is due, and after that the file is
    // renewed once per interval for as long as the table stays unsaved.
    if (Studio->Table->Modified() && now >= Studio->RecoveryDue)
    {
        WriteRecovery();
        Studio->RecoveryDue = now + kRecoveryInterval;
    }
    if (now >= Studio->DiskCheckDue)
    {
        Studio->DiskCheckDue = now + std::chrono::seconds(1);
        // The built-in table has no path and so no file to compare. AskDiskChange stays set while
        // its question is open, which keeps the change from being logged again every second.
        if (!Studio->Path.empty() && Studio->File.Status() != TDiskStatus::Same && !Studio->AskDiskChange)
        {
            Studio->AskDiskChange = true;
            LogLine("studio: " + Studio->File.Path() + " was changed by another program");
        }
    }
    // EnterStudio has the window hold its close, so closing arrives here as a request. Without
    // unsaved changes it is granted at once; otherwise the question in Popups decides.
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

// Reads ImGui's mouse state, so it must run between UiBeginFrame and UiEndFrame. Gesture carries a
// button press from frame to frame: a pan is tried first, then a handle, then a Press. A Press
// that moves far enough turns into Move when it began on an item and into Rectangle when it began
// on empty space; one released before that is a click. Branches that return early keep the later
// ones from acting on the same press.
void HandleMouse()
{
    ImGuiIO &io = ImGui::GetIO();
    TStudio &s = *Studio;
    TStudioTable &table = *s.Table;
    const ImVec2 mouse = io.MousePos;
    s.MouseOverView = !io.WantCaptureMouse && mouse.x >= s.View.X && mouse.x < s.View.X + s.View.Width &&
                      mouse.y >= s.View.Y && mouse.y < s.View.Y + s.View.Height;
    // Keeps its last value when the pointer leaves the view, so the panel's "add at the mouse"
    // buttons have a place on the table to use while the pointer is over the button.
    if (s.MouseOverView)
        s.Mouse = ScreenToWorld(s.View, mouse.x, mouse.y);
    // A click may begin a gesture of its own, so the arrow keys' gesture is closed before that.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Right) ||
        ImGui::IsMouseClicked(ImGuiMouseButton_Middle))
        EndNudges();
    // Each wheel notch is a factor of 1.2: two notches in give 1.44, and one notch out divides by
    // 1.2.
    if (s.MouseOverView && io.MouseWheel != 0)
        ZoomAbout(s.View, mouse.x, mouse.y, std::pow(1.2, io.MouseWheel));
    const bool panButton = ImGui::IsMouseDown(ImGuiMouseButton_Middle) ||
                           (ImGui::IsMouseDown(ImGuiMouseButton_Left) && KeyHeld(kKeySpace));
    // A pan starts only on the frame of the click and over the view, so a button pressed in a
    // panel and then dragged onto the table does not pan.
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
    // Handles come before items, so one that lies over an item takes the press. The distance is
    // measured in pixels, which keeps the reach of a handle the same at every zoom.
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
                // The gap between the handle and the pointer is added back on every frame of the
                // drag, so the handle does not jump to the pointer. With the handle at x = 10 and
                // the press at 9.8, the gap is 0.2.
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
        // A key can change the selection in the middle of a drag. The handle then stops editing,
        // but the release below still closes the gesture.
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
        // A press only notes where it was and what lay there; the selection waits for a drag or
        // the release. The 3 pixels of tolerance are turned into world units, 0.375 at a scale of
        // 8.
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
    // Worked out from the pointer even outside the view, unlike Mouse, so a drag continues past
    // the view's edge.
    const b2Vec2 world = ScreenToWorld(s.View, mouse.x, mouse.y);
    if (s.Gesture == TStudio::TGesture::Press && down &&
        std::hypot(mouse.x - s.PressAt.x, mouse.y - s.PressAt.y) >= kDragPixels)
    {
        if (s.PressHits.empty())
            s.Gesture = TStudio::TGesture::Rectangle;
        else
        {
            // When one of the items under the press is already selected, the whole selection is
            // dragged, even if another item lies on top. Otherwise the topmost item is selected
            // first, added to the selection with Shift.
            const auto &selection = table.Selection();
            const bool held = std::any_of(s.PressHits.begin(), s.PressHits.end(), [&](size_t hit) {
                return std::find(selection.begin(), selection.end(), hit) != selection.end();
            });
            if (!held)
                table.Select(s.PressHits.front(), s.PressShift);
            // Begun after the selection is settled, since the move is reckoned from where the
            // selected items stand at this point.
            table.BeginGesture();
            s.Gesture = TStudio::TGesture::Move;
        }
    }
    if (s.Gesture == TStudio::TGesture::Move)
    {
        // The offset is the whole way from the press, not this frame's part, so snapping to the
        // grid does not build up an error. Control turns the snapping off.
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
    // Only a release gets this far. Shift keeps the old selection and adds to it; without a drag,
    // the click goes to the chosen score group if there is one, and otherwise to NextHit, so that
    // repeated clicks step down through overlapping items.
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
    // CheckedText starts out empty, so an empty text does not count as checked already and still
    // gets its checks.
    if (Studio->CheckedText == Studio->Table->Text() && !Studio->CheckedText.empty())
        return;
    Studio->CheckedText = Studio->Table->Text();
    Studio->Checks = ChecksOf(*Studio->Table);
}

// Opens the questions raised elsewhere and draws whichever is open. Three of the flags are taken
// and cleared at once, as opening a popup is a single event. AskDiskChange stays set until a
// button answers it, because it also holds back the studio's keys and the disk check, so
// IsPopupOpen guards against opening it twice.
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
        // The name field has the keyboard at once, and Enter in it saves.
        if (ImGui::IsWindowAppearing())
            ImGui::SetKeyboardFocusHere();
        const bool entered =
            ImGui::InputText("name", s.SaveAsName, sizeof s.SaveAsName, ImGuiInputTextFlags_EnterReturnsTrue);
        // The button comes first in the condition because it is drawn by being called: after a
        // true `entered`, it would be skipped for that frame.
        if (ImGui::Button("Save") || entered)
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
            // Save can return with the text still unsaved; the window then stays open.
            if (!s.Table->Modified())
                Engine->Quit();
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Close without saving"))
        {
            RemoveRecovery();
            // Tells StudioFree not to write the recovery file again after it was removed here.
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
            // Opened into a separate object, so a failed reload leaves the file and the text in
            // the studio as they were.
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
            // The next look is put a year off, or the same difference would bring the question
            // back within a second.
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
    // Placed and sized on every frame, so the panel stays at the right edge and at full height
    // when the window changes size.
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
        // Comparing doubles exactly works here, as Grid is set from these same constants and its
        // default of 0.5 is one of them.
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
    // Keeps the engine's idea of the size in step with the real window. A size of zero is passed
    // over rather than set.
    if (width > 0 && height > 0 && (width != EngineWindow->Width() || height != EngineWindow->Height()))
        EngineWindow->SetMode(0, width, height, 32, 75);
    BuildView();
    UpdateChecks();
    TStudioView &view = Studio->View;
    view.X = 0;
    view.Y = 0;
    view.Width = std::max(1.0f, static_cast<float>(EngineWindow->Width()) - kPanelWidth);
    view.Height = static_cast<float>(EngineWindow->Height());
    // Fitted once, after the area's size is known. Later changes of the window leave the zoom and
    // centre the user has chosen.
    if (!Studio->Fitted)
    {
        FitView(view, Studio->Table->Load().Table);
        Studio->Fitted = true;
    }
    EngineRender->Clear(true, true, false);
    DrawTableView();
    UiBeginFrame();
    // Handled before the overlay and the panels are drawn, so they show this frame's edits. The
    // table's bodies were drawn above from the text before them and follow on the next frame.
    HandleMouse();
    DrawOverlay();
    DrawPanel(static_cast<float>(EngineWindow->Width()), view.Height);
    DrawBalancePanel();
    // Kept to notice whether the panel changes the chosen group, so that a change is logged once.
    const std::optional<size_t> group = Studio->Group;
    DrawGroupsPanel(*Studio->Table, Studio->Group, view.X + view.Width - 8, view.Y + 8, Edited);
    if (Studio->Group != group)
        LogLine(Studio->Group ? "studio: score group " + std::to_string(*Studio->Group + 1) + " chosen"
                              : std::string("studio: no score group chosen"));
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
    // A slash left at the end can make two spellings of one folder compare as different. The size
    // test keeps a lone "/" from being emptied.
    while (last.size() > 1 && last.back() == '/')
        last.pop_back();
    const auto folder = std::filesystem::weakly_canonical(file.parent_path(), error);
    const auto shipped = std::filesystem::weakly_canonical(last, error);
    if (error || folder != shipped)
        return false;
    // With several folders the last is the install's own, and whatever lies in it counts as
    // shipped. With a single folder, shared with the user's tables, only the names in
    // kShippedTables do.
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
    // Built on the side and put in place only at the end, so an argument that cannot be opened
    // leaves the present Studio untouched.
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
    // An empty path stands for the built-in table, which has no file to save into; its recovery
    // file goes by the fixed name "built-in" for the same reason.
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
    // OnInit needs a table it can set up, so the built-in one stands in when the text has errors.
    // The studio still opens on that text, and BuildView takes over once it loads.
    SetCurrentTable(load.Errors.empty() ? load.Table : BuiltInTable());
    OnInit();
    EnterStudio();
}

void StudioFree()
{
    // A quit signal or a close without saving that was not chosen keeps the unsaved work for next time.
    if (Studio->Table->Modified() && !Studio->Discarded)
        WriteRecovery();
    // The recovery file is written before this, while Studio still holds the text. Setting Studio
    // to null afterwards lets StudioEditFromGame see that no studio is open.
    OnFree();
    UiStop();
    delete Studio;
    Studio = nullptr;
}
} // namespace

int StudioEditMain(const std::string &argument, const std::string &logFile)
{
    std::string error;
    // The table is opened before the engine starts, so a bad argument ends with a message and exit
    // code 1 and no window appears.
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
    // The file played is used only if the table it now holds still has the name of the one being
    // played; otherwise the table is looked up by name. Studio may be read in the last test only
    // because OpenTable has succeeded before it.
    const bool fromFile = !PlayedTableFile.empty() && OpenTable(PlayedTableFile, error) &&
                          Studio->Table->Load().Table.Name == name;
    if (!fromFile && !OpenTable(name, error))
    {
        LogLine("studio: " + error);
        return;
    }
    // Only the free callback is needed besides those of EnterStudio: the game is already running,
    // so StudioInit has no part here.
    Engine->RegisterCallback(kCallbackFree, StudioFree);
    EnterStudio();
}
