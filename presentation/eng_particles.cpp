#include "presentation/eng_particles.h"

#include "engine/eng_engine.h"
#include "engine/eng_gl.h"
#include "presentation/eng_draw.h"
#include "presentation/eng_forms.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <vector>

TParticleManager *ParticleManager = nullptr;

TParticle::TParticle(float x, float y, float vx, float vy, float ax, float ay, float life)
    : X(x), Y(y), Life(life), VX(vx), VY(vy), AX(ax), AY(ay)
{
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

void TNumberParticle::DrawOver(float cameraY) const
{
    glColor3f(Life, Life, Life);
    glPushMatrix();
    glLoadIdentity();
    // Window pixels, y down; the number stands 3 units below where the world transform would put it.
    const std::string text = FormatInt(Number);
    EngineRender->TextOut(0, text.c_str(), kFrameCentreX + kPixelsPerUnit * X,
                          kFrameCentreY - kPixelsPerUnit * (Y + cameraY));
    glPopMatrix();
}

namespace
{
// Two-pixel points in their own colours (r, g, b each), as one draw. The colour array is on for this draw
// only; afterwards the current colour is the last point's, as drawing them one by one would leave it.
void DrawPoints(const std::vector<float> &points, const std::vector<float> &colours)
{
    if (points.empty())
        return;
    glPointSize(2.0f);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, 0, colours.data());
    DrawVertexArray(GL_POINTS, points.data(), static_cast<int>(points.size() / 2));
    glDisableClientState(GL_COLOR_ARRAY);
    glColor3fv(&colours[colours.size() - 3]);
    glPointSize(1.0f);
}

// The first slot that is empty or holds an expired particle; -1 when all hold live ones.
int32_t FreeSlot(const TParticleManager &manager)
{
    for (int32_t word = 0; word < TParticleManager::kSlots / 64; ++word)
        if (const uint64_t bits = manager.FreeSlots[word]; bits != 0)
            return word * 64 + std::countr_zero(bits);
    return -1;
}

void MarkSlot(TParticleManager &manager, int32_t slot, bool free)
{
    const uint64_t bit = uint64_t{1} << (slot % 64);
    uint64_t &word = manager.FreeSlots[slot / 64];
    word = free ? word | bit : word & ~bit;
}

void Place(TParticleManager &manager, int32_t slot, std::unique_ptr<TParticle> particle)
{
    manager.Particles[slot] = std::move(particle);
    MarkSlot(manager, slot, false);
    if (slot >= manager.Count)
        manager.Count = slot + 1;
    if (slot >= manager.LiveEnd)
        manager.LiveEnd = slot + 1;
}
} // namespace

TParticleManager::TParticleManager()
{
    std::fill(std::begin(FreeSlots), std::end(FreeSlots), ~uint64_t{0});
}

bool TParticleManager::Full() const
{
    return std::all_of(std::begin(FreeSlots), std::end(FreeSlots), [](uint64_t bits) { return bits == 0; });
}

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
    for (int32_t i = 0; i < LiveEnd; ++i)
        if (Particles[i] && !Particles[i]->Dead)
        {
            Particles[i]->Update();
            if (Particles[i]->Dead)
                MarkSlot(*this, i, true);
        }
    while (LiveEnd > 0 && (!Particles[LiveEnd - 1] || Particles[LiveEnd - 1]->Dead))
        --LiveEnd;
}

void TParticleManager::DrawAll(float cameraY) const
{
    // Kept between frames so that drawing allocates nothing once the particles have been seen.
    static std::vector<float> points, greys;
    points.clear();
    greys.clear();
    for (int32_t i = 0; i < LiveEnd; ++i)
    {
        const TParticle *particle = Particles[i].get();
        if (particle == nullptr || particle->Dead)
            continue;
        points.insert(points.end(), {particle->X, particle->Y});
        greys.insert(greys.end(), {particle->Life, particle->Life, particle->Life});
        if (particle->DrawsOver())
        {
            DrawPoints(points, greys);
            points.clear();
            greys.clear();
            particle->DrawOver(cameraY);
        }
    }
    DrawPoints(points, greys);
}

int32_t TParticleManager::LiveCount() const
{
    int32_t live = 0;
    for (int32_t i = 0; i < LiveEnd; ++i)
        if (Particles[i] && !Particles[i]->Dead)
            ++live;
    return live;
}
