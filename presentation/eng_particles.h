#pragma once

#include <cstdint>
#include <memory>

// A point moving with constant acceleration that fades from white to black as its life runs out.
class TParticle
{
  public:
    float X, Y, Life, VX, VY, AX, AY;
    bool Dead = false;

    TParticle(float x, float y, float vx, float vy, float ax, float ay, float life);
    virtual ~TParticle() = default;
    // Whether the particle draws something over its point (DrawOver), which then has to come after the
    // points drawn so far.
    virtual bool DrawsOver() const
    {
        return false;
    }
    // What is drawn over the point; cameraY: the view's scroll, for what is placed in window pixels.
    virtual void DrawOver(float) const
    {
    }
    // One step of motion and ageing.
    void Update();
};

// A particle that also shows a number.
class TNumberParticle : public TParticle
{
  public:
    int32_t Number = 0;
    using TParticle::TParticle;
    bool DrawsOver() const override
    {
        return true;
    }
    void DrawOver(float cameraY) const override;
};

class TParticleManager
{
  public:
    static constexpr int32_t kSlots = 1024;

    std::unique_ptr<TParticle> Particles[kSlots];
    // One more than the highest slot ever filled; never decreases.
    int32_t Count = 0;
    // One more than the highest slot that may hold a live particle (at most Count): updates, drawing and the
    // count of the live ones walk no further, so that the expired end of a burst costs them nothing.
    int32_t LiveEnd = 0;

    // One bit per slot, set while the slot is empty or its particle has expired: the first free slot is found
    // in the same few steps whether the manager is empty or full.
    uint64_t FreeSlots[kSlots / 64];

    TParticleManager();
    // True while every slot holds a live particle: a burst stops there instead of spending its spawns.
    bool Full() const;
    void AddParticle(float x, float y, float vx, float vy, float ax, float ay, float life);
    void AddNumber(int32_t number, float x, float y, float vx, float vy, float ax, float ay, float life);
    void UpdateAll();
    // The live particles in slot order: their points as few vertex-array draws (one unless a number breaks
    // the run), each in its own grey, and the numbers over their points.
    void DrawAll(float cameraY) const;
    // Particles in the slots below Count that have not expired.
    int32_t LiveCount() const;
};

extern TParticleManager *ParticleManager;
