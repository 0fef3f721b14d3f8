/*
 * Runs the built simulator as a separate process with scripted key input and chosen settings, then
 * checks key bindings, nudges, warnings, tilts and their sounds from its output. Each test hands
 * settings and an input script to RunSim, which gives back the state as JSON, the trace and the
 * log. Small text helpers pick values out of these by searching, with no JSON parser, so they rely
 * on the exact form the simulator writes. Runs share no state, since each has its own folder.
 * Times are counted in updates, 60 to a second.
 */
#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/ini_test_folder.h"
#include "support/run_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A run of the simulator in a fresh data folder holding system.ini's given lines (the rest are written
// back with their defaults).
struct TRun
{
    std::string Json;
    // One JSON object a line; empty unless the run was asked for a trace.
    std::string Trace;
    std::string Log;
};

// Each input line is an update number, a command and its arguments, such as "5 key-down Left".
TRun RunSim(const std::string &systemIni, const std::string &input, int updates, bool trace = false)
{
    TTempFolder folder;
    WriteFileText(folder.Path() / "system.ini", systemIni);
    WriteFileText(folder.Path() / "input.txt", input);
    const std::string traceFile = (folder.Path() / "trace.jsonl").string();
    const TCommandResult run =
        RunCommand(BuiltProgram("pinclimb-sim") + " --updates " + std::to_string(updates) + " --data " +
                   folder.Path().string() + " --json - --input " + (folder.Path() / "input.txt").string() +
                   (trace ? " --trace " + traceFile : ""));
    // EXPECT rather than ASSERT, which only works in a function returning void; after a failure
    // the caller's checks still run on whatever came out.
    EXPECT_EQ(run.ExitStatus, 0) << run.Out;
    // The files are read here, while the folder object is still alive.
    return {run.Out, trace ? ReadWholeFile(traceFile) : "", ReadWholeFile(folder.Path() / "log.txt")};
}

// The text of a key's first value in a JSON object ("true", "3", "-27.1").
std::string Value(const std::string &json, const std::string &key)
{
    // The quotes are part of the search, so "x" does not match inside "vx". Where a key occurs
    // more than once, as in a list of objects, the first one wins.
    const std::size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos)
        return "";
    // Skips the key, its two quotes and the colon. The value then runs to the next comma or
    // closing bracket, so a text value keeps its quotes and would be cut at a comma. A missing key
    // gives "", on which std::stod throws and fails the test.
    const std::size_t begin = at + key.size() + 3;
    return json.substr(begin, json.find_first_of(",}]", begin) - begin);
}

// Searches backwards from the end of the "hud" list: the last quote before the bracket closes the
// last text, the one before it opens it. From "hud":["0","TILT"] this gives TILT. The list must
// not be empty, and no text in it may hold a quote or a "]".
std::string LastHudLine(const std::string &json)
{
    const std::size_t end = json.find("]", json.find("\"hud\":"));
    const std::size_t begin = json.rfind('"', json.rfind('"', end) - 1);
    return json.substr(begin + 1, json.rfind('"', end) - begin - 1);
}

// Counts lines, not occurrences: a line holding the part twice adds one.
int LinesWith(const std::string &text, const std::string &part)
{
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

// A key pressed and let go at an update.
std::string Tap(int update, const std::string &key)
{
    return std::to_string(update) + " key-down " + key + "\n" + std::to_string(update + 1) + " key-up " +
           key + "\n";
}

// The highest the ball climbed in a trace before the first ball was lost (-100 when it never was in play).
double HighestBeforeTheLoss(const std::string &trace)
{
    std::istringstream lines(trace);
    double highest = -100;
    // The line that first shows a lost ball ends the loop before its height is read, so a
    // following ball cannot raise the result.
    for (std::string line; std::getline(lines, line) && Value(line, "balls_lost") == "0";)
        highest = std::max(highest, std::stod(Value(line, "y")));
    return highest;
}

TEST(SimPlayers, KeysFollowTheBindingsOfTheSettings)
{
    struct TCase
    {
        const char *Name;
        const char *SystemIni;
        const char *Input;
        const char *LeftPressed, *RightPressed, *Paused;
        // How many log lines mention "[keys]": 1 where a list is refused and its default kept, 0
        // where the settings are accepted.
        int KeyLogLines;
    };
    const TCase cases[] = {
        {"defaults: the arrow", "", "5 key-down Left\n", "true", "false", "false", 0},
        {"defaults: the left shift", "", "5 key-down Left Shift\n", "true", "false", "false", 0},
        {"defaults: the right shift is the other side", "", "5 key-down Right Shift\n", "false", "true",
         "false", 0},
        {"a remapped key moves the flipper", "[keys]\nleft=A, Keypad 4\n", "5 key-down a\n", "true", "false",
         "false", 0},
        {"a second key of the list", "[keys]\nleft=A, Keypad 4\n", "5 key-down Keypad 4\n", "true", "false",
         "false", 0},
        {"the old key no longer does", "[keys]\nleft=A\n", "5 key-down Left\n", "false", "false", "false", 0},
        {"left-down keeps its meaning", "[keys]\nleft=A\n", "5 left-down\n", "true", "false", "false", 0},
        {"names in any case, spaces around", "[keys]\nright= KEYPAD 6 ,  q \n", "5 key-down Keypad 6\n",
         "false", "true", "false", 0},
        {"pause on another key", "[keys]\npause=Tab\n", "5 key-down Tab\n6 key-up Tab\n", "false", "false",
         "true", 0},
        {"an unknown name keeps the default", "[keys]\nleft=Left, Lefty\n", "5 key-down Left\n", "true",
         "false", "false", 1},
        {"an empty list keeps the default", "[keys]\nleft=\n", "5 key-down Left\n", "true", "false", "false",
         1},
        {"a key of two actions: the changed list keeps its default", "[keys]\nleft=P\n",
         "5 key-down P\n6 key-up P\n", "false", "false", "true", 1},
        {"two changed lists sharing a key: the later one falls back", "[keys]\nleft=Q\nright=Q\n",
         "5 key-down Q\n10 key-down Right\n", "true", "true", "false", 1},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Keys go down by update 10 and most are never let go, so they still count as pressed at
        // update 20. The pause cases release theirs, and the pause must outlast the key.
        const TRun run = RunSim(c.SystemIni, c.Input, 20);
        EXPECT_EQ(Value(run.Json, "left_pressed"), c.LeftPressed);
        EXPECT_EQ(Value(run.Json, "right_pressed"), c.RightPressed);
        EXPECT_EQ(Value(run.Json, "paused"), c.Paused);
        EXPECT_EQ(LinesWith(run.Log, "[keys]"), c.KeyLogLines) << run.Log;
    }
}

// The ball falling freely from the middle of the table, then nudges.
TEST(SimPlayers, NudgesWarnAndTilt)
{
    struct TCase
    {
        const char *Name;
        const char *SystemIni;
        std::string Input;
        int Updates;
        const char *Tilt;
        const char *Warnings;
        const char *LastHudLine;
    };
    const std::string ball = "1 ball 0 10 0 0\n";
    // At 60 updates a second, the quarter second between counted nudges is 15 updates: 10 and 25
    // both count, 10 and 24 do not. The three-second window is 180 updates, and nudges exactly
    // that far apart (10, 190, 370) no longer add up.
    const TCase cases[] = {
        {"one nudge", "", ball + Tap(10, "Z"), 20, "false", "0", "best scores: 0"},
        {"two within three seconds warn", "", ball + Tap(10, "Z") + Tap(40, "Slash"), 50, "false", "1",
         "warning"},
        {"the warning goes when the window has passed", "", ball + Tap(10, "Z") + Tap(40, "Z"), 40 + 181,
         "false", "1", "best scores: 0"},
        {"three within three seconds tilt", "", ball + Tap(10, "Z") + Tap(40, "Slash") + Tap(70, "Space"), 80,
         "true", "1", "TILT"},
        {"a quarter second apart counts", "", ball + Tap(10, "Z") + Tap(25, "Z"), 30, "false", "1",
         "warning"},
        {"sooner does not", "", ball + Tap(10, "Z") + Tap(24, "Z"), 30, "false", "0", "best scores: 0"},
        {"nudges over three seconds apart never warn", "",
         ball + Tap(10, "Z") + Tap(190, "Z") + Tap(370, "Z"), 380, "false", "0", "best scores: 0"},
        {"nudging off: the keys do nothing", "[game]\nnudge=0\n",
         ball + Tap(10, "Z") + Tap(40, "Slash") + Tap(70, "Space"), 80, "false", "0", "best scores: 0"},
        {"a remapped nudge key", "[keys]\nnudge_left=N\n", ball + Tap(10, "N") + Tap(40, "N"), 50, "false",
         "1", "warning"},
        {"its old key does nothing", "[keys]\nnudge_left=N\n", ball + Tap(10, "Z") + Tap(40, "Z"), 50,
         "false", "0", "best scores: 0"},
        {"thresholds of the settings", "[game]\ntilt_nudges=2\n", ball + Tap(10, "Z") + Tap(40, "Z"), 50,
         "true", "0", "TILT"},
        {"the tilt lasts until the ball is lost", "",
         "1 ball 8 -27 0 0\n" + Tap(2, "Space") + Tap(17, "Space") + Tap(32, "Space"), 120, "false", "1",
         "best scores: 0"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TRun run = RunSim(c.SystemIni, c.Input, c.Updates);
        EXPECT_EQ(Value(run.Json, "tilt"), c.Tilt);
        EXPECT_EQ(Value(run.Json, "tilt_warnings"), c.Warnings);
        EXPECT_EQ(LastHudLine(run.Json), c.LastHudLine);
    }
}

TEST(SimPlayers, ATiltedTablesFlippersAreDead)
{
    const std::string nudges = "1 ball 0 10 0 0\n" + Tap(10, "Z") + Tap(40, "Z") + Tap(70, "Z");
    const TRun tilted = RunSim("", nudges + "75 right-down\n", 90);
    // The same run without the nudges, to show that 15 updates are enough for the flipper to swing
    // when the table is not tilted.
    const TRun playing = RunSim("", "1 ball 0 10 0 0\n75 right-down\n", 90);
    EXPECT_EQ(Value(tilted.Json, "tilt"), "true");
    EXPECT_LT(std::abs(std::stod(Value(tilted.Json, "angle"))), 0.1);
    EXPECT_GT(std::abs(std::stod(Value(playing.Json, "angle"))), 1);
}

// The default strength: a ball at rest in a corner gets moving; a ball fallen beside the bat, below its
// reach, is not lifted back by nudging up as fast as nudges count.
TEST(SimPlayers, TheNudgeMovesACorneredBallButCannotLiftItFromTheDrain)
{
    // The run ends on the update of the press, so the last trace line shows the nudge's effect and
    // the one before it the ball at rest.
    const TRun cornered = RunSim("", "1 ball 20 20 0 0\n" + Tap(400, "Z"), 400, true);
    // The comma keeps 400 from matching a longer number. Everything from this point on is the last
    // update's line.
    const std::string before = cornered.Trace.substr(0, cornered.Trace.rfind("{\"update\":400,"));
    const std::string after = cornered.Trace.substr(before.size());
    const std::string lastBefore = before.substr(before.rfind("{\"update\":"));
    EXPECT_EQ(std::stod(Value(lastBefore, "vx")), 0);
    EXPECT_LT(std::stod(Value(after, "vx")), -0.5);

    std::string input = "1 ball 8 -27 0 0\n";
    for (int update = 2; update < 120; update += 15)
        input += Tap(update, "Space");
    // The loop gives 8 nudges (updates 2 to 107), far below 100, so no tilt cuts them short.
    const TRun drained = RunSim("[game]\ntilt_nudges=100\n", input, 120, true);
    EXPECT_EQ(Value(drained.Json, "balls_lost"), "1");
    // The ball starts at y = -27, so it may rise less than half a unit.
    EXPECT_LT(HighestBeforeTheLoss(drained.Trace), -26.5);
}

// Settings at the ends of the nudge ranges, or past them (they fall back to the defaults), never turn the
// nudge into a way to keep a ball: one fallen below the bat, nudged up as fast as nudges count, is lost.
TEST(SimPlayers, NoNudgeSettingsLiftABallFromTheDrain)
{
    const char *const settings[] = {
        "[game]\nnudge_strength=1e6\nnudge_interval=0\ntilt_window=0\n",
        "[game]\nnudge_strength=16\nnudge_interval=0.25\ntilt_window=0\ntilt_nudges=1000\n",
        "[game]\nnudge_strength=16\nnudge_interval=0.25\ntilt_window=600\ntilt_nudges=1000\n",
    };
    std::string input = "1 ball 8 -27 0 0\n";
    // Tap releases on the next update, so every second update is the fastest rhythm without a
    // press and a release falling together. These 99 presses stay below the limit of 1000 in the
    // settings that raise it.
    for (int update = 2; update < 200; update += 2)
        input += Tap(update, "Space");
    for (const char *systemIni : settings)
    {
        SCOPED_TRACE(systemIni);
        const TRun drained = RunSim(systemIni, input, 200, true);
        EXPECT_EQ(Value(drained.Json, "balls_lost"), "1");
        EXPECT_LT(HighestBeforeTheLoss(drained.Trace), -26.5);
    }
}

// The new ball hangs asleep beside the bat until the bat strikes it: a nudge counts but does not drop it.
TEST(SimPlayers, TheWaitingBallIsNotPushed)
{
    // No ball is placed by the input, so the game's own waiting ball is tested. The two nudges are
    // 20 updates apart, so both count and the second warns.
    const TRun run = RunSim("", Tap(10, "Space") + Tap(30, "Z"), 200);
    EXPECT_EQ(Value(run.Json, "balls_lost"), "0");
    // Compared as text, so even a slight drift from the starting place would show.
    EXPECT_EQ(Value(run.Json, "x"), "5");
    EXPECT_EQ(Value(run.Json, "y"), "-23");
    EXPECT_EQ(Value(run.Json, "tilt_warnings"), "1");
}

TEST(SimPlayers, NudgesPlayTheirSounds)
{
    const TRun run = RunSim("", "1 ball 0 10 0 0\n" + Tap(10, "Z") + Tap(40, "Z") + Tap(70, "Z"), 70, true);
    std::istringstream lines(run.Trace);
    // Within one update the names are added in the order of the inner loop, whatever their order
    // in the trace line; only the order between updates comes from the trace.
    std::vector<std::string> heard;
    for (std::string line; std::getline(lines, line);)
        for (const char *name : {"\"nudge\"", "\"warning\"", "\"tilt\""})
            if (line.find("\"name\":" + std::string(name)) != std::string::npos)
                heard.push_back(Value(line, "update") + " " + name);
    EXPECT_THAT(heard, testing::ElementsAre("10 \"nudge\"", "40 \"nudge\"", "40 \"warning\"", "70 \"nudge\"",
                                            "70 \"tilt\""));
}
} // namespace
