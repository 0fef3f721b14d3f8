#include "engine/eng_callbacks.h"
#include "engine/eng_engine.h"
#include "engine/eng_font.h"
#include "engine/eng_gl.h"
#include "engine/eng_gl_render.h"
#include "engine/eng_headless.h"
#include "engine/eng_keys.h"
#include "engine/eng_log.h"
#include "engine/eng_screenshot.h"
#include "engine/eng_sdl_common.h"
#include "engine/eng_sdl_events.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <utility>

namespace
{
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;

struct TQueuedMessage
{
    TEngineMessage Message;
    // Changes the key states at its delivery, as the window's key and button messages do.
    bool Input = false;
};

// Choices made before exInit; exFree returns them to their defaults.
struct THeadlessOptions
{
    bool OffscreenGL = false;
    bool RenderEachUpdate = false;
    THeadlessLoopHook LoopHook;
};

struct THeadlessState
{
    TSdlGLWindow Window;
    bool VideoStarted = false;
    int ModeWidth = kDefaultWidth;
    int ModeHeight = kDefaultHeight;
    TCallbackTable Callbacks;
    TKeyStates Keys;
    bool Fullscreen = false;
    bool QuitRequested = false;
    int64_t Updates = 0;
    // Messages wait in Queue; an update swaps them into Delivering, so neither allocates once warmed up.
    std::vector<TQueuedMessage> Queue;
    std::vector<TQueuedMessage> Delivering;
    // Texture numbers handed out by name while there is no context.
    std::map<std::string, int> FakeTextures;
    std::vector<THeadlessText> Texts;
    std::vector<THeadlessTexture> TextureCalls;
    std::vector<std::string> Screenshots;
};

THeadlessOptions Options;
THeadlessState *State = nullptr;

// Keeps the record accessors valid before exInit and after exFree.
const THeadlessState EmptyState;

const THeadlessState &Records()
{
    return State != nullptr ? *State : EmptyState;
}

void Call(int id)
{
    if (State != nullptr)
        State->Callbacks.Call(id);
}

// The offscreen context, created once it is asked for (SetMode, HeadlessInit) when OpenGL was chosen.
void EnsureContext()
{
    if (State == nullptr || !Options.OffscreenGL || State->Window.Context != nullptr)
        return;
    // SDL's offscreen driver gives a real Mesa context without any display, whatever the environment says.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    std::string error;
    if (!State->VideoStarted)
    {
        if (!SdlStartVideo(error))
            FatalError("headless engine: cannot start SDL's offscreen video driver: " + error);
        State->VideoStarted = true;
    }
    if (!SdlCreateGLWindow(State->Window, "pinball", State->ModeWidth, State->ModeHeight, error))
        FatalError("headless engine: cannot create an offscreen OpenGL context: " + error);
}

bool HasContext()
{
    return State != nullptr && State->Window.Context != nullptr;
}

class THeadlessEngine : public TEngine
{
  public:
    void RegisterCallback(int id, TProc proc) override
    {
        State->Callbacks.Register(id, proc);
    }

    void RegisterCallback(int id, TMessageProc proc) override
    {
        State->Callbacks.Register(id, proc);
    }

    void RunMainLoop(int) override
    {
        HeadlessInit();
        const bool render = Options.RenderEachUpdate;
        while (!State->QuitRequested)
        {
            if (Options.LoopHook && !Options.LoopHook(State->Updates + 1))
                break;
            HeadlessUpdate();
            if (render)
                HeadlessRender();
        }
        HeadlessFree();
    }

    void Quit() override
    {
        State->QuitRequested = true;
    }
};

class THeadlessWindow : public TEngineWindow
{
  public:
    void Open(const char *, int) override
    {
    }

    void SetMode(int, int width, int height, int, int) override
    {
        if (width > 0 && height > 0 && State->Window.Context == nullptr)
        {
            State->ModeWidth = width;
            State->ModeHeight = height;
        }
        EnsureContext();
    }

    int Width() override
    {
        return State->ModeWidth;
    }

    int Height() override
    {
        return State->ModeHeight;
    }

    // No window to change: the choice is only kept, for the game to read back.
    void SetFullscreen(bool fullscreen) override
    {
        State->Fullscreen = fullscreen;
    }

    bool Fullscreen() override
    {
        return State->Fullscreen;
    }
};

class THeadlessRender : public TEngineRender
{
  public:
    void Clear(bool colour, bool depth, bool stencil) override
    {
        if (HasContext())
            GLClear(colour, depth, stencil);
    }

    void Set2DView(float x, float y, float w, float h) override
    {
        if (HasContext())
            GLSet2DView(x, y, w, h);
    }

    void TextOut(int, const char *text, float x, float y) override
    {
        THeadlessText &record = State->Texts.emplace_back();
        record.Text = text != nullptr ? text : "";
        record.X = x;
        record.Y = y;
        std::fill(std::begin(record.Colour), std::end(record.Colour), 0.0f);
        if (!HasContext())
            return;
        glGetFloatv(GL_CURRENT_COLOR, record.Colour);
        FontDrawText(text, x, y);
    }

    void SetRenderMode(int) override
    {
    }

    void SaveScreenshot(const char *fileName) override
    {
        State->Screenshots.emplace_back(fileName != nullptr ? fileName : "");
        if (HasContext())
            SaveFrameTga(fileName, State->ModeWidth, State->ModeHeight);
    }
};

class THeadlessInput : public TEngineInput
{
  public:
    bool KeyDown(int virtualKey) override
    {
        return State->Keys.Down(virtualKey);
    }

    void SetInputMode(int) override
    {
    }
};

constexpr size_t kMaxTextureRecords = 16;

class THeadlessTextures : public TEngineTextures
{
  public:
    int CreateTexture(const char *name, int internalFormat, int format, int width, int height,
                      const uint32_t *pixels, uint8_t flagA, uint8_t flagB, int valueC) override
    {
        // Only the latest calls are kept: a long run must not keep a copy of every image.
        if (State->TextureCalls.size() >= kMaxTextureRecords)
            State->TextureCalls.erase(State->TextureCalls.begin());
        THeadlessTexture &record = State->TextureCalls.emplace_back();
        record.Name = name != nullptr ? name : "";
        record.InternalFormat = internalFormat;
        record.Format = format;
        record.Width = width;
        record.Height = height;
        if (pixels != nullptr && width > 0 && height > 0)
            record.Pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
        record.FlagA = flagA;
        record.FlagB = flagB;
        record.ValueC = valueC;
        if (HasContext())
            return GLCreateTexture(name, internalFormat, format, width, height, pixels, flagA, flagB, valueC);
        if (width <= 0 || height <= 0 || pixels == nullptr)
            return 0;
        // Without a context, one number per name, as the context's texture registry gives.
        auto [entry, added] =
            State->FakeTextures.try_emplace(record.Name, static_cast<int>(State->FakeTextures.size()) + 1);
        return entry->second;
    }

    void BindTexture(int texture) override
    {
        if (HasContext())
            GLBindTexture(texture);
    }

    bool HoldsTexture(const char *name, int texture) override
    {
        if (HasContext())
            return GLHoldsTexture(name, texture);
        const auto found = State->FakeTextures.find(name != nullptr ? name : "");
        return found != State->FakeTextures.end() && found->second == texture;
    }
};
} // namespace

void exInit(TEngine **engine, const char *logName, int)
{
    const THeadlessOptions options = Options;
    exFree();
    Options = options;
    LogOpen(logName != nullptr ? logName : "log.txt");
    LogLine(std::string("engine: headless back end starting") +
            (Options.OffscreenGL ? " with offscreen OpenGL" : ""));
    State = new THeadlessState;
    Engine = new THeadlessEngine;
    EngineWindow = new THeadlessWindow;
    EngineRender = new THeadlessRender;
    EngineInput = new THeadlessInput;
    EngineTextures = new THeadlessTextures;
    if (engine != nullptr)
        *engine = Engine;
}

void exFree()
{
    delete EngineWindow;
    delete EngineRender;
    delete EngineInput;
    delete EngineTextures;
    delete Engine;
    EngineWindow = nullptr;
    EngineRender = nullptr;
    EngineInput = nullptr;
    EngineTextures = nullptr;
    Engine = nullptr;
    Options = THeadlessOptions();
    if (State == nullptr)
        return;
    SdlDestroyGLWindow(State->Window);
    if (State->VideoStarted)
        SdlStopVideo();
    delete State;
    State = nullptr;
    LogLine("engine: stopped");
    LogClose();
}

void HeadlessUseOffscreenGL(bool enable)
{
    Options.OffscreenGL = enable;
}

void HeadlessSetLoopHook(THeadlessLoopHook hook)
{
    Options.LoopHook = std::move(hook);
}

void HeadlessSetRenderEachUpdate(bool render)
{
    Options.RenderEachUpdate = render;
}

void HeadlessInit()
{
    EnsureContext();
    Call(kCallbackInit);
}

void HeadlessUpdate()
{
    if (State == nullptr)
        return;
    std::swap(State->Queue, State->Delivering);
    for (const TQueuedMessage &queued : State->Delivering)
    {
        const TEngineMessage &message = queued.Message;
        if (queued.Input)
            State->Keys.ApplyMessage(message.Message, message.WParam);
        State->Callbacks.Deliver(message.Message, message.WParam, message.LParam);
    }
    State->Delivering.clear();
    Call(kCallbackUpdate);
    State->Keys.ClearLatches();
    ++State->Updates;
}

void HeadlessRender()
{
    if (HasContext())
        Call(kCallbackRender);
}

void HeadlessFree()
{
    Call(kCallbackFree);
}

bool HeadlessQuitRequested()
{
    return State != nullptr && State->QuitRequested;
}

int64_t HeadlessUpdateCount()
{
    return Records().Updates;
}

void HeadlessPostMessage(int32_t message, int32_t wParam, int32_t lParam)
{
    if (State != nullptr)
        State->Queue.push_back({{message, wParam, lParam}, false});
}

void HeadlessPostInput(int32_t message, int32_t wParam, int32_t lParam)
{
    if (State != nullptr)
        State->Queue.push_back({{message, wParam, lParam}, true});
}

void HeadlessSetKey(int virtualKey, bool down)
{
    if (State == nullptr)
        return;
    if (down)
        State->Keys.Press(virtualKey);
    else
        State->Keys.Release(virtualKey);
}

const std::vector<THeadlessText> &HeadlessTexts()
{
    return Records().Texts;
}

const std::vector<THeadlessTexture> &HeadlessTextureCalls()
{
    return Records().TextureCalls;
}

const std::vector<std::string> &HeadlessScreenshots()
{
    return Records().Screenshots;
}

void HeadlessClearRecords()
{
    if (State == nullptr)
        return;
    State->Texts.clear();
    State->TextureCalls.clear();
    State->Screenshots.clear();
}

std::vector<uint8_t> HeadlessReadPixels(int &width, int &height)
{
    width = height = 0;
    if (!HasContext())
        return {};
    width = State->ModeWidth;
    height = State->ModeHeight;
    return ReadFrame(width, height, 4);
}
