/*
 * Saves table files while a game runs and checks what the game makes of them, either by calling
 * ReloadTable directly or by letting a watch on the file act as the game updates. The outcome is
 * read from the physics world (where cylinder 2 stands), the overlay's text and log.txt. A table
 * that loads replaces the one in play and restarts the game; one that fails leaves the world and
 * score alone and puts its errors under the overlay's best score. The table in play outlives a
 * test, so the fixture puts the built-in one back.
 */
#include "engine/eng_log.h"
#include "frame/game.h"
#include "frame/pin_table_watch.h"
#include "presentation/eng_forms.h"
#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/wait_for.h"
#include "table/pin_map.h"
#include "table/pin_map_objects.h"
#include "table/pin_play_state.h"
#include "table/pin_table_file.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The built-in table with cylinder 2 moved from (-4, 6) to (-12, 2).
std::string MovedCylinderTable()
{
    std::string text(BuiltInTableText());
    const std::string from = "index = 2\nx = -4\ny = 6\n";
    // The match spans the index line too, which ties the edit to cylinder 2. If the built-in text
    // no longer holds these exact lines, the check below fails and replace throws
    // std::out_of_range, so no test goes on with an unmoved cylinder.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    return text.replace(at, from.size(), "index = 2\nx = -12\ny = 2\n");
}

// Goes through Map on each call instead of keeping a body, so it follows whichever table is set up
// at that moment.
b2Vec2 CylinderTwo()
{
    return Map.Objects[2]->Body->GetPosition();
}

class TableReload : public TGameFixture
{
  protected:
    void SetUp() override
    {
        TGameFixture::SetUp();
        LogOpen((Dir / "log.txt").c_str());
    }

    // The watch and the current table are reached through free functions, not held by the fixture,
    // so both are reset here or they would carry over into the next test.
    void TearDown() override
    {
        StopTableWatch();
        SetCurrentTable(BuiltInTable());
        TGameFixture::TearDown();
    }

    std::string TablePath() const
    {
        return (Dir / "tables" / "my.toml").string();
    }

    void SaveTable(const std::string &text)
    {
        fs::create_directories(Dir / "tables");
        WriteFile("tables/my.toml", text);
    }

    std::string Log() const
    {
        return ReadFile("log.txt");
    }

    static std::vector<std::string> Overlay()
    {
        return HudTextOf(DrawHud);
    }

    // The overlay's error lines, after "best scores", each error's wrapped lines joined again.
    static std::vector<std::string> ShownErrors()
    {
        std::vector<std::string> errors;
        bool under = false;
        for (const std::string &line : Overlay())
        {
            // A two-space indent marks the continuation of a wrapped error. The indent is dropped
            // and one space put back: "a: error: one" followed by "  two" becomes "a: error: one
            // two".
            if (under && line.starts_with("  ") && !errors.empty())
                errors.back().append(" ").append(line, 2, std::string::npos);
            else if (under)
                errors.push_back(line);
            // Set only after the line has been looked at, so the "best scores" line itself is not
            // taken for an error.
            under = under || line.starts_with("best scores: ");
        }
        return errors;
    }
};

TEST_F(TableReload, ASaveThatLoadsRebuildsTheTableAndRestartsWithoutCountingTheGame)
{
    Updates(10);
    const double best = BestScores;
    // Beats the best by 5000, so counting the interrupted game would show. With a best of 0 the
    // score is 5000, the text searched for in system.ini below.
    Scores = static_cast<int32_t>(best) + 5000;
    Lives = 2;
    SaveTable(MovedCylinderTable());
    ASSERT_TRUE(ReloadTable(TablePath())) << Log();
    EXPECT_EQ(CylinderTwo(), b2Vec2(-12, 2));
    EXPECT_EQ(Scores, 0);
    EXPECT_EQ(Lives, 3);
    // The interrupted game is no best score, neither in play nor in the settings file.
    EXPECT_EQ(BestScores, best);
    Updates(10);
    EXPECT_EQ(ReadFile("system.ini").find("5000"), std::string::npos) << ReadFile("system.ini");
    EXPECT_EQ(Overlay().back(), "best scores: 0");
    EXPECT_NE(Log().find("table: reloaded " + TablePath() + " (classic)"), std::string::npos) << Log();
}

TEST_F(TableReload, ASaveThatDoesNotLoadKeepsTheGameAndShowsEveryErrorUntilOneLoads)
{
    struct TCase
    {
        const char *Name;
        std::function<void(const std::string &path)> Save;
        std::vector<std::string> Errors; // logged, with the whole path, and shown with the file's name
    };
    const TCase cases[] = {
        {"TOML syntax",
         [this](const std::string &) { SaveTable("format = 1\nname = \n"); },
         {":2:8: error: TOML syntax: Error while parsing key-value pair: expected value, saw '\\n'"}},
        {"three faults",
         [this](const std::string &) {
             std::string text(BuiltInTableText());
             const auto replace = [&](const std::string &from, const std::string &to) {
                 text.replace(text.find(from), from.size(), to);
             };
             // Each call changes the first match. This one spoils cylinder 2's radius, so the same
             // search in the next call lands on cylinder 3. The misspelt key there gives two
             // errors, one missing and one unknown, hence three from two edits.
             replace("y = 6\nradius = 2.1", "y = 6\nradius = -1");
             replace("y = 6\nradius = 2.1", "y = 6\nradus = 2.1");
             SaveTable(text);
         },
         {":262:10: error: cylinders[0] (index 2): `radius` must be greater than 0 and at most 20, not -1",
          ":265:1: error: cylinders[1] (index 3): missing key `radius`",
          ":269:1: error: cylinders[1] (index 3): unknown key `radus`; did you mean `radius`?"}},
        {"removed",
         [](const std::string &path) { fs::remove(path); },
         {": error: cannot read the table: No such file or directory"}},
        {"a FIFO",
         [](const std::string &path) {
             // mkfifo fails on a path that exists, so the file goes first. A plain open for
             // reading would block on a FIFO without a writer, so the reload has to refuse it by
             // its type.
             fs::remove(path);
             ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
         },
         {": error: cannot read the table: not a regular file"}},
        {"a folder",
         [](const std::string &path) {
             fs::remove(path);
             fs::create_directory(path);
         },
         {": error: cannot read the table: a folder, not a file"}},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The case before may have left a FIFO or a folder at the path, where SaveTable needs a
        // regular file.
        fs::remove_all(Dir / "tables");
        SaveTable(MovedCylinderTable());
        // Starting from the moved cylinder tells a kept table, at (-12, 2), from a fall back to
        // the built-in one, at (-4, 6).
        ASSERT_TRUE(ReloadTable(TablePath())) << Log();
        const size_t logBefore = Log().size();
        Scores = 777;
        const b2Body *cylinder = Map.Objects[2]->Body;
        c.Save(TablePath());
        EXPECT_FALSE(ReloadTable(TablePath()));
        // The same world plays on.
        Updates(5);
        // The same body pointer shows that the world was not rebuilt, which equal positions alone
        // would not.
        EXPECT_EQ(Map.Objects[2]->Body, cylinder);
        EXPECT_EQ(CylinderTwo(), b2Vec2(-12, 2));
        EXPECT_EQ(Scores, 777);
        const std::string log = Log().substr(logBefore);
        for (const std::string &error : c.Errors)
            EXPECT_NE(log.find(TablePath() + error), std::string::npos) << log;
        // Every error is shown, the first first, each with the file's name.
        const std::vector<std::string> shown = ShownErrors();
        ASSERT_EQ(shown.size(), c.Errors.size());
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i], "my.toml" + c.Errors[i]);
        EXPECT_EQ(TableReloadError(), shown.front());
        // Until a save that loads.
        Updates(60);
        EXPECT_EQ(ShownErrors(), shown);
        fs::remove_all(Dir / "tables");
        SaveTable(std::string(BuiltInTableText()));
        ASSERT_TRUE(ReloadTable(TablePath())) << Log();
        EXPECT_EQ(CylinderTwo(), b2Vec2(-4, 6));
        EXPECT_EQ(Overlay().back(), "best scores: 0");
    }
}

TEST_F(TableReload, TheWatchReloadsASaveAsTheGameUpdates)
{
    SaveTable(std::string(BuiltInTableText()));
    ASSERT_TRUE(StartTableWatch(TablePath())) << Log();
    Updates(5);
    EXPECT_EQ(CylinderTwo(), b2Vec2(-4, 6));
    const std::string temporary = TablePath() + ".tmp";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the rename. The rename puts a new file under the path, which a watch tied to the old
    // file itself would miss.
    std::ofstream(temporary) << MovedCylinderTable();
    fs::rename(temporary, TablePath());
    EXPECT_TRUE(WaitFor(
        [&] {
            Updates(1);
            return CylinderTwo() == b2Vec2(-12, 2);
        },
        10s))
        << Log();
    // A second save, now with an unclosed string, shows that the watch still follows the path
    // after the rename.
    SaveTable("format = 1\nname = \"x\n");
    EXPECT_TRUE(WaitFor(
        [&] {
            Updates(1);
            return !TableReloadError().empty();
        },
        10s))
        << Log();
    EXPECT_EQ(CylinderTwo(), b2Vec2(-12, 2));
}

TEST_F(TableReload, AWatchThatCannotStartIsOneLogLineAndTheGamePlaysOn)
{
    struct TCase
    {
        const char *Name;
        std::string Path;
        bool NoDescriptorLeft;
        const char *Logged;
    };
    const TCase cases[] = {
        {"the folder missing", (Dir / "missing" / "my.toml").string(), false,
         "No such file or directory; playing on without watching the file"},
        {"no inotify instance left", TablePath(), true,
         "too many inotify instances or open files (see fs.inotify.max_user_instances); playing on without "
         "watching the file"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        SaveTable(std::string(BuiltInTableText()));
        const size_t logBefore = Log().size();
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
        if (c.NoDescriptorLeft)
        {
            // dup returns the lowest free descriptor, and a new descriptor must be below the soft
            // limit. If 0 to 6 are open it returns 7, and a limit of 7 then leaves no number to
            // hand out, while those already open keep working.
            const int lowestFree = dup(0);
            ASSERT_GE(lowestFree, 0);
            close(lowestFree);
            rlimit tight = saved;
            tight.rlim_cur = static_cast<rlim_t>(lowestFree);
            ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
        }
        const bool started = StartTableWatch(c.Path);
        // Restored before any check, since reading the log and saving the table need descriptors
        // again.
        setrlimit(RLIMIT_NOFILE, &saved);
        EXPECT_FALSE(started);
        const std::string log = Log().substr(logBefore);
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(c.Logged), std::string::npos) << log;
        // With no watch running, even a good save must go unnoticed: the cylinder stays put and no
        // error appears under the best score.
        SaveTable(MovedCylinderTable());
        Updates(30);
        EXPECT_EQ(CylinderTwo(), b2Vec2(-4, 6));
        EXPECT_EQ(Overlay().back(), "best scores: 0");
    }
}
} // namespace
