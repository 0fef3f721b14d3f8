#include "engine/eng_backend_core.h"
#include "engine/eng_gl.h"
#include "engine/eng_log.h"
#include "engine/eng_loop.h"
#include "engine/eng_screenshot.h"
#include "engine/eng_sdl_common.h"
#include "engine/eng_sdl_desktop.h"
#include "engine/eng_sdl_events.h"
#include "engine/eng_sdl_mixer.h"
#include "engine/eng_sdl_present.h"
#include "engine/eng_sdl_window_backend.h"
#include "engine/eng_sdl_x11.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Set by SIGINT, SIGTERM and SIGHUP (the terminal closed); the main loop ends as on Quit.
volatile std::sig_atomic_t QuitSignal = 0;

void OnQuitSignal(int)
{
    QuitSignal = 1;
}

int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Without an explicit SDL_VIDEODRIVER, SDL would fall back to its offscreen driver when there is no display
// and the game would run unseen; only the display servers the environment names are tried (X11 first),
// so that a missing display ends the start-up with SDL's reason.
void ChooseVideoDrivers()
{
    const char *chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && chosen[0] != '\0')
        return;
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    std::string drivers;
    if (x11 != nullptr && x11[0] != '\0')
        drivers = "x11";
    if (wayland != nullptr && wayland[0] != '\0')
        drivers += drivers.empty() ? "wayland" : ",wayland";
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.empty() ? "x11" : drivers.c_str(),
                            SDL_HINT_OVERRIDE);
}

// The window back end: a resizable window showing the game's frame scaled, paced by vsync or by sleeping,
// with gamepads, SDL_mixer's sound and the quit signals.
class TSdlBackend : public TSdlWindowBackend
{
  public:
    TSdlBackend();
    // Puts back the signal handlers there were before.
    ~TSdlBackend() override;

    void RunMainLoop(int updatesPerSecond) override;
    void SetMode(int width, int height, int bitsPerPixel, int frequency) override;
    bool ShowFullscreen(bool fullscreen) override;
    void Stop() override;

    // The sound output handed to the game as EngineSound; the game opens it.
    std::unique_ptr<TSdlMixerSound> Sound = std::make_unique<TSdlMixerSound>();

  private:
    bool Quitting() const;
    void StartVsync();
    void VsyncFailed();
    bool DisplayPaces() const;
    bool CoverDisplay(bool cover);
    bool ApplyFullscreen(bool fullscreen);
    void EnsureWindow() override;
    void WritePendingScreenshots();
    void MapMousePosition(TEngineMessage &message);
    void TrackWindowState(const SDL_WindowEvent &event);
    void PumpEvents();
    void SleepUntil(int64_t deadlineNs);

    // Where the last frame was shown in the window, for the mouse positions.
    TPresentRect Shown;
    // Fullscreen done by the game itself, without a window manager to do it: the window is moved over the
    // display and sized to it, and put back at Windowed when fullscreen ends.
    bool CoveringDisplay = false;
    SDL_Rect Windowed = {};
    // Minimised or hidden: presenting may then return at once, so the loop sleeps.
    bool Hidden = false;
    // A swap interval was accepted (adaptive or plain vsync) and the frames did not prove it false.
    bool Vsync = false;
    struct sigaction PreviousInt = {};
    struct sigaction PreviousTerm = {};
    struct sigaction PreviousHup = {};
};

TSdlBackend::TSdlBackend()
{
    QuitSignal = 0;
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the loop's sleep returns at once on the signal.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &PreviousInt);
    sigaction(SIGTERM, &action, &PreviousTerm);
    sigaction(SIGHUP, &action, &PreviousHup);
    // Started under nohup, hang-ups stay ignored.
    if (PreviousHup.sa_handler == SIG_IGN && (PreviousHup.sa_flags & SA_SIGINFO) == 0)
        sigaction(SIGHUP, &PreviousHup, nullptr);
}

TSdlBackend::~TSdlBackend()
{
    sigaction(SIGINT, &PreviousInt, nullptr);
    sigaction(SIGTERM, &PreviousTerm, nullptr);
    sigaction(SIGHUP, &PreviousHup, nullptr);
}

void TSdlBackend::Stop()
{
    Sound.reset();
    StopGamepads();
}

bool TSdlBackend::Quitting() const
{
    return QuitRequested || QuitSignal != 0;
}

// Adaptive vsync first (a late frame is shown at once rather than a whole refresh later), then plain vsync.
void TSdlBackend::StartVsync()
{
    Vsync = false;
    if (SDL_GL_SetSwapInterval(-1) == 0)
    {
        Vsync = true;
        LogLine("vsync: adaptive");
    }
    else if (SDL_GL_SetSwapInterval(1) == 0)
    {
        Vsync = true;
        LogLine("vsync: on");
    }
    else
        LogLine(std::string("vsync: not available (") + SDL_GetError() + "); the loop sleeps to each frame");
}

void TSdlBackend::VsyncFailed()
{
    Vsync = false;
    SDL_GL_SetSwapInterval(0);
    LogLine("vsync: frames are presented at once; the loop sleeps to each frame instead");
}

bool TSdlBackend::DisplayPaces() const
{
    return Vsync && !Hidden;
}

// The window over the whole of its display, or back where it was.
bool TSdlBackend::CoverDisplay(bool cover)
{
    SDL_Window *window = Window.Window;
    if (cover)
    {
        SDL_Rect bounds;
        const int display = SDL_GetWindowDisplayIndex(window);
        if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0)
            return false;
        SDL_GetWindowPosition(window, &Windowed.x, &Windowed.y);
        SDL_GetWindowSize(window, &Windowed.w, &Windowed.h);
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
        SDL_RaiseWindow(window);
    }
    else
    {
        SDL_SetWindowSize(window, Windowed.w, Windowed.h);
        SDL_SetWindowPosition(window, Windowed.x, Windowed.y);
        SDL_SetWindowBordered(window, SDL_TRUE);
    }
    CoveringDisplay = cover;
    return true;
}

// Fullscreen on the desktop's resolution. SDL asks the window manager for it and takes it as done; with no
// window manager that does it (a bare X server, a kiosk) the window would stay as it is, so it is then moved
// over the display and sized to it instead.
bool TSdlBackend::ApplyFullscreen(bool fullscreen)
{
    bool done = false;
    if (fullscreen && !SdlWindowManagerFullscreen(Window.Window))
        done = CoverDisplay(true);
    else if (!fullscreen && CoveringDisplay)
        done = CoverDisplay(false);
    else
        done = SDL_SetWindowFullscreen(Window.Window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
    if (!done)
    {
        LogLine(std::string("fullscreen: cannot switch: ") + SDL_GetError());
        return false;
    }
    if (!fullscreen)
        LogLine("fullscreen: off");
    else if (CoveringDisplay)
        LogLine("fullscreen: on (no window manager does it: the window covers the display)");
    else
        LogLine("fullscreen: on");
    return true;
}

void TSdlBackend::EnsureWindow()
{
    if (Window.Context != nullptr)
        return;
    std::string error;
    if (!SdlCreateGLWindow(Window, Caption.c_str(), ModeWidth, ModeHeight, error,
                           SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI))
        FatalError("pinclimb: cannot create an OpenGL window: " + error);
    SdlSetDesktopIcon(Window.Window);
    StartVsync();
    if (Fullscreen)
        ApplyFullscreen(true);
    // Show a black window at once rather than whatever the new buffers hold until the game's first frame.
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(Window.Window);
}

// Screenshots asked for during a loop pass are taken from the back buffer once that pass has drawn its
// frame, before the swap leaves the back buffer undefined.
void TSdlBackend::WritePendingScreenshots()
{
    for (const std::string &name : PendingScreenshots)
        SaveFrameTga(name.c_str(), ModeWidth, ModeHeight);
    PendingScreenshots.clear();
}

// Mouse positions in the game's frame rather than in the scaled window.
void TSdlBackend::MapMousePosition(TEngineMessage &message)
{
    if (message.Message != WM_LBUTTONDOWN && message.Message != WM_LBUTTONUP &&
        message.Message != WM_RBUTTONDOWN && message.Message != WM_RBUTTONUP)
        return;
    int windowWidth = 0, windowHeight = 0, drawableWidth = 0, drawableHeight = 0;
    SdlRealWindowSize(Window.Window, windowWidth, windowHeight, drawableWidth, drawableHeight);
    int x = static_cast<int16_t>(message.LParam & 0xFFFF);
    int y = static_cast<int16_t>((message.LParam >> 16) & 0xFFFF);
    WindowToFrame(Shown, drawableWidth, drawableHeight, windowWidth, windowHeight, ModeWidth, ModeHeight, x,
                  y);
    message.LParam = static_cast<int32_t>((static_cast<uint32_t>(y) & 0xFFFFu) << 16 |
                                          (static_cast<uint32_t>(x) & 0xFFFFu));
}

void TSdlBackend::TrackWindowState(const SDL_WindowEvent &event)
{
    switch (event.event)
    {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        Hidden = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
        Hidden = false;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        int windowWidth = 0, windowHeight = 0, width = 0, height = 0;
        SdlRealWindowSize(Window.Window, windowWidth, windowHeight, width, height);
        LogLine("window " + std::to_string(width) + " x " + std::to_string(height));
        break;
    }
    default:
        break;
    }
}

// Delivers the queued window events: messages to the message callback and the key states, the close
// button as Quit.
void TSdlBackend::PumpEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        if (ObserveEvent != nullptr)
            ObserveEvent(event);
        if (event.type == SDL_WINDOWEVENT)
            TrackWindowState(event.window);
        // Only an opened device reports its removal, and the game has one output device open at a time (the
        // sound output's first try of the device is closed before SDL_mixer opens it).
        if (event.type == SDL_AUDIODEVICEREMOVED && event.adevice.iscapture == 0 && Sound != nullptr)
            Sound->DeviceRemoved();
        if (DeliverGamepadEvent(event))
            continue;
        TEngineMessage message;
        switch (TranslateSdlEvent(event, message))
        {
        case TSdlEventResult::Quit:
            if (HoldClose)
                CloseAsked = true;
            else
                QuitRequested = true;
            break;
        case TSdlEventResult::Message:
            MapMousePosition(message);
            Deliver(message, true);
            // SDL stops sending gamepad events to a window without the focus: what a pad held is let go
            // rather than held until the focus comes back.
            if (message.Message == WM_ACTIVATE && message.WParam == WA_INACTIVE)
                ReleaseGamepads();
            break;
        case TSdlEventResult::Ignored:
            break;
        }
    }
}

// Sleeps until the deadline; a quit signal interrupts the sleep, or ends it within one frame when the
// signal was taken by another thread.
void TSdlBackend::SleepUntil(int64_t deadlineNs)
{
    const timespec deadline{static_cast<time_t>(deadlineNs / 1000000000),
                            static_cast<long>(deadlineNs % 1000000000)};
    while (!Quitting())
    {
        const int result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        if (result != EINTR)
            break;
    }
}

void TSdlBackend::RunMainLoop(int updatesPerSecond)
{
    EnsureWindow();
    QuitRequested = false;
    InLoop = true;
    Callbacks.Call(kCallbackInit);
    LogLine("main loop: " + std::to_string(updatesPerSecond) + " updates per second");
    int64_t updates = 0, frames = 0;
    TLoopHooks hooks;
    hooks.NowNs = MonotonicNs;
    hooks.SleepUntil = [this](int64_t deadlineNs) { SleepUntil(deadlineNs); };
    hooks.Poll = [this] { PumpEvents(); };
    hooks.Update = [this, &updates] {
        CallUpdate();
        ++updates;
    };
    hooks.Render = [this, &frames] {
        // Screenshots keep the frame's own size: that frame is drawn once more, offscreen.
        if (!PendingScreenshots.empty() &&
            CaptureLogicalFrame(
                ModeWidth, ModeHeight, [this] { Callbacks.Call(kCallbackRender); }, PendingScreenshots))
            PendingScreenshots.clear();
        PresentBegin(Window.Window, ModeWidth, ModeHeight, Shown);
        Callbacks.Call(kCallbackRender);
        PresentEnd();
        WritePendingScreenshots();
        SDL_GL_SwapWindow(Window.Window);
        if (++frames == 1)
        {
            LogLine("first frame shown");
            Callbacks.Call(kCallbackFirstFrame);
        }
    };
    hooks.Quitting = [this] { return Quitting(); };
    hooks.DisplayPaces = [this] { return DisplayPaces(); };
    hooks.DisplayPacingFailed = [this] { VsyncFailed(); };
    RunFixedStepLoop(updatesPerSecond, hooks);
    WritePendingScreenshots();
    LogLine("main loop ended after " + std::to_string(updates) + " updates and " + std::to_string(frames) +
            " frames" + (QuitSignal != 0 ? " (signal)" : ""));
    InLoop = false;
    Callbacks.Call(kCallbackFree);
}

void TSdlBackend::SetMode(int width, int height, int bitsPerPixel, int frequency)
{
    if (!TakeMode(width, height, bitsPerPixel, frequency) || Window.Window == nullptr || Fullscreen)
        return;
    int currentWidth = 0, currentHeight = 0;
    SDL_GetWindowSize(Window.Window, &currentWidth, &currentHeight);
    if (currentWidth == width && currentHeight == height)
        return;
    SDL_SetWindowSize(Window.Window, width, height);
    // A window grown past its screen's usable area (the studio's is larger than the game's) goes back onto
    // it, centred, where the window manager does not place it itself.
    SDL_Rect usable{};
    const int display = SDL_GetWindowDisplayIndex(Window.Window);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0)
        return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(Window.Window, &x, &y);
    if (x < usable.x || y < usable.y || x + width > usable.x + usable.w || y + height > usable.y + usable.h)
        SDL_SetWindowPosition(Window.Window, usable.x + std::max(0, (usable.w - width) / 2),
                              usable.y + std::max(0, (usable.h - height) / 2));
}

// Before the window is open the choice is only kept: the window opens fullscreen then.
bool TSdlBackend::ShowFullscreen(bool fullscreen)
{
    return Window.Window == nullptr || ApplyFullscreen(fullscreen);
}

} // namespace

void exInit(TEngine **engine, const char *logName, int)
{
    exFree();
    BackendOpenLog(logName, "engine: SDL window back end starting");
    auto backend = std::make_unique<TSdlBackend>();
    ChooseVideoDrivers();
    SdlNameWindowClass();
    backend->StartVideoAndGamepads("pinclimb: cannot open a window: ");
    TEngineSound *sound = backend->Sound.get();
    BackendStart(std::move(backend), sound, engine);
}

void exFree()
{
    BackendStop();
}

// Read by LeakSanitizer in sanitizer builds: SDL's X11 video keeps a D-Bus connection buffer that it never
// frees at SDL_Quit; the leak is D-Bus's, not the game's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

// The list of suppressions used would otherwise be printed on stderr at exit, where the game promises at
// most one line about a failure.
extern "C" const char *__lsan_default_options()
{
    return "print_suppressions=0";
}
