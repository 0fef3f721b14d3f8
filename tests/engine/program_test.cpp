#include "frame/game.h"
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
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool HasProgram(const std::string &name)
{
    return RunCommand("command -v " + name + " >/dev/null 2>&1").ExitStatus == 0;
}

// The game copied into a temporary folder with an empty data folder and the shipped textures, so that it
// writes its settings there.
class ProgramRun : public testing::Test
{
  protected:
    void SetUp() override
    {
        const fs::path built = BuiltProgram("pinclimb");
        ASSERT_TRUE(fs::exists(built)) << built << " is not built";
        fs::copy_file(built, Program());
        fs::create_directories(Temp.Path() / "data");
        const fs::path textures = fs::path(BuiltProgram("data")) / "textures";
        if (fs::exists(textures))
            fs::copy(textures, Temp.Path() / "data" / "textures", fs::copy_options::recursive);
    }

    fs::path Program() const
    {
        return Temp.Path() / "pinclimb";
    }

    fs::path File(const char *name) const
    {
        return Temp.Path() / name;
    }

    // The game started in the temporary folder with its output in out.txt and err.txt.
    TChildStart Start(const std::vector<std::string> &env) const
    {
        return {.Folder = Temp.Path(),
                .Env = EnvironmentWith(env),
                .Out = File("out.txt"),
                .Err = File("err.txt")};
    }

    TTempFolder Temp;
};

TEST_F(ProgramRun, OffscreenGameWritesItsSettingsDrawsAndQuitsOnSigtermSigintOrSighup)
{
    const fs::path physics = Temp.Path() / "data" / "physics.ini";
    const fs::path system = Temp.Path() / "data" / "system.ini";
    // SIGHUP: the terminal the game was started from was closed.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    {
        SCOPED_TRACE(signal);
        fs::remove(physics);
        fs::remove(system);
        TChild game({Program().string()}, Start({"SDL_VIDEODRIVER=offscreen"}));
        ASSERT_TRUE(WaitFor([&] { return fs::exists(physics) && fs::exists(system); }, 30s))
            << ReadWholeFile(File("err.txt"));
        ASSERT_TRUE(WaitFor(
            [&] { return ReadWholeFile(File("log.txt")).find("first frame shown") != std::string::npos; },
            30s));
        ASSERT_FALSE(game.Exited);
        kill(game.Pid, signal);
        EXPECT_EQ(game.Wait(30s), std::optional<int>(0)) << ReadWholeFile(File("err.txt"));
        const std::string log = ReadWholeFile(File("log.txt"));
        EXPECT_NE(log.find("video driver: offscreen"), std::string::npos) << log;
        EXPECT_NE(log.find("OpenGL "), std::string::npos) << log;
        const size_t ended = log.find("main loop ended after ");
        ASSERT_NE(ended, std::string::npos) << log;
        int updates = 0, frames = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + ended, "main loop ended after %d updates and %d frames", &updates,
                              &frames),
                  2);
        EXPECT_GT(updates, 0);
        EXPECT_GT(frames, 0);
        EXPECT_NE(ReadWholeFile(system).find("[scores]"), std::string::npos);
    }
}

// Files planted where the game creates or reads its own (a shared folder such as /tmp as the current
// folder): nothing outside is written through a link, and nothing holds up the start.
TEST_F(ProgramRun, PlantedLogAndTextureFilesNeitherRedirectNorHoldUpTheGame)
{
    const fs::path victim = Temp.Path() / "victim.txt";
    const fs::path texture = Temp.Path() / "data" / "textures" / "speeder.png";
    struct TCase
    {
        const char *Name;
        std::function<void()> Plant;
        // The one line on stderr, or nothing.
        const char *Err;
        // A line of the log, when there is one.
        const char *Logged;
    };
    const TCase cases[] = {
        {"log.txt linked to another file", [&] { fs::create_symlink(victim, File("log.txt")); },
         "pinclimb: log log.txt not written (a symbolic link, not followed); going on without it\n", nullptr},
        {"log.txt linked to a missing file",
         [&] { fs::create_symlink(Temp.Path() / "new.txt", File("log.txt")); },
         "pinclimb: log log.txt not written (a symbolic link, not followed); going on without it\n", nullptr},
        {"log.txt a hard link to another file", [&] { fs::create_hard_link(victim, File("log.txt")); },
         "pinclimb: log log.txt not written (a file with other names (hard links)); going on without it\n",
         nullptr},
        {"log.txt a FIFO", [&] { ASSERT_EQ(mkfifo(File("log.txt").c_str(), 0644), 0); },
         "pinclimb: log log.txt not written (No such device or address); going on without it\n", nullptr},
        {"the texture a FIFO",
         [&] {
             fs::remove(texture);
             ASSERT_EQ(mkfifo(texture.c_str(), 0644), 0);
         },
         "", "texture data/textures/speeder.png: not a regular file"},
        {"the texture a link to a device", [&] { fs::create_symlink("/dev/zero", texture); }, "",
         "texture data/textures/speeder.png: not a regular file"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The settings too: their writing, after the signal handlers are set, shows the game has started.
        for (const fs::path &path :
             {File("log.txt"), File("new.txt"), texture, Temp.Path() / "data" / "system.ini"})
            fs::remove(path);
        fs::create_directories(texture.parent_path());
        std::ofstream(victim) << "keep me\n";
        c.Plant();
        TChild game({Program().string()}, Start({"SDL_VIDEODRIVER=offscreen"}));
        // With a log, until the first frame is shown; without, until the settings are written.
        const auto started = [&] {
            return c.Logged != nullptr
                       ? ReadWholeFile(File("log.txt")).find("first frame shown") != std::string::npos
                       : fs::exists(Temp.Path() / "data" / "system.ini");
        };
        ASSERT_TRUE(WaitFor(started, 30s)) << ReadWholeFile(File("err.txt"));
        // Still running: a FIFO would have held it before the settings were written or the window drawn.
        std::this_thread::sleep_for(200ms);
        ASSERT_FALSE(game.WaitUntilEnded(0ms)) << ReadWholeFile(File("err.txt"));
        kill(game.Pid, SIGTERM);
        EXPECT_EQ(game.Wait(30s), std::optional<int>(0));
        EXPECT_EQ(ReadWholeFile(File("err.txt")), c.Err);
        EXPECT_EQ(ReadWholeFile(victim), "keep me\n");
        EXPECT_FALSE(fs::exists(File("new.txt")));
        if (c.Logged != nullptr)
        {
            EXPECT_NE(ReadWholeFile(File("log.txt")).find(c.Logged), std::string::npos)
                << ReadWholeFile(File("log.txt"));
        }
        fs::remove(File("log.txt"));
    }
}

TEST_F(ProgramRun, WindowUnderXvfbIsNamedPinballWith800By600AndEndsOnEscape)
{
    if (!fs::exists("/usr/bin/Xvfb") || !HasProgram("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    TXvfbServer server(Temp.Path());
    // The game gets the display only once a client can connect to it.
    ASSERT_TRUE(server.WaitUntilReady(30s)) << "display " << server.Display << ": " << server.Errors();
    const std::string displayVariable = server.DisplayVariable();
    const std::string xdotool = displayVariable + " xdotool ";
    TChild game({Program().string()}, Start({displayVariable}));
    const std::string window = server.WaitForGameWindow(30s);
    ASSERT_FALSE(window.empty()) << ReadWholeFile(File("err.txt"));
    EXPECT_EQ(RunCommand(xdotool + "getwindowname " + window).Out, "pinball\n");
    EXPECT_NE(RunCommand(xdotool + "getwindowgeometry " + window).Out.find("Geometry: 800x600"),
              std::string::npos);
    ASSERT_TRUE(WaitFor(
        [&] { return ReadWholeFile(File("log.txt")).find("first frame shown") != std::string::npos; }, 30s));
    // Key press only: the game ends on the press and destroys its window, so a release sent after it
    // would find no window.
    EXPECT_EQ(RunCommand(xdotool + "keydown --window " + window + " Escape").ExitStatus, 0);
    EXPECT_EQ(game.Wait(30s), std::optional<int>(0)) << ReadWholeFile(File("err.txt"));
}

// Pixels that differ between two captures of the screen within the square around the lower flipper's pivot,
// which lies at (400, 508) of the frame while the view shows the lower part; the window's frame starts at
// (left, top) of the screen.
int FlipperPixelsChanged(const TXImage &a, const TXImage &b, int left, int top)
{
    int changed = 0;
    for (int y = top + 440; y < top + 580 && y < a.Height && y < b.Height; ++y)
        for (int x = left + 330; x < left + 470 && x < a.Width && x < b.Width; ++x)
            changed += a.At(x, y) != b.At(x, y) ? 1 : 0;
    return changed;
}

TEST_F(ProgramRun, ARemappedKeyMovesTheFlipperAndTheOldOneNoLonger)
{
    if (!fs::exists("/usr/bin/Xvfb") || !HasProgram("xdotool") || !HasProgram("xwd"))
        GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    std::ofstream(Temp.Path() / "data" / "system.ini") << "[keys]\nleft=A\n";
    TXvfbServer server(Temp.Path());
    ASSERT_TRUE(server.WaitUntilReady(30s)) << server.Errors();
    const std::string xdotool = server.DisplayVariable() + " xdotool ";
    TChild game({Program().string()}, Start({server.DisplayVariable()}));
    ASSERT_TRUE(WaitFor(
        [&] { return ReadWholeFile(File("log.txt")).find("first frame shown") != std::string::npos; }, 30s))
        << ReadWholeFile(File("err.txt"));
    const std::string window = RunCommand(xdotool + "search --name '^pinball$'").Out;
    ASSERT_FALSE(window.empty());
    const std::string windowId = window.substr(0, window.find('\n'));
    int left = 0;
    int top = 0;
    const std::string geometry = RunCommand(xdotool + "getwindowgeometry " + windowId).Out;
    ASSERT_EQ(std::sscanf(geometry.c_str() + geometry.find("Position: "), "Position: %d,%d", &left, &top), 2)
        << geometry;
    // The flipper is driven while the key is held; a capture a second later shows where it went.
    const auto heldCapture = [&](const char *key) {
        EXPECT_EQ(RunCommand(xdotool + "keydown --window " + windowId + " " + key).ExitStatus, 0);
        std::this_thread::sleep_for(1s);
        TXImage image = CaptureRootWindow(server.Display);
        EXPECT_EQ(RunCommand(xdotool + "keyup --window " + windowId + " " + key).ExitStatus, 0);
        std::this_thread::sleep_for(1s);
        return image;
    };
    const TXImage atRest = CaptureRootWindow(server.Display);
    ASSERT_GE(atRest.Width, 800);
    ASSERT_GE(atRest.Height, 600);
    const TXImage oldKey = heldCapture("Left");
    const TXImage newKey = heldCapture("a");
    EXPECT_EQ(FlipperPixelsChanged(atRest, oldKey, left, top), 0);
    EXPECT_GT(FlipperPixelsChanged(atRest, newKey, left, top), 200);
    kill(game.Pid, SIGTERM);
    EXPECT_EQ(game.Wait(30s), std::optional<int>(0)) << ReadWholeFile(File("err.txt"));
}

TEST_F(ProgramRun, PrintScreenNeverWritesThroughAPlantedLinkNorWaitsOnAFifoNorReplacesAFile)
{
    if (!fs::exists("/usr/bin/Xvfb") || !HasProgram("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    // Screenshots go to "../screenshots" of the current folder: the game is started in play/.
    const fs::path play = Temp.Path() / "play";
    const fs::path shots = Temp.Path() / "screenshots";
    const fs::path victim = Temp.Path() / "victim.txt";
    struct TCase
    {
        const char *Name;
        std::function<void(const fs::path &)> Plant; // nullptr: nothing planted
        const char *Logged;
    };
    const TCase cases[] = {
        {"nothing planted", nullptr, " written"},
        {"a FIFO", [](const fs::path &shot) { ASSERT_EQ(mkfifo(shot.c_str(), 0644), 0); }, "_2.tga written"},
        {"a link to another file", [&](const fs::path &shot) { fs::create_symlink(victim, shot); },
         "_2.tga written"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // A server of its own: the key Escape that ended the game before would still be held down in it.
        TXvfbServer server(Temp.Path());
        ASSERT_TRUE(server.WaitUntilReady(30s)) << server.Errors();
        const std::string displayVariable = server.DisplayVariable();
        const std::string xdotool = displayVariable + " xdotool ";
        fs::remove_all(shots);
        fs::create_directories(shots);
        // The log of the case before must not count as this game's first frame.
        fs::remove_all(play);
        fs::create_directories(play);
        std::ofstream(victim) << "keep me\n";
        // The name holds the second of the key press: every second the test might press it in is planted.
        const std::time_t now = std::time(nullptr);
        std::vector<fs::path> names;
        for (int second = -5; second <= 120; ++second)
        {
            const std::time_t at = now + second;
            std::tm local{};
            localtime_r(&at, &local);
            names.push_back(play / ScreenshotName(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                  local.tm_hour, local.tm_min, local.tm_sec));
            if (c.Plant)
                c.Plant(names.back());
        }
        TChild game({Program().string()}, {.Folder = play,
                                           .Env = EnvironmentWith({displayVariable}),
                                           .Out = File("out.txt"),
                                           .Err = File("err.txt")});
        const fs::path log = play / "log.txt";
        ASSERT_TRUE(
            WaitFor([&] { return ReadWholeFile(log).find("first frame shown") != std::string::npos; }, 30s))
            << ReadWholeFile(File("err.txt"));
        const std::string window = server.WaitForGameWindow(30s);
        ASSERT_FALSE(window.empty()) << ReadWholeFile(play / "log.txt") << ReadWholeFile(File("err.txt"));
        EXPECT_EQ(RunCommand(xdotool + "key --window " + window + " Print").ExitStatus, 0);
        ASSERT_TRUE(WaitFor([&] { return ReadWholeFile(log).find("screenshot ") != std::string::npos; }, 30s))
            << ReadWholeFile(log);
        const std::string logged = ReadWholeFile(log);
        EXPECT_NE(logged.find(c.Logged), std::string::npos) << logged;
        // Still answering: Escape ends it.
        EXPECT_EQ(RunCommand(xdotool + "keydown --window " + window + " Escape").ExitStatus, 0);
        EXPECT_EQ(game.Wait(30s), std::optional<int>(0)) << ReadWholeFile(File("err.txt"));
        EXPECT_EQ(ReadWholeFile(victim), "keep me\n");
        EXPECT_EQ(ReadWholeFile(File("err.txt")), "");
        // What was planted stays; the screenshot takes the next free name beside it.
        std::vector<fs::path> shots;
        for (fs::path name : names)
        {
            if (c.Plant)
                name.replace_filename(name.stem().string() + "_2.tga");
            if (fs::exists(name))
                shots.push_back(name);
        }
        ASSERT_EQ(shots.size(), 1u);
        // An 800 x 600 image: the TGA header gives the size.
        const std::string tga = ReadWholeFile(shots[0]);
        ASSERT_GT(tga.size(), 18u);
        EXPECT_EQ(static_cast<uint8_t>(tga[12]) | static_cast<uint8_t>(tga[13]) << 8, 800);
        EXPECT_EQ(static_cast<uint8_t>(tga[14]) | static_cast<uint8_t>(tga[15]) << 8, 600);
    }
}

TEST_F(ProgramRun, WithoutADisplayItExitsWithOneLineOnStderr)
{
    // SDL_VIDEODRIVER asking for X11, and not set at all: the game must not fall back to running unseen.
    for (const char *driver : {"SDL_VIDEODRIVER=x11", "SDL_VIDEODRIVER="})
    {
        SCOPED_TRACE(driver);
        TChild game({Program().string()}, Start({driver}));
        EXPECT_EQ(game.Wait(30s), std::optional<int>(1));
        const std::string err = ReadWholeFile(File("err.txt"));
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_NE(err.find("x11 not available"), std::string::npos) << err;
    }
}
} // namespace
