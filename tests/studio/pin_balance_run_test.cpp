/*
 * Drives TBalanceRun, which plays games of a table in a child process, with real children: the
 * built simulator, small shell scripts and programs that cannot start. A test hands in a table
 * text with TableChanged and then calls Update with the time; the child starts in an Update once
 * the change has rested, and the tests keep calling Update until progress or an end shows. State,
 * Child, Folder and Ending tell how far the run is. A replaced run and a destroyed one must both
 * leave no process and no folder behind.
 */
#include "studio/pin_balance_run.h"
#include "studio/pin_starter_table.h"
#include "support/ini_test_folder.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace
{
namespace fs = std::filesystem;
using TClock = TBalanceRun::TClock;

// A run of a few games in a folder of the test's own, started as soon as it is asked for.
TBalanceSettings QuickSettings(const TIniTestFolder &folder, int64_t games = 4)
{
    TBalanceSettings settings;
    settings.Program = BuiltProgram("pinclimb-sim");
    settings.Games = games;
    settings.Jobs = 2;
    // With no rest the first Update after TableChanged already starts the child; tests that call
    // Update just once before they look at Child rely on this.
    settings.Rest = std::chrono::milliseconds(0);
    settings.TempRoot = folder.Path.string();
    return settings;
}

// Polls as the studio's frame loop does until the run has ended (or a minute has passed).
void UpdateUntilEnded(TBalanceRun &run)
{
    // The limit keeps a hung child from hanging the test: the loop then stops with the state still
    // Running or Resting, and the caller's check of the state fails.
    const auto give_up = TClock::now() + std::chrono::seconds(60);
    do
    {
        run.Update(TClock::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while ((run.State() == TBalanceState::Running || run.State() == TBalanceState::Resting) &&
             TClock::now() < give_up);
}

bool ProcessGone(pid_t pid)
{
    // Signal 0 sends nothing and just checks that the process exists. A zombie still exists, so
    // ESRCH shows that the child was reaped as well as ended.
    return kill(pid, 0) == -1 && errno == ESRCH;
}

// No live process of the group is left. One that outlived its leader is reaped by init once killed, in its
// own time: until then it is a zombie, which counts as gone.
bool GroupGone(pid_t group)
{
    // Reads the states from /proc because kill cannot tell a zombie from a live process. Entries
    // without a readable stat line, such as those that are no process or one that has ended
    // meanwhile, are skipped.
    const auto live = [group] {
        for (const auto &entry : fs::directory_iterator("/proc"))
        {
            std::ifstream in(entry.path() / "stat");
            std::string stat;
            if (!std::getline(in, stat) || stat.rfind(')') == std::string::npos)
                continue;
            // "PID (NAME) STATE PPID PGRP ...": the name may hold anything but ends at the last ')'.
            std::istringstream fields(stat.substr(stat.rfind(')') + 1));
            // For "12 (a) b) S 1 12" the text after the last ')' is " S 1 12", which gives state
            // S, parent 1 and group 12.
            char state = 0;
            long parent = 0, pgrp = 0;
            if (fields >> state >> parent >> pgrp && pgrp == group && state != 'Z' && state != 'X')
                return true;
        }
        return false;
    };
    const auto give_up = TClock::now() + std::chrono::seconds(5);
    while (live() && TClock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !live();
}

// Another table that loads: the starter table under another name.
const std::string kTable = StarterTableText("balance-one");
// It has to differ from kTable, since handing in the same text again does not count as a change.
const std::string kOtherTable = StarterTableText("balance-two");

TEST(BalanceRun, PlaysTheTableAndGivesItsFigures)
{
    TIniTestFolder folder;
    TBalanceRun run(QuickSettings(folder));
    EXPECT_EQ(run.State(), TBalanceState::Idle);
    run.TableChanged(kTable, TClock::now());
    UpdateUntilEnded(run);
    ASSERT_EQ(run.State(), TBalanceState::Done) << run.Error();
    ASSERT_TRUE(run.HasResults());
    const TBalanceResults &r = run.Results();
    EXPECT_EQ(r.Games, 4);
    EXPECT_EQ(run.GamesDone(), 4);
    const char *const keys[] = {"stuck_balls", "upper_reached", "least_hit", "largest_drain", "median_game"};
    ASSERT_EQ(r.Figures.size(), std::size(keys));
    for (size_t i = 0; i < r.Figures.size(); ++i)
    {
        EXPECT_EQ(r.Figures[i].Key, keys[i]);
        EXPECT_FALSE(r.Figures[i].Value.empty());
        EXPECT_FALSE(r.Figures[i].Target.empty());
    }
    EXPECT_GT(r.Heat.Most, 0) << "the ball went somewhere";
    // The run's private folder went with it.
    EXPECT_EQ(run.Child(), -1);
    EXPECT_TRUE(FolderEntries(folder.Path).empty());
}

TEST(BalanceRun, StartsOnlyOnceTheChangeHasRested)
{
    TIniTestFolder folder;
    TBalanceSettings settings = QuickSettings(folder);
    settings.Rest = std::chrono::milliseconds(500);
    TBalanceRun run(settings);
    // The later times are computed from t0 and handed in, so the test steps through the rest of
    // 500 ms without sleeping.
    const TClock::time_point t0 = TClock::now();
    run.TableChanged(kTable, t0);
    run.Update(t0 + std::chrono::milliseconds(300));
    EXPECT_EQ(run.State(), TBalanceState::Resting);
    // Another change restarts the rest.
    run.TableChanged(kOtherTable, t0 + std::chrono::milliseconds(400));
    // This is 800 ms after the first change but just 400 ms after the second, so the rest is not
    // over.
    run.Update(t0 + std::chrono::milliseconds(800));
    EXPECT_EQ(run.State(), TBalanceState::Resting);
    EXPECT_EQ(run.Child(), -1);
    // 900 - 400 = 500 ms: a rest that is exactly over is enough to start.
    run.Update(t0 + std::chrono::milliseconds(900));
    EXPECT_EQ(run.State(), TBalanceState::Running);
    EXPECT_GT(run.Child(), 0);
    // The same text again is no change.
    const pid_t child = run.Child();
    run.TableChanged(kOtherTable, t0 + std::chrono::milliseconds(950));
    EXPECT_EQ(run.Child(), child);
}

TEST(BalanceRun, AChangeDuringARunEndsTheOldChildAndStartsAgain)
{
    TIniTestFolder folder;
    // Games enough that the first run is still going when the table changes.
    TBalanceSettings settings = QuickSettings(folder, 5000);
    settings.Jobs = 1;
    TBalanceRun run(settings);
    run.TableChanged(kTable, TClock::now());
    run.Update(TClock::now());
    ASSERT_EQ(run.State(), TBalanceState::Running) << run.Error();
    const pid_t first = run.Child();
    const std::string firstFolder = run.Folder();
    // Progress comes while it runs.
    const auto give_up = TClock::now() + std::chrono::seconds(30);
    while (run.GamesDone() < 2 && TClock::now() < give_up)
    {
        run.Update(TClock::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(run.GamesDone(), 2);
    EXPECT_EQ(run.State(), TBalanceState::Running);

    run.TableChanged(kOtherTable, TClock::now());
    EXPECT_EQ(run.GamesDone(), 0);
    // One Update has to bring up the new child even though the old one may still be ending; Ending
    // counts such old children.
    run.Update(TClock::now());
    ASSERT_EQ(run.State(), TBalanceState::Running) << run.Error();
    EXPECT_NE(run.Child(), first);
    EXPECT_NE(run.Folder(), firstFolder);
    while (run.Ending() > 0 && TClock::now() < give_up)
    {
        run.Update(TClock::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(run.Ending(), 0u);
    EXPECT_TRUE(ProcessGone(first)) << "the old child is ended and reaped";
    EXPECT_FALSE(fs::exists(firstFolder));
}

// The cases fail at different points: the program cannot be started, the simulator turns down the
// table, or the child dies by a signal or with a non-zero status. Each has its own text in the
// error.
TEST(BalanceRun, AFailingChildGivesAnErrorState)
{
    TIniTestFolder folder;
    const fs::path crash = folder.Path / "crash.sh";
    // $$ is the shell's own process id, so the script dies of SIGSEGV, which is signal 11 on
    // Linux.
    WriteFileText(crash, "#!/bin/sh\nkill -SEGV $$\n");
    fs::permissions(crash, fs::perms(0700));
    // The runs get a folder of their own, because crash.sh in the outer folder would spoil the
    // check that nothing is left behind.
    fs::create_directory(folder.Path / "runs");
    const struct
    {
        const char *Name;
        std::string Program;
        std::string Table;
        const char *Error;
    } cases[] = {
        {"no such program", (folder.Path / "missing-sim").string(), kTable, "cannot run"},
        {"a program that is a folder", folder.Path.string(), kTable, "cannot run"},
        {"a table that does not load", BuiltProgram("pinclimb-sim"), "format = 1\n[[walls]\n",
         "the table:2:9: error"},
        {"a child that crashes", crash.string(), kTable, "signal 11"},
        {"a child that fails", "/bin/false", kTable, "exited with status 1"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TBalanceSettings settings;
        settings.Program = c.Program;
        settings.Games = 2;
        settings.Rest = std::chrono::milliseconds(0);
        settings.TempRoot = (folder.Path / "runs").string();
        TBalanceRun run(settings);
        run.TableChanged(c.Table, TClock::now());
        UpdateUntilEnded(run);
        EXPECT_EQ(run.State(), TBalanceState::Failed);
        EXPECT_NE(run.Error().find(c.Error), std::string::npos) << run.Error();
        EXPECT_FALSE(run.HasResults());
        EXPECT_TRUE(FolderEntries(folder.Path / "runs").empty());
    }
}

TEST(BalanceRun, AFolderThatCannotBeMadeGivesAnErrorState)
{
    TIniTestFolder folder;
    TBalanceSettings settings = QuickSettings(folder);
    // The run makes its private folder inside this root but not the root itself, so it fails
    // before a child is started.
    settings.TempRoot = (folder.Path / "missing").string();
    TBalanceRun run(settings);
    run.TableChanged(kTable, TClock::now());
    run.Update(TClock::now());
    EXPECT_EQ(run.State(), TBalanceState::Failed);
    EXPECT_NE(run.Error().find("private folder"), std::string::npos) << run.Error();
}

TEST(BalanceRun, AFailedRunKeepsTheLastResults)
{
    TIniTestFolder folder;
    TBalanceRun run(QuickSettings(folder));
    run.TableChanged(kTable, TClock::now());
    UpdateUntilEnded(run);
    ASSERT_EQ(run.State(), TBalanceState::Done) << run.Error();
    run.TableChanged("format = 1\n[[walls]\n", TClock::now());
    UpdateUntilEnded(run);
    EXPECT_EQ(run.State(), TBalanceState::Failed);
    EXPECT_TRUE(run.HasResults());
    EXPECT_EQ(run.Results().Games, 4);
}

// A child that ignores the request to end, and a process it started, are killed once its grace is over:
// neither a change nor the shutdown waits on them for long.
TEST(BalanceRun, AChildThatIgnoresTheEndIsKilledWithItsGroup)
{
    TIniTestFolder folder;
    const fs::path stubborn = folder.Path / "stubborn.sh";
    // The empty trap makes the shell ignore SIGTERM, and the sleep it starts inherits that, so a
    // request to end stops neither of them. The 30 seconds of sleep are longer than the waits
    // below, up to 10 seconds for the child and 5 for its group; a pass therefore means that they
    // were killed and did not just run out.
    WriteFileText(stubborn, "#!/bin/sh\ntrap '' TERM\nsleep 30 &\nwait\nwait\n");
    fs::permissions(stubborn, fs::perms(0700));
    fs::create_directory(folder.Path / "runs");
    TBalanceSettings settings;
    settings.Program = stubborn.string();
    settings.Rest = std::chrono::milliseconds(0);
    settings.TempRoot = (folder.Path / "runs").string();
    pid_t second = -1;
    {
        TBalanceRun run(settings);
        run.TableChanged(kTable, TClock::now());
        run.Update(TClock::now());
        const pid_t first = run.Child();
        ASSERT_GT(first, 0) << run.Error();
        // Let the script set its trap and start its own child.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        run.TableChanged(kOtherTable, TClock::now());
        const auto give_up = TClock::now() + std::chrono::seconds(10);
        while ((run.Ending() > 0 || run.Child() <= 0) && TClock::now() < give_up)
        {
            run.Update(TClock::now());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(run.Ending(), 0u);
        EXPECT_TRUE(ProcessGone(first));
        EXPECT_TRUE(GroupGone(first)) << "its sleep went with it";
        second = run.Child();
        ASSERT_GT(second, 0);
        // Gives the second script time to set its trap too; a signal that came sooner would end it
        // at once, and the kill at shutdown would go untested.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // ProcessGone looks just once, so the run's destructor must have reaped the child before it
    // returned. GroupGone allows the rest of the group up to 5 seconds.
    EXPECT_TRUE(ProcessGone(second));
    EXPECT_TRUE(GroupGone(second));
    EXPECT_TRUE(FolderEntries(folder.Path / "runs").empty());
}

TEST(BalanceRun, ShutdownLeavesNoChildAndNoFolder)
{
    TIniTestFolder folder;
    pid_t child = -1;
    {
        TBalanceSettings settings = QuickSettings(folder, 5000);
        TBalanceRun run(settings);
        run.TableChanged(kTable, TClock::now());
        run.Update(TClock::now());
        ASSERT_EQ(run.State(), TBalanceState::Running) << run.Error();
        child = run.Child();
        // Let its game processes start.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        run.Update(TClock::now());
        ASSERT_EQ(run.State(), TBalanceState::Running) << run.Error();
    }
    EXPECT_TRUE(ProcessGone(child));
    // Nor its group: the game processes of pinclimb-sim went with it.
    EXPECT_TRUE(GroupGone(child));
    EXPECT_TRUE(FolderEntries(folder.Path).empty());
    // Looks for reports named after this child in the shared folders. rfind from position 0 gives
    // 0 just when the name starts with the prefix, and the closing dash keeps process 12 from
    // matching a report of process 123.
    for (const char *shared : {"/dev/shm", "/tmp"})
        for (const auto &entry : fs::directory_iterator(shared))
            EXPECT_NE(
                entry.path().filename().string().rfind("pinclimb-report-" + std::to_string(child) + "-", 0),
                0u)
                << entry.path();
}
} // namespace
