#pragma once

#include "engine/eng_sdl_events.h"

#include <SDL.h>

#include <vector>

// A touch screen as the keys the game already reads (the web page on a phone): a finger on the left half of
// the screen holds the left arrow, on the right half the right arrow, and a finger swiped up by a sixth of
// the screen's height nudges the table up (kKeyPadA pressed and let go) and lets its flipper go. Every
// message carries kKeyFixedControlFlag, as the gamepad's do. A side is held while any finger holds it.
class TTouchControls
{
  public:
    static constexpr float kSwipeUp = 1.0f / 6.0f;

    // Appends the messages a finger event gives; false for other events.
    bool Translate(const SDL_Event &event, std::vector<TEngineMessage> &messages);
    // The messages that let go of every finger (the page lost the player).
    void ReleaseAll(std::vector<TEngineMessage> &messages);

  private:
    struct TFinger
    {
        SDL_TouchID Touch = 0;
        SDL_FingerID Id = 0;
        bool Left = true;
        bool Holding = true;
        float StartY = 0;
    };

    void Hold(bool left, bool held, std::vector<TEngineMessage> &messages);

    std::vector<TFinger> Fingers;
    int HeldCount[2] = {};
};
