#include "frame/game.h"

#include "engine/eng_engine.h"
#include "engine/eng_gl.h"
#include "engine/eng_key_names.h"
#include "engine/eng_log.h"
#include "engine/eng_paths.h"
#include "frame/ini_params.h"
#include "frame/pin_game.h"
#include "frame/pin_high_scores.h"
#include "frame/pin_initials_entry.h"
#include "frame/pin_key_bindings.h"
#include "frame/pin_table_choice.h"
#include "frame/pin_table_switch.h"
#include "frame/pin_table_watch.h"
#include "physics/eng_box2d.h"
#include "physics/eng_utils.h"
#include "presentation/eng_debug_draw.h"
#include "presentation/eng_draw.h"
#include "presentation/eng_forms.h"
#include "presentation/eng_particles.h"
#include "presentation/pin_sounds.h"
#include "table/pin_ball.h"
#include "table/pin_contact_listener.h"
#include "table/pin_flipper.h"
#include "table/pin_map.h"
#include "table/pin_nudge.h"

#include <box2d/box2d.h>

#include <chrono>
#include <ctime>
#include <limits>

bool DebugViewShown = false;
bool Paused = false;
std::optional<bool> FullscreenChoice;
std::string PhysicsSettingsFile = "data/physics.ini";
std::string SystemSettingsFile = "data/system.ini";
std::optional<uint64_t> FixedRandomSeed;
bool FirstBallWaiting = false;
bool PlayRememberedTable = false;
std::vector<std::string> TableLookupFolders;
std::string TableToRemember;
TStudioHooks StudioHooks;
std::string PlayedTableFile;

constexpr int32_t kKeyTab = 0x09;

namespace
{
// The way the bats were last driven: -1 left, 1 right, 0 back to rest (no key or both keys).
int32_t DrivenDirection = 0;
// Set when Escape ended an initials entry, until it is let go: that press does not quit the game.
bool EscapeTakenByEntry = false;
// A nudge asked for since the last update, applied by the next update of play.
std::optional<TNudgeDirection> NudgeAsked;
// A fixed control asked to quit (the gamepad's Back); bound keys are read as held keys.
bool QuitAsked = false;

int32_t SwingDirection()
{
    if (Tilted)
        return 0;
    return LeftPressed == RightPressed ? 0 : LeftPressed ? -1 : 1;
}

bool QuitKeyDown()
{
    for (const int32_t key : KeyBindings.Keys[ActionQuit])
    {
        uint32_t flags = 0;
        if (EngineInput->KeyDown(MessageKeyOf(key, flags)))
            return true;
    }
    return false;
}

// A nudge that counted plays its sound, and the warning or the tilt theirs.
void ApplyNudge(TNudgeDirection direction)
{
    const float x = Ball.Body->GetPosition().x;
    switch (Nudge(direction))
    {
    case TNudgeResult::Ignored:
        return;
    case TNudgeResult::Nudged:
        PlaySound(SoundNudge, 1, x);
        return;
    case TNudgeResult::Warning:
        PlaySound(SoundNudge, 1, x);
        PlaySound(SoundTiltWarning, 1, 0);
        LogLine("tilt warning");
        return;
    case TNudgeResult::Tilt:
        PlaySound(SoundNudge, 1, x);
        PlaySound(SoundTilt, 1, 0);
        LogLine("tilt: the flippers are dead until the ball is lost");
        return;
    }
}
} // namespace

namespace
{
// The table the settings remember, unless the command line chose one; and the command line's choice kept.
void ChooseStartingTable()
{
    if (PlayRememberedTable)
    {
        const std::string &name = SystemParams.game.table;
        const TTableChoice choice = ChooseTable(name, TableLookupFolders);
        if (choice.Unreadable.empty() && choice.Errors.empty())
        {
            SetTableInPlay(choice.Table, choice.Path != "built-in");
            LogLine("table: `" + name + "` from " + choice.Path);
            if (const std::string note = SharedNameNote(name, TableLookupFolders); !note.empty())
                LogLine(note);
        }
        else
        {
            SetTableInPlay(BuiltInTable(), false);
            LogLine("table: the remembered table `" + name + "` does not load (" +
                    (choice.Unreadable.empty() ? choice.Errors.front() : choice.Unreadable) +
                    "); playing the built-in table");
        }
    }
}

// Set by a render; the update after it writes TableToRemember, whose table that frame showed. Without
// OpenGL (the simulator) nothing is drawn, and the first update of the table set up is enough.
bool FrameDrawn = false;

void RememberShownTable()
{
    if ((!FrameDrawn && GLAvailable()) || TableToRemember.empty())
        return;
    const std::string name = std::move(TableToRemember);
    TableToRemember.clear();
    if (name == SystemParams.game.table)
        return;
    SystemParams.game.table = name;
    if (!WriteSettingText(SystemSettingsFile, "game", "table", name))
        LogLine("settings: the table played is not remembered: " +
                UnableToWriteMessage(SettingsPath(SystemSettingsFile)));
}
} // namespace

void PlayTable(const TTableDesc &table, bool fromFile)
{
    FrameDrawn = false;
    SetTableInPlay(table, fromFile);
    BestScores = ReadBestScore(SystemSettingsFile, ScoresTableName());
    RestartGame();
    FirstBallWaiting = true;
    if (HighScoresEnabled)
        LoadHighScores();
}

void GameOpen()
{
    EngineWindow->Open("pinball", 0);
    Engine->RegisterCallback(kCallbackUpdate, OnUpdate);
    Engine->RegisterCallback(kCallbackRender, OnRender);
    Engine->RegisterCallback(kCallbackInit, OnInit);
    Engine->RegisterCallback(kCallbackFirstFrame, OnFirstFrame);
    Engine->RegisterCallback(kCallbackFree, OnFree);
    Engine->RegisterCallback(kCallbackMessage, OnMessage);
}

void GameMain()
{
    GameOpen();
    Engine->RunMainLoop(60);
}

void OnInit()
{
    EngineInput->SetInputMode(0);
    LoadPhysicsSettings(PhysicsSettingsFile);
    LoadSystemSettings(SystemSettingsFile);
    FrameDrawn = false;
    ChooseStartingTable();
    BestScores = ReadBestScore(SystemSettingsFile, ScoresTableName());
    KeyBindings = BindingsFromSettings(SystemParams, true);
    NudgeAsked.reset();
    QuitAsked = false;
    SetupGame();
    PlaceViewOnLowerPart();
    // The list of the table just set up.
    if (HighScoresEnabled)
        LoadHighScores();
    // The device and the sounds are opened after the first frame: with a device that takes tens of
    // milliseconds (OnFirstFrame).
    SetUpSounds(SystemParams.sound.enabled, SystemParams.sound.volume);
    DrivenDirection = 0;
    FirstBallWaiting = true;
    InitialsEntry = TInitialsEntry{};
    EscapeTakenByEntry = false;
    ParticleManager = new TParticleManager();
    if (FixedRandomSeed)
        RandomSeed(*FixedRandomSeed);
    else
        RandomSeed(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    EngineWindow->SetMode(0, 800, 600, 32, 75);
    Paused = false;
    TableNoticeUpdates = 0;
    if (FullscreenChoice.value_or(SystemParams.window.fullscreen))
        EngineWindow->SetFullscreen(true);
    if (GLAvailable())
    {
        glClearColor(0, 0, 0, 0);
        glFlush();
    }
}

void OnFirstFrame()
{
    OpenSounds();
}

void OnFree()
{
    // A game that ends during the entry keeps its place in the high scores.
    if (InitialsEntry.Active)
        CancelInitialsEntry();
    StopTableSwitch();
    WriteWaitingSettingsAtExit();
    FreeSounds();
    delete ParticleManager;
    ParticleManager = nullptr;
}

namespace
{
// The entry's Escape and timeout; true while it goes on.
bool InitialsEntryUpdate()
{
    const bool escape = EngineInput->KeyDown(VK_ESCAPE);
    if (InitialsEntry.Active && escape)
    {
        CancelInitialsEntry();
        EscapeTakenByEntry = true;
    }
    TickInitialsEntry();
    if (!escape)
        EscapeTakenByEntry = false;
    return InitialsEntry.Active;
}

// A game over whose score enters the high scores asks for initials, against the list as it is on disk now.
void OfferHighScore(int32_t score)
{
    if (!HighScoresEnabled)
        return;
    LoadHighScores();
    if (EntersHighScores(HighScores, score))
        StartInitialsEntry(score);
}

void PlayUpdate()
{
    const bool entering = InitialsEntryUpdate();
    // Escape that ended an initials entry does not quit until it is let go.
    if (QuitAsked || (QuitKeyDown() && !EscapeTakenByEntry))
        Engine->Quit();
    const std::optional<TNudgeDirection> nudge = NudgeAsked;
    NudgeAsked.reset();
    if (Paused)
        return;
    UpdateNudge();
    if (nudge)
        ApplyNudge(*nudge);
    if (CameraMoving)
    {
        ScrollStep();
        return;
    }
    // The new game waits for the initials.
    if (entering)
        return;
    ContactListener->ClearContacts();
    // The debug view keeps the shapes of the last step only.
    if (DebugDraw != nullptr)
        DebugDraw->Clear();
    StepWorld();
    ApplySectionRules();
    ProcessContacts(Ball, *ContactListener);
    UpdateBall(Ball);
    if (Ball.Body->IsAwake())
        FirstBallWaiting = false;
    // A swing starts when the bats are driven a new way; holding the key plays nothing more.
    const int32_t direction = SwingDirection();
    if (direction != 0 && direction != DrivenDirection)
        PlaySound(SoundFlipper, 1, Flippers[Section == 2 ? 1 : 0].PivotBody->GetPosition().x);
    DrivenDirection = direction;
    DriveFlippers();
    ParticleManager->UpdateAll();
    if (BallIsLost())
        LoseBall();
    if (Lives <= 0)
    {
        ++GamesOver;
        LastGameScore = Scores;
        PlaySound(static_cast<double>(Scores) > BestScores ? SoundNewBest : SoundGameOver, 1, 0);
        SaveBestScore();
        const int32_t score = Scores;
        RestartGame();
        FirstBallWaiting = true;
        OfferHighScore(score);
    }
}
} // namespace

void OnUpdate()
{
    RememberShownTable();
    PollTableWatch();
    if (PollTableSwitch())
        PlaySound(SoundRestart, 1, 0);
    PlayUpdate();
    if (TableNoticeUpdates > 0)
        --TableNoticeUpdates;
    EndSoundUpdate();
    WriteWaitingSettings();
}

namespace
{
// A double rounded to single precision; beyond the float range it becomes an infinity (a plain conversion of
// such a value is undefined).
float ToSingle(double value)
{
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    // NaN fails both comparisons above and stays NaN in the conversion.
    return static_cast<float>(value);
}
} // namespace

void OnRender()
{
    EngineRender->Clear(true, true, false);
    glColor4f(1, 1, 1, 1);
    EngineRender->Set2DView(0, 0, static_cast<float>(EngineWindow->Width()),
                            static_cast<float>(EngineWindow->Height()));
    glLoadIdentity();
    float shakeX = 0;
    float shakeY = 0;
    NudgeShakeOffset(shakeX, shakeY);
    glTranslatef(kFrameCentreX + shakeX, kFrameCentreY + shakeY, 0);
    glScalef(kPixelsPerUnit, -kPixelsPerUnit, 1);
    EngineTextures->BindTexture(0);
    glTranslatef(0, CameraY - kCameraLift, 0);

    DrawFlipper(Flippers[0]);
    DrawFlipper(Flippers[1]);
    DrawMap(Map);
    DrawBall(Ball);
    if (SystemParams.draw.particles)
        ParticleManager->DrawAll(CameraY);
    if (DebugViewShown && DebugDraw != nullptr)
        DebugDraw->Render();

    DrawHud();
    FrameDrawn = true;
}

namespace
{
// The initials entry and the high scores of the table, below the lines above them: at game over and while
// the game waits for its first ball. Nothing while the list is empty and no entry is asked for.
void DrawHighScores()
{
    if (!HighScoresEnabled || (!InitialsEntry.Active && (HighScores.empty() || !FirstBallWaiting)))
        return;
    if (InitialsEntry.Active)
    {
        HudSkipLine();
        HudIntLine(InitialsEntry.Score, "new high score");
        const std::string &letters = InitialsEntry.Letters;
        const std::size_t position = static_cast<std::size_t>(InitialsEntry.Position);
        const std::string shown =
            letters.substr(0, position) + "[" + letters[position] + "]" + letters.substr(position + 1);
        HudTextLine(("initials: " + shown).c_str());
        HudTextLine("left/right: letter, Enter or Start: next, or type them");
    }
    if (HighScores.empty())
        return;
    HudSkipLine();
    HudTextLine("high scores");
    for (std::size_t i = 0; i < HighScores.size(); ++i)
    {
        const THighScore &entry = HighScores[i];
        HudTextLine((std::to_string(i + 1) + ". " + entry.Initials + "  " + FormatInt(entry.Score) + "  " +
                     entry.Date)
                        .c_str());
    }
}
} // namespace

void DrawHud()
{
    HudBegin();
    HudTextLine("Press 'R' to restart game");
    HudSkipLine();
    if (Section == 1)
        HudFloatLine("health", 2, Ball.Health);
    HudIntLine(Lives, "life");
    HudSkipLine();
    HudIntLine(Scores, "scores");
    HudFloatLine("best scores", 0, ToSingle(BestScores));
    if (Paused)
    {
        HudSkipLine();
        HudTextLine("paused");
    }
    if (SoundMuted)
        HudTextLine("sound off");
    if (Tilted)
        HudTextLine("TILT");
    else if (TiltWarningShown())
        HudTextLine("warning");
    DrawTableReloadErrors();
    if (TableNoticeUpdates > 0)
        HudTextLine(TableNoticeLine().c_str());
    DrawHighScores();
    HudEnd();
}

void ToggleFullscreen()
{
    const bool fullscreen = !EngineWindow->Fullscreen();
    EngineWindow->SetFullscreen(fullscreen);
    // The window may refuse the change; then neither SystemParams nor the file is touched.
    if (EngineWindow->Fullscreen() != fullscreen)
        return;
    SystemParams.window.fullscreen = fullscreen;
    // A write queued behind another game's lock also returns true, so only a real failure is
    // logged, and play goes on.
    if (!WriteSettingBool(SystemSettingsFile, "window", "fullscreen", fullscreen))
        LogLine("settings: the fullscreen choice is not kept: " +
                UnableToWriteMessage(SettingsPath(SystemSettingsFile)));
}

std::string ScreenshotName(int year, int month, int day, int hour, int minute, int second)
{
    // Numbers are not padded: 09:05:02 becomes "9.5.2".
    return ScreenshotFolder + "prototype_" + std::to_string(year) + "." + std::to_string(month) + "." +
           std::to_string(day) + "-" + std::to_string(hour) + "." + std::to_string(minute) + "." +
           std::to_string(second) + ".tga";
}

namespace
{
void SaveScreenshotNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    const std::string name = ScreenshotName(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                            local.tm_hour, local.tm_min, local.tm_sec);
    std::string error;
    if (!PrepareScreenshotFolder(error))
        LogLine("screenshot: cannot create the folder " + error);
    EngineRender->SaveScreenshot(name.c_str());
}

void SetPaused(bool paused)
{
    // Repeated requests for the same state, such as losing the focus while already paused, add no
    // log line.
    if (paused == Paused)
        return;
    Paused = paused;
    LogLine(paused ? "play paused" : "play resumed");
}

// Bit 30 of a key message: the key was already down (an auto-repeat).
bool IsFirstPress(int32_t lParam)
{
    return (static_cast<uint32_t>(lParam) & (1u << 30)) == 0;
}

// The flippers and the nudges act on the press, fullscreen on the first press (Alt+Enter too, whatever
// Enter is bound to), quit while held; the rest on the release.
void OnActionPressed(TKeyAction action, int32_t wParam, int32_t lParam, bool fixed)
{
    if (!fixed && wParam == VK_RETURN && EngineInput->KeyDown(VK_MENU))
    {
        if (IsFirstPress(lParam))
            ToggleFullscreen();
        return;
    }
    const bool first = IsFirstPress(lParam);
    switch (action)
    {
    case ActionLeft:
        LeftPressed = true;
        break;
    case ActionRight:
        RightPressed = true;
        break;
    case ActionFullscreen:
        if (first)
            ToggleFullscreen();
        break;
    case ActionQuit:
        if (fixed)
            QuitAsked = true;
        break;
    case ActionNudgeLeft:
    case ActionNudgeRight:
    case ActionNudgeUp:
        if (first)
            NudgeAsked = action == ActionNudgeLeft    ? NudgeLeft
                         : action == ActionNudgeRight ? NudgeRight
                                                      : NudgeUp;
        break;
    default:
        break;
    }
}

void OnActionReleased(TKeyAction action)
{
    switch (action)
    {
    case ActionScreenshot:
        SaveScreenshotNow();
        break;
    case ActionRestart:
        RestartGame();
        FirstBallWaiting = true;
        PlaySound(SoundRestart, 1, 0);
        SetPaused(false);
        break;
    case ActionPause:
        SetPaused(!Paused);
        break;
    case ActionPhysicsView:
        DebugViewShown = !DebugViewShown;
        break;
    case ActionMute:
        ToggleMute();
        break;
    case ActionEdit:
        // Only a game whose first ball still waits (no initials are typed then: the entry takes the keys);
        // paused or not, as the window that lost the focus pauses the game.
        if (FirstBallWaiting && StudioHooks.EditFromGame != nullptr)
            StudioHooks.EditFromGame();
        break;
    case ActionLeft:
        LeftPressed = false;
        break;
    case ActionRight:
        RightPressed = false;
        break;
    default:
        break;
    }
}
} // namespace

void OnMessage(int32_t message, int32_t wParam, int32_t lParam)
{
    if (InitialsEntryMessage(message, wParam, lParam))
        return;
    switch (message)
    {
    case WM_ACTIVATE:
        if (wParam == WA_INACTIVE)
            SetPaused(true);
        break;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        const bool fixed = (static_cast<uint32_t>(lParam) & kKeyFixedControlFlag) != 0;
        const TKeyAction action =
            fixed ? FixedControlAction(wParam) : KeyBindings.ActionOf(KeyOfMessage(wParam, lParam));
        // Only a game whose first ball still waits changes its table; elsewhere Tab does nothing.
        if (message == WM_KEYUP && !fixed && action == ActionNone && wParam == kKeyTab)
        {
            if (!Paused && FirstBallWaiting)
                StartTableSwitch();
        }
        else if (message == WM_KEYDOWN)
            OnActionPressed(action, wParam, lParam, fixed);
        else
            OnActionReleased(action);
        break;
    }
    case WM_LBUTTONDOWN:
        LeftPressed = true;
        break;
    case WM_LBUTTONUP:
        LeftPressed = false;
        break;
    case WM_RBUTTONDOWN:
        RightPressed = true;
        break;
    case WM_RBUTTONUP:
        RightPressed = false;
        break;
    default:
        break;
    }
}
