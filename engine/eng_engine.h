#pragma once

#include <cstdint>

// The game's engine interface: window, OpenGL context, messages, the fixed-rate main loop, text, textures
// and screenshots. Two back ends implement it on one core (eng_backend_core): the SDL window
// (eng_sdl_backend) and a headless one (eng_headless_backend).

// Window messages and virtual keys delivered to the message callback.
// WM_ACTIVATE: wParam WA_INACTIVE when the window loses the keyboard focus or is minimised, WA_ACTIVE when
// it gets the focus back.
constexpr int32_t WM_ACTIVATE = 6;
constexpr int32_t WA_INACTIVE = 0;
constexpr int32_t WA_ACTIVE = 1;
constexpr int32_t WM_KEYDOWN = 256;
constexpr int32_t WM_KEYUP = 257;
// A character typed on the keyboard, as the layout and modifiers make it: wParam is its Unicode code point.
constexpr int32_t WM_CHAR = 258;
constexpr int32_t WM_LBUTTONDOWN = 513;
constexpr int32_t WM_LBUTTONUP = 514;
constexpr int32_t WM_RBUTTONDOWN = 516;
constexpr int32_t WM_RBUTTONUP = 517;

constexpr int32_t VK_RETURN = 0x0D;
constexpr int32_t VK_MENU = 0x12;
constexpr int32_t VK_ESCAPE = 0x1B;
constexpr int32_t VK_LEFT = 0x25;
constexpr int32_t VK_UP = 0x26;
constexpr int32_t VK_RIGHT = 0x27;
constexpr int32_t VK_DOWN = 0x28;
constexpr int32_t VK_SNAPSHOT = 0x2C;
constexpr int32_t VK_F3 = 0x72;
constexpr int32_t VK_F11 = 0x7A;

// Callback ids of RegisterCallback.
constexpr int kCallbackUpdate = 0;
constexpr int kCallbackRender = 1;
constexpr int kCallbackMessage = 2;
// Once a run, after the first frame has reached the window; a back end without a window calls it right after
// the init callback. For start-up work the first frame need not wait for.
constexpr int kCallbackFirstFrame = 3;
constexpr int kCallbackInit = 4;
constexpr int kCallbackFree = 5;

using TProc = void (*)();
using TMessageProc = void (*)(int32_t message, int32_t wParam, int32_t lParam);

class TEngine
{
  public:
    virtual ~TEngine() = default;
    // Ids 0, 1, 4 and 5 take a procedure without arguments, id 2 the message procedure.
    virtual void RegisterCallback(int id, TProc proc) = 0;
    virtual void RegisterCallback(int id, TMessageProc proc) = 0;
    // Runs init, then updates at the given rate and one render per loop pass until Quit, then free.
    virtual void RunMainLoop(int updatesPerSecond) = 0;
    virtual void Quit() = 0;
};

class TEngineWindow
{
  public:
    virtual ~TEngineWindow() = default;
    virtual void Open(const char *caption, int flags) = 0;
    virtual void SetMode(int flags, int width, int height, int bitsPerPixel, int frequency) = 0;
    // The size of the frame the game draws (the mode's size), whatever the size the window is shown at.
    virtual int Width() = 0;
    virtual int Height() = 0;
    // Fullscreen on the window's display at its own resolution, or back to the window it was.
    virtual void SetFullscreen(bool fullscreen) = 0;
    virtual bool Fullscreen() = 0;
};

// One line of text for TEngineRender::TextOutLines: its top-left corner at pixel (X, Y).
struct TTextLine
{
    const char *Text;
    float X, Y;
};

class TEngineRender
{
  public:
    virtual ~TEngineRender() = default;
    virtual void Clear(bool colour, bool depth, bool stencil) = 0;
    // Drawing coordinates become window pixels: origin top-left, y down, model-view reset.
    virtual void Set2DView(float x, float y, float w, float h) = 0;
    // Draws text with its top-left corner at pixel (x, y) in the current colour.
    virtual void TextOut(int font, const char *text, float x, float y) = 0;
    // Draws the lines as TextOut would, in order and in the current colour, as one draw with one set-up of
    // the drawing state.
    virtual void TextOutLines(int font, const TTextLine *lines, int count) = 0;
    virtual void SetRenderMode(int mode) = 0;
    // Writes the current frame as a TGA file (asked for inside the main loop: the frame of that loop pass,
    // once it is drawn); the folder is not created; failures go to the log only.
    virtual void SaveScreenshot(const char *fileName) = 0;
};

class TEngineInput
{
  public:
    virtual ~TEngineInput() = default;
    // True while the key is held, and also at the first update after a press that was released again.
    virtual bool KeyDown(int virtualKey) = 0;
    virtual void SetInputMode(int mode) = 0;
};

class TEngineTextures
{
  public:
    virtual ~TEngineTextures() = default;
    // pixels: width x height RGBA words, bottom row first. flagA clamps the coordinates at the edges instead
    // of repeating, flagB filters linearly instead of taking the nearest texel, valueC is not used. A name
    // already given keeps its number and gets the new pixels. Returns the texture number (> 0), 0 if refused.
    virtual int CreateTexture(const char *name, int internalFormat, int format, int width, int height,
                              const uint32_t *pixels, uint8_t flagA, uint8_t flagB, int valueC) = 0;
    virtual void BindTexture(int texture) = 0;
    // True when texture is still the number held under name with the pixels last given for it (no context
    // was replaced since); an engine that cannot tell says false.
    virtual bool HoldsTexture(const char *, int)
    {
        return false;
    }
};

// The engine and the four sub-interfaces the game uses; set by exInit, cleared by exFree.
extern TEngine *Engine;
extern TEngineWindow *EngineWindow;
extern TEngineRender *EngineRender;
extern TEngineInput *EngineInput;
extern TEngineTextures *EngineTextures;

// Starts the engine of the linked back end and delivers its interfaces; logName is the log file ("" for
// none). Defined by each back end.
void exInit(TEngine **engine, const char *logName, int flags);
// Releases the four sub-interfaces, then the engine.
void exFree();

// The exported banner procedure; it does nothing.
extern "C" void EngineBanner();
