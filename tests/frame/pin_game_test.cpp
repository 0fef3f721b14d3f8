/*
 * Plays the pinball rules without a window and checks the game's global state after a known number
 * of updates. A test sets globals such as Lives, Scores and the ball's position, posts a key
 * message or sets a key where needed, runs Updates(n), then reads the section, camera, score and
 * settings file. Update counts matter, because the update that starts a scroll is separate from
 * the 60 that move the view. The last test starts and stops its own sessions to carry best scores
 * across tables in one settings folder.
 */
#include "engine/eng_engine.h"
#include "engine/eng_headless.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_game.h"
#include "physics/eng_box2d.h"
#include "presentation/eng_particles.h"
#include "support/game_fixture.h"
#include "table/pin_ball.h"
#include "table/pin_contact_listener.h"
#include "table/pin_flipper.h"
#include "table/pin_map.h"
#include "tools/sim_session.h"

#include <box2d/box2d.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace
{
class GameRules : public TGameFixture
{
  protected:
    // Every save replaces the file with a new one, so an unchanged inode means nothing was written.
    ino_t Inode(const char *name) const
    {
        struct stat st
        {
        };
        stat((Dir / name).c_str(), &st);
        return st.st_ino;
    }
};

TEST_F(GameRules, SetupBuildsTheGameWithTheBallAsleepAtItsStart)
{
    EXPECT_EQ(Lives, 3);
    EXPECT_EQ(Section, 1);
    EXPECT_EQ(FlipperMask, 0b11);
    EXPECT_FALSE(GateOpen(Map));
    // Box2D does not apply gravity to a sleeping body, so even after 600 updates the position can
    // be compared exactly with the start.
    Updates(600);
    EXPECT_FALSE(Ball.Body->IsAwake());
    EXPECT_EQ(Ball.Body->GetPosition(), b2Vec2(5, -23));
    EXPECT_EQ(Ball.Health, 50);
}

TEST_F(GameRules, BallAboveThirtyFiveScrollsUpForExactlySixtyUpdatesWhileNothingMoves)
{
    OpenGate(Map);
    PlaceBall(0, 36, 0, 0);
    Updates(1);
    EXPECT_EQ(Section, 2);
    EXPECT_TRUE(CameraMoving);
    EXPECT_EQ(CameraTargetY, -60);
    // Taken after the update that starts the scroll, so the loop covers just the 60 scroll steps.
    // Exact comparison works because the physics stands still during them.
    const b2Vec2 ballAtStart = Ball.Body->GetPosition();
    const float batAngle = Flippers[0].Joint->GetJointAngle();
    for (int i = 1; i <= 60; ++i)
    {
        SCOPED_TRACE(i);
        Updates(1);
        EXPECT_EQ(CameraY, -i);
        EXPECT_EQ(CameraMoving, i < 60);
        EXPECT_EQ(Ball.Body->GetPosition(), ballAtStart);
        EXPECT_EQ(Flippers[0].Joint->GetJointAngle(), batAngle);
    }
    EXPECT_EQ(UpperReached, 1);
}

TEST_F(GameRules, BallBelowThirtyInTheUpperPartScrollsDownAndClosesTheGate)
{
    OpenGate(Map);
    PlaceBall(0, 36, 0, 0);
    // One update starts the scroll and 60 more take the view from 0 to -60. The asserts stop the
    // test here if the trip up failed, since the way down starts from that state.
    Updates(61);
    ASSERT_EQ(Section, 2);
    ASSERT_FALSE(CameraMoving);
    PlaceBall(0, 29.5f, 0, -1);
    Updates(1);
    EXPECT_EQ(Section, 1);
    EXPECT_TRUE(CameraMoving);
    EXPECT_EQ(CameraTargetY, 0);
    EXPECT_FALSE(GateOpen(Map));
    Updates(60);
    EXPECT_EQ(CameraY, 0);
    EXPECT_FALSE(CameraMoving);
}

TEST_F(GameRules, TheBandBetweenThirtyAndThirtyFiveChangesNothing)
{
    OpenGate(Map);
    // Going up takes a height above 35 and going down one below 30. At 33 neither applies, so a
    // ball hovering near one limit does not make the view swing back and forth.
    PlaceBall(0, 33, 0, 0);
    Updates(1);
    EXPECT_EQ(Section, 1);
    EXPECT_FALSE(CameraMoving);
}

TEST_F(GameRules, RestartDuringAScrollUpPlacesTheViewOnTheLowerPartAtOnce)
{
    OpenGate(Map);
    PlaceBall(0, 36, 0, 0);
    Updates(21); // the update that starts the scroll, then 20 scroll steps
    ASSERT_EQ(CameraY, -20);
    // The release of R restarts, not its press. It is handled even while a scroll is running, and
    // the view jumps from -20 to 0 in that one update instead of scrolling back.
    HeadlessPostMessage(WM_KEYUP, 'R', 0);
    Updates(1);
    EXPECT_EQ(Section, 1);
    EXPECT_EQ(CameraTargetY, 0);
    EXPECT_EQ(CameraY, 0);
    EXPECT_FALSE(CameraMoving);
    EXPECT_EQ(Ball.Body->GetPosition(), b2Vec2(5, -23));
}

TEST_F(GameRules, BallLossBounds)
{
    // The limits themselves still count as in play: x = 25 and y = -31 are kept, 25.01 and -31.01
    // are lost. There is no upper limit, as y = 100 shows.
    struct
    {
        float X, Y;
        bool Lost;
    } cases[] = {
        {25, 0, false},     {-25, 0, false},    {0, -31, false}, {25.01f, 0, true},
        {-25.01f, 0, true}, {0, -31.01f, true}, {0, 100, false}, {24.99f, -30.99f, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y);
        // The ball is moved and judged without an update in between, so no physics step can shift
        // it off the tested value.
        Ball.Body->SetTransform(b2Vec2(c.X, c.Y), 0);
        EXPECT_EQ(BallIsLost(), c.Lost);
    }
}

TEST_F(GameRules, LostBallCostsALifeKeepsTheScoreAndBringsAFreshBall)
{
    Scores = 1234;
    // The open gate and the health of 7 differ from a fresh ball's state, so the checks below
    // prove that both were reset.
    OpenGate(Map);
    Ball.Health = 7;
    PlaceBall(0, -40, 0, -1);
    Updates(1);
    EXPECT_EQ(Lives, 2);
    EXPECT_EQ(Scores, 1234);
    EXPECT_EQ(BallsLost, 1);
    EXPECT_FALSE(GateOpen(Map));
    EXPECT_EQ(Ball.Health, 50);
    EXPECT_EQ(Ball.Body->GetPosition(), b2Vec2(5, -23));
    EXPECT_FALSE(Ball.Body->IsAwake());
    // The view already rests on the lower part: the scroll ends in the next update without moving it.
    EXPECT_TRUE(CameraMoving);
    Updates(1);
    EXPECT_FALSE(CameraMoving);
    EXPECT_EQ(CameraY, 0);
}

TEST_F(GameRules, TheThirdLostBallRestartsTheGameInTheSameUpdate)
{
    // One life left stands for two balls already lost. The 700 points must reach BestScores before
    // the restart sets Scores to 0.
    Lives = 1;
    Scores = 700;
    PlaceBall(0, -40, 0, -1);
    Updates(1);
    EXPECT_EQ(Lives, 3);
    EXPECT_EQ(Scores, 0);
    EXPECT_EQ(GamesOver, 1);
    EXPECT_EQ(BestScores, 700);
    EXPECT_THAT(ReadFile("system.ini"), testing::HasSubstr("max=700"));
}

TEST_F(GameRules, BestScoreIsSavedOnlyAtGameOverAndOnlyWhenStrictlyHigher)
{
    // R and Escape never save.
    Scores = 900;
    HeadlessPostMessage(WM_KEYUP, 'R', 0);
    Updates(2); // the restart, then the end of its scroll
    EXPECT_EQ(BestScores, 0);
    EXPECT_THAT(ReadFile("system.ini"), testing::HasSubstr("max=0"));

    // The rows run in order on one game, each starting from the best score the row before left.
    // After 500 is stored, a second 500 and a 300 write nothing, while 501 does.
    struct
    {
        int32_t Score;
        double BestAfter;
        bool Writes;
        const char *File;
    } gameOvers[] = {
        {0, 0, false, "max=0"},       {500, 500, true, "max=500"}, {500, 500, false, "max=500"},
        {300, 500, false, "max=500"}, {501, 501, true, "max=501"},
    };
    for (const auto &g : gameOvers)
    {
        SCOPED_TRACE(g.Score);
        const ino_t before = Inode("system.ini");
        Lives = 1;
        Scores = g.Score;
        PlaceBall(0, -40, 0, -1);
        Updates(2); // the game over, then the end of the restart's scroll
        EXPECT_EQ(BestScores, g.BestAfter);
        EXPECT_THAT(ReadFile("system.ini"), testing::HasSubstr(g.File));
        EXPECT_EQ(Inode("system.ini") != before, g.Writes);
    }
    // Escape ends the game with 5000 points on the board, yet the file keeps the 501 of the last
    // row.
    HeadlessSetKey(VK_ESCAPE, true);
    Scores = 5000;
    Updates(1);
    EXPECT_TRUE(HeadlessQuitRequested());
    EXPECT_THAT(ReadFile("system.ini"), testing::HasSubstr("max=501"));
}

TEST_F(GameRules, AFailedBestScoreSaveIsReportedAndPlayGoesOn)
{
    // Nothing creates this folder, so the save at game over has to fail. The trailing slash is
    // needed because the file name is appended directly.
    SettingsDir = (Dir / "missing").string() + "/";
    Lives = 1;
    Scores = 800;
    PlaceBall(0, -40, 0, -1);
    testing::internal::CaptureStderr();
    Updates(1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, testing::HasSubstr("Unable to write to " + (Dir / "missing").string() + "/system.ini"));
    EXPECT_EQ(Lives, 3);
    Updates(10);
    EXPECT_FALSE(HeadlessQuitRequested());
}

TEST_F(GameRules, EscapeDuringAScrollStillEndsTheLoop)
{
    // The scroll state is set by hand, without moving the ball, to show that Escape is also
    // noticed in an update that scrolls.
    CameraMoving = true;
    CameraTargetY = -60;
    HeadlessSetKey(VK_ESCAPE, true);
    Updates(1);
    EXPECT_TRUE(HeadlessQuitRequested());
}

TEST_F(GameRules, RestartRebuildsTheWorldWithTheSameBodies)
{
    // Reads World afresh on each call, because a restart replaces the world and a body list kept
    // from before would be stale.
    const auto countBodies = [] {
        int n = 0;
        for (const b2Body *b = World->GetBodyList(); b != nullptr; b = b->GetNext())
            ++n;
        return n;
    };
    const int bodies = countBodies();
    for (int i = 0; i < 5; ++i)
    {
        Scores = 10;
        RestartGame();
        EXPECT_EQ(countBodies(), bodies);
        EXPECT_EQ(ContactListener->Count, 0);
        EXPECT_EQ(Lives, 3);
        EXPECT_EQ(Scores, 0);
    }
}

// Games on tables called alpha, beta and classic (the built-in table's name) sharing one settings folder.
TEST(BestScorePerTable, EachTableKeepsItsOwnAndTheBuiltInTablesMaxIsLeftAlone)
{
    const TTempFolder folder;
    // Order matters: the second alpha game scores 200 but starts from the 500 the first one saved.
    // The line breaks around max=0 make the match cover a whole line, so neither max.alpha=500 nor
    // max=100 can pass for it.
    struct
    {
        const char *Table;
        int32_t Score;
        double BestAtStart, BestAfter;
        const char *Max; // the built-in table's line, untouched by the others
    } games[] = {
        {"alpha", 500, 0, 500, "\nmax=0\n"},     {"beta", 300, 0, 300, "\nmax=0\n"},
        {"alpha", 200, 500, 500, "\nmax=0\n"},   {"beta", 400, 300, 400, "\nmax=0\n"},
        {"classic", 100, 0, 100, "\nmax=100\n"},
    };
    for (const auto &g : games)
    {
        SCOPED_TRACE(std::string(g.Table) + " " + std::to_string(g.Score));
        TTableDesc table = BuiltInTable();
        table.Name = g.Table;
        // The table has to be current before the session starts, since the best score checked
        // right after the start is the one stored for that table.
        SetCurrentTable(table);
        StartSession(folder.Path().string(), 1, false);
        EXPECT_EQ(BestScores, g.BestAtStart);
        Lives = 1;
        Scores = g.Score;
        Ball.Body->SetTransform(b2Vec2(0, -40), 0);
        Ball.Body->SetLinearVelocity(b2Vec2(0, -1));
        HeadlessUpdate();
        EXPECT_EQ(GamesOver, 1);
        EXPECT_EQ(BestScores, g.BestAfter);
        StopSession();
        std::ifstream file(folder.Path() / "system.ini");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_THAT(text, testing::HasSubstr(g.Max));
    }
    // The current table outlives this test, so the built-in one is put back for tests that run
    // later in the process.
    SetCurrentTable(BuiltInTable());
    std::ifstream file(folder.Path() / "system.ini");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_THAT(text, testing::HasSubstr("max.alpha=500\n"));
    EXPECT_THAT(text, testing::HasSubstr("max.beta=400\n"));
}
} // namespace
