#include "engine/eng_callbacks.h"
#include "engine/eng_engine.h"
#include "engine/eng_font.h"
#include "engine/eng_gl.h"
#include "engine/eng_gl_render.h"
#include "engine/eng_keys.h"
#include "engine/eng_log.h"
#include "engine/eng_loop.h"
#include "engine/eng_screenshot.h"
#include "engine/eng_sdl_common.h"
#include "engine/eng_sdl_events.h"
#include "engine/eng_sdl_gamepad.h"
#include "engine/eng_sdl_mixer.h"
#include "engine/eng_sdl_present.h"
#include "engine/eng_sdl_x11.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;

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

struct TSdlState
{
    TSdlGLWindow Window;
    std::string Caption = "pinball";
    int ModeWidth = kDefaultWidth;
    int ModeHeight = kDefaultHeight;
    TCallbackTable Callbacks;
    TKeyStates Keys;
    TGamepadInputs Gamepads;
    std::vector<SDL_GameController *> Controllers;
    bool GamepadsStarted = false;
    // Where the last frame was shown in the window, for the mouse positions.
    TPresentRect Shown;
    bool Fullscreen = false;
    // Fullscreen done by the game itself, without a window manager to do it: the window is moved over the
    // display and sized to it, and put back at Windowed when fullscreen ends.
    bool CoverDisplay = false;
    SDL_Rect Windowed = {};
    // Minimised or hidden: presenting may then return at once, so the loop sleeps.
    bool Hidden = false;
    // A swap interval was accepted (adaptive or plain vsync) and the frames did not prove it false.
    bool Vsync = false;
    bool QuitRequested = false;
    bool InLoop = false;
    // Screenshots asked for during a loop pass are taken from the back buffer once that pass has drawn its
    // frame, before the swap leaves the back buffer undefined.
    std::vector<std::string> PendingScreenshots;
    // The sound output handed to the game as EngineSound; the game opens it.
    std::unique_ptr<TSdlMixerSound> Sound;
    struct sigaction PreviousInt = {};
    struct sigaction PreviousTerm = {};
    struct sigaction PreviousHup = {};
};

TSdlState *State = nullptr;

void Call(int id)
{
    State->Callbacks.Call(id);
}

bool Quitting()
{
    return State->QuitRequested || QuitSignal != 0;
}

// Adaptive vsync first (a late frame is shown at once rather than a whole refresh later), then plain vsync.
void StartVsync()
{
    State->Vsync = false;
    if (SDL_GL_SetSwapInterval(-1) == 0)
    {
        State->Vsync = true;
        LogLine("vsync: adaptive");
    }
    else if (SDL_GL_SetSwapInterval(1) == 0)
    {
        State->Vsync = true;
        LogLine("vsync: on");
    }
    else
        LogLine(std::string("vsync: not available (") + SDL_GetError() + "); the loop sleeps to each frame");
}

void VsyncFailed()
{
    State->Vsync = false;
    SDL_GL_SetSwapInterval(0);
    LogLine("vsync: frames are presented at once; the loop sleeps to each frame instead");
}

bool DisplayPaces()
{
    return State->Vsync && !State->Hidden;
}

// The window over the whole of its display, or back where it was.
bool CoverDisplay(bool cover)
{
    SDL_Window *window = State->Window.Window;
    if (cover)
    {
        SDL_Rect bounds;
        const int display = SDL_GetWindowDisplayIndex(window);
        if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0)
            return false;
        SDL_GetWindowPosition(window, &State->Windowed.x, &State->Windowed.y);
        SDL_GetWindowSize(window, &State->Windowed.w, &State->Windowed.h);
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
        SDL_RaiseWindow(window);
    }
    else
    {
        SDL_SetWindowSize(window, State->Windowed.w, State->Windowed.h);
        SDL_SetWindowPosition(window, State->Windowed.x, State->Windowed.y);
        SDL_SetWindowBordered(window, SDL_TRUE);
    }
    State->CoverDisplay = cover;
    return true;
}

// Fullscreen on the desktop's resolution. SDL asks the window manager for it and takes it as done; with no
// window manager that does it (a bare X server, a kiosk) the window would stay as it is, so it is then moved
// over the display and sized to it instead.
bool ApplyFullscreen(bool fullscreen)
{
    bool done = false;
    if (fullscreen && !SdlWindowManagerFullscreen(State->Window.Window))
        done = CoverDisplay(true);
    else if (!fullscreen && State->CoverDisplay)
        done = CoverDisplay(false);
    else
        done = SDL_SetWindowFullscreen(State->Window.Window,
                                       fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
    if (!done)
    {
        LogLine(std::string("fullscreen: cannot switch: ") + SDL_GetError());
        return false;
    }
    if (!fullscreen)
        LogLine("fullscreen: off");
    else if (State->CoverDisplay)
        LogLine("fullscreen: on (no window manager does it: the window covers the display)");
    else
        LogLine("fullscreen: on");
    return true;
}

void EnsureWindow()
{
    if (State->Window.Context != nullptr)
        return;
    std::string error;
    if (!SdlCreateGLWindow(State->Window, State->Caption.c_str(), State->ModeWidth, State->ModeHeight, error,
                           SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI))
        FatalError("pinclimb: cannot create an OpenGL window: " + error);
    StartVsync();
    if (State->Fullscreen)
        ApplyFullscreen(true);
    // Show a black window at once rather than whatever the new buffers hold until the game's first frame.
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(State->Window.Window);
}

// The game's frame: the mode's size, whatever size the window is shown at.
void ClientSize(int &width, int &height)
{
    width = State->ModeWidth;
    height = State->ModeHeight;
}

void WritePendingScreenshots()
{
    int width = 0, height = 0;
    ClientSize(width, height);
    for (const std::string &name : State->PendingScreenshots)
        SaveFrameTga(name.c_str(), width, height);
    State->PendingScreenshots.clear();
}

void Deliver(const TEngineMessage &message)
{
    State->Keys.ApplyMessage(message.Message, message.WParam);
    State->Callbacks.Deliver(message.Message, message.WParam, message.LParam);
}

// Mouse positions in the game's frame rather than in the scaled window.
void MapMousePosition(TEngineMessage &message)
{
    if (message.Message != WM_LBUTTONDOWN && message.Message != WM_LBUTTONUP &&
        message.Message != WM_RBUTTONDOWN && message.Message != WM_RBUTTONUP)
        return;
    int windowWidth = 0, windowHeight = 0, drawableWidth = 0, drawableHeight = 0;
    SdlRealWindowSize(State->Window.Window, windowWidth, windowHeight, drawableWidth, drawableHeight);
    int x = static_cast<int16_t>(message.LParam & 0xFFFF);
    int y = static_cast<int16_t>((message.LParam >> 16) & 0xFFFF);
    WindowToFrame(State->Shown, drawableWidth, drawableHeight, windowWidth, windowHeight, State->ModeWidth,
                  State->ModeHeight, x, y);
    message.LParam = static_cast<int32_t>((static_cast<uint32_t>(y) & 0xFFFFu) << 16 |
                                          (static_cast<uint32_t>(x) & 0xFFFFu));
}

void TrackWindowState(const SDL_WindowEvent &event)
{
    switch (event.event)
    {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        State->Hidden = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
        State->Hidden = false;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        int windowWidth = 0, windowHeight = 0, width = 0, height = 0;
        SdlRealWindowSize(State->Window.Window, windowWidth, windowHeight, width, height);
        LogLine("window " + std::to_string(width) + " x " + std::to_string(height));
        break;
    }
    default:
        break;
    }
}

// Opens a gamepad as it is plugged in (those present at the start arrive the same way); closes it as it is
// unplugged, after its held controls are released.
void TrackGamepads(const SDL_Event &event)
{
    if (event.type == SDL_CONTROLLERDEVICEADDED)
    {
        SDL_GameController *controller = SDL_GameControllerOpen(event.cdevice.which);
        if (controller == nullptr)
        {
            LogLine(std::string("gamepad: cannot open: ") + SDL_GetError());
            return;
        }
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        // A pad already open (announced twice) keeps one handle.
        if (std::find(State->Controllers.begin(), State->Controllers.end(), controller) ==
            State->Controllers.end())
            State->Controllers.push_back(controller);
        else
            SDL_GameControllerClose(controller);
        const char *name = SDL_GameControllerName(controller);
        LogLine("gamepad " + std::to_string(id) + " plugged in: " + (name != nullptr ? name : "(no name)"));
    }
    else if (event.type == SDL_CONTROLLERDEVICEREMOVED)
    {
        SDL_GameController *controller = SDL_GameControllerFromInstanceID(event.cdevice.which);
        const auto found = std::find(State->Controllers.begin(), State->Controllers.end(), controller);
        if (controller != nullptr && found != State->Controllers.end())
        {
            SDL_GameControllerClose(controller);
            State->Controllers.erase(found);
        }
        LogLine("gamepad " + std::to_string(event.cdevice.which) + " unplugged");
    }
}

// Delivers the queued window events: messages to the message callback and the key states, the close
// button as Quit.
void PumpEvents()
{
    SDL_Event event;
    std::vector<TEngineMessage> padMessages;
    while (SDL_PollEvent(&event) != 0)
    {
        if (event.type == SDL_WINDOWEVENT)
            TrackWindowState(event.window);
        // Only an opened device reports its removal, and the game opens one output device.
        if (event.type == SDL_AUDIODEVICEREMOVED && event.adevice.iscapture == 0 && State->Sound != nullptr)
            State->Sound->DeviceRemoved();
        padMessages.clear();
        if (State->Gamepads.Translate(event, padMessages))
        {
            for (const TEngineMessage &message : padMessages)
                Deliver(message);
            TrackGamepads(event);
            continue;
        }
        TEngineMessage message;
        switch (TranslateSdlEvent(event, message))
        {
        case TSdlEventResult::Quit:
            State->QuitRequested = true;
            break;
        case TSdlEventResult::Message:
            MapMousePosition(message);
            Deliver(message);
            // SDL stops sending gamepad events to a window without the focus: what a pad held is let go
            // rather than held until the focus comes back.
            if (message.Message == WM_ACTIVATE && message.WParam == WA_INACTIVE)
            {
                padMessages.clear();
                State->Gamepads.ReleaseAll(padMessages);
                for (const TEngineMessage &release : padMessages)
                    Deliver(release);
            }
            break;
        case TSdlEventResult::Ignored:
            break;
        }
    }
}

// Sleeps until the deadline; a quit signal interrupts the sleep, or ends it within one frame when the
// signal was taken by another thread.
void SleepUntil(int64_t deadlineNs)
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

class TSdlEngine : public TEngine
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

    void RunMainLoop(int updatesPerSecond) override
    {
        EnsureWindow();
        State->QuitRequested = false;
        State->InLoop = true;
        Call(kCallbackInit);
        LogLine("main loop: " + std::to_string(updatesPerSecond) + " updates per second");
        int64_t updates = 0, frames = 0;
        TLoopHooks hooks;
        hooks.NowNs = MonotonicNs;
        hooks.SleepUntil = SleepUntil;
        hooks.Poll = PumpEvents;
        hooks.Update = [&updates] {
            Call(kCallbackUpdate);
            State->Keys.ClearLatches();
            ++updates;
        };
        hooks.Render = [&frames] {
            // Screenshots keep the frame's own size: that frame is drawn once more, offscreen.
            if (!State->PendingScreenshots.empty() &&
                CaptureLogicalFrame(
                    State->ModeWidth, State->ModeHeight, [] { Call(kCallbackRender); },
                    State->PendingScreenshots))
                State->PendingScreenshots.clear();
            PresentBegin(State->Window.Window, State->ModeWidth, State->ModeHeight, State->Shown);
            Call(kCallbackRender);
            PresentEnd();
            WritePendingScreenshots();
            SDL_GL_SwapWindow(State->Window.Window);
            if (++frames == 1)
                LogLine("first frame shown");
        };
        hooks.Quitting = Quitting;
        hooks.DisplayPaces = DisplayPaces;
        hooks.DisplayPacingFailed = VsyncFailed;
        RunFixedStepLoop(updatesPerSecond, hooks);
        WritePendingScreenshots();
        LogLine("main loop ended after " + std::to_string(updates) + " updates and " +
                std::to_string(frames) + " frames" + (QuitSignal != 0 ? " (signal)" : ""));
        State->InLoop = false;
        Call(kCallbackFree);
    }

    void Quit() override
    {
        State->QuitRequested = true;
    }
};

class TSdlWindow : public TEngineWindow
{
  public:
    void Open(const char *caption, int) override
    {
        State->Caption = caption != nullptr ? caption : "";
        if (State->Window.Window != nullptr)
            SDL_SetWindowTitle(State->Window.Window, State->Caption.c_str());
        else
            EnsureWindow();
    }

    void SetMode(int, int width, int height, int bitsPerPixel, int frequency) override
    {
        LogLine("mode " + std::to_string(width) + " x " + std::to_string(height) + ", " +
                std::to_string(bitsPerPixel) + " bits, " + std::to_string(frequency) + " Hz");
        if (width <= 0 || height <= 0)
        {
            LogLine("mode refused: the size must be positive");
            return;
        }
        State->ModeWidth = width;
        State->ModeHeight = height;
        if (State->Window.Window == nullptr || State->Fullscreen)
            return;
        int currentWidth = 0, currentHeight = 0;
        SDL_GetWindowSize(State->Window.Window, &currentWidth, &currentHeight);
        if (currentWidth != width || currentHeight != height)
            SDL_SetWindowSize(State->Window.Window, width, height);
    }

    int Width() override
    {
        int width = 0, height = 0;
        ClientSize(width, height);
        return width;
    }

    int Height() override
    {
        int width = 0, height = 0;
        ClientSize(width, height);
        return height;
    }

    void SetFullscreen(bool fullscreen) override
    {
        if (fullscreen == State->Fullscreen)
            return;
        if (State->Window.Window == nullptr || ApplyFullscreen(fullscreen))
            State->Fullscreen = fullscreen;
    }

    bool Fullscreen() override
    {
        return State->Fullscreen;
    }
};

class TSdlRender : public TEngineRender
{
  public:
    void Clear(bool colour, bool depth, bool stencil) override
    {
        if (GLAvailable())
            GLClear(colour, depth, stencil);
    }

    void Set2DView(float x, float y, float w, float h) override
    {
        if (GLAvailable())
            GLSet2DView(x, y, w, h);
    }

    void TextOut(int, const char *text, float x, float y) override
    {
        FontDrawText(text, x, y);
    }

    void SetRenderMode(int) override
    {
    }

    void SaveScreenshot(const char *fileName) override
    {
        if (State->InLoop)
        {
            State->PendingScreenshots.emplace_back(fileName != nullptr ? fileName : "");
            return;
        }
        int width = 0, height = 0;
        ClientSize(width, height);
        SaveFrameTga(fileName, width, height);
    }
};

class TSdlInput : public TEngineInput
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

class TSdlTextures : public TEngineTextures
{
  public:
    int CreateTexture(const char *name, int internalFormat, int format, int width, int height,
                      const uint32_t *pixels, uint8_t flagA, uint8_t flagB, int valueC) override
    {
        if (!GLAvailable())
        {
            LogLine(std::string("texture \"") + (name != nullptr ? name : "") +
                    "\" refused: no OpenGL context");
            return 0;
        }
        return GLCreateTexture(name, internalFormat, format, width, height, pixels, flagA, flagB, valueC);
    }

    void BindTexture(int texture) override
    {
        if (GLAvailable())
            GLBindTexture(texture);
    }

    bool HoldsTexture(const char *name, int texture) override
    {
        return GLAvailable() && GLHoldsTexture(name, texture);
    }
};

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

void InstallSignalHandlers()
{
    QuitSignal = 0;
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the loop's sleep returns at once on the signal.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &State->PreviousInt);
    sigaction(SIGTERM, &action, &State->PreviousTerm);
    sigaction(SIGHUP, &action, &State->PreviousHup);
    // Started under nohup, hang-ups stay ignored.
    if (State->PreviousHup.sa_handler == SIG_IGN && (State->PreviousHup.sa_flags & SA_SIGINFO) == 0)
        sigaction(SIGHUP, &State->PreviousHup, nullptr);
}

void RestoreSignalHandlers()
{
    sigaction(SIGINT, &State->PreviousInt, nullptr);
    sigaction(SIGTERM, &State->PreviousTerm, nullptr);
    sigaction(SIGHUP, &State->PreviousHup, nullptr);
}
} // namespace

void exInit(TEngine **engine, const char *logName, int)
{
    exFree();
    LogOpen(logName != nullptr ? logName : "log.txt");
    LogLine("engine: SDL window back end starting");
    State = new TSdlState;
    InstallSignalHandlers();
    ChooseVideoDrivers();
    std::string error;
    if (!SdlStartVideo(error))
        FatalError("pinclimb: cannot open a window: " + error);
    // Gamepads are a bonus: without them (no joystick support, no devices folder) the game plays on.
    State->GamepadsStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!State->GamepadsStarted)
        LogLine(std::string("gamepads: not available: ") + SDL_GetError());
    Engine = new TSdlEngine;
    EngineWindow = new TSdlWindow;
    EngineRender = new TSdlRender;
    EngineInput = new TSdlInput;
    EngineTextures = new TSdlTextures;
    State->Sound = std::make_unique<TSdlMixerSound>();
    EngineSound = State->Sound.get();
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
    EngineSound = nullptr;
    if (State == nullptr)
        return;
    State->Sound.reset();
    for (SDL_GameController *controller : State->Controllers)
        SDL_GameControllerClose(controller);
    State->Controllers.clear();
    if (State->GamepadsStarted)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SdlDestroyGLWindow(State->Window);
    SdlStopVideo();
    RestoreSignalHandlers();
    delete State;
    State = nullptr;
    LogLine("engine: stopped");
    LogClose();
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
