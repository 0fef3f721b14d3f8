#pragma once

#include <cstdint>
#include <functional>

// A built-in player. It sees what a person sees, the ball's position and velocity, and plays with the same
// inputs, the arrow keys: when the ball comes within reach of the bat of the part on screen it holds the key
// of the side the ball is on, and lets go once the strike is done. Like a person it sometimes reacts late;
// its own random numbers come from the seed, so a run repeats exactly.
class TAutoplay
{
  public:
    explicit TAutoplay(uint64_t seed = 1) : RandomState(seed)
    {
    }
    // Called before every update; posts the key messages for it.
    void BeforeUpdate();
    // Told of every key the player presses or releases, by its simulator event name ("left-down", ...).
    std::function<void(const char *event)> OnKey;

  private:
    int HeldSide = 0; // -1 left, 1 right, 0 none
    int HeldFor = 0;
    int Cooldown = 0;
    uint64_t RandomState;
    // How many updates ahead the player looks for the current ball, chosen anew after each strike.
    int LookAhead = -1;
    int NextRandom(int range);
    void PostKey(int side, bool down);
};
