// Tables read off the frame loop (Tab, --watch), the overlay's error lines, a new table's view and the
// scores of a table file named after the built-in table, through the game's own callbacks.
#include "engine/eng_engine.h"
#include "engine/eng_file_watch.h"
#include "engine/eng_font.h"
#include "engine/eng_headless.h"
#include "engine/eng_log.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_game.h"
#include "frame/pin_table_reader.h"
#include "frame/pin_table_switch.h"
#include "frame/pin_table_watch.h"
#include "presentation/eng_forms.h"
#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/wait_for.h"
#include "table/pin_ball.h"
#include "table/pin_play_state.h"
#include "table/pin_table_file.h"

#include <box2d/box2d.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int32_t kTab = 0x09;

// The built-in table's text with another name and lower view.
std::string TableText(const std::string &name, int lowerView = 0)
{
    std::string text(BuiltInTableText());
    const auto replace = [&](const std::string &from, const std::string &to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    replace("name = \"classic\"", "name = \"" + name + "\"");
    replace("[lower]\ntop = 35\nview = 0\n", "[lower]\ntop = 35\nview = " + std::to_string(lowerView) + "\n");
    return text;
}

TEST(TableReader, HandsBackTheResultOnceWithoutWaitingAndStopJoins)
{
    TTableReader reader;
    EXPECT_FALSE(reader.Busy());
    EXPECT_FALSE(reader.Take());
    std::atomic<bool> release{false};
    ASSERT_TRUE(reader.Start([&](const std::atomic<bool> &) {
        while (!release)
            std::this_thread::sleep_for(1ms);
        TTableRead read;
        read.Name = "done";
        read.Loaded = true;
        return read;
    }));
    // A read going on: nothing to take, and no second one.
    EXPECT_TRUE(reader.Busy());
    EXPECT_FALSE(reader.Take());
    EXPECT_FALSE(reader.Start([](const std::atomic<bool> &) { return TTableRead{}; }));
    release = true;
    std::optional<TTableRead> read;
    ASSERT_TRUE(WaitFor([&] { return (read = reader.Take()).has_value(); }, 10s));
    EXPECT_EQ(read->Name, "done");
    EXPECT_FALSE(reader.Busy());
    EXPECT_FALSE(reader.Take());

    // A work that throws is a read that did not load; Stop waits for a read and drops it.
    ASSERT_TRUE(
        reader.Start([](const std::atomic<bool> &) -> TTableRead { throw std::length_error("too big"); }));
    ASSERT_TRUE(WaitFor([&] { return (read = reader.Take()).has_value(); }, 10s));
    EXPECT_FALSE(read->Loaded);
    EXPECT_THAT(read->Errors, testing::ElementsAre("table: the read failed: too big"));
    // Stop asks a work of several files to give up, and waits for it.
    std::atomic<int> filesRead{0};
    ASSERT_TRUE(reader.Start([&](const std::atomic<bool> &stop) {
        while (!stop && filesRead < 100000)
        {
            ++filesRead;
            std::this_thread::sleep_for(1ms);
        }
        return TTableRead{};
    }));
    std::this_thread::sleep_for(5ms);
    reader.Stop();
    EXPECT_LT(filesRead, 100000);
    EXPECT_FALSE(reader.Busy());
    EXPECT_FALSE(reader.Take());
    // A read still going on when the reader goes is joined by its destructor (the sanitizer build sees
    // any thread left behind or any race on the result).
    ASSERT_TRUE(reader.Start([](const std::atomic<bool> &) {
        std::this_thread::sleep_for(20ms);
        return TTableRead{};
    }));
}

TEST(WrappedErrorLines, FitTheWidthAndTheLinesAndCountWhatIsLeftOut)
{
    const std::vector<std::string> three = {"a: error: one two three four five six seven eight nine ten",
                                            "b: error: short", "c: error: also short"};
    struct TCase
    {
        const char *What;
        std::vector<std::string> Errors;
        size_t Columns, Lines;
        std::vector<std::string> Expected;
    } cases[] = {
        {"all fit", three, 80, 10, three},
        {"wrapped at spaces, the rest indented",
         three,
         24,
         10,
         {"a: error: one two three", "  four five six seven", "  eight nine ten", "b: error: short",
          "c: error: also short"}},
        {"the last line counts the rest",
         three,
         24,
         4,
         {"a: error: one two three", "  four five six seven", "  eight nine ten", "and 2 more"}},
        {"an error cut short is counted", three, 24, 2, {"a: error: one two three", "and 3 more"}},
        {"one line", three, 80, 1, {"and 3 more"}},
        {"the last error may use the last line",
         {"x: error: one", "y: error: two"},
         80,
         2,
         {"x: error: one", "y: error: two"}},
        {"a word longer than a line is cut",
         {std::string(40, 'k')},
         16,
         5,
         {std::string(16, 'k'), "  " + std::string(14, 'k'), "  " + std::string(10, 'k')}},
        {"no lines", three, 80, 0, {}},
        {"no errors", {}, 80, 10, {}},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(WrappedErrorLines(c.Errors, c.Columns, c.Lines), c.Expected);
    }
    // A message quoting a megabyte is wrapped only as far as the lines can show.
    const std::vector<std::string> lines = WrappedErrorLines({std::string(1 << 20, 'z')}, 100, 40);
    EXPECT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines.back(), "and 1 more");
}

class TablesOffTheLoop : public TGameFixture
{
  protected:
    void WriteSettings() override
    {
        fs::create_directories(Dir / "tables");
        TableLookupFolders = {(Dir / "tables").string() + "/"};
    }

    void TearDown() override
    {
        StopTableWatch();
        TGameFixture::TearDown();
        TableLookupFolders.clear();
        TableReadsWait = false;
        SetTableInPlay(BuiltInTable(), false);
    }

    std::string LogFile() const override
    {
        return (Dir / "log.txt").string();
    }

    void SaveTable(const std::string &name, const std::string &text)
    {
        std::ofstream(Dir / "tables" / name, std::ios::binary | std::ios::trunc) << text;
    }

    std::string Log() const
    {
        return ReadWholeFile(Dir / "log.txt");
    }

    // Updates until condition holds (at most 10 s).
    bool UpdatesUntil(const std::function<bool()> &condition)
    {
        return WaitFor(
            [&] {
                Updates(1);
                return condition();
            },
            10s);
    }
};

TEST_F(TablesOffTheLoop, TabReadsTheNextTableOnAWorkerAndTheLoopPlaysItWhenReady)
{
    // After classic in name order: a broken file, passed over, then a good one.
    SaveTable("d-broken.toml", "format = 1\nname = \n");
    SaveTable("e-good.toml", TableText("e-good", 7));
    // The message only starts the read: the table in play is still the built-in one when it returns.
    OnMessage(WM_KEYUP, kTab, 0);
    EXPECT_EQ(CurrentTable().Name, "classic");
    EXPECT_TRUE(TableSwitchGoingOn());
    // A second Tab while the read goes on starts nothing more.
    OnMessage(WM_KEYUP, kTab, 0);
    ASSERT_TRUE(UpdatesUntil([] { return CurrentTable().Name == "e-good"; })) << Log();
    EXPECT_FALSE(TableSwitchGoingOn());
    EXPECT_EQ(TableNoticeLine(), "table: Pinclimb: the two-part table");
    EXPECT_THAT(Log(), testing::HasSubstr("d-broken.toml:2:8: error: TOML syntax"));
    // The table is remembered by the update after the one that set it up.
    EXPECT_THAT(ReadFile("system.ini"), testing::Not(testing::HasSubstr("table=e-good")));
    Updates(1);
    EXPECT_THAT(ReadFile("system.ini"), testing::HasSubstr("table=e-good"));
    // The new table starts at its lower view, with play going on at once.
    EXPECT_EQ(CameraY, 7);
    EXPECT_FALSE(CameraMoving);

    // A read that ends after the first ball was struck leaves the game its table.
    OnMessage(WM_KEYUP, kTab, 0);
    FirstBallWaiting = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            Updates(1);
            FirstBallWaiting = false;
            return !TableSwitchGoingOn();
        },
        10s));
    EXPECT_EQ(CurrentTable().Name, "e-good");
    EXPECT_THAT(Log(), testing::HasSubstr("table: classic was read after the game started; e-good plays on"));
}

TEST_F(TablesOffTheLoop, ASaveIsReadOnAWorkerAndTakenUpByALaterUpdate)
{
    const std::string path = (Dir / "tables" / "my.toml").string();
    ASSERT_TRUE(StartTableWatch(path));
    SaveTable("my.toml", TableText("mine"));
    // The update that sees the save starts its read and plays on with the table it had.
    bool seenAndPlayed = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            Updates(1);
            if (Log().find("table: reading " + path) == std::string::npos)
                return false;
            seenAndPlayed = CurrentTable().Name == "classic";
            return true;
        },
        10s))
        << Log();
    EXPECT_TRUE(seenAndPlayed) << Log();
    ASSERT_TRUE(UpdatesUntil([] { return CurrentTable().Name == "mine"; })) << Log();
    EXPECT_FALSE(TableReloadGoingOn());
    EXPECT_THAT(Log(), testing::HasSubstr("table: reloaded " + path + " (mine)"));

    // Saves during a read are read once it is done: the last save is the table that plays.
    SaveTable("my.toml", "format = 1\nname = \n");
    ASSERT_TRUE(UpdatesUntil([] { return !TableReloadError().empty(); })) << Log();
    for (int i = 0; i < 3; ++i)
    {
        SaveTable("my.toml", TableText("mine" + std::to_string(i)));
        std::this_thread::sleep_for(TFileWatch::kQuietPeriod * 2);
        Updates(1);
    }
    ASSERT_TRUE(UpdatesUntil([] { return CurrentTable().Name == "mine2" && !TableReloadGoingOn(); }))
        << Log();
    EXPECT_TRUE(TableReloadErrors().empty());
}

TEST_F(TablesOffTheLoop, TheOverlayShowsEveryErrorWrappedToTheWindowUpToTheLinesThatFit)
{
    // Many faults (the loader stops counting at some point): more than the 600-pixel window has lines for.
    std::string text = TableText("many");
    for (int i = 0; i < 60; ++i)
        text += "[[cylinders]]\nindex = " + std::to_string(100 + i) +
                "\nx = 0\ny = 0\nradius = -1\nthis_key_is_not_known_and_quite_long_indeed = 1\n";
    SaveTable("many.toml", text);
    EXPECT_FALSE(ReloadTable((Dir / "tables" / "many.toml").string()));
    ASSERT_GT(TableReloadErrors().size(), 25u);
    const std::vector<std::string> overlay = HudTextOf(DrawHud);
    const auto first = std::find_if(overlay.begin(), overlay.end(), [](const std::string &line) {
        return line.starts_with(TableReloadError().substr(0, 40));
    });
    ASSERT_NE(first, overlay.end());
    const size_t columns = static_cast<size_t>((800 - 16) / std::max(1.0f, FontTextWidth("0")));
    for (auto line = first; line != overlay.end(); ++line)
        EXPECT_LE(line->size(), columns) << *line;
    // The overlay's lines end above the window's bottom, the last one counting the errors left out.
    EXPECT_LE(overlay.size(), 600u / 12);
    EXPECT_THAT(overlay.back(), testing::MatchesRegex("and [0-9]+ more"));
    EXPECT_GT(overlay.end() - first, 30);
}

TEST_F(TablesOffTheLoop, EveryNewGameAndTableStartsAtItsLowerViewAndTheScrollBetweenPartsStays)
{
    const std::string path = (Dir / "tables" / "viewed.toml").string();
    SaveTable("viewed.toml", TableText("viewed", 40));
    ASSERT_TRUE(ReloadTable(path));
    EXPECT_EQ(CameraY, 40);
    Updates(1);
    EXPECT_FALSE(CameraMoving);
    // R: at once too.
    CameraY = -60;
    HeadlessPostMessage(WM_KEYUP, 'R', 0);
    Updates(1);
    EXPECT_EQ(CameraY, 40);
    EXPECT_FALSE(CameraMoving);
    // Play goes on at once: the ball struck moves in the next update.
    PlaceBall(0, -10, 0, 20);
    const b2Vec2 before = Ball.Body->GetPosition();
    Updates(1);
    EXPECT_NE(Ball.Body->GetPosition(), before);
    // A ball lost in the upper part scrolls back down as in play.
    CameraY = CameraTargetY = -60;
    Section = 2;
    LoseBall();
    EXPECT_TRUE(CameraMoving);
    EXPECT_EQ(CameraTargetY, 40);
}

TEST_F(TablesOffTheLoop, ATableFileNamedClassicNeverSharesTheBuiltInTablesBestScore)
{
    WriteFile("system.ini", "[scores]\nmax=5000\n");
    LoadSystemSettings(SystemSettingsFile);
    SaveTable("classic.toml", TableText("classic"));
    ASSERT_TRUE(ReloadTable((Dir / "tables" / "classic.toml").string()));
    EXPECT_EQ(BestScores, 0);
    Scores = 7000;
    SaveBestScore();
    const std::string settings = ReadFile("system.ini");
    EXPECT_THAT(settings, testing::HasSubstr("max=5000"));
    EXPECT_THAT(settings, testing::HasSubstr("max.classic.file=7000"));
    // The built-in table itself keeps its own.
    PlayTable(BuiltInTable(), false);
    EXPECT_EQ(BestScores, 5000);
}
} // namespace
