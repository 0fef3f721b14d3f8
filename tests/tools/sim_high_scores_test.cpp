/*
 * Runs the simulator program with high scores on and checks the initials entry and the table, both
 * in the JSON state it prints and in the scores.ini it leaves. The entry test replays a recorded
 * game up to its end, then adds a few input events of its own. The table test runs one command on
 * the same folder before and after a score is put there, then once more with the ball struck. The
 * simulator runs as a separate process, so the tests see only its exit status, output and files.
 */
#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/ini_test_folder.h"
#include "support/run_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

// The recorded game of the golden replay up to its first game over, at update 3932 with 4500 points.
constexpr int kGameOver = 3932;

// Keeps the lines that start with a number below kGameOver: an event at 3931 stays, one at 3932
// goes, and a line with no leading number is dropped because the extraction fails. The events the
// cases add start at 3935, so the joined input stays in order.
std::string FirstGameOfTheGoldenReplay()
{
    std::ifstream golden(std::string(PINCLIMB_SOURCE_DIR) + "/tests/tools/golden_input.txt");
    std::string line, kept;
    while (std::getline(golden, line))
    {
        long update = 0;
        if (std::istringstream(line) >> update && update < kGameOver)
            kept += line + "\n";
    }
    return kept;
}

// Ten entries fill the table, and each is above the replay's 4500 points, so that game cannot
// enter.
std::string TenEntriesOf9000()
{
    std::string text = "[classic]\n";
    for (int i = 1; i <= 10; ++i)
        text += std::to_string(i) + "=TOP 9000 2026-01-01\n";
    return text;
}

TEST(SimHighScores, InitialsAreEnteredAfterAGameThatEntersTheTen)
{
    struct TCase
    {
        const char *Name;
        const char *Events; // after the game over
        int Updates;
        const char *Entry;  // the initials_entry the JSON ends with
        const char *OnFile; // a line scores.ini holds after the run
        // Left empty, no scores.ini is written before the run.
        std::string Before = "";
    };
    // In the first case A goes right twice to C and is confirmed; the next letter starts from that
    // C, so one left gives B, and one right from there gives C: CBC. For the minute, the run ends
    // at 3932 + 3600 = 7532: without input the entry is over by then, but after the input at 5000
    // only 2532 updates have passed and it is still active.
    const TCase cases[] = {
        {"left and right change the letter, restart confirms it",
         "3940 right-down\n3941 right-up\n3942 right-down\n3943 restart\n3944 left-down\n3945 restart\n"
         "3946 mouse-down right\n3947 mouse-up right\n3948 restart\n",
         3960, R"("initials_entry":{"active":false,"letters":"CBC","position":2,"score":4500})",
         "1=CBC 4500 "},
        {"typed letters, marks and digits; other characters do nothing",
         "3940 text z\n3941 text \xC3\xA9\n3942 text ?\n3943 text 7\n3944 text !\n", 3960,
         R"("active":false,"letters":"Z7!")", "1=Z7! 4500 "},
        {"left from A wraps round to the last mark",
         "3940 left-down\n3941 restart\n3942 text a\n3943 text b\n", 3960,
         R"("active":false,"letters":"!AB")", "1=!AB 4500 "},
        {"Escape keeps ??? and the game goes on", "3940 text q\n3941 escape\n", 3990,
         R"("active":false,"letters":"???")", "1=??? 4500 "},
        {"a minute without input keeps ???", "", kGameOver + 3600, R"("active":false,"letters":"???")",
         "1=??? 4500 "},
        {"an input starts the minute again", "5000 right-down\n", kGameOver + 3600,
         R"("active":true,"letters":"B__")", "1=??? 4500 "},
        {"quitting during the entry keeps ???", "3935 right-down\n", 3940, R"("active":true,"letters":"B__")",
         "1=??? 4500 "},
        {"a score below the ten asks nothing and play goes on", "3940 right-down\n", 3960,
         R"("active":false,"letters":"___","position":0,"score":0})", "10=TOP 9000 ", TenEntriesOf9000()},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        const fs::path input = folder.Path() / "input.txt";
        WriteFileText(input, FirstGameOfTheGoldenReplay() + c.Events);
        if (!c.Before.empty())
            WriteFileText(folder.Path() / "scores.ini", c.Before);
        const TCommandResult run = RunCommand(
            BuiltProgram("pinclimb-sim") + " --high-scores --seed 3 --updates " + std::to_string(c.Updates) +
            " --json - --data " + folder.Path().string() + " --input " + input.string());
        // A failure here ends the whole test, so the cases after it do not run.
        ASSERT_EQ(run.ExitStatus, 0) << run.Out;
        EXPECT_THAT(run.Out, testing::HasSubstr("\"update\":" + std::to_string(c.Updates) + ","));
        EXPECT_THAT(run.Out, testing::HasSubstr("\"games_over\":1,"));
        EXPECT_THAT(run.Out, testing::HasSubstr(c.Entry));
        const std::string scores = ReadWholeFile(folder.Path() / "scores.ini");
        EXPECT_THAT(scores, testing::HasSubstr(c.OnFile));
        if (!c.Before.empty())
        {
            // The file must be unchanged to the byte, and the right-down must reach the game
            // instead of an entry.
            EXPECT_EQ(scores, c.Before);
            EXPECT_THAT(run.Out, testing::HasSubstr("\"right_pressed\":true"));
        }
    }
}

TEST(SimHighScores, TheTableIsShownWhileTheFirstBallWaitsAndOnlyWithEntries)
{
    TTempFolder folder;
    const std::string sim =
        BuiltProgram("pinclimb-sim") + " --high-scores --updates 5 --json - --data " + folder.Path().string();
    const TCommandResult empty = RunCommand(sim);
    ASSERT_EQ(empty.ExitStatus, 0);
    EXPECT_THAT(empty.Out, testing::HasSubstr("\"high_scores\":[]"));
    // The title on screen has a space, so the "high_scores" key does not match it.
    EXPECT_THAT(empty.Out, testing::Not(testing::HasSubstr("high scores\"")));

    WriteFileText(folder.Path() / "scores.ini", "[classic]\n1=ABC 4500 2026-12-16\n");
    const TCommandResult shown = RunCommand(sim);
    ASSERT_EQ(shown.ExitStatus, 0);
    EXPECT_THAT(shown.Out,
                testing::HasSubstr(R"("high_scores":[{"initials":"ABC","score":4500,"date":"2026-12-16"}])"));
    EXPECT_THAT(shown.Out, testing::HasSubstr(R"("high scores","1. ABC  4500  2026-12-16"])"));

    // Once the ball is struck the table goes.
    WriteFileText(folder.Path() / "input.txt", "1 right-down\n15 right-up\n");
    // This adds a second --updates after the 5 in sim, and the test relies on the later one
    // counting: the release at 15 needs the longer run.
    const TCommandResult played =
        RunCommand(sim + " --updates 60 --input " + (folder.Path() / "input.txt").string());
    ASSERT_EQ(played.ExitStatus, 0);
    EXPECT_THAT(played.Out, testing::Not(testing::HasSubstr("\"high scores\"")));
}
} // namespace
