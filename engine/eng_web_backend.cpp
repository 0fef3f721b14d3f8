#include "engine/eng_web_backend.h"

#include "engine/eng_backend_core.h"
#include "engine/eng_gl.h"
#include "engine/eng_key_names.h"
#include "engine/eng_log.h"
#include "engine/eng_loop.h"
#include "engine/eng_present.h"
#include "engine/eng_screenshot.h"
#include "engine/eng_sdl_common.h"
#include "engine/eng_sdl_events.h"
#include "engine/eng_sdl_mixer.h"
#include "engine/eng_sdl_window_backend.h"
#include "engine/eng_touch_controls.h"

// The framebuffer objects: WebGL's own calls, which OpenGL 1.1's header does not declare.
#include <GLES2/gl2.h>

#include <cmath>
#include <emscripten.h>
#include <memory>
#include <string>
#include <vector>

int (*WebUpdatesDueHook)(int dueByClock) = nullptr;

namespace
{
int64_t NowNs()
{
    return static_cast<int64_t>(std::llround(emscripten_get_now() * 1e6));
}

// What the page is told (pinclimb-page.js and eng_web_storage.js define the functions).
EM_JS(void, PageScreenshotPixels, (const char *path, const uint8_t *rgba, int width, int height), {
    if (Module.pinclimbScreenshot)
        Module.pinclimbScreenshot(UTF8ToString(path), HEAPU8.slice(rgba, rgba + width * height * 4), width,
                                  height);
});
EM_JS(void, PageFirstFrame, (), {
    if (Module.pinclimbFirstFrame)
        Module.pinclimbFirstFrame();
});
EM_JS(void, PageSyncStorage, (), {
    if (Module.pinclimbSyncStorage)
        Module.pinclimbSyncStorage();
});
// The frame's size, which the page keeps the canvas's aspect to (the canvas's own size is the screen's
// pixels).
EM_JS(void, PageFrameSize, (int width, int height), {
    if (Module.pinclimbFrameSize)
        Module.pinclimbFrameSize(width, height);
});
EM_JS(int, CanvasBufferWidth, (), { return Module.ctx ? Module.ctx.drawingBufferWidth : 0; });
EM_JS(int, CanvasBufferHeight, (), { return Module.ctx ? Module.ctx.drawingBufferHeight : 0; });
EM_JS(void, PageGameEnded, (), {
    if (Module.pinclimbEnded)
        Module.pinclimbEnded();
});

// How often the per-user files are copied to the browser's storage when they changed: once a second of
// frames, and when the page is hidden or left (eng_web_storage.js).
constexpr int kStorageSyncFrames = 60;

// The web back end: the game's frame drawn scaled into the page's canvas, whose drawing buffer the page
// sizes to the screen's pixels (its size on the page times the device's pixel ratio), one loop pass per
// animation frame of the browser, SDL_mixer's sound through Web Audio, gamepads through the browser's gamepad
// API, and the per-user files in the browser's storage. There is no quit signal, no file watch and no window
// manager; the loop never returns to the caller (the browser's event loop runs it).
class TWebBackend : public TSdlWindowBackend
{
  public:
    TWebBackend()
    {
        ContextName = "WebGL";
    }

    void RunMainLoop(int updatesPerSecond) override;
    void SetMode(int width, int height, int bitsPerPixel, int frequency) override;
    bool ShowFullscreen(bool fullscreen) override;
    void Stop() override;
    // WebGL 1 takes no sized internal formats: a texture's internal format is its pixels' format.
    int TextureInternalFormat(int, int format) override
    {
        return format;
    }

    std::unique_ptr<TSdlMixerSound> Sound = std::make_unique<TSdlMixerSound>();

  private:
    static void LoopPass(void *backend);
    void Pass();
    void EndLoop();
    void EnsureWindow() override;
    void FitDrawable();
    std::vector<uint8_t> ReadLogicalFrame();
    void WritePendingScreenshots();
    void PumpEvents();
    void DeliverInactive();
    bool TakeGameQuit();

    TTouchControls Touch;
    // The canvas's drawing buffer as last seen, in pixels.
    int DrawableWidth = 0;
    int DrawableHeight = 0;
    // The page is being left (SDL's quit event): the loop ends, unlike on the game's own quit key.
    bool PageLeft = false;
    TLoopTimer Timer;
    int64_t Updates = 0;
    int64_t Frames = 0;
};

void TWebBackend::Stop()
{
    Sound.reset();
    StopGamepads();
}

void TWebBackend::EnsureWindow()
{
    if (Window.Context != nullptr)
        return;
    std::string error;
    if (!SdlCreateGLWindow(Window, Caption.c_str(), ModeWidth, ModeHeight, error))
        FatalError("pinclimb: cannot create a WebGL context: " + error);
    PageFrameSize(ModeWidth, ModeHeight);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The frame fitted to the canvas's drawing buffer, aspect kept (the page keeps the canvas to the frame's
// aspect, so the bars are at most a pixel's rounding; they are cleared black).
void TWebBackend::FitDrawable()
{
    // WebGL's own drawing buffer: the canvas's size, or less where the browser caps it (a huge canvas);
    // SDL's drawable size is its window's size times the ratio SDL last heard of.
    int width = CanvasBufferWidth(), height = CanvasBufferHeight();
    if (width <= 0 || height <= 0)
        SDL_GL_GetDrawableSize(Window.Window, &width, &height);
    if (width != DrawableWidth || height != DrawableHeight)
    {
        DrawableWidth = width;
        DrawableHeight = height;
        LogLine("canvas " + std::to_string(width) + " x " + std::to_string(height));
    }
    const TPresentRect rect = FitFrame(ModeWidth, ModeHeight, width, height);
    if (rect.Bars)
    {
        GLfloat clearColour[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
        glClearColor(0, 0, 0, 1);
        glViewport(0, 0, width, height);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    }
    glViewport(rect.X, rect.Y, rect.Width, rect.Height);
}

// The frame at its own size, for a screenshot: read from the canvas when its drawing buffer has that size,
// else drawn once more into an offscreen framebuffer of that size (WebGL has them all).
std::vector<uint8_t> TWebBackend::ReadLogicalFrame()
{
    // WebGL reads RGBA only (an RGB read leaves the pixels black).
    if (DrawableWidth == ModeWidth && DrawableHeight == ModeHeight)
        return ReadFrame(ModeWidth, ModeHeight, 4);
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    GLuint colour = 0, depth = 0, framebuffer = 0;
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, ModeWidth, ModeHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, ModeWidth, ModeHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    std::vector<uint8_t> rgba;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        glViewport(0, 0, ModeWidth, ModeHeight);
        Callbacks.Call(kCallbackRender);
        rgba = ReadFrame(ModeWidth, ModeHeight, 4);
    }
    else
        LogLine("screenshot: no offscreen framebuffer of the frame's size");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &colour);
    FitDrawable();
    return rgba;
}

// The screenshot's pixels are handed to the page, which encodes them as a PNG file (what a browser shows;
// the name's .tga becomes .png) and offers it as a download: the browser's encoder adds nothing to the wasm.
void TWebBackend::WritePendingScreenshots()
{
    for (std::string name : PendingScreenshots)
    {
        if (name.ends_with(".tga"))
            name.replace(name.size() - 4, 4, ".png");
        const std::vector<uint8_t> rgba = ReadLogicalFrame();
        if (rgba.empty())
        {
            LogLine("screenshot: no frame to read for " + name);
            continue;
        }
        const std::size_t slash = name.rfind('/');
        LogLine("screenshot: " + name.substr(slash == std::string::npos ? 0 : slash + 1) + " offered");
        PageScreenshotPixels(name.c_str(), rgba.data(), ModeWidth, ModeHeight);
    }
    PendingScreenshots.clear();
}

// What the game hears when the page loses the player: it pauses, and the pressed controls are let go.
void TWebBackend::DeliverInactive()
{
    TEngineMessage message;
    message.Message = WM_ACTIVATE;
    message.WParam = WA_INACTIVE;
    message.LParam = 0;
    Deliver(message, true);
    ReleaseGamepads();
    std::vector<TEngineMessage> releases;
    Touch.ReleaseAll(releases);
    for (const TEngineMessage &release : releases)
        Deliver(release, true);
}

// A page is not ended by a key: the game's quit (Escape) pauses the play instead, as leaving the page
// would. True when the loop is to end (the page is being left).
bool TWebBackend::TakeGameQuit()
{
    if (!QuitRequested || PageLeft)
        return QuitRequested;
    QuitRequested = false;
    DeliverInactive();
    return false;
}

// SDL turns the page's key, mouse, touch, focus and visibility events into its own; its window has the
// frame's size (whatever the canvas's drawing buffer), so mouse positions come in the frame's units.
void TWebBackend::PumpEvents()
{
    SDL_Event event;
    std::vector<TEngineMessage> touchMessages;
    while (SDL_PollEvent(&event) != 0)
    {
        if (DeliverGamepadEvent(event))
            continue;
        touchMessages.clear();
        if (Touch.Translate(event, touchMessages))
        {
            for (const TEngineMessage &message : touchMessages)
            {
                if (message.Message == WM_KEYDOWN && message.WParam == kKeyPadA)
                    LogLine("touch: a swipe up nudges");
                Deliver(message, true);
            }
            continue;
        }
        // The page hidden (another tab, the phone's screen off) pauses the play like a lost focus.
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_HIDDEN)
        {
            LogLine("page hidden");
            DeliverInactive();
            continue;
        }
        TEngineMessage message;
        switch (TranslateSdlEvent(event, message))
        {
        case TSdlEventResult::Quit:
            QuitRequested = true;
            PageLeft = true;
            break;
        case TSdlEventResult::Message:
            if (message.Message == WM_ACTIVATE && message.WParam == WA_INACTIVE)
                DeliverInactive();
            else
                Deliver(message, true);
            break;
        case TSdlEventResult::Ignored:
            break;
        }
    }
}

void TWebBackend::LoopPass(void *backend)
{
    static_cast<TWebBackend *>(backend)->Pass();
}

// One pass of the fixed-step loop per animation frame: the browser paces the frames (and stops them while
// the page is hidden); the updates that fell due since the last frame are run, at most kLoopMaxCatchUp.
void TWebBackend::Pass()
{
    PumpEvents();
    if (TakeGameQuit())
    {
        EndLoop();
        return;
    }
    int due = LoopUpdatesDue(Timer, NowNs());
    if (WebUpdatesDueHook != nullptr)
        due = WebUpdatesDueHook(due);
    bool ending = false;
    for (int i = 0; i < due && !ending; ++i)
    {
        CallUpdate();
        ++Updates;
        ending = TakeGameQuit();
    }
    if (ending)
    {
        EndLoop();
        return;
    }
    FitDrawable();
    Callbacks.Call(kCallbackRender);
    // Read before the pass returns: the browser clears the canvas's buffer once it has shown it.
    WritePendingScreenshots();
    if (++Frames == 1)
    {
        LogLine("first frame shown");
        Callbacks.Call(kCallbackFirstFrame);
        PageFirstFrame();
    }
    if (Frames % kStorageSyncFrames == 0)
        PageSyncStorage();
}

// The page being left: the loop stops, the free callback runs, the files are saved and the page is told.
void TWebBackend::EndLoop()
{
    emscripten_cancel_main_loop();
    LogLine("main loop ended after " + std::to_string(Updates) + " updates and " + std::to_string(Frames) +
            " frames");
    InLoop = false;
    Callbacks.Call(kCallbackFree);
    PageSyncStorage();
    PageGameEnded();
}

void TWebBackend::RunMainLoop(int updatesPerSecond)
{
    EnsureWindow();
    QuitRequested = false;
    PageLeft = false;
    InLoop = true;
    Updates = 0;
    Frames = 0;
    Callbacks.Call(kCallbackInit);
    LogLine("main loop: " + std::to_string(updatesPerSecond) + " updates per second, paced by the browser");
    LoopStart(Timer, updatesPerSecond, NowNs());
    // Never returns: the browser calls LoopPass once per animation frame.
    emscripten_set_main_loop_arg(LoopPass, this, 0, 1);
}

// The frame's size; the page fits the canvas to the window with the frame's aspect.
void TWebBackend::SetMode(int width, int height, int bitsPerPixel, int frequency)
{
    if (!TakeMode(width, height, bitsPerPixel, frequency) || Window.Window == nullptr)
        return;
    // SDL's window keeps the frame's size, so that mouse positions come in the frame's units; the page sizes
    // the drawing buffer again.
    SDL_SetWindowSize(Window.Window, width, height);
    PageFrameSize(width, height);
}

// The page's fullscreen: the browser grants it only inside a key or touch handler, which is where SDL
// forwards the request from.
bool TWebBackend::ShowFullscreen(bool fullscreen)
{
    if (Window.Window == nullptr)
        return true;
    if (SDL_SetWindowFullscreen(Window.Window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    {
        LogLine(std::string("fullscreen: cannot switch: ") + SDL_GetError());
        return false;
    }
    LogLine(fullscreen ? "fullscreen: on" : "fullscreen: off");
    return true;
}

} // namespace

void exInit(TEngine **engine, const char *logName, int)
{
    exFree();
    BackendOpenLog(logName, "engine: web back end starting");
    auto backend = std::make_unique<TWebBackend>();
    // Fingers are the flippers (TTouchControls), not a mouse whose button is the left flipper.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    backend->StartVideoAndGamepads("pinclimb: cannot start the canvas: ");
    TEngineSound *sound = backend->Sound.get();
    BackendStart(std::move(backend), sound, engine);
}

void exFree()
{
    BackendStop();
}
