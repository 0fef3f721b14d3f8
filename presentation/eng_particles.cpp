/*
 * Runs short-lived fading dots, some carrying a number, in a fixed set of slots. Adding takes the
 * lowest slot that is free or expired, UpdateAll moves and ages the live particles, and DrawAll
 * shows them. An expired particle stays in its slot, skipped through its Dead flag, until a new
 * one replaces it.
 */
#include "presentation/eng_particles.h"

#include "engine/eng_engine.h"
#include "engine/eng_gl.h"
#include "presentation/eng_draw.h"
#include "presentation/eng_forms.h"

TParticleManager *ParticleManager = nullptr;

TParticle::TParticle(float x, float y, float vx, float vy, float ax, float ay, float life)
    : X(x), Y(y), Life(life), VX(vx), VY(vy), AX(ax), AY(ay)
{
}

void TParticle::Draw(float) const
{
    if (Dead)
        return;
    // Remaining life doubles as the grey level, so a particle fades from white at 1 to black at 0.
    glColor3f(Life, Life, Life);
    glPointSize(2.0f);
    glPushMatrix();
    glBegin(GL_POINTS);
    glVertex2f(X, Y);
    glEnd();
    glPopMatrix();
    // Point size is global OpenGL state, and TDebugDraw::Render draws its points without setting
    // one.
    glPointSize(1.0f);
}

void TParticle::Update()
{
    // The position moves with the velocity from before this step.
    X += VX;
    Y += VY;
    VX += AX;
    VY += AY;
    // A life of 0.5 lasts about 50 updates, so the lifetime depends on update calls, not on
    // elapsed time.
    Life -= 0.01f;
    if (Life < 0)
        Dead = true;
}

void TNumberParticle::Draw(float cameraY) const
{
    TParticle::Draw(cameraY);
    if (Dead)
        return;
    glColor3f(Life, Life, Life);
    glPushMatrix();
    // The text position below already includes scale and camera, so the world transform must not
    // apply again.
    glLoadIdentity();
    // Window pixels, y down; the number stands 3 units below where the world transform would put it.
    const std::string text = FormatInt(Number);
    EngineRender->TextOut(0, text.c_str(), kFrameCentreX + kPixelsPerUnit * X,
                          kFrameCentreY - kPixelsPerUnit * (Y + cameraY));
    glPopMatrix();
}

namespace
{
// The first slot that is empty or holds an expired particle; -1 when all hold live ones.
int32_t FreeSlot(const TParticleManager &manager)
{
    for (int32_t i = 0; i < TParticleManager::kSlots; ++i)
        if (!manager.Particles[i] || manager.Particles[i]->Dead)
            return i;
    return -1;
}

void Place(TParticleManager &manager, int32_t slot, std::unique_ptr<TParticle> particle)
{
    manager.Particles[slot] = std::move(particle);
    // Count is one past the highest slot used so far and does not shrink here. With slots 0 to 2
    // filled it is 3; reusing slot 1 keeps it at 3, filling slot 3 makes it 4.
    if (slot >= manager.Count)
        manager.Count = slot + 1;
}
} // namespace

void TParticleManager::AddParticle(float x, float y, float vx, float vy, float ax, float ay, float life)
{
    const int32_t slot = FreeSlot(*this);
    if (slot < 0)
        return;
    Place(*this, slot, std::make_unique<TParticle>(x, y, vx, vy, ax, ay, life));
}

void TParticleManager::AddNumber(int32_t number, float x, float y, float vx, float vy, float ax, float ay,
                                 float life)
{
    const int32_t slot = FreeSlot(*this);
    // With every slot live the new number is dropped; no running particle is cut short.
    if (slot < 0)
        return;
    auto particle = std::make_unique<TNumberParticle>(x, y, vx, vy, ax, ay, life);
    particle->Number = number;
    Place(*this, slot, std::move(particle));
}

void TParticleManager::UpdateAll()
{
    for (int32_t i = 0; i < Count; ++i)
        if (Particles[i] && !Particles[i]->Dead)
            Particles[i]->Update();
}

void TParticleManager::DrawAll(float cameraY) const
{
    for (int32_t i = 0; i < Count; ++i)
        if (Particles[i])
            Particles[i]->Draw(cameraY);
}

int32_t TParticleManager::LiveCount() const
{
    int32_t live = 0;
    for (int32_t i = 0; i < Count; ++i)
        if (Particles[i] && !Particles[i]->Dead)
            ++live;
    return live;
}
