// Placeholder until the contact bridge lands.
#include "physics/eng_contact_bridge.h"

void TContactBridge::AfterStep(b2World *)
{
}
void TContactBridge::RemoveAll()
{
}
void TContactBridge::BeginContact(b2Contact *)
{
}
void TContactBridge::EndContact(b2Contact *)
{
}
void TContactBridge::PreSolve(b2Contact *, const b2Manifold *)
{
}
