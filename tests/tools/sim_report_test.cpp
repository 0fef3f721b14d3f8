#include "presentation/mytex.h"
#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/run_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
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

// A table of the given bounds (x from -halfWidth to halfWidth, y from -40 to 40) with the bats and the gate
// of the purpose-made tables, and the given objects.
std::string TableWith(int halfWidth, const std::string &objects)
{
    return "format = 1\nname = \"pictured\"\n[bounds]\nleft = " + std::to_string(-halfWidth) +
           "\nright = " + std::to_string(halfWidth) +
           "\nbottom = -40\ntop = 40\n[lower]\ntop = 35\nview = 0\n[upper]\nbottom = 30\nview = -60\n"
           "[ball]\nx = 5\ny = -23\n[[flippers]]\nx = 0\ny = -23\n[[flippers]]\nx = 0\ny = 36\n"
           "[[walls]]\nslot = 1\ngate = true\nx = 0\ny = 31\nangle = 0\nhx = 16\nhy = 0.5\n" +
           objects;
}

std::string WriteTable(const TTempFolder &folder, const std::string &text)
{
    const std::string path = (folder.Path() / "table.toml").string();
    std::ofstream(path) << text;
    return path;
}

// However wide the bounds, the picture is capped as the heat map is: 4096 pixels a side.
TEST(SimReport, APictureOfAVeryWideTableIsCappedAsTheHeatMap)
{
    TTempFolder folder;
    const std::string table = WriteTable(folder, TableWith(1000, ""));
    const std::string picture = (folder.Path() / "table.png").string();
    const TCommandResult run = RunCommand(Sim() + " --updates 0 --table " + table + " --picture " + picture);
    ASSERT_EQ(run.ExitStatus, 0);
    // 2004 units by 84 at the heat map's 4096 / 2004 pixels a unit.
    EXPECT_EQ(PngSize(ReadWholeFile(picture)), std::make_pair(4096u, 172u));
}

// Each index is written beside its object's shape, wherever that lies from the object's position, and
// inside the picture where the object is at its edge.
TEST(SimReport, EveryIndexIsBesideItsObjectAndInsideThePicture)
{
    struct TCase
    {
        const char *Name;
        std::string Object;
        double Left, Right, Bottom, Top; // what the object covers, in world units
    };
    const TCase cases[] = {
        {"a slingshot whose corners all lie left of its position",
         "[[huinya]]\nindex = 3\nx = 18\ny = 0\ncorners = [[-10, -3], [-4, -3], [-10, 3]]\nkick_from = 0\n"
         "kick_to = 1\nstrip_angle = 0\n",
         8, 14, -3, 3},
        {"a bumper at the right-hand edge", "[[cylinders]]\nindex = 7\nx = 20\ny = 20\nradius = 1.9\n", 18.1,
         21.9, 18.1, 21.9},
        {"a bumper at the top edge", "[[cylinders]]\nindex = 12\nx = 0\ny = 40\nradius = 2\n", -2, 2, 38, 42},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        const std::string table = WriteTable(folder, TableWith(20, c.Object));
        const std::string picture = (folder.Path() / "table.png").string();
        ASSERT_EQ(RunCommand(Sim() + " --updates 0 --table " + table + " --picture " + picture).ExitStatus,
                  0);
        TPngImage image;
        std::string error;
        ASSERT_TRUE(DecodePng(picture, image, error)) << error;
        // The labels' yellow (1, 1, 0.3), as drawn over black at any coverage.
        int left = image.Width, right = -1, top = image.Height, bottom = -1;
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x)
            {
                const uint32_t colour = image.Colors[static_cast<size_t>(y) * image.Width + x];
                const int r = colour & 0xFF, g = colour >> 8 & 0xFF, b = colour >> 16 & 0xFF;
                if (r > 60 && std::abs(r - g) < 4 && std::abs(b - r * 0.3) < 6)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        ASSERT_GE(right, 0) << "no index drawn";
        // Whole: clear of every edge of the picture.
        EXPECT_GT(left, 0);
        EXPECT_GT(top, 0);
        EXPECT_LT(right, image.Width - 1);
        EXPECT_LT(bottom, image.Height - 1);
        // Beside the object: level with it, at most a few pixels off its box (8 pixels a unit, the picture's
        // top left corner at (-22, 42)).
        const double objectLeft = (c.Left + 22) * 8, objectRight = (c.Right + 22) * 8;
        const double objectTop = (42 - c.Top) * 8, objectBottom = (42 - c.Bottom) * 8;
        EXPECT_TRUE(left > objectRight || right < objectLeft) << left << "-" << right;
        EXPECT_LT(std::min(std::abs(left - objectRight), std::abs(objectLeft - right)), 8);
        EXPECT_LE(top, objectBottom + 6);
        EXPECT_GE(bottom, objectTop - 6);
    }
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
