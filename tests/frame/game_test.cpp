/*
 * Posts window messages to the headless engine, runs an update and looks at what the game made of
 * them: the two flipper flags, the score and the list of saved screenshots. Messages have no
 * effect to check until Updates has run, so the tests post first and update next. A last test
 * checks the naming of screenshots directly, without a game.
 */
#include "engine/eng_engine.h"
#include "engine/eng_headless.h"
#include "engine/eng_paths.h"
#include "frame/game.h"
#include "frame/pin_game.h"
#include "support/game_fixture.h"
#include "table/pin_ball.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

namespace
{
// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class Messages : public TGameFixture
{
};

struct TMessage
{
    int32_t Id, WParam;
};

TEST_F(Messages, InputTable)
{
    struct
    {
        const char *Name;
        std::vector<TMessage> Sent;
        bool Left, Right;
    } cases[] = {
        {"left key down", {{WM_KEYDOWN, VK_LEFT}}, true, false},
        {"right key down", {{WM_KEYDOWN, VK_RIGHT}}, false, true},
        {"left key down and up", {{WM_KEYDOWN, VK_LEFT}, {WM_KEYUP, VK_LEFT}}, false, false},
        {"right key down and up", {{WM_KEYDOWN, VK_RIGHT}, {WM_KEYUP, VK_RIGHT}}, false, false},
        {"left button", {{WM_LBUTTONDOWN, 0}}, true, false},
        {"left button up", {{WM_LBUTTONDOWN, 0}, {WM_LBUTTONUP, 0}}, false, false},
        {"right button", {{WM_RBUTTONDOWN, 1}}, false, true},
        {"right button up", {{WM_RBUTTONDOWN, 0}, {WM_RBUTTONUP, 0}}, false, false},
        // The key and the button of a side share one flag: the first release of either clears it.
        {"key held, button released",
         {{WM_KEYDOWN, VK_LEFT}, {WM_LBUTTONDOWN, 0}, {WM_LBUTTONUP, 0}},
         false,
         false},
        {"auto-repeat sets it again",
         {{WM_KEYDOWN, VK_LEFT}, {WM_LBUTTONDOWN, 0}, {WM_LBUTTONUP, 0}, {WM_KEYDOWN, VK_LEFT}},
         true,
         false},
        {"key up of another key", {{WM_KEYDOWN, VK_RIGHT}, {WM_KEYUP, VK_LEFT}}, false, true},
        {"key down of up arrow", {{WM_KEYDOWN, VK_UP}}, false, false},
        {"mouse move", {{0x200, 0}}, false, false},
        {"right key up with left held", {{WM_KEYDOWN, VK_LEFT}, {WM_KEYUP, VK_RIGHT}}, true, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // All rows run in one game, so a flag left set by the row before must be cleared first.
        LeftPressed = RightPressed = false;
        for (const TMessage &m : c.Sent)
            HeadlessPostMessage(m.Id, m.WParam, 0);
        // A single update has to work through the whole row, up to four messages, in the order
        // sent.
        Updates(1);
        EXPECT_EQ(LeftPressed, c.Left);
        EXPECT_EQ(RightPressed, c.Right);
    }
}

TEST_F(Messages, RAndPrintScreenActOnReleaseOnly)
{
    // A score other than 0, so that the restart on releasing R shows as a change.
    Scores = 55;
    HeadlessPostMessage(WM_KEYDOWN, 'R', 0);
    HeadlessPostMessage(WM_KEYDOWN, VK_SNAPSHOT, 0);
    Updates(1);
    EXPECT_EQ(Scores, 55);
    EXPECT_TRUE(HeadlessScreenshots().empty());

    HeadlessPostMessage(WM_KEYUP, VK_SNAPSHOT, 0);
    HeadlessPostMessage(WM_KEYUP, 'R', 0);
    Updates(1);
    EXPECT_EQ(Scores, 0);
    ASSERT_EQ(HeadlessScreenshots().size(), 1u);
    // rfind from position 0 tests for a prefix; the rest of the name depends on the clock.
    EXPECT_EQ(HeadlessScreenshots()[0].rfind("../screenshots/prototype_", 0), 0u);
}

// An installed copy saves into the user's pictures folder, created by the first screenshot.
TEST_F(Messages, PrintScreenCreatesTheChosenScreenshotFolder)
{
    // These settings are global. The destructor puts them back even when a failed assertion leaves
    // the test early, so that later tests find the usual folder.
    struct TScopedScreenshotFolder
    {
        explicit TScopedScreenshotFolder(const std::string &folder)
        {
            ScreenshotFolder = folder;
            CreateScreenshotFolder = true;
        }
        ~TScopedScreenshotFolder()
        {
            ScreenshotFolder = "../screenshots/";
            CreateScreenshotFolder = false;
        }
    };
    const std::filesystem::path folder = Dir / "Pictures" / "pinclimb";
    // The slash is needed because the file name is put directly behind the folder text.
    TScopedScreenshotFolder scoped(folder.string() + "/");
    HeadlessPostMessage(WM_KEYUP, VK_SNAPSHOT, 0);
    Updates(1);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    ASSERT_EQ(HeadlessScreenshots().size(), 1u);
    EXPECT_EQ(HeadlessScreenshots()[0].rfind(folder.string() + "/prototype_", 0), 0u)
        << HeadlessScreenshots()[0];
}

TEST(ScreenshotName, NumbersWithoutLeadingZerosDownToTheSecond)
{
    // One-digit values show the missing zeros, and a second of 0 still appears as a digit.
    EXPECT_EQ(ScreenshotName(2026, 1, 5, 7, 3, 0), "../screenshots/prototype_2026.1.5-7.3.0.tga");
    EXPECT_EQ(ScreenshotName(2026, 12, 31, 23, 59, 59), "../screenshots/prototype_2026.12.31-23.59.59.tga");
}
} // namespace
