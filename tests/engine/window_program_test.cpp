// The game program as a desktop user meets it: its command line, and its window under Xvfb resized,
// fullscreen, paused and closed.
#include "support/child_process.h"
#include "support/game_fixture.h"
#include "support/run_command.h"
#include "support/wait_for.h"
#include "support/xvfb_server.h"
#include "support/xwd_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The game copied into game/ of a temporary folder with an empty data folder, so that it writes its settings
// there and its screenshots into screenshots/ beside it.
class WindowProgram : public testing::Test
{
  protected:
    // Runs before each test on a fresh fixture. A missing program fails here with a fatal
    // assertion, and the test body is then not run. Creating data also creates the game folder
    // above it, which the copy needs.
    void SetUp() override
    {
        const fs::path built = BuiltProgram("pinclimb");
        ASSERT_TRUE(fs::exists(built)) << built << " is not built";
        fs::create_directories(Folder() / "data");
        fs::create_directories(Temp.Path() / "screenshots");
        fs::copy_file(built, Folder() / "pinclimb");
    }

    fs::path Folder() const
    {
        return Temp.Path() / "game";
    }

    fs::path File(const char *name) const
    {
        return Folder() / name;
    }

    // Reads the file anew on each call, so that a polling loop sees the lines the running game has
    // added since.
    std::string Log() const
    {
        return ReadWholeFile(File("log.txt"));
    }

    // The output files have the same names for every start from this folder, so a test reads them
    // before it starts the game again.
    TChildStart Start(const std::vector<std::string> &env) const
    {
        return {
            .Folder = Folder(), .Env = EnvironmentWith(env), .Out = File("out.txt"), .Err = File("err.txt")};
    }

    TTempFolder Temp;
};

TEST_F(WindowProgram, CommandLineAnswersWithoutOpeningAWindow)
{
    struct TCase
    {
        std::vector<std::string> Args;
        int Status;
        const char *Out; // expected in stdout
        bool OneLineOnStderr;
    };
    const TCase cases[] = {
        {{"--help"}, 0, "Usage: pinclimb", false},
        {{"-h"}, 0, "F11, Alt+Enter", false},
        {{"--version"}, 0, "pinclimb ", false},
        {{"--frobnicate"}, 2, "", true},
        {{"extra"}, 2, "", true},
        {{"--fullscreen", "--windowed"}, 2, "", true},
        {{"--fullscreen=0"}, 2, "", true},
        {{"--windowed=true"}, 2, "", true},
        {{"--watch"}, 2, "", true},
        {{"--table", ""}, 2, "", true},
        {{"--watch=1", "--table", "t.toml"}, 2, "", true},
        // A table that does not load ends the start-up before the window (under --watch it waits for a save
        // instead: WatchWindow).
        {{"--table", "missing.toml"}, 1, "", true},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Args.front());
        fs::remove(File("log.txt"));
        std::vector<std::string> args = {(Folder() / "pinclimb").string()};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        // No display at all: a window would end the program with status 1.
        TChild game(args, Start({}));
        EXPECT_EQ(game.Wait(30s), std::optional<int>(c.Status));
        const std::string out = ReadWholeFile(File("out.txt"));
        const std::string err = ReadWholeFile(File("err.txt"));
        EXPECT_NE(out.find(c.Out), std::string::npos) << out;
        if (c.OneLineOnStderr)
        {
            EXPECT_TRUE(out.empty()) << out;
            ASSERT_FALSE(err.empty());
            EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        }
        else
            EXPECT_TRUE(err.empty()) << err;
        // A refused table is also written to the log; nothing else writes a file.
        EXPECT_EQ(fs::exists(File("log.txt")), c.Status == 1);
        EXPECT_FALSE(fs::exists(File("data/system.ini")));
    }
}

// A portable copy keeps everything beside itself: --print-paths names each file and folder, the high scores
// and the tables folder too, and creates nothing.
TEST_F(WindowProgram, PrintPathsOfAPortableCopyNamesEveryPathInUse)
{
    TChild game({(Folder() / "pinclimb").string(), "--print-paths"}, Start({}));
    EXPECT_EQ(game.Wait(30s), std::optional<int>(0));
    const std::string folder = Folder().string();
    EXPECT_EQ(ReadWholeFile(File("out.txt")),
              "mode: portable\nsettings: " + folder + "/data/physics.ini\nsettings: " + folder +
                  "/data/system.ini\nlog: " + folder + "/log.txt\nscreenshots: " + Temp.Path().string() +
                  "/screenshots/\ndata: " + folder + "/data/\nscores: " + folder +
                  "/data/scores.ini\ntables: " + folder + "/data/tables/\n");
    EXPECT_EQ(ReadWholeFile(File("err.txt")), "");
    EXPECT_FALSE(fs::exists(File("log.txt")));
    EXPECT_FALSE(fs::exists(File("data/system.ini")));
}

// Both edges belong to the box, hence the + 1 in the sizes: Left 100 and Right 899 make a width of
// 800. The default values give a width and height of 0.
struct TBox
{
    int Left = 0, Top = 0, Right = -1, Bottom = -1; // inclusive; empty when Right < Left
    int Width() const
    {
        return Right - Left + 1;
    }
    int Height() const
    {
        return Bottom - Top + 1;
    }
};

// One channel above 40 is enough, so near-black counts as background: 0x282828 is dark, 0x000029
// is lit.
bool Lit(uint32_t pixel)
{
    return ((pixel >> 16) & 0xFF) > 40 || ((pixel >> 8) & 0xFF) > 40 || (pixel & 0xFF) > 40;
}

// The box around every lit pixel of the width x height region at (left, top) of the screen, in the region's
// coordinates.
TBox LitBox(const TXImage &image, int width, int height, int left = 0, int top = 0)
{
    // The box starts inside out, so that the first lit pixel sets all four edges. If none is lit,
    // the width stays negative and a check for a minimum size fails.
    TBox box{width, height, -1, -1};
    // The region is clipped to the right and bottom of the image, so a window partly off the
    // screen is measured as far as it shows.
    for (int y = 0; y < std::min(height, image.Height - top); ++y)
        for (int x = 0; x < std::min(width, image.Width - left); ++x)
            if (Lit(image.At(left + x, top + y)))
            {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x);
                box.Bottom = std::max(box.Bottom, y);
            }
    return box;
}

// Compares from the top left corner of both images without clipping: both must be at least width x
// height, and the window must stand at 0, 0 for the region to be its picture.
bool SameRegion(const TXImage &a, const TXImage &b, int width, int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (a.At(x, y) != b.At(x, y))
                return false;
    return true;
}

TEST_F(WindowProgram, UnderXvfbTheFrameScalesGoesFullscreenPausesAndEndsOnEscape)
{
    if (!fs::exists("/usr/bin/Xvfb") || RunCommand("command -v xdotool && command -v xwd").ExitStatus != 0)
        GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    TXvfbServer server(Temp.Path(), "1600x1200x24");
    ASSERT_TRUE(server.WaitUntilReady(30s)) << server.Errors();
    const std::string displayVariable = server.DisplayVariable();
    const std::string xdotool = displayVariable + " xdotool ";
    TChild game({(Folder() / "pinclimb").string()}, Start({displayVariable}));
    const std::string window = server.WaitForGameWindow(30s);
    ASSERT_FALSE(window.empty()) << ReadWholeFile(File("err.txt"));
    ASSERT_TRUE(WaitFor([&] { return Log().find("first frame shown") != std::string::npos; }, 30s));
    const auto send = [&](const std::string &command) {
        EXPECT_EQ(RunCommand(xdotool + command).ExitStatus, 0) << command;
    };
    const auto waitForLog = [&](const std::string &line, size_t after) {
        return WaitFor([&] { return Log().find(line, after) != std::string::npos; }, 30s);
    };
    // The sound output opens after the first frame: the first frame does not wait for it.
    ASSERT_TRUE(waitForLog("] sound: ", 0));
    EXPECT_GT(Log().find("] sound: "), Log().find("first frame shown")) << Log();
    // The settings are written just after the log line of the change.
    const auto settingKept = [&](const std::string &text) {
        return WaitFor([&] { return ReadWholeFile(File("data/system.ini")).find(text) != std::string::npos; },
                       30s);
    };
    // A few frames after a change, so that the screen shows it.
    const auto capture = [&] {
        std::this_thread::sleep_for(400ms);
        return CaptureRootWindow(server.Display);
    };

    send("windowmove --sync " + window + " 0 0");
    const TXImage unscaled = capture();
    ASSERT_EQ(unscaled.Width, 1600);
    const TBox small = LitBox(unscaled, 800, 600);
    ASSERT_GT(small.Width(), 200);

    // 1400 x 1050: the frame 1.75 times as large, filling the window.
    size_t mark = Log().size();
    send("windowsize " + window + " 1400 1050");
    ASSERT_TRUE(waitForLog("window 1400 x 1050", mark)) << Log();
    const TBox large = LitBox(capture(), 1400, 1050);
    EXPECT_NEAR(large.Width(), 1.75 * small.Width(), 6);
    EXPECT_NEAR(large.Height(), 1.75 * small.Height(), 6);
    EXPECT_NEAR(large.Left, 1.75 * small.Left, 3);

    // 1000 x 600: the frame at its own size in the middle, black bars of 100 pixels on both sides.
    mark = Log().size();
    send("windowsize " + window + " 1000 600");
    ASSERT_TRUE(waitForLog("window 1000 x 600", mark)) << Log();
    const TXImage barred = capture();
    const TBox middle = LitBox(barred, 1000, 600);
    EXPECT_EQ(middle.Left, small.Left + 100);
    EXPECT_EQ(middle.Width(), small.Width());
    EXPECT_LT(middle.Right, 900);
    // Print Screen still saves the 800 x 600 frame, as drawn.
    mark = Log().size();
    send("key --window " + window + " Print");
    ASSERT_TRUE(waitForLog(".tga written", mark)) << Log();
    std::vector<fs::path> shots;
    for (const auto &entry : fs::directory_iterator(Temp.Path() / "screenshots"))
        shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    const std::string tga = ReadWholeFile(shots.front());
    ASSERT_GT(tga.size(), 18u);
    const auto word = [&](size_t at) {
        return static_cast<uint8_t>(tga[at]) | static_cast<uint8_t>(tga[at + 1]) << 8;
    };
    EXPECT_EQ(word(12), 800);
    EXPECT_EQ(word(14), 600);
    EXPECT_GT(std::count_if(tga.begin() + 18, tga.end(), [](char c) { return c != 0; }), 1000);

    // F11 to fullscreen and back; the last choice is kept in the settings.
    mark = Log().size();
    send("key --window " + window + " F11");
    ASSERT_TRUE(waitForLog("fullscreen: on", mark)) << Log();
    EXPECT_TRUE(waitForLog("window 1600 x 1200", mark)) << Log();
    EXPECT_TRUE(settingKept("[window]\nfullscreen=1"));
    mark = Log().size();
    send("key --window " + window + " F11");
    ASSERT_TRUE(waitForLog("fullscreen: off", mark)) << Log();
    EXPECT_TRUE(settingKept("[window]\nfullscreen=0"));
    send("windowsize --sync " + window + " 800 600");
    send("windowmove --sync " + window + " 0 0");

    // P pauses: the left flipper key then moves nothing on the screen; after P again it does.
    mark = Log().size();
    send("key --window " + window + " p");
    ASSERT_TRUE(waitForLog("play paused", mark)) << Log();
    const TXImage pausedBefore = capture();
    send("keydown --window " + window + " Left");
    const TXImage pausedHeld = capture();
    send("keyup --window " + window + " Left");
    EXPECT_TRUE(SameRegion(pausedBefore, pausedHeld, 800, 600));
    mark = Log().size();
    send("key --window " + window + " p");
    ASSERT_TRUE(waitForLog("play resumed", mark)) << Log();
    send("keydown --window " + window + " Left");
    const TXImage playingHeld = capture();
    send("keyup --window " + window + " Left");
    EXPECT_FALSE(SameRegion(pausedHeld, playingHeld, 800, 600));

    send("keydown --window " + window + " Escape");
    EXPECT_EQ(game.Wait(30s), std::optional<int>(0)) << ReadWholeFile(File("err.txt"));
}

struct TGeometry
{
    int X = -1, Y = -1, Width = 0, Height = 0;

    bool operator==(const TGeometry &) const = default;
};

// The window's place on the screen and size as the X server reports them.
TGeometry WindowGeometry(const std::string &displayVariable, const std::string &window)
{
    // A failed call gives a text without the field names, and the fields then come out as -1,
    // which matches no expected size.
    const std::string info = RunCommand(displayVariable + " xwininfo -id " + window).Out;
    const auto field = [&](const char *name) {
        const size_t at = info.find(name);
        // atoi skips the blanks after the name and stops at the line break. The search minds case,
        // so "Width:" does not match the "Border width:" line.
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::strlen(name));
    };
    return {field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"),
            field("Height:")};
}

// Lets the assertions print a geometry in readable form when they fail.
std::ostream &operator<<(std::ostream &out, const TGeometry &g)
{
    return out << g.Width << " x " << g.Height << " at " << g.X << ", " << g.Y;
}

// F11 fills the screen and shows the whole table scaled to it, with or without a window manager; F11 again
// brings back the 800 x 600 window and its picture.
TEST_F(WindowProgram, FullscreenFillsTheScreenWithTheWholeTable)
{
    if (RunCommand("command -v Xvfb && command -v xdotool && command -v xwd && command -v xwininfo && "
                   "command -v xprop")
            .ExitStatus != 0)
        GTEST_SKIP() << "Xvfb, xdotool, xwd, xwininfo or xprop is not installed";
    const bool haveOpenbox = RunCommand("command -v openbox").ExitStatus == 0;
    struct TCase
    {
        const char *Name;
        bool WindowManager;
    };
    const TCase cases[] = {{"no window manager", false}, {"openbox", true}};
    constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
    // The 800 x 600 frame fitted to the screen: 1.8 times as large, centred between bars of 240 pixels.
    constexpr double kScale = 1.8;
    constexpr int kBar = 240;
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        if (c.WindowManager && !haveOpenbox)
            GTEST_SKIP() << "openbox is not installed: the case with a window manager is left out";
        TXvfbServer server(Temp.Path(),
                           std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24");
        ASSERT_TRUE(server.WaitUntilReady(30s)) << server.Errors();
        const std::string display = server.DisplayVariable();
        std::optional<TChild> manager;
        if (c.WindowManager)
        {
            manager.emplace(std::vector<std::string>{"/usr/bin/openbox"},
                            TChildStart{.Folder = Temp.Path(),
                                        .Env = EnvironmentWith({display}),
                                        .Out = Temp.Path() / "openbox-out.txt",
                                        .Err = Temp.Path() / "openbox-err.txt"});
            ASSERT_TRUE(WaitFor(
                [&] {
                    return RunCommand(display + " xprop -root _NET_SUPPORTING_WM_CHECK")
                               .Out.find("window id") != std::string::npos;
                },
                30s))
                << ReadWholeFile(Temp.Path() / "openbox-err.txt");
        }
        fs::remove(File("log.txt"));
        fs::remove(File("data/system.ini"));
        TChild game({(Folder() / "pinclimb").string()}, Start({display}));
        const std::string window = server.WaitForGameWindow(30s);
        ASSERT_FALSE(window.empty()) << ReadWholeFile(File("err.txt"));
        ASSERT_TRUE(WaitFor([&] { return Log().find("first frame shown") != std::string::npos; }, 30s))
            << Log();
        const auto geometryBecomes = [&](int width, int height) {
            return WaitFor(
                [&] {
                    const TGeometry g = WindowGeometry(display, window);
                    return g.Width == width && g.Height == height;
                },
                10s);
        };
        // A few frames after a change, so that the screen shows it.
        const auto capture = [&] {
            std::this_thread::sleep_for(400ms);
            return CaptureRootWindow(server.Display);
        };
        const auto pressF11 = [&](const char *logged) {
            const size_t mark = Log().size();
            EXPECT_EQ(RunCommand(display + " xdotool key --window " + window + " F11").ExitStatus, 0);
            return WaitFor([&] { return Log().find(logged, mark) != std::string::npos; }, 30s);
        };

        ASSERT_TRUE(geometryBecomes(800, 600)) << WindowGeometry(display, window);
        TGeometry windowed = WindowGeometry(display, window);
        const TBox small = LitBox(capture(), 800, 600, windowed.X, windowed.Y);
        ASSERT_GT(small.Width(), 200);
        ASSERT_GT(small.Height(), 200);

        ASSERT_TRUE(pressF11("fullscreen: on")) << Log();
        EXPECT_TRUE(geometryBecomes(kScreenWidth, kScreenHeight)) << WindowGeometry(display, window);
        EXPECT_EQ(WindowGeometry(display, window), (TGeometry{0, 0, kScreenWidth, kScreenHeight}));
        // The table's outline where the fitted frame puts it, none of it cut off, the bars black.
        const TBox full = LitBox(capture(), kScreenWidth, kScreenHeight);
        EXPECT_NEAR(full.Left, kBar + kScale * small.Left, 6);
        EXPECT_NEAR(full.Right + 1, kBar + kScale * (small.Right + 1), 6);
        EXPECT_NEAR(full.Top, kScale * small.Top, 6);
        EXPECT_NEAR(full.Bottom + 1, kScale * (small.Bottom + 1), 6);

        ASSERT_TRUE(pressF11("fullscreen: off")) << Log();
        EXPECT_TRUE(geometryBecomes(800, 600)) << WindowGeometry(display, window);
        windowed = WindowGeometry(display, window);
        const TBox back = LitBox(capture(), 800, 600, windowed.X, windowed.Y);
        EXPECT_NEAR(back.Left, small.Left, 2);
        EXPECT_NEAR(back.Right, small.Right, 2);
        EXPECT_NEAR(back.Top, small.Top, 2);
        EXPECT_NEAR(back.Bottom, small.Bottom, 2);

        EXPECT_EQ(RunCommand(display + " xdotool keydown --window " + window + " Escape").ExitStatus, 0);
        EXPECT_EQ(game.Wait(30s), std::optional<int>(0)) << ReadWholeFile(File("err.txt"));
        if (manager)
        {
            kill(manager->Pid, SIGTERM);
            manager->Wait(10s);
        }
    }
}
} // namespace
