#pragma once

#include "studio/pin_balance_overlay.h"
#include "studio/pin_balance_run.h"
#include "studio/pin_studio_file.h"
#include "studio/pin_studio_handles.h"
#include "studio/pin_studio_panels.h"
#include "studio/pin_studio_table.h"
#include "studio/pin_studio_view.h"

#include <box2d/box2d.h>

#include <chrono>
#include <cstdint>
#include <imgui.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The studio window's state, shared by its units: the window (keys, mouse, frames), its drawing and its
// saving. The window makes it when the studio opens and frees it when the studio closes.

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

// The studio open in the window, or null.
extern TStudio *Studio;
