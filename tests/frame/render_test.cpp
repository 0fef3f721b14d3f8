/*
 * Checks what a rendered frame shows, in two ways: as the overlay texts recorded during a render,
 * and as pixels read back from the frame. The text tests set the game state, or post key messages
 * and run an update, and then compare the lines of one fresh render. The pixel tests render, copy
 * the frame into a TFrame and count the pixels of a given colour inside a rectangle. A frame has
 * to be rendered after each change of state and before it is read, otherwise the old picture is
 * examined.
 */
#include "engine/eng_engine.h"
#include "engine/eng_headless.h"
#include "frame/game.h"
#include "frame/pin_game.h"
#include "presentation/pin_sounds.h"
#include "support/game_fixture.h"
#include "table/pin_ball.h"
#include "table/pin_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class Render : public TGameFixture
{
  protected:
    bool UseOffscreenGL() const override
    {
        // The pixel tests read back what was drawn, so the fixture has to provide a GL surface.
        return true;
    }

    // The overlay's texts with their line positions: "y: text".
    std::vector<std::string> HudLines()
    {
        // Cleared just before the render, so the result holds the texts of this one frame.
        HeadlessClearRecords();
        HeadlessRender();
        std::vector<std::string> lines;
        for (const THeadlessText &t : HeadlessTexts())
        {
            EXPECT_EQ(t.X, 8);
            // The cast drops any fraction of Y, so a shift of less than one unit can go unnoticed.
            lines.push_back(std::to_string(static_cast<int>(t.Y)) + ": " + t.Text);
        }
        return lines;
    }
};

TEST_F(Render, HudLinesBySectionAndNumberForms)
{
    // Section 2 has no health line, and the lines after it move up by 12: lives from 48 to 36,
    // scores from 72 to 60. Health is shown with two decimals, so 7.499 reads 7.50, and the best
    // score with none, so 7.5 reads 8.
    struct
    {
        const char *Name;
        int32_t Section, Lives, Scores;
        float Health;
        // A double, because a float cannot hold 16777217; the overlay shows it as 16777216.
        double Best;
        std::vector<std::string> Lines;
    } cases[] = {
        {"lower part",
         1,
         3,
         1234,
         50,
         0,
         {"12: Press 'R' to restart game", "36: health: 50.00", "48: life: 3", "72: scores: 1234",
          "84: best scores: 0"}},
        {"upper part: no health line",
         2,
         2,
         70,
         12.5f,
         300,
         {"12: Press 'R' to restart game", "36: life: 2", "60: scores: 70", "72: best scores: 300"}},
        {"negative score and fractional health",
         1,
         1,
         -250,
         0.5f,
         7.5,
         {"12: Press 'R' to restart game", "36: health: 0.50", "48: life: 1", "72: scores: -250",
          "84: best scores: 8"}},
        {"best score above 2^24 goes through single precision",
         1,
         3,
         0,
         7.499f,
         16777217,
         {"12: Press 'R' to restart game", "36: health: 7.50", "48: life: 3", "72: scores: 0",
          "84: best scores: 16777216"}},
        {"best score beyond the single-precision range",
         1,
         3,
         0,
         50,
         1e308,
         {"12: Press 'R' to restart game", "36: health: 50.00", "48: life: 3", "72: scores: 0",
          "84: best scores: inf"}},
    };
    // No update runs between setting the values and reading the lines, so play cannot change them
    // first.
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Name);
        Section = c.Section;
        Lives = c.Lives;
        Scores = c.Scores;
        Ball.Health = c.Health;
        BestScores = c.Best;
        EXPECT_EQ(HudLines(), c.Lines);
    }
    Section = 1;
}

TEST_F(Render, TheMKeyTogglesMuteAndASoundOffLineBelowTheOthers)
{
    const struct
    {
        int32_t Section;
        std::vector<std::string> Lines;
    } cases[] = {
        {1,
         {"12: Press 'R' to restart game", "36: health: 50.00", "48: life: 3", "72: scores: 0",
          "84: best scores: 0", "96: sound off"}},
        {2,
         {"12: Press 'R' to restart game", "36: life: 3", "60: scores: 0", "72: best scores: 0",
          "84: sound off"}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Section);
        Section = c.Section;
        // The unmuted overlay is the same list without its last line, "sound off".
        std::vector<std::string> unmuted = c.Lines;
        unmuted.pop_back();
        EXPECT_EQ(HudLines(), unmuted);
        // A release without a press is enough to toggle. The posted message takes effect in the
        // update that follows.
        HeadlessPostMessage(WM_KEYUP, 'M', 0);
        Updates(1);
        EXPECT_TRUE(SoundMuted);
        EXPECT_EQ(HudLines(), c.Lines);
        // Muted, a swing of the bats starts no sound.
        HeadlessPostMessage(WM_KEYDOWN, VK_LEFT, 0);
        Updates(1);
        EXPECT_EQ(LastSoundCount(), 0);
        HeadlessPostMessage(WM_KEYUP, VK_LEFT, 0);
        HeadlessPostMessage(WM_KEYUP, 'M', 0);
        Updates(1);
        EXPECT_FALSE(SoundMuted);
        EXPECT_EQ(HudLines(), unmuted);
        // The M key pressed but not yet released changes nothing.
        HeadlessPostMessage(WM_KEYDOWN, 'M', 0);
        Updates(1);
        EXPECT_FALSE(SoundMuted);
        HeadlessPostMessage(WM_KEYUP, 'M', 0);
        HeadlessPostMessage(WM_KEYUP, 'M', 0);
        Updates(1);
        EXPECT_FALSE(SoundMuted) << "two releases toggle twice";
    }
    // The last case leaves section 2 set, so the lower part is put back.
    Section = 1;
}

// Pixels of the frame, top row first.
struct TFrame
{
    std::vector<uint8_t> Pixels;
    int Width = 0, Height = 0;
    const uint8_t *At(int x, int y) const
    {
        // Four bytes per pixel, row by row: at width 800, pixel (1, 2) starts at byte (2 * 800 +
        // 1) * 4 = 6404. There is no range check, so x and y must lie inside the frame.
        return &Pixels[(static_cast<size_t>(y) * Width + x) * 4];
    }
};

TFrame ReadFrame()
{
    TFrame frame;
    // The call fills in the width and height along with the pixels.
    frame.Pixels = HeadlessReadPixels(frame.Width, frame.Height);
    return frame;
}

// x1 and y1 are exclusive: 360-430 by 70-83 covers 70 * 13 = 910 pixels.
int CountPixels(const TFrame &frame, int x0, int y0, int x1, int y1, bool (*match)(const uint8_t *))
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += match(frame.At(x, y)) ? 1 : 0;
    return n;
}

bool IsRed(const uint8_t *p)
{
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
}

bool IsWallGreen(const uint8_t *p)
{
    // Red and blue must both be in 101-159, which keeps pure green and white out.
    return p[0] > 100 && p[0] < 160 && p[1] > 200 && p[2] > 100 && p[2] < 160;
}

TEST_F(Render, HudIsRedAtTheTopLeftAndTheGateIsDrawnOnlyWhileClosed)
{
    HeadlessRender();
    TFrame frame = ReadFrame();
    ASSERT_EQ(frame.Width, 800);
    ASSERT_EQ(frame.Height, 600);
    EXPECT_GT(CountPixels(frame, 0, 0, 250, 20, IsRed), 30);   // "Press 'R' to restart game"
    EXPECT_EQ(CountPixels(frame, 600, 0, 800, 100, IsRed), 0); // nothing red far from the text
    // The gate: y = 31 is pixel row 300 - 8 * 28 = 76; its outline rows are 72 and 80. Columns 360-430 cross
    // no other wall.
    EXPECT_GT(CountPixels(frame, 360, 70, 430, 83, IsWallGreen), 100);

    OpenGate(Map);
    HeadlessRender();
    frame = ReadFrame();
    EXPECT_EQ(CountPixels(frame, 360, 70, 430, 83, IsWallGreen), 0);
    CloseGate(Map);
    HeadlessRender();
    frame = ReadFrame();
    EXPECT_GT(CountPixels(frame, 360, 70, 430, 83, IsWallGreen), 100);
}

// F3 shows Box2D's view of the shapes over the frame on its release and hides it on the next; a press alone
// changes nothing. The view shows what the table does not draw, such as the bumpers' solid cores.
TEST_F(Render, F3ReleaseShowsAndHidesThePhysicsView)
{
    ASSERT_FALSE(DebugViewShown);
    // The only update in this test. Later changes go straight to OnMessage, so the table stands
    // still and any difference between frames comes from the view alone.
    Updates(1);
    HeadlessRender();
    const TFrame hidden = ReadFrame();

    OnMessage(WM_KEYDOWN, VK_F3, 0);
    HeadlessRender();
    EXPECT_EQ(ReadFrame().Pixels, hidden.Pixels) << "a press alone showed the view";

    OnMessage(WM_KEYUP, VK_F3, 0);
    EXPECT_TRUE(DebugViewShown);
    HeadlessRender();
    const TFrame shown = ReadFrame();
    int changed = 0;
    // Compares bytes, not pixels, so one pixel can count several times.
    for (size_t i = 0; i < shown.Pixels.size(); ++i)
        changed += shown.Pixels[i] != hidden.Pixels[i] ? 1 : 0;
    EXPECT_GT(changed, 100);
    // The core of bumper 2 at (-4, 6), radius 2.1 / 1.1, lies inside its drawn sensor circle (pixel centre
    // (368, 276), radius 16.8 against 15.3).
    EXPECT_GT(CountPixels(shown, 355, 263, 382, 290, IsWallGreen),
              CountPixels(hidden, 355, 263, 382, 290, IsWallGreen) + 20);

    OnMessage(WM_KEYUP, VK_F3, 0);
    EXPECT_FALSE(DebugViewShown);
    HeadlessRender();
    EXPECT_EQ(ReadFrame().Pixels, hidden.Pixels);
}
} // namespace
