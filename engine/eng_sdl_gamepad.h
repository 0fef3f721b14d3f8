#pragma once

#include "engine/eng_sdl_events.h"

#include <SDL.h>

#include <vector>

// Gamepads (SDL game controllers) as the keys the game already reads: the left shoulder and the left trigger
// are the left arrow, the right shoulder and trigger the right arrow, Start is R and Back is Escape; the face
// buttons X, B and A are kKeyPadX, kKeyPadB and kKeyPadA (the nudges). Every message carries
// kKeyFixedControlFlag. A side is pressed while any of its two controls is held; a pad that is unplugged
// releases what it held.
class TGamepadInputs
{
  public:
    // A trigger counts as pressed beyond this axis value and as released below the lower one.
    static constexpr int kTriggerPress = 16384;
    static constexpr int kTriggerRelease = 8192;

    // Appends the messages a controller event gives (button, axis or removal); false for other events.
    bool Translate(const SDL_Event &event, std::vector<TEngineMessage> &messages);
    // The messages that release everything every pad holds (the window lost the focus and hears no more of
    // the pads until it is back).
    void ReleaseAll(std::vector<TEngineMessage> &messages);

  private:
    enum TControl
    {
        LeftShoulder,
        LeftTrigger,
        RightShoulder,
        RightTrigger,
        Start,
        Back,
        FaceX,
        FaceB,
        FaceA,
        ControlCount
    };
    struct TPad
    {
        SDL_JoystickID Id = -1;
        bool Held[ControlCount] = {};
    };

    TPad &PadOf(SDL_JoystickID id);
    // Holds or releases one control; a message when its side (or key) changes.
    static void Set(TPad &pad, TControl control, bool held, std::vector<TEngineMessage> &messages);
    static void Release(TPad &pad, std::vector<TEngineMessage> &messages);

    std::vector<TPad> Pads;
};
