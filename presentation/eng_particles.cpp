// Placeholder until the particles land.
#include "presentation/eng_particles.h"

TParticleManager *ParticleManager = nullptr;

TParticle::TParticle(float x, float y, float vx, float vy, float ax, float ay, float life)
    : X(x), Y(y), Life(life), VX(vx), VY(vy), AX(ax), AY(ay)
{
}
void TParticle::Draw() const
{
}
void TParticle::Update()
{
}
void TNumberParticle::Draw() const
{
}
void TParticleManager::AddParticle(float, float, float, float, float, float, float)
{
}
void TParticleManager::AddNumber(int32_t, float, float, float, float, float, float, float)
{
}
void TParticleManager::UpdateAll()
{
}
void TParticleManager::DrawAll() const
{
}
int32_t TParticleManager::LiveCount() const
{
    return 0;
}
