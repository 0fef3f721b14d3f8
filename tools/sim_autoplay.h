#pragma once

// A built-in player. It sees what a person sees, the ball's position and velocity, and plays with the same
// inputs, the arrow keys: when the ball comes within reach of the bat of the part on screen it holds the key
// of the side the ball is on, and lets go once the strike is done. Deterministic: no randomness of its own.
class TAutoplay
{
  public:
    // Called before every update; posts the key messages for it.
    void BeforeUpdate();

  private:
    int HeldSide = 0; // -1 left, 1 right, 0 none
    int HeldFor = 0;
    int Cooldown = 0;
};
