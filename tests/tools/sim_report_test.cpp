#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/run_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

namespace
{
std::string Sim()
{
    return BuiltProgram("pinclimb-sim");
}

std::string FixtureTable(const char *name)
{
    return std::string(PINCLIMB_SOURCE_DIR) + "/tests/tools/tables/" + name;
}

// Width and height from a PNG file's header; zero when it is not a PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::string &bytes)
{
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    const auto word = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
        return value;
    };
    return {word(16), word(20)};
}

// Tables made so that the report's answer is known: three games of each.
TEST(SimReport, ReportsWhatPurposeMadeTablesAreMadeToShow)
{
    struct TCase
    {
        const char *Table;
        std::vector<std::string> Expected; // pieces of the report, as written
    };
    const TCase cases[] = {
        // The only way out is a gap in the floor left of the bat, beside the left wall.
        {"one_drain.toml",
         {R"("table":"one-drain","games":3,"seed":5,)",
          R"("balls":{"lost":9,"left":9,"right":0,"between":0,"elsewhere":0,"stuck":0,)",
          // Every game came to its end.
          R"("seed":5,"games_cut_off":0,)", R"("stuck":0,"in_play_at_cut_off":0,)",
          R"("last_touched":[{"kind":"wall","slot":3,"balls":9}])",
          // No way up: no game reaches the upper part.
          R"("upper_visits_per_game":0.000,"upper_reached_share":0.0000,)"}},
        // A bumper above the ceiling.
        {"sealed_cylinder.toml",
         {R"({"kind":"cylinder","index":7,"hits":0,"games_hit":0.000})",
          // The last of never_hit, which lists the walls first.
          R"({"kind":"cylinder","index":7}],"stuck":)"}},
        // The ball keeps coming back to the bat: the games are cut off at the time limit, and the balls
        // they still had are counted beside the lost ones, 3 a game in all.
        {"bat_trap.toml",
         {R"("games":3,"seed":5,"games_cut_off":3,)", R"("balls":{"lost":4,)",
          R"("stuck":4,"in_play_at_cut_off":5,)", R"("game_seconds":{"mean":1800.0,)"}},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Table);
        const TCommandResult run = RunCommand(Sim() + " --table " + FixtureTable(c.Table) +
                                              " --autoplay --games 3 --seed 5 --report -");
        ASSERT_EQ(run.ExitStatus, 0);
        for (const std::string &piece : c.Expected)
            EXPECT_THAT(run.Out, testing::HasSubstr(piece));
    }
}

// The floor runs down into a corner with the left side: every ball rolls there and stays, is reported stuck
// where it lies (a radius from the side, on the floor) and ended as lost, so every game comes to its end.
TEST(SimReport, ABallTrappedInAPocketIsReportedWhereItLiesAndEnded)
{
    const TCommandResult run = RunCommand(Sim() + " --table " + FixtureTable("pocket.toml") +
                                          " --autoplay --games 3 --seed 5 --report -");
    ASSERT_EQ(run.ExitStatus, 0);
    EXPECT_THAT(run.Out, testing::HasSubstr(
                             R"("balls":{"lost":9,"left":0,"right":0,"between":0,"elsewhere":0,"stuck":9,)"));
    const std::regex event(
        R"(\{"game":([0-9]+),"update":([0-9]+),"x":(-?[0-9.]+),"y":(-?[0-9.]+),"touched":\[([^\]]*)\]\})");
    int events = 0;
    for (auto it = std::sregex_iterator(run.Out.begin(), run.Out.end(), event); it != std::sregex_iterator();
         ++it)
    {
        const std::smatch &m = *it;
        SCOPED_TRACE(m.str());
        ++events;
        EXPECT_NEAR(std::stod(m[3]), -13.5, 0.05);
        EXPECT_NEAR(std::stod(m[4]), -36.34, 0.05);
        // It came to rest against the side.
        EXPECT_THAT(m[5].str(), testing::HasSubstr(R"({"kind":"wall","slot":3})"));
        EXPECT_GE(std::stoll(m[2]), 600);
    }
    EXPECT_EQ(events, 9);
}

// The games are split among the processes, the totals merged: the outputs must not show how.
TEST(SimReport, ReportHeatmapAndJsonAreTheSameForAnyJobsAndEveryRun)
{
    TTempFolder folder;
    const auto run = [&](const std::string &name, int jobs) {
        const std::string base = (folder.Path() / name).string();
        const TCommandResult result = RunCommand(
            Sim() + " --autoplay --games 5 --seed 3 --jobs " + std::to_string(jobs) + " --report " + base +
            ".json --heatmap " + base + ".png --json " + base + ".state.json");
        EXPECT_EQ(result.ExitStatus, 0);
        return std::vector<std::string>{ReadWholeFile(base + ".json"), ReadWholeFile(base + ".png"),
                                        ReadWholeFile(base + ".state.json")};
    };
    const std::vector<std::string> one = run("one", 1);
    ASSERT_FALSE(one[0].empty());
    EXPECT_EQ(one, run("two", 2));
    EXPECT_EQ(one, run("three", 3));
    EXPECT_EQ(one, run("one-again", 1));
    const auto [width, height] = PngSize(one[1]);
    EXPECT_GE(height, 600u);
    EXPECT_GT(width, 0u);
    EXPECT_THAT(one[2], testing::HasSubstr(R"("summary":{"games":5,)"));
}

TEST(SimReport, PictureShowsTheWholeTableHeight)
{
    TTempFolder folder;
    const std::string path = (folder.Path() / "table.png").string();
    const TCommandResult run = RunCommand(Sim() + " --updates 0 --picture " + path);
    ASSERT_EQ(run.ExitStatus, 0);
    // The built-in table's 121 units and a border of 2 above and below, at 8 pixels a unit.
    EXPECT_EQ(PngSize(ReadWholeFile(path)), std::make_pair(432u, 1000u));
}

TEST(SimReport, OptionsThatCannotGoTogetherExitWithStatusTwoAndOneLine)
{
    const char *cases[] = {
        "--report -",
        "--autoplay --heatmap x.png",
        "--autoplay --games 2 --jobs 2",
        "--autoplay --games 2 --report - --jobs 0",
        "--autoplay --games 2 --report - --jobs many",
        "--autoplay --games 2 --report - --trace -",
        "--autoplay --games 2 --report - --updates 10",
        "--autoplay --games 2 --heatmap x.png --input /dev/null",
    };
    for (const char *args : cases)
    {
        SCOPED_TRACE(args);
        const TCommandResult run = RunCommand(Sim() + " " + args + " 2>&1 >/dev/null");
        EXPECT_EQ(run.ExitStatus, 2);
        EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1) << run.Out;
    }
}
} // namespace
