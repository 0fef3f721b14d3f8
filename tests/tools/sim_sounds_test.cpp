/*
 * Runs the pinclimb-sim program on scripted input and checks which sounds its trace reports, when
 * they start, and how loud and how far to the side they are. Play writes the events to a file,
 * runs the program and has ParseLine turn each trace line into a TUpdate. The tests then search
 * that vector with FirstStart or walk it line by line, comparing neighbouring updates. Each Play
 * call is a separate run of the program with its own folder, and the parser looks for exact key
 * text instead of reading JSON in general, so it depends on how the trace is laid out.
 */
#include "presentation/pin_sounds.h"
#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct TSound
{
    std::string Name;
    // Volume is expected in 0 to 1 and Pan in -1 (left) to 1 (right), with 0 as the centre.
    // Neither has a default, so ParseLine sets both before it stores the sound.
    double Volume, Pan;
};

// One trace line, only what the sound tests look at.
struct TUpdate
{
    // Counted from 1, so the line for update n sits at index n - 1 of the trace.
    int64_t Update = 0;
    std::vector<TSound> Sounds;
    // Voices in use, held against kSoundVoices by the burst test.
    int64_t Voices = 0;
    bool CameraMoving = false;
    // The first three are running totals, so an event shows as a rise from one line to the next.
    // HoleTimer is above 0 while the hole has the ball, and a catch is the step from 0 or less to
    // above 0.
    int64_t GateOpenings = 0, BallsLost = 0, GamesOver = 0, HoleTimer = 0;
};

// Takes the first match at or after from, so a caller after one sound's field must pass that
// sound's position. A missing key records a failure and yields 0, which lets the rest of the line
// still be parsed.
double NumberAfter(const std::string &line, const std::string &key, size_t from = 0)
{
    const size_t at = line.find("\"" + key + "\":", from);
    if (at == std::string::npos)
    {
        ADD_FAILURE() << "no " << key << " in " << line.substr(0, 200);
        return 0;
    }
    // The 3 covers the two quotes and the colon: for pan the number begins 6 characters after the
    // match. strtod stops by itself at the comma or brace that follows.
    return std::strtod(line.c_str() + at + key.size() + 3, nullptr);
}

TUpdate ParseLine(const std::string &line)
{
    TUpdate u;
    u.Update = static_cast<int64_t>(NumberAfter(line, "update"));
    u.Voices = static_cast<int64_t>(NumberAfter(line, "voices"));
    // A missing key reads as false here and records no failure, unlike the numbers.
    u.CameraMoving = line.find("\"camera_moving\":true") != std::string::npos;
    u.GateOpenings = static_cast<int64_t>(NumberAfter(line, "gate_openings"));
    u.BallsLost = static_cast<int64_t>(NumberAfter(line, "balls_lost"));
    u.GamesOver = static_cast<int64_t>(NumberAfter(line, "games_over"));
    u.HoleTimer = static_cast<int64_t>(NumberAfter(line, "hole_timer"));
    const size_t begin = line.find("\"sounds\":[");
    // The first closing bracket ends the array, so a sound entry must not contain one. If the
    // array was not found, this search starts at npos and gives npos too.
    const size_t end = line.find(']', begin);
    if (begin == std::string::npos || end == std::string::npos)
    {
        ADD_FAILURE() << "no sounds array in " << line.substr(0, 200);
        return u;
    }
    // When no entry is left, find returns npos, which is larger than end and stops the loop. The
    // same test keeps out matches beyond the array.
    for (size_t at = line.find("{\"name\":\"", begin); at < end; at = line.find("{\"name\":\"", at + 1))
    {
        // 9 is the length of the opening text searched for, up to and including the quote before
        // the name.
        const size_t nameBegin = at + 9;
        TSound sound;
        sound.Name = line.substr(nameBegin, line.find('"', nameBegin) - nameBegin);
        sound.Volume = NumberAfter(line, "volume", at);
        sound.Pan = NumberAfter(line, "pan", at);
        u.Sounds.push_back(sound);
    }
    return u;
}

// Runs pinclimb-sim with those input events (or the built-in player) and returns its trace.
std::vector<TUpdate> Play(const std::string &events, int updates, const std::string &options = "")
{
    TTempFolder folder;
    const auto input = folder.Path() / "input.txt";
    const auto trace = folder.Path() / "trace.jsonl";
    // The unnamed stream closes at the end of this statement, so the events are on disk before the
    // program starts.
    std::ofstream(input) << events;
    const TCommandResult run =
        RunCommand(BuiltProgram("pinclimb-sim") + " --updates " + std::to_string(updates) + " --input " +
                   input.string() + " --trace " + trace.string() + " --json /dev/null " + options);
    // An ASSERT cannot be used in a function that returns a value, so a failed run is recorded and
    // parsing goes on with whatever was written.
    EXPECT_EQ(run.ExitStatus, 0);
    std::vector<TUpdate> result;
    std::istringstream lines(ReadWholeFile(trace));
    for (std::string line; std::getline(lines, line);)
        result.push_back(ParseLine(line));
    // One line per update is expected; a run that quits early shows up here.
    EXPECT_EQ(result.size(), static_cast<size_t>(updates));
    return result;
}

// The first start of the sound within updates [from, to], or nullptr.
const TSound *FirstStart(const std::vector<TUpdate> &trace, const std::string &name, int64_t from, int64_t to,
                         int64_t *update = nullptr)
{
    for (const TUpdate &u : trace)
        if (u.Update >= from && u.Update <= to)
            for (const TSound &s : u.Sounds)
                if (s.Name == name)
                {
                    // Written only on a hit, so the caller's value stays as it was when nothing is
                    // found. The returned pointer leads into the trace, which must outlive it.
                    if (update != nullptr)
                        *update = u.Update;
                    return &s;
                }
    return nullptr;
}

TEST(SimSounds, EachEventOfPlayStartsItsSound)
{
    struct TCase
    {
        const char *Event;
        std::string Input;
        // Must be at least To, or the run ends before the window in which the sound is awaited.
        int Updates;
        const char *Sound;
        // Both ends count. A start outside the window is ignored, not reported as wrong.
        int64_t From, To;
        int PanSide; // -1 left, 0 centre, 1 right, 2 either
    };
    // A ball event gives the update, the position x and y, then the velocity. Negative x is the
    // left side, so the bumper hit at x = -4 must pan left and the one at x = 4 right. The new
    // best row differs from the plain game over by the bumper hit at update 2, made before the
    // three balls are lost.
    const TCase cases[] = {
        {"flipper key pressed", "10 right-down\n", 30, "flipper", 10, 10, 0},
        {"flipper swung the other way", "10 left-down\n", 30, "flipper", 10, 10, 0},
        {"bat strikes the resting ball", "10 right-down\n", 30, "bat", 11, 20, 2},
        {"left bumper", "2 ball -4 9 0 -30\n", 20, "cylinder", 2, 4, -1},
        {"right bumper", "2 ball 4 9 0 -30\n", 20, "cylinder", 2, 4, 1},
        {"left slingshot", "2 ball -14 -10 -5 -10\n", 20, "huinya", 2, 4, -1},
        {"right kicker", "2 ball 15 8 10 0\n", 20, "kicker", 2, 5, 1},
        {"hole catches the ball", "2 ball -20 17 0 0\n", 20, "hole_catch", 2, 3, -1},
        {"hole throws it out", "2 ball -20 17 0 0\n", 200, "hole_throw", 4, 200, -1},
        {"trigger lit", "2 ball -12 -9 0 0\n", 20, "trigger_on", 2, 3, -1},
        {"trigger goes out on the next pass", "2 ball -12 -9 0 0\n40 ball -12 -9 0 0\n", 60, "trigger_off",
         40, 41, -1},
        {"bonus trigger", "2 ball 19.7 -10 0 0\n", 20, "bonus", 2, 3, 1},
        {"view scrolls up", "2 ball 0 40 0 0\n", 20, "scroll_up", 2, 3, 2},
        {"view scrolls down", "2 ball 0 40 0 0\n100 ball 0 20 0 0\n", 120, "scroll_down", 100, 101, 2},
        {"ball lost", "2 ball 10 -35 0 0\n", 20, "ball_lost", 2, 3, 1},
        {"game over", "2 ball 0 -35 0 0\n10 ball 0 -35 0 0\n20 ball 0 -35 0 0\n", 30, "game_over", 20, 21, 0},
        {"new best score at game over",
         "2 ball -4 9 0 -30\n20 ball 0 -35 0 0\n30 ball 0 -35 0 0\n40 ball 0 -35 0 0\n", 50, "new_best", 40,
         41, 0},
        {"restart key", "5 restart\n", 10, "restart", 5, 5, 0},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Event);
        const std::vector<TUpdate> trace = Play(c.Input, c.Updates);
        const TSound *sound = FirstStart(trace, c.Sound, c.From, c.To);
        // Fatal, because the checks below read through the pointer; the remaining cases are then
        // not run.
        ASSERT_NE(sound, nullptr) << c.Sound << " did not start in updates " << c.From << "..." << c.To;
        EXPECT_GT(sound->Volume, 0);
        EXPECT_LE(sound->Volume, 1);
        EXPECT_GE(sound->Pan, -1);
        EXPECT_LE(sound->Pan, 1);
        // A centred sound must be exactly 0, while a side needs a margin of 0.1. The value 2
        // matches no branch and leaves only the range checks above.
        if (c.PanSide == 0)
        {
            EXPECT_EQ(sound->Pan, 0);
        }
        else if (c.PanSide == -1)
        {
            EXPECT_LT(sound->Pan, -0.1);
        }
        else if (c.PanSide == 1)
        {
            EXPECT_GT(sound->Pan, 0.1);
        }
    }
}

// Counts all flipper starts in 80 updates, since FirstStart would stop at one. A release and a
// press both placed at update 20 leave the key down at each update, so the count stays 1. A press
// on the other side counts even while the first is held, and letting go adds nothing.
TEST(SimSounds, TheFlipperSoundsOncePerPress)
{
    const struct
    {
        const char *Name;
        std::string Input;
        int Swings;
    } cases[] = {
        {"held for a second", "10 right-down\n70 right-up\n", 1},
        {"three presses", "10 left-down\n20 left-up\n30 left-down\n40 left-up\n50 left-down\n", 3},
        {"one side, then the other while held", "10 left-down\n20 right-down\n30 left-up\n", 2},
        {"released and pressed between two updates", "10 right-down\n20 right-up\n20 right-down\n", 1},
        {"muted by the M key", "2 key-up m\n10 right-down\n", 0},
        {"muted and unmuted again", "2 key-up m\n5 key-up m\n10 right-down\n", 1},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::vector<TUpdate> trace = Play(c.Input, 80);
        int swings = 0;
        for (const TUpdate &u : trace)
            for (const TSound &s : u.Sounds)
                swings += s.Name == "flipper" ? 1 : 0;
        EXPECT_EQ(swings, c.Swings);
    }
}

TEST(SimSounds, TheLastBallIsHeardAsTheGameOverAndANewBestReplacesIt)
{
    const std::vector<TUpdate> plain = Play("2 ball 0 -35 0 0\n10 ball 0 -35 0 0\n20 ball 0 -35 0 0\n", 30);
    // The window opens at 20, the loss of the third ball, because the losses at 2 and 10 may
    // rightly sound as ball_lost.
    EXPECT_EQ(FirstStart(plain, "ball_lost", 20, 30), nullptr);
    EXPECT_EQ(FirstStart(plain, "new_best", 1, 30), nullptr);
    const std::vector<TUpdate> best =
        Play("2 ball -4 9 0 -30\n20 ball 0 -35 0 0\n30 ball 0 -35 0 0\n40 ball 0 -35 0 0\n", 50);
    EXPECT_EQ(FirstStart(best, "game_over", 1, 50), nullptr);
}

TEST(SimSounds, HitsGetLouderWithImpactSpeedUpToACeiling)
{
    double previous = 0;
    for (const char *speed : {"3", "10", "25", "60", "500"})
    {
        SCOPED_TRACE(speed);
        const std::vector<TUpdate> trace = Play(std::string("2 ball -4 9 0 -") + speed + "\n", 5);
        const TSound *hit = FirstStart(trace, "cylinder", 2, 4);
        ASSERT_NE(hit, nullptr);
        // Equality is allowed because speeds that reach the ceiling give the same volume.
        EXPECT_GE(hit->Volume, previous);
        EXPECT_LE(hit->Volume, 0.8 + 1e-6) << "the ceiling at the default volume of 80";
        EXPECT_GT(hit->Volume, 0.15) << "a graze must be audible";
        // The one step that must clearly rise, from speed 3 to 10. Without it a constant volume
        // would pass every other check.
        if (std::string(speed) == "10")
        {
            EXPECT_GT(hit->Volume, previous + 0.05);
        }
        previous = hit->Volume;
    }
}

// A ball thrown at one object after another every other update, with the bats swinging all the while.
std::string Burst(int throws)
{
    const char *const targets[] = {"-4 9 0 -60",   "4 9 0 -60",  "-14 -10 -5 -10", "15 8 10 0",
                                   "19.7 -10 0 0", "-12 -9 0 0", "12 -9 0 0",      "-3.5 17 0 -60",
                                   "3.5 17 0 -60", "0 10 0 0",   "-17 14 -5 0"};
    std::ostringstream events;
    for (int i = 0; i < throws; ++i)
    {
        // Throws fall on updates 1, 3, 5 and so on; 60 of them end at update 119. The eleven
        // targets then repeat, so the first is hit again at update 23.
        const int update = 1 + 2 * i;
        events << update << " ball " << targets[i % std::size(targets)] << "\n";
        events << update << (i % 2 == 0 ? " left-down\n" : " left-up\n");
    }
    return events.str();
}

TEST(SimSounds, ABurstKeepsToTheVoicesAndTheRestartGap)
{
    const std::vector<TUpdate> trace = Play(Burst(60), 130);
    int64_t mostVoices = 0;
    int stolen = 0;
    std::map<std::string, int64_t> lastStart;
    for (size_t i = 0; i < trace.size(); ++i)
    {
        const TUpdate &u = trace[i];
        SCOPED_TRACE(u.Update);
        EXPECT_LE(u.Voices, kSoundVoices);
        mostVoices = std::max(mostVoices, u.Voices);
        // Counts updates, not sounds: the line before had every voice in use and something still
        // started.
        if (i > 0 && trace[i - 1].Voices == kSoundVoices && !u.Sounds.empty())
            ++stolen;
        for (const TSound &s : u.Sounds)
        {
            if (lastStart.count(s.Name) > 0)
            {
                // Measured per name. Two starts of one name in the same update differ by 0 and so
                // break any positive gap.
                EXPECT_GE(u.Update - lastStart[s.Name], kSoundRestartGap) << s.Name;
            }
            lastStart[s.Name] = u.Update;
        }
    }
    // Proves the burst really reached the limit; otherwise the upper bound checked in the loop
    // would say little.
    EXPECT_EQ(mostVoices, kSoundVoices);
    EXPECT_GT(stolen, 5) << "sounds went on starting while every voice was busy";
    // The burst drains the ball's health: the gate opens and the speeders come on.
    EXPECT_NE(FirstStart(trace, "gate", 1, 130), nullptr);
    EXPECT_NE(FirstStart(trace, "speeder", 1, 130), nullptr);
}

TEST(SimSounds, NothingPlaysWhileTheViewScrolls)
{
    const std::vector<TUpdate> trace =
        Play("2 ball 0 40 0 0\n10 right-down\n30 right-up\n40 left-down\n", 90);
    int scrolling = 0;
    // Both neighbours must be scrolling, because the update in which the view begins to move may
    // start the scroll sound itself.
    for (size_t i = 1; i < trace.size(); ++i)
        if (trace[i - 1].CameraMoving && trace[i].CameraMoving)
        {
            ++scrolling;
            // The message is built only on failure, when the list has a first element to name.
            EXPECT_TRUE(trace[i].Sounds.empty()) << trace[i].Update << ": " << trace[i].Sounds[0].Name;
        }
    EXPECT_GT(scrolling, 50);
    // The key still held when the view stops starts the swing then.
    int64_t swing = 0;
    // Searching from update 1 also shows that the press at update 10, made and released during the
    // scroll, gave no earlier swing to find.
    EXPECT_NE(FirstStart(trace, "flipper", 1, 90, &swing), nullptr);
    EXPECT_FALSE(trace[swing - 1].CameraMoving);
}

// Over many games of the built-in player, the sounds agree with the state they report.
TEST(SimSounds, TheSoundsOfAWholeSessionMatchItsState)
{
    const std::vector<TUpdate> trace = Play("", 40000, "--autoplay --seed 3");
    const auto started = [](const TUpdate &u, std::initializer_list<const char *> names) {
        for (const TSound &s : u.Sounds)
            for (const char *name : names)
                if (s.Name == name)
                    return true;
        return false;
    };
    int gates = 0, losses = 0, catches = 0;
    for (size_t i = 1; i < trace.size(); ++i)
    {
        const TUpdate &before = trace[i - 1];
        const TUpdate &u = trace[i];
        SCOPED_TRACE(u.Update);
        if (u.GateOpenings > before.GateOpenings)
        {
            ++gates;
            EXPECT_TRUE(started(u, {"gate"}));
            EXPECT_TRUE(started(u, {"speeder"}));
        }
        // Tested before the lost ball, because the last ball is heard as the game over or the new
        // best and not as ball_lost.
        if (u.GamesOver > before.GamesOver)
        {
            EXPECT_TRUE(started(u, {"game_over", "new_best"}));
        }
        else if (u.BallsLost > before.BallsLost)
        {
            ++losses;
            EXPECT_TRUE(started(u, {"ball_lost"}));
        }
        if (u.HoleTimer > 0 && before.HoleTimer <= 0)
        {
            ++catches;
            EXPECT_TRUE(started(u, {"hole_catch"}));
        }
        if (u.CameraMoving && before.CameraMoving)
        {
            EXPECT_TRUE(u.Sounds.empty());
        }
    }
    // The checks in the loop run only when their event occurs, so the session must contain at
    // least one of each.
    EXPECT_GT(gates, 0);
    EXPECT_GT(losses, 0);
    EXPECT_GT(catches, 0);
}
} // namespace
