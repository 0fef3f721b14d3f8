#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// True while Box2D's view of the shapes is shown over the frame; F3 switches it, off at start.
extern bool DebugViewShown;
// While paused no update of play runs (no step, no timers, no particles); frames are still drawn. P toggles
// it, losing the focus or being minimised sets it, R restarts and resumes; only P resumes after the focus
// comes back (the click that brings the window back is often a flipper input).
extern bool Paused;
// The fullscreen choice of the command line for this run (--fullscreen, --windowed); when not set the
// settings' [window] fullscreen decides.
extern std::optional<bool> FullscreenChoice;

// True from a start or restart until the first ball is struck: the high scores are shown meanwhile.
extern bool FirstBallWaiting;
// Set by the game's entry when no table was chosen on the command line: OnInit then plays the table the
// settings remember ([game] table), looked up in TableLookupFolders, or the built-in table when that one does
// not load. The simulator leaves it unset and plays its --table or the built-in table.
extern bool PlayRememberedTable;
extern std::vector<std::string> TableLookupFolders;
// Set by the game's entry when --table chose a table the settings can find again by this name, or by Tab: it
// is written as [game] table only once the table has been set up and a frame of it drawn, so a table that
// breaks the set-up is never remembered for the next start.
extern std::string TableToRemember;

// The settings files, relative to the settings folder (SettingsDir).
extern std::string PhysicsSettingsFile;
extern std::string SystemSettingsFile;
// When set, the random numbers are seeded with it instead of the clock (the simulator's --seed).
extern std::optional<uint64_t> FixedRandomSeed;

// Plays table from now on: its best score and high scores are read, and the game restarts on it, as R does
// (the interrupted game's score is dropped, never saved as a best). For a reloaded or switched table;
// fromFile is false only for the built-in table itself.
struct TTableDesc;
void PlayTable(const TTableDesc &table, bool fromFile = true);

// The table studio, handed down by the program's entry (the frame knows nothing above it); null in a
// program without it. EditMain opens the table --edit names, then the engine (logging to logFile), runs the
// studio on it and returns the exit status; EditFromGame turns the running game's window into the studio on
// the table being played.
struct TStudioHooks
{
    int (*EditMain)(const std::string &argument, const std::string &logFile) = nullptr;
    void (*EditFromGame)() = nullptr;
};
extern TStudioHooks StudioHooks;
// The file --table PATH chose (empty when the table was chosen by name): the edit key opens it while a table
// of its name plays; other tables are found by name.
extern std::string PlayedTableFile;

// The game program: its command line, paths and settings, then the game (or the studio, with --edit); the
// exit status.
int GameProgramMain(int argc, char **argv);

// The program entry: opens the window, registers the callbacks and runs the main loop until it ends.
void GameMain();
// The first two steps of the entry: the window and the six callbacks.
void GameOpen();

void OnInit();
// Opens the sound output (OpenSounds), which the first frame does not wait for.
void OnFirstFrame();
void OnUpdate();
void OnRender();
void OnMessage(int32_t message, int32_t wParam, int32_t lParam);
void OnFree();
// The text overlay of the frame (also filled without an OpenGL context: HudText).
void DrawHud();
// F11 and Alt+Enter: fullscreen on or off, kept in the settings as [window] fullscreen.
void ToggleFullscreen();

// ScreenshotFolder + "prototype_<year>.<month>.<day>-<hour>.<minute>.<second>.tga" for the given local time
// ("../screenshots/" unless the program chose another folder). A name already taken gets "_2", "_3" ...
// when the screenshot is saved.
std::string ScreenshotName(int year, int month, int day, int hour, int minute, int second);
