// The watch of a table file: inotify queues an event within the system call that causes it, so a save done
// here is in the queue when Poll runs; the quiet period is measured in the times handed to Poll.
#include "engine/eng_file_watch.h"
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// The polls below subtract up to 10ms from this period and count on the result not falling before
// Start, so the period has to stay longer than that.
constexpr auto kQuiet = TFileWatch::kQuietPeriod;

// Writes text in pieces, opening and closing the file once, as an editor saving in place does.
void WriteInPieces(const fs::path &path, const std::string &text)
{
    // Opening empties a file that already exists, so a save in place passes through an empty file
    // before the new text arrives.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    // Pieces of 7 bytes make one save out of several writes: "format = 1\n" has 11 bytes and goes
    // out as 7 and then 4. The minimum keeps the last piece from reading past the end of text.
    for (size_t at = 0; at < text.size(); at += 7)
        ASSERT_GT(write(fd, text.data() + at, std::min<size_t>(7, text.size() - at)), 0);
    close(fd);
}

class FileWatch : public testing::Test
{
  protected:
    // The table is written before the watch starts, so the events of its creation are not in the
    // queue and the first save a test sees is its own. A failed ASSERT here makes gtest skip the
    // test body.
    void SetUp() override
    {
        WriteInPieces(Table(), "format = 1\n");
        std::string error;
        ASSERT_TRUE(Watch.Start(Table().string(), error)) << error;
    }

    fs::path Table() const
    {
        return Temp.Path() / "my.toml";
    }

    // What Poll reports at each of the given times after the start of the test.
    std::vector<TFileWatchEvent> PollAt(std::initializer_list<std::chrono::milliseconds> times)
    {
        // The times have to be given in ascending order, as a clock would give them. The result
        // has one entry for each time, None included, so a comparison also fixes when nothing may
        // be reported.
        std::vector<TFileWatchEvent> seen;
        for (const std::chrono::milliseconds t : times)
            seen.push_back(Watch.Poll(Start + t));
        return seen;
    }

    // Members are destroyed in reverse order, so the watch is gone before the folder it watches.
    TTempFolder Temp;
    TFileWatch Watch;
    // Taken once for each test. Polls are handed Start plus an offset instead of the current time,
    // so a poll at 10 * kQuiet needs no waiting and a slow machine does not change a result.
    const TClock::time_point Start = TClock::now();
};

using enum TFileWatchEvent;

// The cases share one watch and one folder and run in order, each starting from the file the one
// before it left. The times go back to Start for each case, which works because the last poll of a
// case leaves no save pending.
TEST_F(FileWatch, EachWayOfSavingIsOneSaveOnceTheFileIsQuiet)
{
    struct TCase
    {
        const char *Name;
        std::function<void(const fs::path &table)> Save;
    };
    const TCase cases[] = {
        {"written in place",
         [](const fs::path &table) { WriteInPieces(table, "format = 1\nname = \"a\"\n"); }},
        {"a new file renamed over it",
         [](const fs::path &table) {
             // The temporary file lies in the watched folder, but its writes carry another name.
             // It is the rename onto the table's name that has to count as the save.
             WriteInPieces(table.string() + ".tmp", "format = 1\n");
             fs::rename(table.string() + ".tmp", table);
         }},
        {"kept as a backup, then written anew",
         [](const fs::path &table) {
             // Between the two steps no file has the table's name. Both happen before the first
             // poll, so they must settle into one report, not one for the loss and one for the new
             // file.
             fs::rename(table, table.string() + "~");
             WriteInPieces(table, "format = 1\n");
         }},
        {"removed and created again",
         [](const fs::path &table) {
             fs::remove(table);
             WriteInPieces(table, "format = 1\n");
         }},
        {"saved twice in a row",
         [](const fs::path &table) {
             // Both saves are queued before Poll runs, so they share one quiet period and give one
             // report.
             WriteInPieces(table, "format = 1\n");
             WriteInPieces(table, "format = 1\n");
         }},
        // Last: a save through the link writes the file it points to, under another name.
        {"replaced by a link",
         [](const fs::path &table) {
             WriteInPieces(table.string() + ".real", "format = 1\n");
             fs::create_symlink(table.string() + ".real", table.string() + ".link");
             fs::rename(table.string() + ".link", table);
         }},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        c.Save(Table());
        // This poll takes the queued events, and the quiet period counts from the time handed to
        // it. The report is due at exactly kQuiet, not 1ms earlier, and the poll long after shows
        // that a save is reported only once.
        EXPECT_EQ(Watch.Poll(Start), None);
        EXPECT_EQ(Watch.Poll(Start + kQuiet - 1ms), None);
        EXPECT_EQ(Watch.Poll(Start + kQuiet), Saved);
        EXPECT_EQ(Watch.Poll(Start + 10 * kQuiet), None);
    }
}

TEST_F(FileWatch, AWriteWhileASaveSettlesPutsTheReportOff)
{
    WriteInPieces(Table(), "format = 1\n");
    EXPECT_EQ(Watch.Poll(Start), None);
    // This write is first noticed by the poll at kQuiet - 10ms, which moves the report to 2 *
    // kQuiet - 10ms. The poll 1ms before that still gives None, although the first save alone
    // would have been due at kQuiet.
    WriteInPieces(Table(), "format = 1\nname = \"a\"\n");
    EXPECT_EQ(PollAt({kQuiet - 10ms, 2 * kQuiet - 11ms, 2 * kQuiet - 10ms, 5 * kQuiet}),
              (std::vector{None, None, Saved, None}));
}

// The names differ from my.toml by one character less, one more or a suffix, so a match on a
// prefix in either direction would report a save here. Creating, renaming and removing neighbours
// must be ignored as much as writing them.
TEST_F(FileWatch, OtherFilesOfTheFolderAreNotSaves)
{
    WriteInPieces(Temp.Path() / "other.toml", "x");
    WriteInPieces(Temp.Path() / "my.toml.tmp", "x");
    WriteInPieces(Temp.Path() / "my.tom", "x");
    WriteInPieces(Temp.Path() / "my.toml2", "x");
    fs::rename(Temp.Path() / "my.toml2", Temp.Path() / "my.toml3");
    fs::remove(Temp.Path() / "other.toml");
    fs::create_directory(Temp.Path() / "my.toml.d");
    EXPECT_EQ(PollAt({0ms, kQuiet, 10 * kQuiet}), (std::vector{None, None, None}));
}

// The removal alone is reported as Saved once it has settled, so whoever acts on the report must
// expect that the file may not exist. The new file is noticed at 2 * kQuiet and reported at 3 *
// kQuiet.
TEST_F(FileWatch, AFileRemovedAndLaterCreatedAgainIsTwoSaves)
{
    fs::remove(Table());
    EXPECT_EQ(PollAt({0ms, kQuiet}), (std::vector{None, Saved}));
    WriteInPieces(Table(), "format = 1\n");
    EXPECT_EQ(PollAt({2 * kQuiet, 3 * kQuiet, 4 * kQuiet}), (std::vector{None, Saved, None}));
}

// Ended comes from the first poll, without a quiet period, and only once: the next poll gives
// None. Removing the folder also deletes the table in it, yet the result is Ended and not a save
// that has to settle.
TEST_F(FileWatch, TheFolderGoingAwayEndsTheWatchWithItsReason)
{
    struct TCase
    {
        const char *Name;
        std::function<void(const fs::path &folder)> Remove;
        const char *Reason;
    };
    const TCase cases[] = {
        {"removed", [](const fs::path &folder) { fs::remove_all(folder); }, " was removed"},
        {"renamed", [](const fs::path &folder) { fs::rename(folder, folder.string() + "-old"); },
         " was moved"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Each case takes a folder of its own, with its own watch, so the fixture's folder stays
        // in place for the next case.
        const fs::path folder = Temp.Path() / c.Name;
        fs::create_directory(folder);
        WriteInPieces(folder / "t.toml", "format = 1\n");
        TFileWatch watch;
        std::string error;
        ASSERT_TRUE(watch.Start((folder / "t.toml").string(), error)) << error;
        c.Remove(folder);
        EXPECT_EQ(watch.Poll(Start), Ended);
        EXPECT_EQ(watch.EndReason(), "the folder " + folder.string() + c.Reason);
        EXPECT_FALSE(watch.Active());
        EXPECT_EQ(watch.Poll(Start + 10 * kQuiet), None);
    }
}

// Start has to fill the error and leave the watch inactive, and polling such a watch is still
// allowed and gives None. The paths fail in two ways: the folder is missing or is a plain file, or
// the last part of the path names no file.
TEST_F(FileWatch, AWatchThatCannotStartSaysWhy)
{
    WriteInPieces(Temp.Path() / "plain", "x");
    struct TCase
    {
        std::string Path;
        std::string Error;
    };
    const std::string folder = Temp.Path().string();
    const TCase cases[] = {
        {folder + "/missing/t.toml",
         "cannot watch the folder " + folder + "/missing: No such file or directory"},
        {folder + "/plain/t.toml", "cannot watch the folder " + folder + "/plain: not a folder"},
        {folder + "/", "cannot watch " + folder + "/: not the path of a file"},
        {folder + "/..", "cannot watch " + folder + "/..: not the path of a file"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Path);
        TFileWatch watch;
        std::string error;
        EXPECT_FALSE(watch.Start(c.Path, error));
        EXPECT_EQ(error, c.Error);
        EXPECT_FALSE(watch.Active());
        EXPECT_EQ(watch.Poll(Start), None);
    }
}

// No descriptor left for inotify: what a process at its limit of inotify instances meets as well (EMFILE).
TEST_F(FileWatch, NoInotifyInstanceLeftIsAClearError)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // dup returns the lowest free descriptor number, which becomes the limit once it is closed
    // again. If it is 5, the limit of 5 permits only 0 to 4, all in use, so the next descriptor
    // fails with EMFILE. Descriptor 0 has to be open for this.
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit tight = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards.
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    TFileWatch watch;
    std::string error;
    const bool started = watch.Start(Table().string(), error);
    // Restored before anything is checked, because the limit holds for the whole process:
    // reporting a failure or running a later test may need to open files.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(started);
    EXPECT_EQ(error, "cannot watch " + Table().string() +
                         ": too many inotify instances or open files (see fs.inotify.max_user_instances)");
}
} // namespace
