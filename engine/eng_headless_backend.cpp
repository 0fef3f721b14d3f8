#include "engine/eng_backend_core.h"
#include "engine/eng_gl.h"
#include "engine/eng_headless.h"
#include "engine/eng_log.h"
#include "engine/eng_screenshot.h"
#include "engine/eng_sdl_common.h"
#include "engine/eng_sdl_events.h"
#include "engine/eng_sound.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace
{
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
    TEngineSound *Sound = nullptr;
};

// What the game handed to the engine, for the tests to read.
struct THeadlessRecords
{
    std::vector<THeadlessText> Texts;
    std::vector<THeadlessTexture> TextureCalls;
    std::vector<std::string> Screenshots;
};

constexpr size_t kMaxTextureRecords = 16;

// The headless back end: no window, an offscreen context when asked for, and a record of what was drawn.
class THeadlessBackend : public TEngineBackend
{
  public:
    void RunMainLoop(int updatesPerSecond) override;
    void Open(const char *caption) override;
    void SetMode(int width, int height, int bitsPerPixel, int frequency) override;
    bool ShowFullscreen(bool fullscreen) override;
    void SaveScreenshot(const char *fileName) override;
    int CreateTextureWithoutContext(const char *name, int width, int height, const uint32_t *pixels) override;
    bool HoldsTextureWithoutContext(const char *name, int texture) override;
    void TextDrawn(const char *text, float x, float y) override;
    void TextureCreated(const char *name, int internalFormat, int format, int width, int height,
                        const uint32_t *pixels, uint8_t flagA, uint8_t flagB, int valueC) override;

    // The offscreen context, created once it is asked for (SetMode, HeadlessInit) when OpenGL was chosen.
    void EnsureContext();

    int64_t Updates = 0;
    // Messages wait in Queue; an update swaps them into Delivering, so neither allocates once warmed up.
    std::vector<TQueuedMessage> Queue;
    std::vector<TQueuedMessage> Delivering;
    // Texture numbers handed out by name while there is no context.
    std::map<std::string, int> FakeTextures;
    THeadlessRecords Records;
};

THeadlessOptions Options;
THeadlessBackend *State = nullptr;

// Keeps the record accessors valid before exInit and after exFree.
const THeadlessRecords EmptyRecords;

const THeadlessRecords &CurrentRecords()
{
    return State != nullptr ? State->Records : EmptyRecords;
}

void Call(int id)
{
    if (State != nullptr)
        State->Callbacks.Call(id);
}

bool HasContext()
{
    return State != nullptr && State->HasContext();
}

void THeadlessBackend::EnsureContext()
{
    if (!Options.OffscreenGL || Window.Context != nullptr)
        return;
    // SDL's offscreen driver gives a real Mesa context without any display, whatever the environment says.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    std::string error;
    if (!VideoStarted)
    {
        if (!SdlStartVideo(error))
            FatalError("headless engine: cannot start SDL's offscreen video driver: " + error);
        VideoStarted = true;
    }
    if (!SdlCreateGLWindow(Window, "pinball", ModeWidth, ModeHeight, error))
        FatalError("headless engine: cannot create an offscreen OpenGL context: " + error);
}

void THeadlessBackend::RunMainLoop(int)
{
    HeadlessInit();
    const bool render = Options.RenderEachUpdate;
    while (!QuitRequested)
    {
        if (Options.LoopHook && !Options.LoopHook(Updates + 1))
            break;
        HeadlessUpdate();
        if (render)
            HeadlessRender();
    }
    HeadlessFree();
}

void THeadlessBackend::Open(const char *)
{
}

void THeadlessBackend::SetMode(int width, int height, int, int)
{
    if (width > 0 && height > 0 && Window.Context == nullptr)
    {
        ModeWidth = width;
        ModeHeight = height;
    }
    EnsureContext();
}

// No window to change: the choice is only kept, for the game to read back.
bool THeadlessBackend::ShowFullscreen(bool)
{
    return true;
}

void THeadlessBackend::SaveScreenshot(const char *fileName)
{
    Records.Screenshots.emplace_back(fileName != nullptr ? fileName : "");
    if (HasContext())
        SaveFrameTga(fileName, ModeWidth, ModeHeight);
}

void THeadlessBackend::TextDrawn(const char *text, float x, float y)
{
    THeadlessText &record = Records.Texts.emplace_back();
    record.Text = text != nullptr ? text : "";
    record.X = x;
    record.Y = y;
    std::fill(std::begin(record.Colour), std::end(record.Colour), 0.0f);
    if (HasContext())
        glGetFloatv(GL_CURRENT_COLOR, record.Colour);
}

void THeadlessBackend::TextureCreated(const char *name, int internalFormat, int format, int width, int height,
                                      const uint32_t *pixels, uint8_t flagA, uint8_t flagB, int valueC)
{
    // Only the latest calls are kept: a long run must not keep a copy of every image.
    if (Records.TextureCalls.size() >= kMaxTextureRecords)
        Records.TextureCalls.erase(Records.TextureCalls.begin());
    THeadlessTexture &record = Records.TextureCalls.emplace_back();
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
}

// Without a context, one number per name, as the context's texture registry gives.
int THeadlessBackend::CreateTextureWithoutContext(const char *name, int width, int height,
                                                  const uint32_t *pixels)
{
    if (width <= 0 || height <= 0 || pixels == nullptr)
        return 0;
    auto [entry, added] =
        FakeTextures.try_emplace(name != nullptr ? name : "", static_cast<int>(FakeTextures.size()) + 1);
    return entry->second;
}

bool THeadlessBackend::HoldsTextureWithoutContext(const char *name, int texture)
{
    const auto found = FakeTextures.find(name != nullptr ? name : "");
    return found != FakeTextures.end() && found->second == texture;
}
} // namespace

void exInit(TEngine **engine, const char *logName, int)
{
    const THeadlessOptions options = Options;
    exFree();
    Options = options;
    BackendOpenLog(logName, std::string("engine: headless back end starting") +
                                (Options.OffscreenGL ? " with offscreen OpenGL" : ""));
    auto backend = std::make_unique<THeadlessBackend>();
    State = backend.get();
    BackendStart(std::move(backend), Options.Sound, engine);
}

void exFree()
{
    BackendStop();
    State = nullptr;
    Options = THeadlessOptions();
}

void HeadlessUseSound(TEngineSound *sound)
{
    Options.Sound = sound;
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
    if (State != nullptr)
        State->EnsureContext();
    Call(kCallbackInit);
    // No window: nothing to wait for.
    Call(kCallbackFirstFrame);
}

void HeadlessUpdate()
{
    if (State == nullptr)
        return;
    std::swap(State->Queue, State->Delivering);
    for (const TQueuedMessage &queued : State->Delivering)
        State->Deliver(queued.Message, queued.Input);
    State->Delivering.clear();
    State->CallUpdate();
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
    return State != nullptr ? State->Updates : 0;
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
    return CurrentRecords().Texts;
}

const std::vector<THeadlessTexture> &HeadlessTextureCalls()
{
    return CurrentRecords().TextureCalls;
}

const std::vector<std::string> &HeadlessScreenshots()
{
    return CurrentRecords().Screenshots;
}

void HeadlessClearRecords()
{
    if (State == nullptr)
        return;
    State->Records.Texts.clear();
    State->Records.TextureCalls.clear();
    State->Records.Screenshots.clear();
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
