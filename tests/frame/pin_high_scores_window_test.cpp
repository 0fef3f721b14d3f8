// The game program under Xvfb played to a game over: its high scores ask for initials and keep them in
// scores.ini, as a player meets them (the simulator has its own switch for them, so it cannot show this).
#include "support/child_process.h"
#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/run_command.h"
#include "support/wait_for.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HighScoresWindow : public testing::Test
{
  protected:
    void SetUp() override
    {
        if (RunCommand("command -v Xvfb && command -v xdotool").ExitStatus != 0)
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        fs::create_directories(Temp.Path() / "data");
        fs::copy_file(BuiltProgram("pinclimb"), Temp.Path() / "pinclimb");
    }

    std::string Log() const
    {
        return ReadWholeFile(Temp.Path() / "log.txt");
    }

    TTempFolder Temp;
};

TEST_F(HighScoresWindow, ThreeBallsLostAskForInitialsAndScoresIniKeepsThem)
{
    TXvfbServer server(Temp.Path());
    ASSERT_TRUE(server.WaitUntilReady(30s)) << server.Errors();
    const std::string display = server.DisplayVariable();
    // Every throw of the bat scores a bonus trigger's 100 points and sends the ball off the table.
    const std::string table = (fs::path(PINCLIMB_SOURCE_DIR) / "tests/frame/tables/falls.toml").string();
    TChild game({(Temp.Path() / "pinclimb").string(), "--table", table},
                TChildStart{.Folder = Temp.Path(),
                            .Env = EnvironmentWith({display, "SDL_AUDIODRIVER=dummy"}),
                            .Out = Temp.Path() / "out.txt",
                            .Err = Temp.Path() / "err.txt"});
    const std::string window = server.WaitForGameWindow(30s);
    ASSERT_FALSE(window.empty()) << ReadWholeFile(Temp.Path() / "err.txt");
    ASSERT_TRUE(WaitFor([&] { return Log().find("first frame shown") != std::string::npos; }, 30s)) << Log();

    // The right bat is thrown until the game is over: its score is saved then as the table's first best.
    const fs::path system = Temp.Path() / "data/system.ini";
    const auto gameOver = [&] { return ReadWholeFile(system).find("max.falls=") != std::string::npos; };
    for (int throws = 0; throws < 30 && !gameOver(); ++throws)
    {
        ASSERT_EQ(RunCommand(display + " xdotool keydown --window " + window + " Right").ExitStatus, 0);
        std::this_thread::sleep_for(300ms);
        ASSERT_EQ(RunCommand(display + " xdotool keyup --window " + window + " Right").ExitStatus, 0);
        WaitFor(gameOver, 1500ms);
    }
    ASSERT_TRUE(gameOver()) << ReadWholeFile(system) << Log();

    // A right arrow that reached the entry only turned its first letter, which the typing replaces.
    ASSERT_EQ(RunCommand(display + " xdotool type --window " + window + " --delay 150 abc").ExitStatus, 0);
    const fs::path scores = Temp.Path() / "data/scores.ini";
    EXPECT_TRUE(WaitFor([&] { return ReadWholeFile(scores).find("=ABC ") != std::string::npos; }, 30s))
        << ReadWholeFile(scores) << Log();
    EXPECT_NE(Log().find("high scores: ABC "), std::string::npos) << Log();

    ASSERT_EQ(RunCommand(display + " xdotool keydown --window " + window + " Escape").ExitStatus, 0);
    EXPECT_EQ(game.Wait(30s), std::optional<int>(0)) << ReadWholeFile(Temp.Path() / "err.txt");
}
} // namespace
