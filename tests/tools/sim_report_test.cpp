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
    EXPECT_EQ(one, run("seven", 7));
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
    // The built-in table's 121 units and a border of 2 above and below, at 8 pixels a unit, and the strip
    // of 108 pixels the heat map has its colour bar in.
    EXPECT_EQ(PngSize(ReadWholeFile(path)), std::make_pair(432u + 108u, 1000u));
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
    // 2004 units by 84 at (4096 - 108) / 2004 pixels a unit, the strip of the heat map's colour bar beside.
    EXPECT_EQ(PngSize(ReadWholeFile(picture)), std::make_pair(4096u, 167u));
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

// Games whose seeds and lengths differ, on more processes than an even split would keep busy: each process
// takes the next game when it is free, and the outputs do not show which played which.
TEST(SimReport, GamesHandedOutAsProcessesBecomeFreeGiveTheSameOutputsForOneTwoAndSevenJobs)
{
    TTempFolder folder;
    const auto run = [&](int jobs) {
        const std::string base = (folder.Path() / std::to_string(jobs)).string();
        const TCommandResult result = RunCommand(
            Sim() + " --table " + FixtureTable("pocket.toml") + " --autoplay --games 17 --seed 11 --jobs " +
            std::to_string(jobs) + " --report " + base + ".json --heatmap " + base + ".png --summary");
        EXPECT_EQ(result.ExitStatus, 0);
        return std::vector<std::string>{ReadWholeFile(base + ".json"), ReadWholeFile(base + ".png"),
                                        result.Out};
    };
    const std::vector<std::string> one = run(1);
    ASSERT_FALSE(one[0].empty());
    EXPECT_EQ(one, run(2));
    EXPECT_EQ(one, run(7));
}

// The summary on purpose-made tables whose figures are known, beside the report it sums up, which stays as
// it is without the summary.
TEST(SimReport, SummaryGivesTheKnownFiguresOfPurposeMadeTablesAndLeavesTheReportAsItIs)
{
    struct TCase
    {
        const char *Table;
        std::vector<std::string> Expected; // lines of the summary, as written
    };
    const TCase cases[] = {
        {"one_drain.toml",
         {"one-drain: 3 games from seed 5",
          "stuck balls          0                                            none            pass",
          "upper part reached   0.0 % of games                               30 % to 70 %    miss",
          "largest drain        left: 9 of 9 lost (100.0 %)                  at most 60 %    miss",
          "stuck places: none"}},
        {"sealed_cylinder.toml",
         {"least-hit object     cylinder 7: hit in 0.0 % of games            at least 10 %   miss"}},
        // Every ball lies in the corner against wall 3, the side, and most touch the floor, wall 5.
        {"pocket.toml",
         {"stuck balls          9                                            none            miss",
          "stuck places (1):", "      9   -13.49   -36.34  wall 3 (9), wall 5 (6)"}},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Table);
        TTempFolder folder;
        const std::string plain = (folder.Path() / "plain.json").string();
        const std::string withSummary = (folder.Path() / "summed.json").string();
        const std::string common =
            Sim() + " --table " + FixtureTable(c.Table) + " --autoplay --games 3 --seed 5 --jobs 2 --report ";
        ASSERT_EQ(RunCommand(common + plain).ExitStatus, 0);
        const TCommandResult run = RunCommand(common + withSummary + " --summary");
        ASSERT_EQ(run.ExitStatus, 0);
        for (const std::string &line : c.Expected)
            EXPECT_THAT("\n" + run.Out, testing::HasSubstr("\n" + line + "\n")) << run.Out;
        EXPECT_EQ(ReadWholeFile(plain), ReadWholeFile(withSummary));
    }
    // Alone, without a report.
    const TCommandResult alone = RunCommand(Sim() + " --table " + FixtureTable("one_drain.toml") +
                                            " --autoplay --games 3 --seed 5 --summary");
    EXPECT_EQ(alone.ExitStatus, 0);
    EXPECT_THAT(alone.Out, testing::StartsWith("one-drain: 3 games from seed 5\n"));
}

// Progress goes to a terminal only: a log or a pipe gets the run's own lines and nothing else.
TEST(SimReport, ProgressIsShownOnATerminalAndNowhereElse)
{
    TTempFolder folder;
    const std::string err = (folder.Path() / "err").string();
    const std::string args = " --table " + FixtureTable("one_drain.toml") +
                             " --autoplay --games 4 --seed 5 --jobs 2 --report /dev/null";
    ASSERT_EQ(RunCommand(Sim() + args + " 2>" + err).ExitStatus, 0);
    EXPECT_EQ(ReadWholeFile(err), "");
    // On a terminal (script(1) gives the program one): the games done of all, and the closing line.
    const TCommandResult tty = RunCommand("script -qec '" + Sim() + args + " --summary' /dev/null");
    ASSERT_EQ(tty.ExitStatus, 0) << tty.Out;
    EXPECT_THAT(tty.Out, testing::HasSubstr("0 of 4 games"));
    EXPECT_THAT(tty.Out, testing::ContainsRegex("4 games in [0-9]+s, [0-9.]+ games/s"));
}

TPngImage Decoded(const std::string &path)
{
    TPngImage image;
    std::string error;
    EXPECT_TRUE(DecodePng(path, image, error)) << path << ": " << error;
    return image;
}

// The pixels of a colour within a box of the picture.
int CountColour(const TPngImage &image, uint32_t rgb, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = std::max(0, top); y <= std::min(bottom, image.Height - 1); ++y)
        for (int x = std::max(0, left); x <= std::min(right, image.Width - 1); ++x)
            count += (image.Colors[static_cast<size_t>(y) * image.Width + x] & 0xFFFFFF) == rgb ? 1 : 0;
    return count;
}

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return r | g << 8 | b << 16;
}

// The picture, the heat map and the heat map over the table's drawing of one table: the same size and
// scale, so they lie over each other, with the grid's lines where its world units say and their labels; the
// heat map marks where the balls were stuck and where they left the table.
TEST(SimReport, PictureAndHeatMapsOfATableLineUpOnOneGrid)
{
    struct TCase
    {
        const char *Table;
        uint32_t Mark; // the colour of the marks
        double X, Y;   // where the balls were stuck or left, in world units
    };
    // Both tables: x and y from -20 to 20 and -40 to 40, drawn from (-22, 42) at 8 pixels a unit.
    const TCase cases[] = {
        // Every ball is stuck in the pocket.
        {"pocket.toml", Rgb(255, 255, 255), -13.49, -36.34},
        // Every ball leaves through the gap in the floor between x = -15 and -10, out of the bottom.
        {"one_drain.toml", Rgb(60, 230, 90), -12.5, -40},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Table);
        TTempFolder folder;
        const std::string base = (folder.Path() / "t").string();
        const std::string table = " --table " + FixtureTable(c.Table);
        ASSERT_EQ(RunCommand(Sim() + table + " --updates 0 --picture " + base + ".picture.png").ExitStatus,
                  0);
        ASSERT_EQ(RunCommand(Sim() + table + " --autoplay --games 2 --seed 5 --heatmap " + base + ".heat.png")
                      .ExitStatus,
                  0);
        ASSERT_EQ(RunCommand(Sim() + table +
                             " --autoplay --games 2 --seed 5 --heatmap-over-table --heatmap " + base +
                             ".over.png")
                      .ExitStatus,
                  0);
        const TPngImage picture = Decoded(base + ".picture.png"), heat = Decoded(base + ".heat.png"),
                        over = Decoded(base + ".over.png");
        // 44 by 84 units at 8 pixels a unit, and the strip of the colour bar.
        for (const TPngImage *image : {&picture, &heat, &over})
        {
            EXPECT_EQ(image->Width, 44 * 8 + 108);
            EXPECT_EQ(image->Height, 84 * 8);
            // A line every 10 units: x = 0 is column 176, y = 0 row 336; dark grey where nothing is drawn.
            const uint32_t grid = Rgb(60, 60, 60);
            EXPECT_GT(CountColour(*image, grid, 176, 0, 176, image->Height - 1), 200);
            EXPECT_GT(CountColour(*image, grid, 0, 336, 351, 336), 100);
            // Beside it only the 9 rows of y from -40 to 40 cross.
            EXPECT_LE(CountColour(*image, grid, 180, 0, 180, image->Height - 1), 9);
            // Labelled at the top and the left edge.
            const uint32_t label = Rgb(150, 200, 255);
            EXPECT_GT(CountColour(*image, label, 160, 0, 192, 12), 0);
            EXPECT_GT(CountColour(*image, label, 0, 320, 30, 336), 0);
        }
        // The marks, on the heat maps only.
        const int x = static_cast<int>((c.X + 22) * 8), y = static_cast<int>((42 - c.Y) * 8);
        EXPECT_GT(CountColour(heat, c.Mark, x - 40, y - 8, x + 40, y + 8), 4);
        EXPECT_GT(CountColour(over, c.Mark, x - 40, y - 8, x + 40, y + 8), 4);
        EXPECT_EQ(CountColour(picture, c.Mark, x - 40, y - 8, x + 40, y + 8), 0);
        // Over the drawing: the objects' yellow indices show through.
        EXPECT_EQ(picture.Colors.size(), over.Colors.size());
        EXPECT_NE(heat.Colors, over.Colors);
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
        // The summary is written to the standard output: nothing else may be.
        "--autoplay --games 2 --summary --report -",
        "--autoplay --games 2 --summary --json -",
        "--summary",
        "--autoplay --games 2 --summary --updates 10",
        "--autoplay --games 2 --report - --heatmap-over-table",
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
