// Placeholder until the SDL back end lands.
#include "engine/eng_engine.h"

void exInit(TEngine **engine, const char *, int)
{
    *engine = nullptr;
}
void exFree()
{
}
