#pragma once

#include "engine/eng_backend_core.h"
#include "engine/eng_sdl_gamepad.h"

#include <SDL.h>

#include <string>
#include <vector>

// What the two back ends with an SDL window (the desktop's and the page's) do alike: the caption, the frame's
// size taken from SetMode, screenshots asked for during a loop pass kept until the pass has drawn its frame,
// no textures without a context, and the gamepads, each opened as it is plugged in (those present at the
// start arrive the same way) and closed as it is unplugged.
class TSdlWindowBackend : public TEngineBackend
{
  public:
    void Open(const char *caption) override;
    void SaveScreenshot(const char *fileName) override;
    int CreateTextureWithoutContext(const char *name, int width, int height, const uint32_t *pixels) override;
    bool HoldsTextureWithoutContext(const char *name, int texture) override;

    // Starts SDL's video (a fatal error beginning with failure when it cannot) and the gamepads, which are a
    // bonus: without them (no joystick support, no devices folder) the game plays on.
    void StartVideoAndGamepads(const std::string &failure);

  protected:
    // The window with its context, opened when there is none yet.
    virtual void EnsureWindow() = 0;
    // Logs the mode asked for and takes a positive size into ModeWidth and ModeHeight; false when refused.
    bool TakeMode(int width, int height, int bitsPerPixel, int frequency);
    // For a controller event: delivers the messages it gives and opens or closes the pad; false for other
    // events.
    bool DeliverGamepadEvent(const SDL_Event &event);
    // Lets go of everything the pads hold (the window lost the player and hears no more of the pads).
    void ReleaseGamepads();
    // Closes the pads and the game controller subsystem.
    void StopGamepads();

    std::string Caption = "pinball";
    // In RunMainLoop: screenshots wait in PendingScreenshots for the pass's frame.
    bool InLoop = false;
    std::vector<std::string> PendingScreenshots;
    // What "no context" is called in the log.
    const char *ContextName = "OpenGL";

  private:
    void TrackGamepads(const SDL_Event &event);

    TGamepadInputs Gamepads;
    std::vector<SDL_GameController *> Controllers;
    bool GamepadsStarted = false;
    std::vector<TEngineMessage> PadMessages;
};
