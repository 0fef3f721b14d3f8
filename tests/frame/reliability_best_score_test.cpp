#include "engine/eng_engine.h"
#include "engine/eng_headless.h"
#include "frame/ini_params.h"
#include "frame/pin_game.h"
#include "support/child_process.h"
#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/ini_test_folder.h"
#include "support/reliability_child.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The scores of the games of a "pinclimb-sim --autoplay --games" report.
std::vector<long> GameScores(const std::string &json)
{
    std::vector<long> scores;
    const std::regex score("\"score\":([0-9]+)");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), score); it != std::sregex_iterator(); ++it)
        scores.push_back(std::stol((*it)[1]));
    return scores;
}

// The best score the settings file holds, or -1.
long BestOnFile(const fs::path &system)
{
    std::smatch found;
    const std::string text = ReadWholeFile(system);
    return std::regex_search(text, found, std::regex("\\nmax=([0-9]+)")) ? std::stol(found[1]) : -1;
}

TEST(ReliabilityBestScore, ParallelGamesSharingOneFolderKeepTheHighestScoreAnyReached)
{
    // Each simulator plays three games on its own seed; all share one settings folder and end their games at
    // unrelated moments. Comparing with the best read at start-up, a later, lower game over wrote over a
    // higher one.
    constexpr int kCopies = 12;
    TTempFolder folder;
    const fs::path shared = folder.Path() / "shared";
    fs::create_directory(shared);
    std::vector<std::unique_ptr<TChild>> copies;
    for (int i = 0; i < kCopies; ++i)
    {
        const fs::path own = folder.Path() / ("copy" + std::to_string(i));
        fs::create_directory(own);
        copies.push_back(std::make_unique<TChild>(
            std::vector<std::string>{BuiltProgram("pinclimb-sim"), "--autoplay", "--games", "3", "--seed",
                                     std::to_string(101 + i), "--data", shared.string(), "--json", "-"},
            TChildStart{
                .Folder = own, .Env = EnvironmentWith({}), .Out = own / "out.json", .Err = own / "err.txt"}));
    }
    long highest = 0;
    for (int i = 0; i < kCopies; ++i)
    {
        SCOPED_TRACE(i);
        const fs::path own = folder.Path() / ("copy" + std::to_string(i));
        ASSERT_EQ(copies[i]->Wait(120s), std::optional<int>(0)) << ReadWholeFile(own / "err.txt");
        EXPECT_EQ(ReadWholeFile(own / "err.txt"), "");
        const std::vector<long> scores = GameScores(ReadWholeFile(own / "out.json"));
        ASSERT_EQ(scores.size(), 3u);
        highest = std::max({highest, scores[0], scores[1], scores[2]});
    }
    EXPECT_GT(highest, 0);
    EXPECT_EQ(BestOnFile(shared / "system.ini"), highest);
}

TEST(ReliabilityBestScore, ALockFileThatIsNotARegularFileIsLeftAloneAndTheScoreStillSaved)
{
    struct TCase
    {
        const char *Name;
        std::function<void(const fs::path &lock, const fs::path &victim)> Plant;
    };
    const TCase cases[] = {
        {"a symbolic link to another file",
         [](const fs::path &lock, const fs::path &victim) { fs::create_symlink(victim, lock); }},
        {"a dangling symbolic link",
         [](const fs::path &lock, const fs::path &victim) {
             fs::create_symlink(victim.string() + ".new", lock);
         }},
        {"a FIFO", [](const fs::path &lock, const fs::path &) { ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0); }},
        {"a folder", [](const fs::path &lock, const fs::path &) { fs::create_directory(lock); }},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        const fs::path data = folder.Path() / "data";
        fs::create_directory(data);
        const fs::path victim = folder.Path() / "victim.txt";
        WriteFileText(victim, "keep me\n");
        c.Plant(data / "system.ini.lock", victim);

        const TChildRun run = RunChild({BuiltProgram("pinclimb-sim"), "--autoplay", "--games", "1", "--data",
                                        data.string(), "--json", "-"},
                                       {.Folder = folder.Path()});

        ASSERT_FALSE(run.TimedOut);
        EXPECT_EQ(run.ExitStatus, 0) << Describe(run);
        EXPECT_EQ(run.Err, "");
        const std::vector<long> scores = GameScores(run.Out);
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(BestOnFile(data / "system.ini"), scores[0]);
        EXPECT_EQ(ReadWholeFile(victim), "keep me\n");
        EXPECT_FALSE(fs::exists(victim.string() + ".new"));
        EXPECT_NE(ReadWholeFile(data / "log.txt").find("system.ini.lock"), std::string::npos);
    }
}

TEST(ReliabilityBestScore, ALockNeverReleasedDelaysTheSaveButDoesNotStopIt)
{
    // Another copy stopped (SIGSTOP) while it held the lock: the game over waits a moment, then saves anyway.
    TTempFolder folder;
    const fs::path data = folder.Path() / "data";
    fs::create_directory(data);
    const int lock = open((data / "system.ini.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);

    const TChildRun run = RunChild(
        {BuiltProgram("pinclimb-sim"), "--autoplay", "--games", "1", "--data", data.string(), "--json", "-"},
        {.Folder = folder.Path()});
    close(lock);

    ASSERT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitStatus, 0) << Describe(run);
    const std::vector<long> scores = GameScores(run.Out);
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(BestOnFile(data / "system.ini"), scores[0]);
    EXPECT_NE(ReadWholeFile(data / "log.txt").find("system.ini.lock is held by another game"),
              std::string::npos);
}

TEST(ReliabilityBestScore, AStartThatCompletesTheSettingsKeepsABestSavedMeanwhile)
{
    // A start-up writes the missing keys back. Without the lock it wrote the file as it had read it, over a
    // best score another game saved in between.
    TTempFolder folder;
    const fs::path data = folder.Path() / "data";
    fs::create_directory(data);
    ASSERT_EQ(RunChild({BuiltProgram("pinclimb-sim"), "--updates", "1", "--data", data.string()},
                       {.Folder = folder.Path()})
                  .ExitStatus,
              0);
    WriteFileText(data / "system.ini", "[scores]\nmax=5\n");
    const int lock = open((data / "system.ini.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);

    TChild starting({BuiltProgram("pinclimb-sim"), "--updates", "1", "--data", data.string()},
                    {.Folder = folder.Path(), .Env = EnvironmentWith({})});
    // Another game saves its best meanwhile, as a game over does: read, change the one key, write, let go.
    // The start-up waits for it before it reads the file it completes.
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(starting.WaitUntilEnded(0ms));
    WriteFileText(data / "system.ini",
                  std::regex_replace(ReadWholeFile(data / "system.ini"), std::regex("max=5"), "max=900"));
    close(lock);

    EXPECT_EQ(starting.Wait(60s), std::optional<int>(0));
    const std::string after = ReadWholeFile(data / "system.ini");
    EXPECT_EQ(BestOnFile(data / "system.ini"), 900) << after;
    EXPECT_NE(after.find("particles=1"), std::string::npos) << after;
}

// The game with its settings in a temporary folder, ending games by dropping the ball three times.
class BestScoreRules : public TGameFixture
{
  protected:
    void GameOver(int32_t score)
    {
        Lives = 1;
        Scores = score;
        PlaceBall(0, -40, 0, -1);
        Updates(2); // the game over, then the end of the restart's scroll
    }
    fs::path System() const
    {
        return Dir / "system.ini";
    }
};

TEST_F(BestScoreRules, TheFileIsComparedAtEveryGameOverAndAFailedSaveIsNotTheBest)
{
    // Steps of one game: what another game sharing the folder wrote first (0: nothing), whether the file
    // can be written, the score at game over, then the best shown and the best on disk.
    struct TStep
    {
        const char *Name;
        long OtherGameWrites;
        bool Writable;
        int32_t Score;
        double BestAfter;
        long OnFileAfter;
    } steps[] = {
        {"a first best", 0, true, 300, 300, 300},
        {"another game saved more meanwhile: not lowered", 500, true, 400, 500, 500},
        {"higher than both", 0, true, 600, 600, 600},
        {"cannot be written: reported, not the best", 0, false, 900, 600, 600},
        {"lower than the lost one but beats the file: saved", 0, true, 700, 700, 700},
    };
    for (const TStep &s : steps)
    {
        SCOPED_TRACE(s.Name);
        if (s.OtherGameWrites != 0)
        {
            std::string text = ReadWholeFile(System());
            text = std::regex_replace(text, std::regex("max=[0-9]+"),
                                      "max=" + std::to_string(s.OtherGameWrites));
            WriteFileText(System(), text);
        }
        // The write fails when the settings folder is gone (as on a removed drive).
        SettingsDir = s.Writable ? Dir.string() + "/" : (Dir / "gone").string() + "/";
        testing::internal::CaptureStderr();
        GameOver(s.Score);
        const std::string err = testing::internal::GetCapturedStderr();
        SettingsDir = Dir.string() + "/";
        EXPECT_EQ(err.empty(), s.Writable) << err;
        EXPECT_EQ(BestScores, s.BestAfter);
        EXPECT_EQ(BestOnFile(System()), s.OnFileAfter);
    }
}

// What the game that holds the settings lock wrote before it let go, and the file once the waiting writes
// have landed on it.
struct THolderCase
{
    const char *Name;
    const char *HolderWrote; // nullptr: nothing
    const char *After;       // up to the table's name; the keys after it are at their defaults
};

// The nudge and tilt keys of [game] and the [keys] section, at their defaults, as they end every file below.
const std::string kDefaultsAfterTable =
    "nudge=1\nnudge_strength=12\nnudge_interval=0.25\ntilt_window=3\ntilt_nudges=3\n\n[keys]\n"
    "left=Left, Left Shift\nright=Right, Right Shift\nrestart=R\npause=P\nmute=M\nfullscreen=F11\n"
    "screenshot=PrintScreen\nphysics_view=F3\nquit=Escape\nnudge_left=Z\nnudge_right=Slash\nnudge_up=Space\n"
    "edit=E\n";

const THolderCase kHolderCases[] = {
    {"nothing", nullptr,
     "[debug_mode]\ndebug_draw=1\ndebug_log=0\n\n[draw]\nparticles=1\n\n[scores]\nmax=300\n\n[window]\n"
     "fullscreen=1\n\n[sound]\nenabled=1\nvolume=80\n\n[game]\ntable=classic\n"},
    {"a higher best: kept", "[scores]\nmax=900\n",
     "[scores]\nmax=900\n\n[debug_mode]\ndebug_draw=1\ndebug_log=0\n\n[draw]\nparticles=1\n\n[window]\n"
     "fullscreen=1\n\n[sound]\nenabled=1\nvolume=80\n\n[game]\ntable=classic\n"},
    {"a lower best: raised", "[scores]\nmax=100\n",
     "[scores]\nmax=300\n\n[debug_mode]\ndebug_draw=1\ndebug_log=0\n\n[draw]\nparticles=1\n\n[window]\n"
     "fullscreen=1\n\n[sound]\nenabled=1\nvolume=80\n\n[game]\ntable=classic\n"},
};

// The game started while another game (stopped, say) holds the settings lock.
class HeldSettingsLock : public TGameFixture, public testing::WithParamInterface<THolderCase>
{
  protected:
    void WriteSettings() override
    {
        Lock = open((Dir / "system.ini.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(Lock, 0);
        ASSERT_EQ(flock(Lock, LOCK_EX), 0);
    }
    void TearDown() override
    {
        Release();
        TGameFixture::TearDown();
    }
    void Release()
    {
        if (Lock >= 0)
            close(Lock);
        Lock = -1;
    }
    int Lock = -1;
};

TEST_P(HeldSettingsLock, PlayGoesOnWhileTheWritesWaitAndTheyLandOnceTheLockIsFree)
{
    // The start-up's missing keys, five F11 presses and a game over: each write waited for the lock inside
    // the frame loop, then wrote without it.
    for (int press = 0; press < 5; ++press)
    {
        HeadlessPostInput(WM_KEYDOWN, VK_F11, 1);
        Updates(1);
        HeadlessPostInput(WM_KEYUP, VK_F11, static_cast<int32_t>(0xC0000001u));
        Updates(1);
    }
    Lives = 1;
    Scores = 300;
    PlaceBall(0, -40, 0, -1);
    Updates(2);
    ASSERT_EQ(GamesOver, 1);
    EXPECT_EQ(BestScores, 300);
    Updates(600);
    EXPECT_FALSE(fs::exists(Dir / "system.ini")) << ReadFile("system.ini");

    if (GetParam().HolderWrote != nullptr)
        WriteFile("system.ini", GetParam().HolderWrote);
    Release();
    Updates(1);
    EXPECT_EQ(ReadFile("system.ini"), GetParam().After + kDefaultsAfterTable);
    EXPECT_EQ(BestScores, 300);
}

INSTANTIATE_TEST_SUITE_P(WhatTheHolderWrote, HeldSettingsLock, testing::ValuesIn(kHolderCases),
                         [](const testing::TestParamInfo<THolderCase> &info) {
                             return std::to_string(info.index);
                         });
} // namespace
