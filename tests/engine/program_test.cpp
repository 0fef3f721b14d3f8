#include "support/child_process.h"
#include "support/game_fixture.h"
#include "support/run_command.h"
#include "support/xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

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
        const fs::path built = BuiltProgram("pinball");
        ASSERT_TRUE(fs::exists(built)) << built << " is not built";
        fs::copy_file(built, Program());
        fs::create_directories(Temp.Path() / "data");
        const fs::path textures = fs::path(BuiltProgram("data")) / "textures";
        if (fs::exists(textures))
            fs::copy(textures, Temp.Path() / "data" / "textures", fs::copy_options::recursive);
    }

    fs::path Program() const
    {
        return Temp.Path() / "pinball";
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

TEST_F(ProgramRun, OffscreenGameWritesItsSettingsDrawsAndQuitsOnSigtermOrSigint)
{
    const fs::path physics = Temp.Path() / "data" / "physics.ini";
    const fs::path system = Temp.Path() / "data" / "system.ini";
    for (const int signal : {SIGTERM, SIGINT})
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

TEST_F(ProgramRun, WindowUnderXvfbIsNamedPinballWith800By600AndEndsOnEscape)
{
    if (!fs::exists("/usr/bin/Xvfb") || !HasProgram("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    std::optional<TChild> server;
    const int display = StartXvfb(server, Temp.Path());
    ASSERT_GE(display, 0) << ReadWholeFile(File("xvfb-err.txt"));
    const std::string displayVariable = "DISPLAY=:" + std::to_string(display);
    const std::string xdotool = displayVariable + " xdotool ";
    // The game gets the display only once a client can connect to it.
    ASSERT_TRUE(WaitFor([&] { return RunCommand(xdotool + "getdisplaygeometry").ExitStatus == 0; }, 30s))
        << "display " << display << ": " << ReadWholeFile(File("xvfb-err.txt"));
    TChild game({Program().string()}, Start({displayVariable}));
    std::string window;
    ASSERT_TRUE(WaitFor(
        [&] {
            const TCommandResult found = RunCommand(xdotool + "search --name '^pinball$'");
            window = found.Out.substr(0, found.Out.find('\n'));
            return found.ExitStatus == 0 && !window.empty();
        },
        30s))
        << ReadWholeFile(File("err.txt"));
    EXPECT_EQ(RunCommand(xdotool + "getwindowname " + window).Out, "pinball\n");
    EXPECT_NE(RunCommand(xdotool + "getwindowgeometry " + window).Out.find("Geometry: 800x600"),
              std::string::npos);
    ASSERT_TRUE(WaitFor(
        [&] { return ReadWholeFile(File("log.txt")).find("first frame shown") != std::string::npos; }, 30s));
    // Key press only: the game ends on the press and destroys its window, so a release sent after it
    // would find no window.
    EXPECT_EQ(RunCommand(xdotool + "keydown --window " + window + " Escape").ExitStatus, 0);
    EXPECT_EQ(game.Wait(30s), std::optional<int>(0)) << ReadWholeFile(File("err.txt"));
    kill(server->Pid, SIGTERM);
    server->Wait(10s);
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
