// The table studio in the real window under Xvfb, driven by xdotool as a table maker drives it: edits by
// keys saved into the table file, undo back to the opened file byte for byte, and play of the table as
// edited in the same window.
#include "studio/pin_studio_table.h"
#include "studio/pin_studio_view.h"
#include "studio/pin_table_values.h"
#include "support/child_process.h"
#include "support/file_text.h"
#include "support/run_command.h"
#include "support/studio_fixture.h"
#include "support/table_text.h"
#include "support/wait_for.h"
#include "support/xvfb_server.h"
#include "support/xwd_image.h"
#include "table/pin_table_file.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

size_t Count(const std::string &text, const std::string &what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Where a world point of spire lands in the 1280 x 800 studio: the table (bounds -25 to 25, -31 to 85) fitted
// into the 900 x 800 view beside the panel with a margin of 5%.
std::string MouseAt(double x, double y)
{
    const double scale = 0.95 * std::min(900.0 / 50, 800.0 / 116);
    return "mousemove " + std::to_string(static_cast<int>(std::lround(450 + x * scale))) + " " +
           std::to_string(static_cast<int>(std::lround(400 - (y - 27) * scale)));
}

class StudioWindow : public testing::Test
{
  protected:
    void SetUp() override
    {
        if (RunCommand("command -v Xvfb && command -v xdotool").ExitStatus != 0)
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        char pattern[] = "/tmp/pinclimb_studio_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
        fs::create_directories(Folder / "game/data");
        fs::create_directories(Folder / "tables");
        fs::copy_file(BuiltProgram("pinclimb"), Folder / "game/pinclimb");
        Original = ReadWholeFile(fs::path(PINCLIMB_SOURCE_DIR) / "data/tables/spire.toml");
        ASSERT_FALSE(Original.empty());
        fs::copy_file(fs::path(PINCLIMB_SOURCE_DIR) / "data/tables/spire.toml", Table());
    }

    void TearDown() override
    {
        Game.reset();
        Server.reset();
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }

    fs::path Table() const
    {
        return Folder / "tables/spire.toml";
    }

    std::string Log() const
    {
        return ReadWholeFile(Folder / "game/log.txt");
    }

    bool Xdotool(const std::string &arguments)
    {
        return RunCommand(Display + " xdotool " + arguments).ExitStatus == 0;
    }

    // Input to the panel, a few frames apart: ImGui takes a click, the keys and the text once a frame each.
    bool PanelInput(const std::string &arguments)
    {
        std::this_thread::sleep_for(100ms);
        return Xdotool(arguments);
    }

    // A drag by the mouse between two world points of spire, a frame apart at each step: press, move,
    // release.
    bool Drag(double fromX, double fromY, double toX, double toY)
    {
        return PanelInput(MouseAt(fromX, fromY)) && PanelInput("mousedown 1") &&
               PanelInput(MouseAt(toX, toY)) && PanelInput("mouseup 1");
    }

    // The window whose name matches the pattern, waited for.
    bool WindowNamed(const std::string &pattern)
    {
        return WaitFor(
            [&] {
                const TCommandResult found = RunCommand(Display + " xdotool search --name '" + pattern + "'");
                return found.ExitStatus == 0 && found.Out.substr(0, found.Out.find('\n')) == Window;
            },
            20s);
    }

    // The window manager's close button, as it asks a window to close (WM_DELETE_WINDOW).
    bool CloseWindow()
    {
        std::string name = std::to_string(Server->Display);
        name.insert(name.begin(), ':');
        ::Display *display = XOpenDisplay(name.c_str());
        if (display == nullptr)
            return false;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = std::stoul(Window);
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        const bool sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event) != 0;
        XFlush(display);
        XCloseDisplay(display);
        return sent;
    }

    bool SavedTimes(size_t times)
    {
        return WaitFor([&] { return Count(Log(), "studio: saved ") >= times; }, 20s);
    }

    void StartStudio()
    {
        Start({"--edit", Table().string()}, "^Pinclimb studio: spire$");
    }

    // A table of the test's own, written into the tables folder, in the studio.
    void StartStudioOn(const std::string &name, const std::string &text)
    {
        std::ofstream(Folder / "tables" / (name + ".toml"), std::ios::binary) << text;
        Start({"--edit", (Folder / "tables" / (name + ".toml")).string()}, "^Pinclimb studio: " + name + "$");
    }

    // Where the studio, fitted to its 1280 x 800 window beside its panel, shows a world point of the table.
    static std::pair<int, int> ScreenOf(const TTableDesc &table, b2Vec2 world)
    {
        TStudioView view;
        view.Width = 1280 - 380;
        view.Height = 800;
        FitView(view, table);
        float x = 0, y = 0;
        WorldToScreen(view, world, x, y);
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    }

    bool ClickAt(std::pair<int, int> at)
    {
        return PanelInput("mousemove " + std::to_string(at.first) + " " + std::to_string(at.second) +
                          " click 1");
    }

    bool Logged(const std::string &line, std::chrono::seconds within = 20s)
    {
        return WaitFor([&] { return Log().find(line) != std::string::npos; }, within);
    }

    // Starts the program with the arguments and waits for its window under a caption matching the pattern.
    void Start(const std::vector<std::string> &arguments, const std::string &caption)
    {
        std::vector<std::string> command{(Folder / "game/pinclimb").string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Server.emplace(Folder);
        ASSERT_TRUE(Server->WaitUntilReady(30s)) << Server->Errors();
        Display = Server->DisplayVariable();
        Game.emplace(command, TChildStart{.Folder = Folder / "game",
                                          .Env = EnvironmentWith({Display, "SDL_AUDIODRIVER=dummy"}),
                                          .Out = Folder / "out.txt",
                                          .Err = Folder / "err.txt"});
        ASSERT_TRUE(WaitFor(
            [&] {
                const TCommandResult found = RunCommand(Display + " xdotool search --name '" + caption + "'");
                Window = found.Out.substr(0, found.Out.find('\n'));
                return found.ExitStatus == 0 && !Window.empty();
            },
            30s))
            << ReadWholeFile(Folder / "err.txt");
        ASSERT_TRUE(WaitFor([&] { return Log().find("first frame shown") != std::string::npos; }, 30s))
            << Log();
        OpenedAt = RunCommand(Display + " xdotool getwindowgeometry " + Window).Out;
        ASSERT_TRUE(Xdotool("windowmove --sync " + Window + " 0 0"));
        ASSERT_TRUE(Xdotool("windowfocus --sync " + Window));
    }

    fs::path Folder;
    std::string Original;
    std::optional<TXvfbServer> Server;
    std::optional<TChild> Game;
    std::string Display, Window;
    // xdotool's geometry of the window as the program placed it.
    std::string OpenedAt;
};

TEST_F(StudioWindow, KeysMoveTheFirstItemSaveItsOneLineUndoBackToTheFileAndF5PlaysIt)
{
    StartStudio();
    ASSERT_TRUE(Xdotool("key Tab Right Right Right Right"));
    ASSERT_TRUE(Xdotool("key ctrl+s"));
    ASSERT_TRUE(SavedTimes(1)) << Log();

    // One line differs: the first item's x, grown by four grid steps of 0.5.
    const std::vector<std::string> before = TextLines(Original), after = TextLines(ReadWholeFile(Table()));
    ASSERT_EQ(before.size(), after.size());
    std::vector<size_t> changed;
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changed.push_back(i);
    ASSERT_EQ(changed.size(), 1u) << ReadWholeFile(Table());
    size_t firstX = 0;
    while (firstX < before.size() && before[firstX].rfind("x = ", 0) != 0)
        ++firstX;
    EXPECT_EQ(changed.front(), firstX);
    EXPECT_DOUBLE_EQ(std::stod(after[firstX].substr(4)), std::stod(before[firstX].substr(4)) + 2);

    // The four moves are one step: one undo, and the file is the original again.
    ASSERT_TRUE(Xdotool("key ctrl+z"));
    ASSERT_TRUE(Xdotool("key ctrl+s"));
    ASSERT_TRUE(SavedTimes(2)) << Log();
    EXPECT_EQ(ReadWholeFile(Table()), Original);

    // F5 plays in the same window under the game's caption; Escape comes back to the studio.
    ASSERT_TRUE(Xdotool("key F5"));
    EXPECT_TRUE(WindowNamed("^pinball$")) << Log();
    EXPECT_TRUE(WaitFor([&] { return Log().find("studio: play") != std::string::npos; }, 10s));
    ASSERT_TRUE(Xdotool("key Escape"));
    EXPECT_TRUE(WindowNamed("^Pinclimb studio: spire$")) << Log();
    EXPECT_NE(Log().find("studio: back from play"), std::string::npos);
    // The game's edit key while the studio plays comes back as well, the work kept.
    ASSERT_TRUE(Xdotool("key Right"));
    ASSERT_TRUE(Xdotool("key F5"));
    EXPECT_TRUE(WindowNamed("^pinball$")) << Log();
    ASSERT_TRUE(Xdotool("key e"));
    EXPECT_TRUE(WindowNamed("^Pinclimb studio: spire [*]$")) << Log();
    ASSERT_TRUE(Xdotool("key ctrl+z"));
    EXPECT_TRUE(WindowNamed("^Pinclimb studio: spire$")) << Log();

    // A quit signal ends the studio cleanly; nothing unsaved was left.
    kill(Game->Pid, SIGTERM);
    EXPECT_EQ(Game->Wait(30s), std::optional<int>(0)) << ReadWholeFile(Folder / "err.txt");
    EXPECT_EQ(ReadWholeFile(Table()), Original);
}

// The studio's window, larger than the game's and here than the 1024 x 768 screen, is not left where the
// game's smaller window was centred, off the screen's right and bottom edges: with no window manager to
// place it, it goes to the screen's corner.
TEST_F(StudioWindow, ItsWindowIsPlacedOnTheScreen)
{
    StartStudio();
    EXPECT_NE(OpenedAt.find("Position: 0,0"), std::string::npos) << OpenedAt;
    EXPECT_NE(OpenedAt.find("Geometry: 1280x800"), std::string::npos) << OpenedAt;
}

TEST_F(StudioWindow, TheEditKeyOpensTheStudioOnTheTableBeingPlayed)
{
    Start({"--table", Table().string()}, "^pinball$");
    ASSERT_TRUE(Xdotool("key e"));
    EXPECT_TRUE(WindowNamed("^Pinclimb studio: spire$")) << Log();
    EXPECT_NE(Log().find("studio: editing " + Table().string()), std::string::npos) << Log();
    kill(Game->Pid, SIGTERM);
    EXPECT_EQ(Game->Wait(30s), std::optional<int>(0)) << ReadWholeFile(Folder / "err.txt");
    EXPECT_EQ(ReadWholeFile(Table()), Original);
}

// The panel's first field (the selected item's x) at its place beside the 1280 x 800 studio's table.
constexpr const char *kFirstField = "mousemove 980 186 click 1";

TEST_F(StudioWindow, ATypedValueIsWrittenAndOneOutOfRangeRefusedWithTheCheckersMessage)
{
    StartStudio();
    ASSERT_TRUE(Xdotool("key Tab"));
    ASSERT_TRUE(PanelInput(kFirstField));
    ASSERT_TRUE(PanelInput("key ctrl+a"));
    ASSERT_TRUE(PanelInput("type 5000"));
    ASSERT_TRUE(PanelInput("key Return"));
    EXPECT_TRUE(WaitFor([&] { return Log().find("studio: refused: ") != std::string::npos; }, 20s)) << Log();
    EXPECT_NE(Log().find("5000"), std::string::npos) << Log();
    ASSERT_TRUE(PanelInput(kFirstField));
    ASSERT_TRUE(PanelInput("key ctrl+a"));
    ASSERT_TRUE(PanelInput("type 1.25"));
    ASSERT_TRUE(PanelInput("key Return"));
    ASSERT_TRUE(PanelInput("mousemove 600 400"));
    ASSERT_TRUE(PanelInput("key ctrl+s"));
    ASSERT_TRUE(SavedTimes(1)) << Log();
    const std::vector<std::string> before = TextLines(Original), after = TextLines(ReadWholeFile(Table()));
    ASSERT_EQ(before.size(), after.size());
    size_t changed = 0;
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
        {
            ++changed;
            EXPECT_EQ(after[i], "x = 1.25");
        }
    EXPECT_EQ(changed, 1u);
}

// The Cancel button of the question asked at a close with unsaved changes, in the middle of the window.
constexpr const char *kCloseCancel = "mousemove 773 418 click 1";
// The offer to reload a file changed on disk: its "Keep editing" button, in the middle of the window (the
// question names the file, whose path is as long in every test).
constexpr const char *kKeepEditing = "mousemove 776 418 click 1";

TEST_F(StudioWindow, AFileChangedByAnotherProgramIsNeverOverwrittenUnseen)
{
    StartStudio();
    ASSERT_TRUE(Xdotool("key Tab Right"));
    const std::string theirs = Original + "# a line another program wrote\n";
    std::ofstream(Table(), std::ios::binary | std::ios::trunc) << theirs;
    EXPECT_TRUE(
        WaitFor([&] { return Log().find("was changed by another program") != std::string::npos; }, 20s))
        << Log();
    // Keys do nothing while the offer to reload is open: Ctrl+S neither saves nor tries to.
    ASSERT_TRUE(PanelInput("key ctrl+s"));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Log().find("not saved"), std::string::npos) << Log();
    ASSERT_TRUE(PanelInput(kKeepEditing));
    ASSERT_TRUE(PanelInput("mousemove 600 790"));
    ASSERT_TRUE(Xdotool("key ctrl+s"));
    EXPECT_TRUE(WaitFor([&] { return Log().find("not saved: it was changed") != std::string::npos; }, 20s))
        << Log();
    EXPECT_EQ(ReadWholeFile(Table()), theirs);
    kill(Game->Pid, SIGTERM);
    EXPECT_EQ(Game->Wait(30s), std::optional<int>(0));
    EXPECT_EQ(ReadWholeFile(Table()), theirs);
}

TEST_F(StudioWindow, UnsavedWorkSurvivesAKillAndIsOfferedAtTheNextEdit)
{
    StartStudio();
    ASSERT_TRUE(Xdotool("key Tab Right"));
    ASSERT_TRUE(
        WaitFor([&] { return Log().find("studio: unsaved work kept in ") != std::string::npos; }, 20s))
        << Log();
    kill(Game->Pid, SIGKILL);
    Game->Wait(30s);
    Game.reset();
    EXPECT_EQ(ReadWholeFile(Table()), Original);
    Server.reset();
    StartStudio();
    EXPECT_TRUE(WaitFor(
        [&] { return Log().find("studio: unsaved work of an earlier session offered") != std::string::npos; },
        20s))
        << Log();
}

TEST_F(StudioWindow, ClosingWithUnsavedChangesAsksFirstAndWithoutThemCloses)
{
    StartStudio();
    ASSERT_TRUE(Xdotool("key Tab Right"));
    ASSERT_TRUE(WaitFor([&] { return Log().find("studio: unsaved work kept") != std::string::npos; }, 20s));
    ASSERT_TRUE(CloseWindow());
    EXPECT_TRUE(WaitFor(
        [&] { return Log().find("closing with unsaved changes: asked first") != std::string::npos; }, 20s))
        << Log();
    EXPECT_FALSE(Game->WaitUntilEnded(1s));
    // Undone, nothing is unsaved: the window closes.
    ASSERT_TRUE(Xdotool("key Escape"));
    ASSERT_TRUE(PanelInput(kCloseCancel));
    ASSERT_TRUE(PanelInput("key Escape ctrl+z"));
    ASSERT_TRUE(PanelInput("key ctrl+z"));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(Game->Wait(30s), std::optional<int>(0)) << Log();
    EXPECT_EQ(ReadWholeFile(Table()), Original);
}

// The lines of two texts of as many lines that differ, as "old" -> "new".
std::vector<std::pair<std::string, std::string>> Differing(const std::string &before,
                                                           const std::string &after)
{
    const std::vector<std::string> a = TextLines(before), b = TextLines(after);
    std::vector<std::pair<std::string, std::string>> changed;
    EXPECT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            changed.emplace_back(a[i], b[i]);
    return changed;
}

// A flipper's pivot and a slingshot's corner dragged by their handles: the saved file differs in exactly
// their numbers, the strip turned along the moved kicking edge.
TEST_F(StudioWindow, DraggingAPivotAndASlingshotCornerWritesExactlyTheirNumbers)
{
    StartStudio();
    // Tab, Tab: the lower flipper; its pivot two units right, onto the grid.
    ASSERT_TRUE(Xdotool("key Tab Tab"));
    ASSERT_TRUE(Drag(0, -23, 2.1, -23));
    // A click inside the left slingshot selects it; its corner 0 (-13.9, -11.5) a unit right, onto the grid.
    ASSERT_TRUE(PanelInput(MouseAt(-16.6, -7.2) + " click 1"));
    ASSERT_TRUE(Drag(-13.9, -11.5, -12.8, -11.5));
    ASSERT_TRUE(PanelInput("key ctrl+s"));
    ASSERT_TRUE(SavedTimes(1)) << Log();
    EXPECT_EQ(Count(Log(), "studio: refused"), 0u) << Log();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"x = 0", "x = 2"},
        {"corners = [[4, -1], [0, 9], [0, 2]]", "corners = [[4.9, -1], [0, 9], [0, 2]]"},
        {"strip_angle = -68.2", "strip_angle = -64"}};
    EXPECT_EQ(Differing(Original, ReadWholeFile(Table())), expected);
    // The two drags are two steps: two undos give back the file.
    ASSERT_TRUE(PanelInput("key ctrl+z"));
    ASSERT_TRUE(PanelInput("key ctrl+z"));
    ASSERT_TRUE(PanelInput("key ctrl+s"));
    ASSERT_TRUE(SavedTimes(2)) << Log();
    EXPECT_EQ(ReadWholeFile(Table()), Original);
}

// A shipped table is never overwritten: Ctrl+S asks for a new name and saves a copy of that name into the
// tables folder, its name key changed (so its best scores stay apart); the copy then saves over itself.
TEST_F(StudioWindow, AShippedTableIsSavedAsACopyUnderANewName)
{
    const fs::path shipped = Folder / "game/data/tables/spire.toml";
    fs::create_directories(shipped.parent_path());
    fs::copy_file(Table(), shipped);
    Start({"--edit", "spire"}, "^Pinclimb studio: spire$");
    ASSERT_TRUE(Xdotool("key Tab Right Right"));
    ASSERT_TRUE(PanelInput("key ctrl+s"));
    // The dialog offers spire-copy, its field has the keyboard, and Enter saves.
    ASSERT_TRUE(PanelInput("key Return"));
    const fs::path copy = Folder / "game/data/tables/spire-copy.toml";
    ASSERT_TRUE(Logged("studio: saved as ")) << Log();
    EXPECT_EQ(ReadWholeFile(shipped), Original);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"name = \"spire\"", "name = \"spire-copy\""}, {"x = 5", "x = 6"}};
    EXPECT_EQ(Differing(Original, ReadWholeFile(copy)), expected);
    EXPECT_TRUE(WindowNamed("^Pinclimb studio: spire-copy$"));
    // The copy is the table now: Ctrl+S saves over it, with no question.
    ASSERT_TRUE(PanelInput("key Right ctrl+s"));
    ASSERT_TRUE(Logged("studio: saved " + copy.string())) << Log();
    EXPECT_NE(ReadWholeFile(copy).find("\nx = 6.5\n"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(shipped), Original);
}

// With nothing selected the frame has handles: the lower part's top (36, its handle beside the right edge of
// the bounds) dragged below the upper part's bottom is refused with the checker's message; a unit down it is
// written, and only it.
TEST_F(StudioWindow, DraggingThePartsEdgeWritesItOrIsRefusedWithTheCheckersMessage)
{
    StartStudio();
    ASSERT_TRUE(Drag(27, 36, 27, 29));
    EXPECT_TRUE(WaitFor([&] { return Log().find("studio: refused: ") != std::string::npos; }, 20s)) << Log();
    // Held there for frames, the refusal is logged once.
    EXPECT_EQ(Count(Log(), "at most the lower part's `top`"), 1u) << Log();
    ASSERT_TRUE(Drag(27, 36, 27, 35.1));
    ASSERT_TRUE(PanelInput("key ctrl+s"));
    ASSERT_TRUE(SavedTimes(1)) << Log();
    const std::vector<std::pair<std::string, std::string>> expected = {{"top = 36", "top = 35"}};
    EXPECT_EQ(Differing(Original, ReadWholeFile(Table())), expected);
}

// The balance panel's "balance run" checkbox, at the view's top left corner.
constexpr const char *kBalanceSwitch = "mousemove 25 44 click 1";

// The balance run plays the table as edited beside the studio: its results arrive and are shown, a change
// ends the run and starts one of the changed table once it has rested, and the window keeps drawing frames
// all the while.
TEST_F(StudioWindow, TheBalanceRunShowsResultsAndStartsAgainAfterAChange)
{
    fs::copy_file(BuiltProgram("pinclimb-sim"), Folder / "game/pinclimb-sim");
    StartStudio();
    const auto results = [&] { return Count(Log(), "studio: balance results: 300 games, "); };
    const auto started = [&] { return Count(Log(), "studio: balance run of 300 games started"); };
    ASSERT_TRUE(WaitFor([&] { return results() >= 1; }, 120s)) << Log();
    EXPECT_EQ(started(), 1u) << Log();
    EXPECT_NE(Log().find("5 of 5 figures pass"), std::string::npos) << Log();
    ASSERT_TRUE(Xdotool("key Tab Right"));
    EXPECT_TRUE(WaitFor([&] { return started() >= 2; }, 30s)) << Log();
    EXPECT_TRUE(WaitFor([&] { return results() >= 2; }, 120s)) << Log();
    // Two quick changes in a row are one run: the second comes before the first has rested. (Right and Left
    // could both land in one frame: the table as it was, which starts nothing.)
    ASSERT_TRUE(Xdotool("key Right Right"));
    EXPECT_TRUE(WaitFor([&] { return started() >= 3; }, 30s)) << Log();
    EXPECT_TRUE(WaitFor([&] { return results() >= 3; }, 120s)) << Log();
    EXPECT_EQ(started(), 3u) << Log();
    EXPECT_EQ(Count(Log(), "studio: balance run failed"), 0u) << Log();
    // The panel's checkbox turns it off: a change starts nothing; on again, the table as it is plays.
    ASSERT_TRUE(PanelInput(kBalanceSwitch));
    ASSERT_TRUE(
        WaitFor([&] { return Log().find("studio: balance run turned off") != std::string::npos; }, 20s))
        << Log();
    ASSERT_TRUE(PanelInput("mousemove 600 780"));
    ASSERT_TRUE(Xdotool("key Right"));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(started(), 3u) << Log();
    ASSERT_TRUE(PanelInput(kBalanceSwitch));
    EXPECT_TRUE(WaitFor([&] { return started() >= 4 && results() >= 4; }, 120s)) << Log();
    kill(Game->Pid, SIGTERM);
    EXPECT_EQ(Game->Wait(30s), std::optional<int>(0)) << ReadWholeFile(Folder / "err.txt");
    // No game of the run is left behind (the bracket keeps pgrep's own shell from matching).
    EXPECT_NE(RunCommand("pgrep -f '" + (Folder / "game").string() + "/[p]inclimb-sim'").ExitStatus, 0);
}

// Without the simulator beside the program, the panel says the run failed and the studio edits on.
TEST_F(StudioWindow, WithoutTheSimulatorTheBalanceRunFailsAndTheStudioEditsOn)
{
    StartStudio();
    EXPECT_TRUE(WaitFor([&] { return Log().find("studio: balance run failed: ") != std::string::npos; }, 30s))
        << Log();
    ASSERT_TRUE(Xdotool("key Tab Right"));
    ASSERT_TRUE(Xdotool("key ctrl+s"));
    EXPECT_TRUE(SavedTimes(1)) << Log();
}

// The lines of the table file that differ from the original's, which has as many lines.
std::vector<std::string> LinesChangedInPlace(const std::string &original, const std::string &now)
{
    const std::vector<std::string> before = TextLines(original), after = TextLines(now);
    std::vector<std::string> changed;
    if (before.size() != after.size())
        return {"the number of lines changed"};
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changed.push_back(before[i] + " -> " + after[i]);
    return changed;
}

b2Vec2 PositionOf(const TStudioTable &model, size_t item)
{
    const TTableDesc &table = model.Load().Table;
    return b2Vec2(static_cast<float>(Field(table, model.Items()[item], "x", -1).value_or(0)),
                  static_cast<float>(Field(table, model.Items()[item], "y", -1).value_or(0)));
}

// The score-group panel's first group, at the top of the panel over the view's top right corner.
constexpr const char *kFirstGroup = "mousemove 700 64 click 1";

// With a group chosen in its panel, a click on an object adds it to the group and another takes it out:
// the file's one changed line is the group's members; a wall is refused in the checker's words.
TEST_F(StudioWindow, WithAGroupChosenAClickOnAnObjectAddsItOrTakesItOut)
{
    StartStudio();
    const TStudioTable model(Original);
    const TTableDesc &table = model.Load().Table;
    ASSERT_FALSE(table.Groups.empty());
    const std::vector<int32_t> &first = table.Groups.front();
    // An object outside the first group and a wall, each where nothing else lies within a unit.
    std::optional<size_t> object, wall;
    for (size_t i = 0; i < model.Items().size(); ++i)
    {
        if (ItemsAt(table, model.Items(), PositionOf(model, i), 1).size() != 1)
            continue;
        const std::optional<int32_t> index = model.ObjectIndex(i);
        if (!object && index && std::find(first.begin(), first.end(), *index) == first.end())
            object = i;
        if (!wall && model.Items()[i].Kind == TItemKind::Wall)
            wall = i;
    }
    ASSERT_TRUE(object && wall);
    const int32_t index = *model.ObjectIndex(*object);
    const std::pair<int, int> at = ScreenOf(table, PositionOf(model, *object));
    // The chosen group's members are outlined in green: the pixels of that colour within 40 of the object.
    const auto outlined = [&] {
        std::this_thread::sleep_for(300ms);
        const TXImage screen = CaptureRootWindow(Server->Display);
        int green = 0;
        for (int y = std::max(0, at.second - 40); y < std::min(screen.Height, at.second + 40); ++y)
            for (int x = std::max(0, at.first - 40); x < std::min(screen.Width, at.first + 40); ++x)
            {
                const uint32_t pixel = screen.At(x, y);
                green += std::abs(static_cast<int>(pixel >> 16) - 80) < 12 && ((pixel >> 8) & 0xFF) > 240 &&
                                 std::abs(static_cast<int>(pixel & 0xFF) - 140) < 12
                             ? 1
                             : 0;
            }
        return green;
    };
    // The panel comes a frame or two after the first, later on a slow machine: clicked until the log's
    // last word on it is that the first group is chosen (a click that came late and one more unchoose it).
    const auto firstChosen = [&] {
        const std::string log = Log();
        const size_t chosen = log.rfind("studio: score group 1 chosen"),
                     none = log.rfind("studio: no score group chosen");
        return chosen != std::string::npos && (none == std::string::npos || chosen > none);
    };
    ASSERT_TRUE(
        WaitFor([&] { return firstChosen() || (PanelInput(kFirstGroup) && WaitFor(firstChosen, 2s)); }, 30s))
        << Log();
    EXPECT_EQ(outlined(), 0);
    ASSERT_TRUE(ClickAt(at));
    ASSERT_TRUE(PanelInput("mousemove 600 790"));
    EXPECT_GE(outlined(), 20);
    ASSERT_TRUE(ClickAt(ScreenOf(table, PositionOf(model, *wall))));
    EXPECT_TRUE(Logged("studio: refused: groups[0]: a wall has no `index`")) << Log();
    ASSERT_TRUE(Xdotool("key ctrl+s"));
    ASSERT_TRUE(SavedTimes(1)) << Log();
    std::string line = "members = [";
    for (const int32_t member : first)
        line += std::to_string(member) + ", ";
    EXPECT_EQ(LinesChangedInPlace(Original, ReadWholeFile(Table())),
              std::vector<std::string>{line.substr(0, line.size() - 2) + "] -> " + line +
                                       std::to_string(index) + "]"});
    // The same click takes it out again: the file as it was.
    ASSERT_TRUE(ClickAt(at));
    ASSERT_TRUE(Xdotool("key ctrl+s"));
    ASSERT_TRUE(SavedTimes(2)) << Log();
    EXPECT_EQ(ReadWholeFile(Table()), Original);
}

// The panel's first field (the selected item's x) at its place beside the 1280 x 800 studio's table.
constexpr const char *kPanelFirstField = "mousemove 980 186 click 1";

// While a dialog is open or a field has the keyboard, the studio's keys do nothing to the table: the wall
// selected is neither deleted, mirrored, duplicated nor moved, and F5 does not play.
TEST_F(StudioWindow, NoStudioKeyActsWhileADialogIsOpenOrAFieldHasTheKeyboard)
{
    const struct
    {
        const char *What;
        bool Dialog;
    } cases[] = {{"the unsaved-changes question", true}, {"a field being typed in", false}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.What);
        Game.reset();
        Server.reset();
        std::ofstream(Table(), std::ios::binary | std::ios::trunc) << Original;
        fs::remove(Folder / "game/log.txt");
        StartStudio();
        // The ball's start, the two flippers, then the first wall.
        ASSERT_TRUE(Xdotool("key Tab Tab Tab Tab"));
        if (c.Dialog)
        {
            ASSERT_TRUE(Xdotool("key Right"));
            ASSERT_TRUE(Logged("studio: unsaved work kept")) << Log();
            ASSERT_TRUE(CloseWindow());
            ASSERT_TRUE(Logged("closing with unsaved changes: asked first")) << Log();
        }
        else
            ASSERT_TRUE(PanelInput(kPanelFirstField));
        for (const char *key : {"Delete", "m", "ctrl+d", "Left", "Up", "Tab", "F5"})
            ASSERT_TRUE(PanelInput(std::string("key ") + key));
        std::this_thread::sleep_for(300ms);
        if (c.Dialog)
            ASSERT_TRUE(PanelInput(kCloseCancel));
        else
            ASSERT_TRUE(PanelInput("key Escape"));
        ASSERT_TRUE(PanelInput("mousemove 600 790"));
        ASSERT_TRUE(PanelInput("key ctrl+s"));
        ASSERT_TRUE(SavedTimes(1)) << Log();
        EXPECT_EQ(Log().find("studio: play"), std::string::npos) << Log();
        const std::vector<std::string> changed = LinesChangedInPlace(Original, ReadWholeFile(Table()));
        if (c.Dialog)
        {
            // Only the move made before the question: the first wall's x, half a unit to the right.
            ASSERT_EQ(changed.size(), 1u) << ReadWholeFile(Table());
            EXPECT_EQ(changed.front().rfind("x = ", 0), 0u) << changed.front();
        }
        else
            EXPECT_TRUE(changed.empty()) << ReadWholeFile(Table());
        kill(Game->Pid, SIGTERM);
        EXPECT_EQ(Game->Wait(30s), std::optional<int>(0)) << ReadWholeFile(Folder / "err.txt");
    }
}

// The balance run of a table whose ball lies still out of the bats' reach: its results report the stuck
// place and the studio draws its red mark where the ball lies.
TEST_F(StudioWindow, TheStuckPlacesOfABalanceRunAreMarkedOnTheTable)
{
    fs::copy_file(BuiltProgram("pinclimb-sim"), Folder / "game/pinclimb-sim");
    // A shelf the ball's start lies above, out of the lower bat's reach: every ball stays there.
    const std::string text = SmallTableHead("stuck") +
                             "[[walls]]\nslot = 2\nx = -10\ny = 8\nangle = 0\nhx = 4\n"
                             "hy = 0.5\n";
    std::string moved = text;
    moved.replace(moved.find("[ball]\nx = 5\ny = -23"), 20, "[ball]\nx = -10\ny = 12");
    StartStudioOn("stuck", moved);
    ASSERT_TRUE(Logged("studio: balance results: 300 games, ", 120s)) << Log();
    EXPECT_NE(Log().find(", 1 stuck places, "), std::string::npos) << Log();
    std::this_thread::sleep_for(300ms);
    const TTableLoad load = LoadTableText(moved);
    ASSERT_TRUE(load.Errors.empty());
    const auto [x, y] = ScreenOf(load.Table, b2Vec2(-10, 12));
    // The mark: a red disc of radius 6 with a white cross, drawn over the ball.
    const TXImage screen = CaptureRootWindow(Server->Display);
    ASSERT_GT(screen.Width, 0);
    int red = 0;
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx)
        {
            const uint32_t pixel = screen.At(x + dx, y + dy);
            red += (pixel >> 16) > 200 && ((pixel >> 8) & 0xFF) < 120 && (pixel & 0xFF) < 120 ? 1 : 0;
        }
    EXPECT_GE(red, 30) << "at (" << x << ", " << y << ")";
    // Away from the mark, none.
    int away = 0;
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx)
        {
            const uint32_t pixel = screen.At(x + 60 + dx, y + 60 + dy);
            away += (pixel >> 16) > 200 && ((pixel >> 8) & 0xFF) < 120 ? 1 : 0;
        }
    EXPECT_EQ(away, 0);
}

// A table with an error is edited but not played: F5 is refused with the checker's message, and no balance
// run starts.
TEST_F(StudioWindow, ATableWithAnErrorIsRefusedByPlayWithTheReason)
{
    fs::copy_file(BuiltProgram("pinclimb-sim"), Folder / "game/pinclimb-sim");
    const std::string text =
        SmallTableHead("faulty") + "[[cylinders]]\nindex = 5\nx = 0\ny = 6\nradius = 50\n";
    const TTableLoad load = LoadTableText(text);
    ASSERT_EQ(load.Errors.size(), 1u);
    StartStudioOn("faulty", text);
    ASSERT_TRUE(Xdotool("key F5"));
    EXPECT_TRUE(Logged("studio: play refused: the table has 1 error(s); fix them first (the checks list says "
                       "why); the first: " +
                       std::to_string(load.Errors[0].Line) + ":" + std::to_string(load.Errors[0].Column) +
                       ": " + load.Errors[0].Message))
        << Log();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Log().find("studio: play\n"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("balance run of"), std::string::npos) << Log();
    EXPECT_TRUE(WindowNamed("^Pinclimb studio: faulty$"));
    // Edited and saved as work in progress all the same.
    ASSERT_TRUE(Xdotool("key Tab Right ctrl+s"));
    EXPECT_TRUE(SavedTimes(1)) << Log();
}

// A table that cannot be opened ends the start-up with one line and status 1 before any window opens (no
// display is given); a FIFO is never waited on.
TEST(StudioOpening, AFolderAFifoADeviceOrABadNameIsOneLineAndStatusOne)
{
    char pattern[] = "/tmp/pinclimb_studio_open_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    fs::create_directories(folder / "a-folder.toml");
    ASSERT_EQ(mkfifo((folder / "fifo.toml").c_str(), 0600), 0);
    const struct
    {
        std::string Argument;
        std::string Line;
    } cases[] = {
        {(folder / "a-folder.toml").string(),
         "pinclimb: --edit: cannot open " + (folder / "a-folder.toml").string() + ": a folder, not a file\n"},
        {(folder / "fifo.toml").string(),
         "pinclimb: --edit: cannot open " + (folder / "fifo.toml").string() + ": not a regular file\n"},
        {"/dev/zero", "pinclimb: --edit: cannot open /dev/zero: not a regular file\n"},
        {"Bad!", "pinclimb: --edit: `Bad!` is neither a table's name nor a path\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Argument);
        const TCommandResult result =
            RunCommand("cd " + folder.string() + " && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 " +
                       BuiltProgram("pinclimb") + " --edit '" + c.Argument + "' 2>&1 >/dev/null");
        EXPECT_EQ(result.ExitStatus, 1);
        EXPECT_EQ(result.Out, c.Line);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
} // namespace
