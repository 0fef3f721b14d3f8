/*
 * Runs the simulator as a separate process and judges it from outside, by its exit status, its
 * printed output and the files it leaves. Tests that need an input or trace file place it in a
 * temporary folder, pass its path on a command line built from Sim(), and match the JSON as text
 * instead of parsing it. In the runs meant to succeed, a wrong exit status stops the test before
 * its output or files are looked at.
 */
#include "support/game_fixture.h"
#include "support/run_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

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
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the simulator opens it.
    std::ofstream(input) << "# strike the ball and play a little\n"
                            "10 right-down\n40 right-up\n200 left-down # flip\n230 left-up\n"
                            "300 ball 0 10 3 -20\n500 restart\n";
    const std::string command = Sim() + " --updates 900 --seed 7 --json - --input " + input.string();
    const TCommandResult first = RunCommand(command);
    const TCommandResult second = RunCommand(command);
    ASSERT_EQ(first.ExitStatus, 0);
    EXPECT_EQ(first.Out, second.Out);
    // The restart at 500 does not set the update count back: 900 updates asked for are reported as
    // 900.
    EXPECT_THAT(first.Out, testing::HasSubstr("\"update\":900"));
}

TEST(PinballSim, ReportsTheWholeStateAndTraceLines)
{
    TTempFolder folder;
    const auto trace = folder.Path() / "trace.jsonl";
    const TCommandResult run = RunCommand(Sim() + " --updates 5 --json - --trace " + trace.string());
    ASSERT_EQ(run.ExitStatus, 0);
    // Only the presence of each key is checked, not its value or its place in the JSON.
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
    // The count goes up inside the check, so the first line must start with {"update":1, and the
    // fifth with {"update":5, while the comma keeps 1 from matching 10.
    while (std::getline(in, line))
        EXPECT_THAT(line, testing::StartsWith("{\"update\":" + std::to_string(++lines) + ","));
    // Without this a missing or empty trace would pass, since the loop would check nothing.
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
    // The run stops at update 20 of the 100 asked for, and still writes its report and exits with
    // 0.
    EXPECT_THAT(run.Out, testing::HasSubstr("\"update\":20,"));
}

// The last line is read by scripts. Each batch's step time is measured inside its update time, so no batch
// and therefore no median ratio can be below 1, and the step can never take longer than the update.
TEST(PinballSim, BenchPrintsPairedUpdateAndStepTimes)
{
    const TCommandResult run = RunCommand(Sim() + " --bench");
    ASSERT_EQ(run.ExitStatus, 0);
    std::smatch match;
    // Group 1 only ties the match to the start of a line, so the three numbers are groups 2 to 4.
    const std::regex line(R"((^|\n)update_us=([0-9.]+) step_us=([0-9.]+) ratio=([0-9.]+)\n$)");
    // Must stop the test on failure: the groups would be empty and std::stod would throw on them.
    ASSERT_TRUE(std::regex_search(run.Out, match, line)) << run.Out;
    const double update = std::stod(match[2]), step = std::stod(match[3]), ratio = std::stod(match[4]);
    EXPECT_GT(step, 0);
    EXPECT_GE(ratio, 1.0);
    EXPECT_GE(update, step);
}

TEST(PinballSim, BadArgumentsExitWithStatusTwoAndOneLine)
{
    TTempFolder folder;
    // Returns the path, so each bad file is written while the list of cases below is being built.
    const auto writeInput = [&](const char *name, const char *text) {
        std::ofstream(folder.Path() / name) << text;
        return (folder.Path() / name).string();
    };
    // The bad input files cover an unknown event, update 0, a ball event with three numbers
    // instead of four, an update that is no number, and a word too many.
    const std::string cases[] = {
        "--updates",
        "--updates ten",
        "--updates -5",
        "--seed x",
        "--frobnicate",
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
        // The order of the redirections matters: standard error is first joined to the captured
        // output, then standard output alone is dropped, so Out holds just the error text.
        const TCommandResult run = RunCommand(Sim() + " " + args + " 2>&1 >/dev/null");
        EXPECT_EQ(run.ExitStatus, 2);
        EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1) << run.Out;
    }
}
} // namespace
