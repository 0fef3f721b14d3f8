#include "support/game_fixture.h"
#include "support/run_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
std::string Sim()
{
    return BuiltProgram("pinball-sim");
}

TEST(PinballSim, TheSameInputAndSeedGiveByteIdenticalJson)
{
    TTempFolder folder;
    const auto input = folder.Path() / "input.txt";
    std::ofstream(input) << "# strike the ball and play a little\n"
                            "10 right-down\n40 right-up\n200 left-down # flip\n230 left-up\n"
                            "300 ball 0 10 3 -20\n500 restart\n";
    const std::string command = Sim() + " --updates 900 --seed 7 --json - --input " + input.string();
    const TCommandResult first = RunCommand(command);
    const TCommandResult second = RunCommand(command);
    ASSERT_EQ(first.ExitStatus, 0);
    EXPECT_EQ(first.Out, second.Out);
    EXPECT_THAT(first.Out, testing::HasSubstr("\"update\":900"));
}

TEST(PinballSim, ReportsTheWholeStateAndTraceLines)
{
    TTempFolder folder;
    const auto trace = folder.Path() / "trace.jsonl";
    const TCommandResult run = RunCommand(Sim() + " --updates 5 --json - --trace " + trace.string());
    ASSERT_EQ(run.ExitStatus, 0);
    for (const char *key : {"\"update\"",
                            "\"scores\"",
                            "\"best_scores\"",
                            "\"lives\"",
                            "\"section\"",
                            "\"camera_y\"",
                            "\"camera_target_y\"",
                            "\"camera_moving\"",
                            "\"gate_open\"",
                            "\"ball\"",
                            "\"x\"",
                            "\"vy\"",
                            "\"awake\"",
                            "\"radius\"",
                            "\"health\"",
                            "\"size_level\"",
                            "\"hole_timer\"",
                            "\"hole_index\"",
                            "\"recent_triggers\"",
                            "\"flippers\"",
                            "\"angle\"",
                            "\"motor_speed\"",
                            "\"objects\"",
                            "\"color_state\"",
                            "\"lit\"",
                            "\"bonus\"",
                            "\"active\"",
                            "\"particles\"",
                            "\"count\"",
                            "\"live\"",
                            "\"contacts\"",
                            "\"balls_lost\"",
                            "\"games_over\""})
        EXPECT_THAT(run.Out, testing::HasSubstr(key));
    std::ifstream in(trace);
    std::string line;
    int lines = 0;
    while (std::getline(in, line))
        EXPECT_THAT(line, testing::StartsWith("{\"update\":" + std::to_string(++lines) + ","));
    EXPECT_EQ(lines, 5);
}

TEST(PinballSim, WritesTheSettingsIntoTheDataFolder)
{
    TTempFolder folder;
    ASSERT_EQ(RunCommand(Sim() + " --updates 1 --data " + folder.Path().string()).ExitStatus, 0);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "physics.ini"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "system.ini"));
}

TEST(PinballSim, EscapeEndsTheRunAsInTheGame)
{
    TTempFolder folder;
    const auto input = folder.Path() / "input.txt";
    std::ofstream(input) << "20 escape\n";
    const TCommandResult run = RunCommand(Sim() + " --updates 100 --json - --input " + input.string());
    ASSERT_EQ(run.ExitStatus, 0);
    EXPECT_THAT(run.Out, testing::HasSubstr("\"update\":20,"));
}

TEST(PinballSim, BadArgumentsExitWithStatusTwoAndOneLine)
{
    TTempFolder folder;
    const auto writeInput = [&](const char *name, const char *text) {
        std::ofstream(folder.Path() / name) << text;
        return (folder.Path() / name).string();
    };
    const std::string cases[] = {
        "--updates",
        "--updates ten",
        "--updates -5",
        "--seed x",
        "--frobnicate",
        "--speed-limit",
        "--input " + (folder.Path() / "missing.txt").string(),
        "--input " + writeInput("bad1.txt", "5 jump\n"),
        "--input " + writeInput("bad2.txt", "0 left-down\n"),
        "--input " + writeInput("bad3.txt", "5 ball 1 2 3\n"),
        "--input " + writeInput("bad4.txt", "x left-down\n"),
        "--input " + writeInput("bad5.txt", "5 left-down extra\n"),
    };
    for (const std::string &args : cases)
    {
        SCOPED_TRACE(args);
        const TCommandResult run = RunCommand(Sim() + " " + args + " 2>&1 >/dev/null");
        EXPECT_EQ(run.ExitStatus, 2);
        EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1) << run.Out;
    }
}

// The number after "key": in the simulator's JSON.
double JsonNumber(const std::string &json, const std::string &key)
{
    const size_t at = json.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::stod(json.substr(at + key.size() + 3));
}

TEST(PinballSim, SpeedLimitProbeRebuildsBox2DsVelocitiesAndLeavesPlayAlone)
{
    const std::string command = Sim() + " --autoplay --updates 20000 --seed 2 --json -";
    const TCommandResult plain = RunCommand(command);
    const TCommandResult probed = RunCommand(command + " --speed-limit");
    ASSERT_EQ(plain.ExitStatus, 0);
    ASSERT_EQ(probed.ExitStatus, 0);
    // The same game, with the probe's object added at the end.
    ASSERT_GT(plain.Out.size(), 2u);
    EXPECT_EQ(probed.Out.substr(0, plain.Out.size() - 2), plain.Out.substr(0, plain.Out.size() - 2));
    EXPECT_THAT(probed.Out, testing::HasSubstr(",\"speed_limit\":{"));

    // Where the limit did not cut, the rebuilt velocity is Box2D's own, to float rounding.
    EXPECT_GT(JsonNumber(probed.Out, "checked_updates"), 10000);
    EXPECT_GE(JsonNumber(probed.Out, "worst_mismatch"), 0);
    EXPECT_LT(JsonNumber(probed.Out, "worst_mismatch"), 1e-3);
    // Strong strikes exist in such a game, and the limit cuts them to 120.
    const double limited = JsonNumber(probed.Out, "limited_strikes");
    EXPECT_GT(limited, 0);
    EXPECT_LE(limited, JsonNumber(probed.Out, "strikes"));
    EXPECT_GT(JsonNumber(probed.Out, "max"), 120);
}
} // namespace
