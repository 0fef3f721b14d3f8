// The simulator's reach into what the window delivers: keys and mouse buttons by name, focus, pause, the
// held inputs and the overlay in the report.
#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/run_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// What one simulator run left behind. `States[i]` is the state after update i + 1, so an event at
// update 20 first shows in `States[19]`. The size tells how many updates really ran, which is
// fewer than asked for when the game quits.
struct TSimRun
{
    int ExitStatus = -1;
    std::string Json;
    // The state after each update, without its update number.
    std::vector<std::string> States;
};

// Cuts the line before its first comma, which relies on the update number being the first field.
// Without this, two states of a paused game would differ by their number alone. A line with no
// comma comes back whole.
std::string WithoutUpdate(const std::string &line)
{
    const size_t comma = line.find(',');
    return comma == std::string::npos ? line : line.substr(comma);
}

// Runs the simulator on the given events and gathers its report and trace. The seed is fixed, so
// the same events give the same play. `extra` is put at the end of the command line for options
// that only some tests need.
TSimRun RunSim(const TTempFolder &folder, const std::string &input, int updates,
               const std::string &extra = "")
{
    const auto inputFile = folder.Path() / "input.txt";
    const auto trace = folder.Path() / "trace.jsonl";
    // The unnamed stream closes at the end of this statement, so the events are on disk before the
    // simulator opens the file.
    std::ofstream(inputFile) << input;
    const TCommandResult run =
        RunCommand(BuiltProgram("pinclimb-sim") + " --seed 5 --updates " + std::to_string(updates) +
                   " --json - --input " + inputFile.string() + " --trace " + trace.string() + " " + extra);
    TSimRun result;
    result.ExitStatus = run.ExitStatus;
    result.Json = run.Out;
    // If there is no trace file, the loop does not run and `States` stays empty; callers therefore
    // check the exit status, and where it matters the size, before indexing.
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        result.States.push_back(WithoutUpdate(line));
    return result;
}

// A plain search in the JSON text, so the searched text must have the report's exact spelling,
// field order and lack of spaces.
bool Has(const std::string &state, const std::string &text)
{
    return state.find(text) != std::string::npos;
}

// Strikes the ball so that play moves every update.
const char *const kMovingBall = "1 ball 0 -10 7 25\n";

TEST(SimWindow, WhilePausedNothingOfPlayChangesAndPlayGoesOnAfterwards)
{
    struct TCase
    {
        const char *Name;
        const char *Events; // pause at update 20, resumed by the last event at update 60 (if any)
        bool Resumes;
    };
    const TCase cases[] = {
        {"P pauses and resumes", "20 key-up p\n60 key-up p\n", true},
        {"focus loss pauses; focus back, flipper keys and clicks do not resume",
         "20 focus-lost\n30 focus-gained\n35 key-down left\n36 key-up left\n40 mouse-down right\n"
         "41 mouse-up right\n",
         false},
        {"focus loss, then P resumes", "20 focus-lost\n25 focus-gained\n60 key-up p\n", true},
        {"a press of P alone does not pause (the release does)", "20 key-down p\n", false},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        const TSimRun run = RunSim(folder, std::string(kMovingBall) + c.Events, 90);
        ASSERT_EQ(run.ExitStatus, 0);
        // Paused updates are counted and traced as well, so a pause does not shorten the trace.
        ASSERT_EQ(run.States.size(), 90u);
        // Read from the events themselves: only the case that presses P without releasing it has
        // this text, and there play must go on.
        const bool pauses = std::string(c.Events).find("key-down p") == std::string::npos;
        // Updates 20 to 59 (trace lines 19 to 58) run paused: the state of play stays exactly as it was.
        for (size_t line = 19; line < 59; ++line)
        {
            if (!pauses)
                break;
            const std::string &state = run.States[line];
            ASSERT_TRUE(Has(state, "\"paused\":true")) << line;
            // The held inputs may change while paused; the rest may not.
            const auto play = [](const std::string &s) { return s.substr(0, s.find(",\"paused\"")); };
            // `States[18]` is the state after update 19, the last one before the pause. `play`
            // keeps only what stands before the first "paused" field, so the held inputs, which
            // the flipper keys and clicks do change, are left out of the comparison.
            EXPECT_EQ(play(state), play(run.States[18])) << "update " << line + 1;
            EXPECT_THAT(state, testing::HasSubstr("\"best scores: 0\",\"paused\"]"));
        }
        const std::string &last = run.States.back();
        EXPECT_EQ(Has(last, "\"paused\":true"), pauses && !c.Resumes);
        const auto play = [](const std::string &s) { return s.substr(0, s.find(",\"paused\"")); };
        if (!pauses || c.Resumes)
        {
            // `States[58]` is the last paused state, after update 59. Once resumed at update 60
            // the ball has 31 updates to move, so an equal state would mean that play stayed
            // frozen.
            EXPECT_NE(play(last), play(run.States[58]));
        }
    }
}

TEST(SimWindow, EscapeQuitsAndRRestartsAndResumesWhilePaused)
{
    TTempFolder folder;
    const TSimRun quit = RunSim(folder, std::string(kMovingBall) + "20 key-up p\n30 key-down escape\n", 90);
    ASSERT_EQ(quit.ExitStatus, 0);
    // Escape works while paused, and its own update is still traced: 30 lines, not 29 or 90.
    EXPECT_EQ(quit.States.size(), 30u);

    const TSimRun restart = RunSim(folder, std::string(kMovingBall) + "20 key-up p\n30 key-up r\n", 90);
    ASSERT_EQ(restart.ExitStatus, 0);
    ASSERT_EQ(restart.States.size(), 90u);
    // After update 29 the game is still paused; the release of R in update 30 both restarts and
    // resumes it within that same update.
    EXPECT_TRUE(Has(restart.States[28], "\"paused\":true"));
    EXPECT_TRUE(Has(restart.States[29], "\"paused\":false"));
    // The restarted ball starts beside the lower flipper.
    EXPECT_TRUE(Has(restart.States[29], "\"ball\":{\"x\":5,\"y\":-23,")) << restart.States[29];
}

TEST(SimWindow, HeldInputsAreSharedByTheKeyAndTheMouseOfASide)
{
    struct TCase
    {
        const char *Name;
        const char *Events;
        bool Left, Right;
    };
    // Each side has one held state, not one per device: pressing the right key and then releasing
    // the right mouse button leaves that side free. The report is taken after update 10, so a held
    // input has to last without further events.
    const TCase cases[] = {
        {"left key held", "5 key-down left\n", true, false},
        {"left key pressed and released", "5 key-down left\n6 key-up left\n", false, false},
        {"right mouse button held", "5 mouse-down right\n", false, true},
        {"left mouse button pressed and released", "5 mouse-down left\n6 mouse-up left\n", false, false},
        {"key pressed, mouse of that side released", "5 key-down right\n6 mouse-up right\n", false, false},
        {"old flipper events keep their meaning", "5 left-down\n5 right-down\n6 right-up\n", true, false},
        {"other keys hold nothing", "5 key-down a\n5 key-down space\n5 key-down f3\n", false, false},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        const TSimRun run = RunSim(folder, c.Events, 10);
        ASSERT_EQ(run.ExitStatus, 0);
        EXPECT_TRUE(Has(run.Json, std::string("\"left_pressed\":") + (c.Left ? "true" : "false")))
            << run.Json;
        EXPECT_TRUE(Has(run.Json, std::string("\"right_pressed\":") + (c.Right ? "true" : "false")));
    }
}

TEST(SimWindow, TheReportListsTheOverlayLinesAsDrawn)
{
    TTempFolder folder;
    // The pause at update 3 lasts to the end, so the first state shows the overlay without
    // "paused" and the final report shows it with that line added last.
    const TSimRun run = RunSim(folder, "3 key-up p\n", 5);
    ASSERT_EQ(run.ExitStatus, 0);
    EXPECT_TRUE(Has(run.States[0], "\"hud\":[\"Press 'R' to restart game\",\"health: 50.00\",\"life: 3\","
                                   "\"scores: 0\",\"best scores: 0\"]"))
        << run.States[0];
    EXPECT_TRUE(Has(run.Json, "\"best scores: 0\",\"paused\"]"));
}

TEST(SimWindow, F11AndAltEnterToggleFullscreenAndKeepTheChoice)
{
    struct TCase
    {
        const char *Name;
        const char *Events;
        bool Fullscreen;
    };
    // The switch happens on the press, unlike P and Tab, which act on release: F11 going down
    // twice ends windowed again. Enter counts only while Alt is down.
    const TCase cases[] = {
        {"F11", "2 key-down f11\n3 key-up f11\n", true},
        {"F11 named in capitals", "2 key-down F11\n", true},
        {"F11 twice", "2 key-down f11\n3 key-up f11\n4 key-down f11\n", false},
        {"Alt+Enter", "2 key-down alt\n3 key-down return\n4 key-up return\n5 key-up alt\n", true},
        {"Enter alone", "3 key-down return\n4 key-up return\n", false},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        // Each case has its own data folder, so a choice saved by one case can't become the
        // starting state of the next.
        const TSimRun run = RunSim(folder, c.Events, 8, "--data " + folder.Path().string());
        ASSERT_EQ(run.ExitStatus, 0);
        EXPECT_TRUE(Has(run.Json, std::string("\"fullscreen\":") + (c.Fullscreen ? "true" : "false")));
        // The setting is expected in the file even where it ends as 0, including the case in which
        // nothing was toggled.
        EXPECT_THAT(ReadWholeFile(folder.Path() / "system.ini"),
                    testing::HasSubstr(std::string("[window]\nfullscreen=") + (c.Fullscreen ? "1" : "0")));
    }
}

// Tab switches to the next table found (the built-in one, then the files of data/tables by name) while the
// first ball of a game waits, names it under the overlay for 3 s and keeps the choice; elsewhere it does
// nothing. Object 11 is a kicker of the second table; the built-in table has no object 11.
TEST(SimWindow, TabSwitchesTheTableOnlyWhileTheFirstBallWaits)
{
    struct TCase
    {
        const char *Name;
        const char *Events;
        const char *Table; // the table played at the end, by name
        bool Notice;       // the overlay names it at the end
    };
    const char *const tab = "10 key-down tab\n11 key-up tab\n";
    // Both outcomes are needed for "classic": after two switches the notice names it, but when Tab
    // was ignored the table is the same and there is no notice.
    const TCase cases[] = {
        {"Tab while the first ball waits", tab, "spire", true},
        {"Tab twice comes back to the built-in table", "10 key-up tab\n20 key-up tab\n", "classic", true},
        {"a press alone does nothing (the release switches)", "10 key-down tab\n", "classic", false},
        {"after the ball is struck", "1 ball 0 -10 7 25\n10 key-up tab\n", "classic", false},
        {"while paused", "5 key-up p\n10 key-up tab\n", "classic", false},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        // 30 updates are half a second, well inside the notice's 3 s, so a notice raised at update
        // 10 or 20 is still up in the final report.
        const TSimRun run = RunSim(folder, c.Events, 30, "--data " + folder.Path().string());
        ASSERT_EQ(run.ExitStatus, 0);
        const bool spire = std::string(c.Table) == "spire";
        EXPECT_EQ(Has(run.Json, "{\"index\":11,"), spire);
        // The closing bracket in the searched text makes the notice the last line of the overlay.
        EXPECT_EQ(Has(run.Json, spire ? "\"table: Spire: the bumper triangles\"]"
                                      : "\"table: Pinclimb: the two-part table\"]"),
                  c.Notice);
        EXPECT_THAT(ReadWholeFile(folder.Path() / "system.ini"),
                    testing::HasSubstr(std::string("[game]\ntable=") + c.Table + "\n"));
    }

    // The notice is the last line, for 3 s of updates after the switch, and the overlay is as before.
    TTempFolder folder;
    const TSimRun run = RunSim(folder, tab, 200);
    ASSERT_EQ(run.ExitStatus, 0);
    EXPECT_TRUE(Has(run.States[10], "\"best scores: 0\",\"table: Spire: the bumper triangles\"]"));
    // Tab is released in update 11, which is `States[10]`. At 60 updates a second, 3 s are 180
    // updates: the notice is still there after update 189 and gone after update 190.
    EXPECT_TRUE(Has(run.States[10 + 178], "\"table: Spire"));
    EXPECT_TRUE(Has(run.States[10 + 179], "\"best scores: 0\"]")) << run.States[10 + 179];
}

TEST(SimWindow, BadKeyAndButtonEventsExitWithStatusTwoAndOneLine)
{
    TTempFolder folder;
    // One fault per case: a missing name, an unknown key, a key past the known ones, an extra
    // word, or a button that is not taken.
    for (const char *events :
         {"5 key-down\n", "5 key-down nosuchkey\n", "5 key-up f13\n", "5 key-down left x\n",
          "5 mouse-down middle\n", "5 mouse-up\n", "5 focus-lost now\n"})
    {
        SCOPED_TRACE(events);
        std::ofstream(folder.Path() / "bad.txt") << events;
        // The order of the redirections matters: errors go to the captured output first, and only
        // then is the normal output thrown away. The other way round, both would be lost.
        const TCommandResult run = RunCommand(BuiltProgram("pinclimb-sim") + " --input " +
                                              (folder.Path() / "bad.txt").string() + " 2>&1 >/dev/null");
        EXPECT_EQ(run.ExitStatus, 2);
        EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1) << run.Out;
    }
}

TEST(SimWindow, HelpListsEveryOptionAndTheEvents)
{
    const TCommandResult run = RunCommand(BuiltProgram("pinclimb-sim") + " --help");
    EXPECT_EQ(run.ExitStatus, 0);
    // Only the names are looked for, so the help may be reworded freely, but a new option is
    // covered only once it is added to this list.
    for (const char *option :
         {"--updates", "--input", "--data", "--seed", "--json", "--trace", "--frame", "--autoplay", "--games",
          "--record", "--bench", "--report", "--heatmap", "--jobs", "--picture", "key-down", "mouse-down"})
        EXPECT_THAT(run.Out, testing::HasSubstr(option));
}
} // namespace
