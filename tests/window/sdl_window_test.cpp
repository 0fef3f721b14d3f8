// The game in the SDL window back end of this process, under an Xvfb the test starts: SDL events pushed
// into the window's queue go through the same translation as a real window's (focus, keys, gamepads).
#include "engine/eng_engine.h"
#include "engine/eng_gl.h"
#include "engine/eng_screenshot.h"
#include "engine/eng_sdl_common.h"
#include "engine/eng_sdl_present.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_game.h"
#include "support/file_text.h"
#include "support/sdl_events.h"
#include "support/xvfb_server.h"
#include "table/pin_ball.h"
#include "table/pin_flipper.h"

#include <SDL.h>
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// What the game showed after an update.
struct TSeen
{
    bool Paused, Left, Right;
    float BallX, BallY, FlipperAngle;
    int Width, Height;
};

// Events pushed before given updates, and the game's state seen after each one.
std::map<int64_t, std::vector<SDL_Event>> Script;
std::vector<TSeen> Seen;

void ScriptedUpdate()
{
    const int64_t next = static_cast<int64_t>(Seen.size()) + 1;
    OnUpdate();
    const b2Vec2 ball = Ball.Body->GetPosition();
    Seen.push_back({Paused, LeftPressed, RightPressed, ball.x, ball.y, Flippers[0].Joint->GetJointAngle(),
                    EngineWindow->Width(), EngineWindow->Height()});
    // The window resized by its user: the game goes on seeing its 800 x 600 frame.
    if (next == 5)
        SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 1000, 600);
    // Pushed now, polled before the next update as a window's events are.
    if (const auto events = Script.find(next + 1); events != Script.end())
        for (SDL_Event event : events->second)
            SDL_PushEvent(&event);
}

class SdlWindow : public testing::Test
{
  protected:
    void SetUp() override
    {
        if (!fs::exists("/usr/bin/Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed";
        char pattern[] = "/tmp/pinclimb_window_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
        Server.emplace(Folder);
        ASSERT_GE(Server->Display, 0) << Server->Errors();
        const std::string name = ":" + std::to_string(Server->Display);
        ASSERT_EQ(setenv("DISPLAY", name.c_str(), 1), 0);
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        SettingsDir = Folder.string() + "/";
        PhysicsSettingsFile = "physics.ini";
        SystemSettingsFile = "system.ini";
        FixedRandomSeed = 1;
        Script.clear();
        Seen.clear();
    }

    void TearDown() override
    {
        Server.reset();
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }

    // Runs the game with the scripted events until it quits (or maxUpdates, as a safety net).
    void Play(int64_t maxUpdates)
    {
        exInit(&Engine, (Folder / "log.txt").c_str(), 0);
        GameOpen();
        Engine->RegisterCallback(kCallbackUpdate, ScriptedUpdate);
        Script[maxUpdates].push_back(KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
        Engine->RunMainLoop(60);
        exFree();
        FreeGame();
    }

    fs::path Folder;
    std::optional<TXvfbServer> Server;
};

// Events pushed after update n - 1 are polled before update n, or a few updates later when a slow frame made
// the loop catch up (at most kLoopMaxCatchUp updates per pass): each effect is checked 5 updates on, and
// the state before it just before the update the events were meant for.
TEST_F(SdlWindow, FocusKeysAndGamepadsReachTheGameThroughTheWindowsEvents)
{
    Script[10] = {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)};
    Script[20] = {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)};
    Script[30] = {KeyEvent(SDL_KEYDOWN, SDLK_p, SDL_SCANCODE_P), KeyEvent(SDL_KEYUP, SDLK_p, SDL_SCANCODE_P)};
    Script[40] = {WindowEvent(SDL_WINDOWEVENT_MINIMIZED)};
    Script[50] = {WindowEvent(SDL_WINDOWEVENT_RESTORED), KeyEvent(SDL_KEYUP, SDLK_p, SDL_SCANCODE_P)};
    Script[60] = {PadButtonEvent(7, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true)};
    Script[80] = {PadButtonEvent(7, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false)};
    Script[90] = {PadAxisEvent(7, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000)};
    Script[100] = {PadAxisEvent(7, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0)};
    Script[110] = {PadButtonEvent(7, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true)};
    Script[120] = {PadRemovedEvent(7)};
    Script[130] = {PadButtonEvent(9, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true)};
    Script[140] = {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)};
    Script[150] = {PadButtonEvent(8, SDL_CONTROLLER_BUTTON_BACK, true)};
    Play(400);

    // Back quits: no update runs after the pass that delivered it.
    ASSERT_GE(Seen.size(), 149u) << ReadWholeFile(Folder / "log.txt");
    ASSERT_LE(Seen.size(), 155u) << ReadWholeFile(Folder / "log.txt");
    const auto at = [](int update) { return Seen[static_cast<size_t>(update - 1)]; };
    struct TCase
    {
        int Update;
        bool Paused, Left, Right;
    };
    const TCase cases[] = {
        {9, false, false, false},
        {15, true, false, false},
        {25, true, false, false},
        {29, true, false, false},
        {35, false, false, false},
        {45, true, false, false},
        {55, false, false, false},
        {65, false, true, false},
        {79, false, true, false},
        {85, false, false, false},
        {95, false, false, true},
        {105, false, false, false},
        {115, false, true, false},
        {125, false, false, false},
        {135, false, false, true},
        // Losing the focus lets go of what a pad held.
        {145, true, false, false},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Update);
        EXPECT_EQ(at(c.Update).Paused, c.Paused);
        EXPECT_EQ(at(c.Update).Left, c.Left);
        EXPECT_EQ(at(c.Update).Right, c.Right);
    }
    for (const TSeen &seen : Seen)
    {
        EXPECT_EQ(seen.Width, 800);
        EXPECT_EQ(seen.Height, 600);
    }
    // Paused from update 15 to 29 at least: nothing of play moves.
    for (int update = 15; update < 30; ++update)
    {
        EXPECT_EQ(at(update).BallX, at(15).BallX);
        EXPECT_EQ(at(update).BallY, at(15).BallY);
    }
    // The gamepad's left shoulder swings the flipper as the left arrow does.
    EXPECT_NE(at(79).FlipperAngle, at(59).FlipperAngle);
    const std::string log = ReadWholeFile(Folder / "log.txt");
    EXPECT_NE(log.find("gamepad 7 unplugged"), std::string::npos) << log;
    EXPECT_NE(log.find("play paused"), std::string::npos);
    EXPECT_NE(log.find("window 1000 x 600"), std::string::npos);
}

// The window's presentation with a real OpenGL context (SDL's offscreen driver): whatever the window held
// before, the bars end up black, and the game's drawing (here a white clear) covers the frame's rectangle
// and nothing else.
TEST(SdlPresent, BarsAreBlackAndTheFrameLandsInItsRectangle)
{
    struct TCase
    {
        int Width, Height;
    };
    const TCase cases[] = {{800, 600}, {1920, 1080}, {1000, 600}, {640, 480}, {700, 900}};
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    std::string error;
    ASSERT_TRUE(SdlStartVideo(error)) << error;
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        TSdlGLWindow window;
        ASSERT_TRUE(SdlCreateGLWindow(window, "present", c.Width, c.Height, error)) << error;
        glViewport(0, 0, c.Width, c.Height);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        TPresentRect rect;
        PresentBegin(window.Window, 800, 600, rect);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        PresentEnd();
        const std::vector<uint8_t> pixels = ReadFrame(c.Width, c.Height, 3);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(c.Width) * c.Height * 3);
        EXPECT_EQ(rect.Width == c.Width || rect.Height == c.Height, true);
        size_t white = 0, black = 0;
        bool inside = true;
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x)
            {
                const uint8_t *p = &pixels[(static_cast<size_t>(y) * c.Width + x) * 3];
                // Rows are top first here; the rectangle is counted from the bottom.
                const int fromBottom = c.Height - 1 - y;
                const bool inFrame = x >= rect.X && x < rect.X + rect.Width && fromBottom >= rect.Y &&
                                     fromBottom < rect.Y + rect.Height;
                if (p[0] == 255 && p[1] == 255 && p[2] == 255)
                    ++white;
                else if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                    ++black;
                if ((p[0] == 255 && p[1] == 255 && p[2] == 255) != inFrame)
                    inside = false;
            }
        EXPECT_EQ(white, static_cast<size_t>(rect.Width) * rect.Height);
        EXPECT_EQ(white + black, static_cast<size_t>(c.Width) * c.Height);
        EXPECT_TRUE(inside);
        SdlDestroyGLWindow(window);
    }
    SdlStopVideo();
}
} // namespace
