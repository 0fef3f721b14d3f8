/*
 * Checks the high-score list from its text form up to the screen: parsing and ordering entries,
 * loading and saving the scores file, typing initials and drawing the table. Entries pass between
 * the global HighScores list and a section of the file named after the table. A save merges its
 * entry with what the file holds at that moment, and WriteWaitingSettings retries saves that could
 * not get the lock. The fixtures point the shared settings at a test folder, and the later ones
 * run a whole game to deliver key messages and record the drawn text.
 */
#include "engine/eng_engine.h"
#include "engine/eng_headless.h"
#include "engine/eng_log.h"
#include "frame/game.h"
#include "frame/ini_file.h"
#include "frame/ini_params.h"
#include "frame/pin_high_scores.h"
#include "frame/pin_initials_entry.h"
#include "presentation/pin_sounds.h"
#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/ini_test_folder.h"
#include "table/pin_play_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The size of a regular file at path (through links), 0 for anything else.
std::uintmax_t RegularSize(const fs::path &path)
{
    // The error code keeps a link loop from throwing, and the type check comes first so that
    // file_size is not asked about a folder, FIFO or device.
    std::error_code error;
    return fs::is_regular_file(path, error) ? fs::file_size(path, error) : 0;
}

TEST(HighScores, OnlyThreeInitialsAScoreAndARealDateMakeAnEntry)
{
    struct TCase
    {
        const char *Text;
        bool Valid;
    };
    // The rows sit on the edges of the format: 2147483647 is the largest int32_t and one more is
    // refused, 29 February passes in 2024 but not in 2023, and question marks are accepted as a
    // full set of three but not inside "A?C". The last row is three letters on screen but six
    // bytes in UTF-8.
    const TCase cases[] = {
        {"ABC 4500 2026-12-16", true},
        {"  a.! 0   2024-02-29 ", false}, // lower case
        {"A.! 0 2024-02-29", true},
        {"??? 2147483647 0001-01-01", true},
        {"Z9- 12 2026-12-31", true},
        {"AB 12 2026-12-16", false},
        {"ABCD 12 2026-12-16", false},
        {"A?C 12 2026-12-16", false},
        {"A C 12 2026-12-16", false},
        {"ABC -12 2026-12-16", false},
        {"ABC +12 2026-12-16", false},
        {"ABC 2147483648 2026-12-16", false},
        {"ABC 1e3 2026-12-16", false},
        {"ABC 12 2023-02-29", false},
        {"ABC 12 2026-13-01", false},
        {"ABC 12 2026-04-31", false},
        {"ABC 12 0000-01-01", false},
        {"ABC 12 26-12-16", false},
        {"ABC 12 2026-12-16 extra", false},
        {"ABC 12", false},
        {"", false},
        {"\xC3\x89\xC3\x89\xC3\x89 12 2026-12-16", false},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Text);
        THighScore entry;
        EXPECT_EQ(ParseHighScore(c.Text, entry), c.Valid);
        if (c.Valid)
        {
            // Formatting and parsing again must give the same text. The comparison is between two
            // formatted entries, not with the input.
            THighScore again;
            ASSERT_TRUE(ParseHighScore(FormatHighScore(entry), again));
            EXPECT_EQ(FormatHighScore(again), FormatHighScore(entry));
        }
    }
}

std::vector<int32_t> ScoresOf(const std::vector<THighScore> &list)
{
    std::vector<int32_t> scores;
    for (const THighScore &entry : list)
        scores.push_back(entry.Score);
    return scores;
}

TEST(HighScores, AGameEntersBelowEqualScoresAndOnlyWhenItBeatsTheTenth)
{
    std::vector<THighScore> list;
    // A score of 0 stays out even though the empty list has room.
    EXPECT_FALSE(EntersHighScores(list, 0));
    // The digit in the initials is the list size before the insertion, which tells equal scores
    // apart: the first 900 becomes N1 and the second, inserted fifth, N4.
    for (int32_t score : {500, 900, 500, 100, 900, 700, 300, 200, 800, 600})
    {
        ASSERT_TRUE(EntersHighScores(list, score));
        ASSERT_TRUE(InsertHighScore(list, {"N" + std::to_string(list.size() % 10), score, "2026-12-16"}));
    }
    EXPECT_EQ(ScoresOf(list), (std::vector<int32_t>{900, 900, 800, 700, 600, 500, 500, 300, 200, 100}));
    EXPECT_EQ(list[0].Initials, "N1"); // the first 900 stays above the later one
    // The list is full and its tenth score is 100, so an equal score stays out and 101 is the
    // lowest that enters.
    EXPECT_FALSE(EntersHighScores(list, 100));
    EXPECT_TRUE(EntersHighScores(list, 101));
    EXPECT_FALSE(InsertHighScore(list, {"LOW", 100, "2026-12-16"}));
    ASSERT_TRUE(InsertHighScore(list, {"TOP", 900, "2026-12-16"}));
    // The new 900 goes below the two already there, to index 2. The 100 falls off the end, which
    // leaves 200 as the tenth.
    EXPECT_EQ(list[2].Initials, "TOP");
    EXPECT_EQ(list.size(), kHighScoreCount);
    EXPECT_EQ(list.back().Score, 200);
}

// The folder of one test as the settings folder, with its log open.
class HighScoresFile : public ::testing::Test
{
  protected:
    // HighScores and the settings names are globals, so entries from an earlier test would leak
    // into this one unless the list is cleared.
    void SetUp() override
    {
        SettingsDir = Folder.Dir();
        ScoresSettingsFile = "scores.ini";
        HighScores.clear();
        LogOpen((Folder.Path / "log.txt").c_str());
    }
    // Runs before the Folder member is destroyed, so the log is closed while its folder still
    // exists.
    void TearDown() override
    {
        LogClose();
        SettingsDir.clear();
    }
    // The log is still open when this reads it, so the tests rely on a message having reached the
    // file by the time the logging call returns.
    std::string Log() const
    {
        return ReadWholeFile(Folder.Path / "log.txt");
    }
    fs::path Scores() const
    {
        return Folder.Path / "scores.ini";
    }

    TIniTestFolder Folder;
};

TEST_F(HighScoresFile, ReadingSkipsGarbageDropsBadEntriesAndKeepsTheTenBest)
{
    // The 99999 belongs to another section and would top the list if sections were mixed up. In
    // [classic], the line without an equals sign is skipped uncounted, and "1=BAD 12" is the one
    // line the log reports.
    std::string text = "junk before\n[other]\n1=AAA 99999 2026-01-01\n[classic]\n"
                       "no equals sign\n1=BAD 12\n2=ABC 300 2026-12-16\n";
    // Adds twelve valid entries scoring 100 to 111. With the 300 that makes thirteen, so 102, 101
    // and 100 are dropped.
    for (int i = 0; i < 12; ++i)
        text += std::to_string(i + 3) + "=X" + std::to_string(i % 10) + "! " + std::to_string(100 + i) +
                " 2026-12-1" + std::to_string(i % 10) + "\n";
    WriteFileText(Scores(), text);
    LoadHighScores();
    EXPECT_EQ(ScoresOf(HighScores), (std::vector<int32_t>{300, 111, 110, 109, 108, 107, 106, 105, 104, 103}));
    EXPECT_THAT(Log(), testing::HasSubstr("1 line(s) of [classic] in " + Scores().string()));
}

TEST_F(HighScoresFile, ASaveMergesWithTheFileAsItIsAndKeepsTheRestOfIt)
{
    WriteFileText(Scores(), "# mine\n[classic]\n1=OLD 50 2026-01-01\n\n[other]\nk=v\n");
    LoadHighScores();
    // Another game adds an entry after this one read the file.
    WriteFileText(Scores(), "# mine\n[classic]\n1=NEW 70 2026-01-02\n2=OLD 50 2026-01-01\n\n[other]\nk=v\n");
    // The list in memory holds just OLD at this point, so writing it out as it is would erase NEW.
    // Merged by score, 60 lands between 70 and 50, and OLD is renumbered from 2 to 3.
    SaveHighScore({"ME.", 60, "2026-12-16"});
    EXPECT_EQ(ReadWholeFile(Scores()), "# mine\n[classic]\n1=NEW 70 2026-01-02\n2=ME. 60 2026-12-16\n"
                                       "3=OLD 50 2026-01-01\n\n[other]\nk=v\n");
}

TEST_F(HighScoresFile, ASaveWaitsForALockAnotherGameHoldsWithoutBlocking)
{
    const std::string lockPath = Scores().string() + ".lock";
    // A flock lock belongs to the open file description, so this separate descriptor blocks the
    // save even within one process and can play the part of another game.
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    // Both calls return although the lock is taken. The entries are in HighScores at once, while
    // the file does not exist yet.
    SaveHighScore({"ONE", 10, "2026-12-16"});
    SaveHighScore({"TWO", 20, "2026-12-16"});
    EXPECT_FALSE(fs::exists(Scores()));
    EXPECT_EQ(ScoresOf(HighScores), (std::vector<int32_t>{20, 10}));
    WriteWaitingSettings();
    EXPECT_FALSE(fs::exists(Scores()));
    // Closing the only descriptor releases the lock, and the next retry writes both waiting
    // entries together.
    close(fd);
    WriteWaitingSettings();
    EXPECT_EQ(ReadWholeFile(Scores()), "[classic]\n1=TWO 20 2026-12-16\n2=ONE 10 2026-12-16\n");
}

TEST_F(HighScoresFile, HostileFilesNeverBlockNorLoseAGoodFilesEntries)
{
    const std::string good = "[classic]\n1=OLD 50 2026-01-01\n";
    struct TCase
    {
        const char *Name;
        std::function<void(const fs::path &scores, const fs::path &other)> Plant;
        bool Saved;             // the new entry reaches the file (through a link: its target)
        const char *LogExcerpt; // what the log says
    };
    // Opening a FIFO that has no writer can block forever, and /dev/zero never reaches an end, so
    // a plain read of either would hang the game. Where a row expects no save, the thing in place
    // of the file must be left as it was.
    const TCase cases[] = {
        {"a folder", [](const fs::path &scores, const fs::path &) { fs::create_directory(scores); }, false,
         "cannot read"},
        {"a FIFO",
         [](const fs::path &scores, const fs::path &) { ASSERT_EQ(mkfifo(scores.c_str(), 0644), 0); }, false,
         "cannot read"},
        {"a link to /dev/zero",
         [](const fs::path &scores, const fs::path &) { fs::create_symlink("/dev/zero", scores); }, false,
         "cannot read"},
        {"a link to itself",
         [](const fs::path &scores, const fs::path &) { fs::create_symlink(scores.filename(), scores); },
         false, "cannot read"},
        {"a link to a good file",
         [&](const fs::path &scores, const fs::path &other) {
             WriteFileText(other, good);
             fs::create_symlink(other, scores);
         },
         true, "is a symbolic link"},
        {"garbage",
         [](const fs::path &scores, const fs::path &) {
             // The text contains a zero byte, so its length is passed explicitly; the - 1 leaves
             // out just the terminator. The two lines counted in [classic] are "==" and the one
             // with control bytes.
             static const char kGarbage[] = "\0\xff[classic\n=\n[classic]\n==\n1=\x01\x02\n";
             WriteFileText(scores, std::string(kGarbage, sizeof kGarbage - 1));
         },
         true, "2 line(s) of [classic]"},
        {"10 MB of garbage in the section",
         [](const fs::path &scores, const fs::path &) {
             // One huge line is still below the size limit, so it counts as a bad line and the
             // save goes through.
             WriteFileText(scores, "[classic]\n" + std::string(10 * 1024 * 1024, 'x') + "\n1=BAD\n");
         },
         true, "line(s) of [classic]"},
        {"over the size of a settings file",
         [&](const fs::path &scores, const fs::path &) {
             // Exceeds the limit by the length of the good part. The file holds a valid entry that
             // a save based on a failed read would wipe out, so saving has to be refused.
             WriteFileText(scores, good + std::string(TIniFile::kMaxFileSize, '#'));
         },
         false, "cannot read"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TIniTestFolder folder;
        SettingsDir = folder.Dir();
        const fs::path scores = folder.Path / "scores.ini";
        const fs::path other = folder.Path / "elsewhere.ini";
        // The log opened by SetUp or by the previous case is closed first, so that the excerpt is
        // looked up in this case's own log.
        LogClose();
        LogOpen((folder.Path / "log.txt").c_str());
        c.Plant(scores, other);
        const std::uintmax_t sizeBefore = RegularSize(scores);

        testing::internal::CaptureStderr();
        LoadHighScores();
        SaveHighScore({"NEW", 60, "2026-12-16"});
        const std::string err = testing::internal::GetCapturedStderr();

        const std::string log = ReadWholeFile(folder.Path / "log.txt");
        EXPECT_THAT(log, testing::HasSubstr(c.LogExcerpt));
        if (c.Saved)
        {
            EXPECT_EQ(err, "");
            // A save through a link must land in the target and leave the link in place. There,
            // NEW with 60 comes before OLD with 50.
            const fs::path written = fs::is_symlink(scores) ? other : scores;
            EXPECT_TRUE(fs::is_symlink(scores) == (written == other));
            const std::string text = ReadWholeFile(written);
            EXPECT_THAT(text, testing::HasSubstr("1=NEW 60 2026-12-16\n"));
            if (written == other)
            {
                EXPECT_THAT(text, testing::HasSubstr("2=OLD 50 2026-01-01\n"));
            }
        }
        else
        {
            // The comparison covers the whole error output: loading and saving together print one
            // message, not one each.
            EXPECT_EQ(err, UnableToWriteMessage(scores.string()) + "\n");
            EXPECT_EQ(RegularSize(scores), sizeBefore);
        }
    }
    SettingsDir = Folder.Dir();
}

TEST_F(HighScoresFile, TwoGamesSavingAtOnceLoseNoEntry)
{
    // Two processes add eight entries each, all at once; the file keeps the ten best of the sixteen.
    int start[2];
    // The pipe is a starting signal: nothing is written to it, and the children wait in read until
    // the last write end is closed.
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int writer = 0; writer < 2; ++writer)
    {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            // Without this the child would hold a write end itself, and its read would never see
            // the end of the pipe.
            close(start[1]);
            char go = 0;
            if (read(start[0], &go, 1) < 0)
                _exit(2);
            for (int i = 0; i < 8; ++i)
            {
                // Writer 0 adds the even scores 100 to 114 and writer 1 the odd ones 101 to 115.
                // The sixteen are all different, so a lost entry among the best ten would show as
                // a gap in 115 to 106.
                SaveHighScore({writer == 0 ? "AAA" : "BBB", 100 + 2 * i + writer, "2026-12-16"});
                // Retries right away in case the other process held the lock during the save;
                // whatever still waits after the loop gets a last attempt before the exit.
                WriteWaitingSettings();
            }
            WriteWaitingSettingsAtExit();
            // Leaves without running the exit handlers and test teardown the child inherited from
            // its parent.
            _exit(0);
        }
        children.push_back(pid);
    }
    close(start[0]);
    close(start[1]); // both start now
    for (pid_t pid : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    LoadHighScores();
    EXPECT_EQ(ScoresOf(HighScores), (std::vector<int32_t>{115, 114, 113, 112, 111, 110, 109, 108, 107, 106}));
}

// The entry's messages as the game's window delivers them.
class InitialsEntryMessages : public TGameFixture
{
  protected:
    void WriteSettings() override
    {
        HighScoresEnabled = true;
        ScoresSettingsFile = "scores.ini";
    }
    void TearDown() override
    {
        TGameFixture::TearDown();
        // The switch is a global that outlives the fixture, so it is turned off again for tests
        // that expect no high scores.
        HighScoresEnabled = false;
    }
};

TEST_F(InitialsEntryMessages, TheRKeyTypesAnRAndAGamepadStartConfirms)
{
    // The score is handed over here and kept with the entry. That is why the saved line shows 4500
    // although Scores is set to 300 further down.
    StartInitialsEntry(4500);
    // R on a keyboard: the key, then its text.
    HeadlessPostInput(WM_KEYDOWN, 'R', 1);
    HeadlessPostInput(WM_CHAR, 'r', 1);
    // The value is too large for a signed 32-bit integer, hence the unsigned literal and the cast.
    HeadlessPostInput(WM_KEYUP, 'R', static_cast<int32_t>(0xC0000001u));
    Updates(1);
    // Typing R fills the first place and moves on, and the next place starts with the same letter,
    // which gives "RR_". The release of R, which restarts a running game, has no such effect here.
    EXPECT_EQ(InitialsEntry.Letters, "RR_");
    EXPECT_EQ(InitialsEntry.Position, 1);
    // Start on a gamepad: the same key without text.
    HeadlessPostInput(WM_KEYDOWN, 'R', 1);
    HeadlessPostInput(WM_KEYUP, 'R', static_cast<int32_t>(0xC0000001u));
    Updates(1);
    // Without a text message the key confirms the letter on display, so the second R is taken and
    // the third place is next.
    EXPECT_EQ(InitialsEntry.Position, 2);
    // P as the third letter: its release neither pauses nor restarts once the entry is over.
    Scores = 300;
    HeadlessPostInput(WM_KEYDOWN, 'P', 1);
    HeadlessPostInput(WM_CHAR, 'p', 1);
    Updates(1);
    // The third letter ends the entry by itself, with no further confirmation. The 300 points
    // serve as a marker, since a restart would set them to 0.
    EXPECT_FALSE(InitialsEntry.Active);
    HeadlessPostInput(WM_KEYUP, 'P', static_cast<int32_t>(0xC0000001u));
    Updates(1);
    EXPECT_FALSE(Paused);
    EXPECT_EQ(Scores, 300);
    // The match stops before the date.
    EXPECT_THAT(ReadFile("scores.ini"), testing::HasSubstr("1=RRP 4500 "));
}

// The overlay as drawn into an offscreen context, with the scores file of the case.
class HighScoresOverlay : public InitialsEntryMessages
{
  protected:
    bool UseOffscreenGL() const override
    {
        return true;
    }
    void WriteSettings() override
    {
        InitialsEntryMessages::WriteSettings();
        WriteFile("scores.ini", "[classic]\n1=ABC 4500 2026-12-16\n2=??? 20 2026-12-15\n");
    }
    // "y: text" for each line drawn.
    std::vector<std::string> HudLines()
    {
        // Text recorded from earlier frames is dropped first, so the result holds just the lines
        // of the frame drawn next.
        HeadlessClearRecords();
        HeadlessRender();
        std::vector<std::string> lines;
        for (const THeadlessText &t : HeadlessTexts())
            lines.push_back(std::to_string(static_cast<int>(t.Y)) + ": " + t.Text);
        return lines;
    }
};

TEST_F(HighScoresOverlay, TheTableFollowsTheOverlaysLinesWhileTheFirstBallWaitsAndAtGameOver)
{
    const std::vector<std::string> overlay = {"12: Press 'R' to restart game", "36: health: 50.00",
                                              "48: life: 3", "72: scores: 0", "84: best scores: 0"};
    const std::vector<std::string> table = {"high scores", "1. ABC  4500  2026-12-16",
                                            "2. ???  20  2026-12-15"};
    // Takes the lines by value and returns the longer copy, so overlay stays unchanged for later
    // comparisons. Added lines are 12 apart: a table starting at 108 continues at 120 and 132.
    const auto with = [](std::vector<std::string> lines, int y, const std::vector<std::string> &more) {
        for (const std::string &line : more)
        {
            lines.push_back(std::to_string(y) + ": " + line);
            y += 12;
        }
        return lines;
    };
    // Waiting for the first ball.
    EXPECT_EQ(HudLines(), with(overlay, 108, table));
    // Under the pause and mute lines.
    Paused = true;
    SoundMuted = true;
    // The two status lines take 108 and 120, 132 stays empty, and the table moves down to 144.
    EXPECT_EQ(HudLines(), with(with(overlay, 108, {"paused", "sound off"}), 144, table));
    Paused = false;
    SoundMuted = false;
    // In play: gone.
    FirstBallWaiting = false;
    EXPECT_EQ(HudLines(), overlay);
    // A game over that enters the ten.
    Lives = 1;
    Scores = 700;
    PlaceBall(0, -40, 0, -1);
    Updates(1);
    // The file holds just two entries, so 700 finds room and the game over opens the entry in the
    // same update.
    ASSERT_TRUE(InitialsEntry.Active);
    std::vector<std::string> entry = {"new high score: 700", "initials: [A]__",
                                      "left/right: letter, Enter or Start: next, or type them"};
    // The entry takes 108 to 132 and the table follows at 156 after an empty line. It still lists
    // the old two scores, because the new one has no initials yet.
    std::vector<std::string> shown = with(with(overlay, 108, entry), 156, table);
    // The restart has already put lives back to 3 and the score to 0, so of the overlay's own
    // lines just the best score differs.
    shown[4] = "84: best scores: 700";
    EXPECT_EQ(HudLines(), shown);
}
} // namespace
