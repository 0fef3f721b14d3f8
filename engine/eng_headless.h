#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The headless back end: no window; tests and tools drive it update by update and inject messages and key
// states. With an offscreen OpenGL context (SDL's offscreen video driver) it also renders frames that can
// be read back. exInit of this back end sets the engine globals to it.

// Must be called before exInit. The offscreen context is created at HeadlessInit, before the init callback
// (which creates textures), or at an earlier SetMode, with that mode's size (800 x 600 by default). Without
// it every render call is skipped. exFree returns this choice, the loop hook and the render switch to their
// defaults (off, none, off).
void HeadlessUseOffscreenGL(bool enable);

// Called by RunMainLoop before each update with the number the update will have (1, 2, ...); returning
// false ends the loop as Quit does.
using THeadlessLoopHook = std::function<bool(int64_t update)>;
void HeadlessSetLoopHook(THeadlessLoopHook hook);
// When set, RunMainLoop renders after every update (only with an offscreen context).
void HeadlessSetRenderEachUpdate(bool render);

// Step-by-step driving, for tests (RunMainLoop uses the same functions).
void HeadlessInit();   // the init callback
void HeadlessUpdate(); // delivers queued messages, then one update callback
void HeadlessRender(); // one render callback (skipped without a context)
void HeadlessFree();   // the free callback
bool HeadlessQuitRequested();
int64_t HeadlessUpdateCount();

// Queues a window message for delivery before the next update.
void HeadlessPostMessage(int32_t message, int32_t wParam, int32_t lParam);
// Queues a key or mouse button message as the window delivers it: at its delivery the key state KeyDown
// reads changes too.
void HeadlessPostInput(int32_t message, int32_t wParam, int32_t lParam);
// Holds or releases a virtual key as KeyDown sees it (a press released before the next update still counts).
void HeadlessSetKey(int virtualKey, bool down);

// What the game handed to the engine, recorded for tests.
struct THeadlessText
{
    std::string Text;
    float X, Y;
    float Colour[4];
};
struct THeadlessTexture
{
    std::string Name;
    int InternalFormat, Format, Width, Height;
    std::vector<uint32_t> Pixels;
    uint8_t FlagA, FlagB;
    int ValueC;
};
// Texts drawn by TextOut since the last call of HeadlessClearRecords; of the CreateTexture calls only the
// latest 16 are kept.
const std::vector<THeadlessText> &HeadlessTexts();
const std::vector<THeadlessTexture> &HeadlessTextureCalls();
const std::vector<std::string> &HeadlessScreenshots();
void HeadlessClearRecords();

// Reads the current frame of the offscreen context as RGBA rows, top row first; empty without a context.
std::vector<uint8_t> HeadlessReadPixels(int &width, int &height);
