/*
 * Runs the engine without an OpenGL context and checks the order of its callbacks and the calls it
 * records. The callbacks append to the global Seen, which the tests compare with an expected list.
 * Updates are driven either by hand, with HeadlessInit, HeadlessUpdate and HeadlessFree, or by
 * RunMainLoop, where a hook decides before each update whether to go on. exInit has to come before
 * callbacks are registered, since it sets Engine.
 */
#include "engine/eng_engine.h"
#include "engine/eng_gl.h"
#include "engine/eng_headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// What the callbacks saw, in order.
std::vector<std::string> Seen;
// Makes RecordUpdate quit on Escape. It outlives a test, so SetUp resets it.
bool QuitOnEscape = false;

void RecordUpdate()
{
    // The count rises only after the callback returns: during the first update it is still 0,
    // hence the 1 added.
    Seen.push_back("update " + std::to_string(HeadlessUpdateCount() + 1) +
                   (EngineInput->KeyDown(VK_LEFT) ? " left" : ""));
    if (QuitOnEscape && EngineInput->KeyDown(VK_ESCAPE))
        Engine->Quit();
}

void RecordRender()
{
    // No expected list holds this entry, so a render without a context makes a comparison fail.
    Seen.push_back("render");
}

void RecordInit()
{
    Seen.push_back("init");
}

void RecordFree()
{
    Seen.push_back("free");
}

void RecordMessage(int32_t message, int32_t wParam, int32_t lParam)
{
    // The message number is written in decimal, so WM_KEYDOWN (0x100) reads 256.
    Seen.push_back("message " + std::to_string(message) + " " + std::to_string(wParam) + " " +
                   std::to_string(lParam));
}

class HeadlessEngine : public testing::Test
{
  protected:
    void SetUp() override
    {
        Seen.clear();
        QuitOnEscape = false;
        exInit(&Engine, "log.txt", 0);
        Engine->RegisterCallback(kCallbackUpdate, RecordUpdate);
        Engine->RegisterCallback(kCallbackRender, RecordRender);
        Engine->RegisterCallback(kCallbackInit, RecordInit);
        Engine->RegisterCallback(kCallbackFree, RecordFree);
        Engine->RegisterCallback(kCallbackMessage, RecordMessage);
    }

    void TearDown() override
    {
        // Also drops the loop hook a test has set, which would otherwise reach into the next one.
        exFree();
    }
};

TEST_F(HeadlessEngine, ExInitDeliversTheInterfacesWithoutAnyOpenGL)
{
    EXPECT_NE(Engine, nullptr);
    EXPECT_NE(EngineWindow, nullptr);
    EXPECT_NE(EngineRender, nullptr);
    EXPECT_NE(EngineInput, nullptr);
    EXPECT_NE(EngineTextures, nullptr);
    EngineWindow->Open("pinball", 0);
    EngineWindow->SetMode(0, 800, 600, 32, 75);
    EXPECT_EQ(EngineWindow->Width(), 800);
    EXPECT_EQ(EngineWindow->Height(), 600);
    EXPECT_FALSE(GLAvailable());
    // Starting at -1 shows that the zeros below were written by the call.
    int width = -1, height = -1;
    EXPECT_TRUE(HeadlessReadPixels(width, height).empty());
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

TEST_F(HeadlessEngine, MessagesArriveInOrderBeforeTheNextUpdate)
{
    HeadlessInit();
    HeadlessPostMessage(WM_KEYDOWN, VK_LEFT, 1);
    HeadlessPostMessage(WM_LBUTTONUP, 0, 7);
    HeadlessUpdate();
    HeadlessUpdate();
    HeadlessPostMessage(WM_KEYUP, 'R', 2);
    HeadlessUpdate();
    HeadlessFree();
    // 37 is VK_LEFT and 82 is 'R'. "update 1" lacks " left" although a WM_KEYDOWN for that key
    // came before it: posted messages reach the callback but do not change KeyDown, which
    // HeadlessSetKey does.
    const std::vector<std::string> expected = {"init",     "message 256 37 1", "message 514 0 7", "update 1",
                                               "update 2", "message 257 82 2", "update 3",        "free"};
    EXPECT_EQ(Seen, expected);
    EXPECT_EQ(HeadlessUpdateCount(), 3);
}

TEST_F(HeadlessEngine, KeyDownFollowsHeldKeysAndLatchesQuickTaps)
{
    HeadlessSetKey(VK_LEFT, true);
    HeadlessUpdate();
    HeadlessUpdate();
    HeadlessSetKey(VK_LEFT, false);
    HeadlessUpdate();
    // Pressed and released before update 4, the key is still seen there once and is up again in
    // update 5. The release before update 3 shows at once, because update 1 had already used up
    // the latch of that press.
    HeadlessSetKey(VK_LEFT, true);
    HeadlessSetKey(VK_LEFT, false);
    HeadlessUpdate();
    HeadlessUpdate();
    const std::vector<std::string> expected = {"update 1 left", "update 2 left", "update 3", "update 4 left",
                                               "update 5"};
    EXPECT_EQ(Seen, expected);
}

TEST_F(HeadlessEngine, RunMainLoopAsksTheHookBeforeEachUpdate)
{
    std::vector<int64_t> asked;
    // The hook gets the number of the update about to run. Refusing 4 ends the loop, so four
    // numbers are asked but three updates run.
    HeadlessSetLoopHook([&asked](int64_t update) {
        asked.push_back(update);
        return update <= 3;
    });
    Engine->RunMainLoop(60);
    const std::vector<std::string> expected = {"init", "update 1", "update 2", "update 3", "free"};
    EXPECT_EQ(Seen, expected);
    EXPECT_EQ(asked, (std::vector<int64_t>{1, 2, 3, 4}));
}

TEST_F(HeadlessEngine, QuitInAnUpdateEndsTheLoopAfterThatUpdate)
{
    QuitOnEscape = true;
    HeadlessSetLoopHook([](int64_t update) {
        if (update == 3)
            HeadlessSetKey(VK_ESCAPE, true);
        // The limit ends the loop after 99 updates even if Quit has no effect, so a failure cannot
        // hang the test.
        return update < 100;
    });
    Engine->RunMainLoop(60);
    const std::vector<std::string> expected = {"init", "update 1", "update 2", "update 3", "free"};
    EXPECT_EQ(Seen, expected);
    EXPECT_TRUE(HeadlessQuitRequested());
}

TEST_F(HeadlessEngine, WithoutAContextNothingIsRenderedButCallsAreRecorded)
{
    // Rendering is asked for, yet the expected list has no "render", since there is no context to
    // draw with.
    HeadlessSetRenderEachUpdate(true);
    HeadlessSetLoopHook([](int64_t update) { return update <= 2; });
    Engine->RunMainLoop(60);
    EXPECT_EQ(Seen, (std::vector<std::string>{"init", "update 1", "update 2", "free"}));

    // The interfaces stay usable after the loop has ended, until exFree.
    EngineRender->Clear(true, true, false);
    EngineRender->Set2DView(0, 0, 800, 600);
    EngineRender->TextOut(0, "scores: 10", 8, 36);
    EngineRender->SaveScreenshot("../screenshots/prototype_2024.1.2-3.4.tga");
    const uint32_t pixels[] = {0xFF0000FFu, 0xFF00FF00u};
    const int first =
        EngineTextures->CreateTexture("data\\textures\\speeder.png", 0x8058, 0x1908, 2, 1, pixels, 0, 1, 0);
    // The same name gives the same texture number again, but the call is still recorded, hence
    // three records for two textures.
    const int again =
        EngineTextures->CreateTexture("data\\textures\\speeder.png", 0x8058, 0x1908, 2, 1, pixels, 0, 1, 0);
    const int other = EngineTextures->CreateTexture("other", 0x8058, 0x1908, 2, 1, pixels, 0, 1, 0);
    EngineTextures->BindTexture(0);

    ASSERT_EQ(HeadlessTexts().size(), 1u);
    EXPECT_EQ(HeadlessTexts()[0].Text, "scores: 10");
    EXPECT_EQ(HeadlessTexts()[0].X, 8);
    EXPECT_EQ(HeadlessTexts()[0].Y, 36);
    EXPECT_EQ(HeadlessScreenshots(), (std::vector<std::string>{"../screenshots/prototype_2024.1.2-3.4.tga"}));
    ASSERT_EQ(HeadlessTextureCalls().size(), 3u);
    const THeadlessTexture &texture = HeadlessTextureCalls()[0];
    EXPECT_EQ(texture.Name, "data\\textures\\speeder.png");
    EXPECT_EQ(texture.InternalFormat, 0x8058);
    EXPECT_EQ(texture.Format, 0x1908);
    EXPECT_EQ(texture.Width, 2);
    EXPECT_EQ(texture.Height, 1);
    EXPECT_EQ(texture.Pixels, (std::vector<uint32_t>{0xFF0000FFu, 0xFF00FF00u}));
    EXPECT_EQ(texture.FlagA, 0);
    EXPECT_EQ(texture.FlagB, 1);
    EXPECT_EQ(texture.ValueC, 0);
    EXPECT_GT(first, 0);
    EXPECT_EQ(again, first);
    EXPECT_NE(other, first);

    HeadlessClearRecords();
    EXPECT_TRUE(HeadlessTexts().empty());
    EXPECT_TRUE(HeadlessTextureCalls().empty());
    EXPECT_TRUE(HeadlessScreenshots().empty());
}

// Calls exInit and exFree itself, so it does not use the fixture.
TEST(HeadlessEngineLifetime, ExFreeClearsTheGlobalsAndTheChoicesMadeBeforeExInit)
{
    HeadlessSetRenderEachUpdate(true);
    int hookCalls = 0;
    // Returns false on its first call. If it survived exFree, the second loop would end with no
    // update run and hookCalls at 1.
    HeadlessSetLoopHook([&hookCalls](int64_t) { return ++hookCalls < 0; });
    exInit(&Engine, "log.txt", 0);
    EngineRender->TextOut(0, "x", 0, 0);
    exFree();
    EXPECT_EQ(Engine, nullptr);
    EXPECT_EQ(EngineWindow, nullptr);
    EXPECT_EQ(EngineRender, nullptr);
    EXPECT_EQ(EngineInput, nullptr);
    EXPECT_EQ(EngineTextures, nullptr);
    EXPECT_TRUE(HeadlessTexts().empty());

    // A new engine starts without the old hook: Quit is the only way out.
    exInit(&Engine, "log.txt", 0);
    Seen.clear();
    Engine->RegisterCallback(kCallbackUpdate, [] {
        // The count is 4 during the fifth update, so the loop ends with 5.
        if (HeadlessUpdateCount() == 4)
            Engine->Quit();
    });
    Engine->RunMainLoop(60);
    EXPECT_EQ(HeadlessUpdateCount(), 5);
    EXPECT_EQ(hookCalls, 0);
    exFree();
}
} // namespace
