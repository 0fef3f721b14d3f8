/*
 * Keeps the window's caption and frame size, saves or queues screenshots, and turns controller
 * events into engine messages. A controller event goes through Gamepads first, its messages are
 * delivered, and only then is the list of open handles updated. Controllers holds one SDL
 * reference for each listed pad, and GamepadsStarted records whether the subsystem is ours to
 * quit.
 */
#include "engine/eng_sdl_window_backend.h"

#include "engine/eng_log.h"
#include "engine/eng_screenshot.h"
#include "engine/eng_sdl_common.h"

#include <algorithm>

// Caption is stored before EnsureWindow runs, so a window created there can already read it. A
// null caption becomes an empty one.
void TSdlWindowBackend::Open(const char *caption)
{
    Caption = caption != nullptr ? caption : "";
    if (Window.Window != nullptr)
        SDL_SetWindowTitle(Window.Window, Caption.c_str());
    else
        EnsureWindow();
}

bool TSdlWindowBackend::TakeMode(int width, int height, int bitsPerPixel, int frequency)
{
    LogLine("mode " + std::to_string(width) + " x " + std::to_string(height) + ", " +
            std::to_string(bitsPerPixel) + " bits, " + std::to_string(frequency) + " Hz");
    if (width <= 0 || height <= 0)
    {
        LogLine("mode refused: the size must be positive");
        return false;
    }
    // Reached only with a positive size; a refused mode such as 0 x 480 leaves the earlier size in
    // force.
    ModeWidth = width;
    ModeHeight = height;
    return true;
}

void TSdlWindowBackend::SaveScreenshot(const char *fileName)
{
    if (InLoop)
    {
        // The name is copied because the caller's pointer need not last until the frame is drawn.
        PendingScreenshots.emplace_back(fileName != nullptr ? fileName : "");
        return;
    }
    SaveFrameTga(fileName, ModeWidth, ModeHeight);
}

int TSdlWindowBackend::CreateTextureWithoutContext(const char *name, int, int, const uint32_t *)
{
    LogLine(std::string("texture \"") + (name != nullptr ? name : "") + "\" refused: no " + ContextName +
            " context");
    return 0;
}

bool TSdlWindowBackend::HoldsTextureWithoutContext(const char *, int)
{
    return false;
}

void TSdlWindowBackend::StartVideoAndGamepads(const std::string &failure)
{
    std::string error;
    if (!SdlStartVideo(error))
        FatalError(failure + error);
    VideoStarted = true;
    // SDL counts subsystem starts, so the flag lets StopGamepads quit only after a start that
    // succeeded.
    GamepadsStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!GamepadsStarted)
        LogLine(std::string("gamepads: not available: ") + SDL_GetError());
}

void TSdlWindowBackend::StopGamepads()
{
    // Handles are closed while the subsystem still runs, since quitting it invalidates them. A
    // second call finds an empty list and a false flag and does nothing.
    for (SDL_GameController *controller : Controllers)
        SDL_GameControllerClose(controller);
    Controllers.clear();
    if (GamepadsStarted)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    GamepadsStarted = false;
}

bool TSdlWindowBackend::DeliverGamepadEvent(const SDL_Event &event)
{
    // The vector is reused between events, so the previous event's messages must go first.
    PadMessages.clear();
    if (!Gamepads.Translate(event, PadMessages))
        return false;
    for (const TEngineMessage &message : PadMessages)
        Deliver(message, true);
    TrackGamepads(event);
    return true;
}

void TSdlWindowBackend::ReleaseGamepads()
{
    PadMessages.clear();
    Gamepads.ReleaseAll(PadMessages);
    for (const TEngineMessage &release : PadMessages)
        Deliver(release, true);
}

void TSdlWindowBackend::TrackGamepads(const SDL_Event &event)
{
    if (event.type == SDL_CONTROLLERDEVICEADDED)
    {
        // For an added pad, which is a device index; for a removed one it is the instance id,
        // hence the different lookups.
        SDL_GameController *controller = SDL_GameControllerOpen(event.cdevice.which);
        if (controller == nullptr)
        {
            LogLine(std::string("gamepad: cannot open: ") + SDL_GetError());
            return;
        }
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        // A pad already open (announced twice) keeps one handle.
        if (std::find(Controllers.begin(), Controllers.end(), controller) == Controllers.end())
            Controllers.push_back(controller);
        else
            SDL_GameControllerClose(controller);
        const char *name = SDL_GameControllerName(controller);
        LogLine("gamepad " + std::to_string(id) + " plugged in: " + (name != nullptr ? name : "(no name)"));
    }
    else if (event.type == SDL_CONTROLLERDEVICEREMOVED)
    {
        // Gives null for a pad that was never opened, which is then only logged.
        SDL_GameController *controller = SDL_GameControllerFromInstanceID(event.cdevice.which);
        const auto found = std::find(Controllers.begin(), Controllers.end(), controller);
        if (controller != nullptr && found != Controllers.end())
        {
            SDL_GameControllerClose(controller);
            Controllers.erase(found);
        }
        LogLine("gamepad " + std::to_string(event.cdevice.which) + " unplugged");
    }
}
