#include "engine/eng_engine.h"

// The web build has no dynamic symbol table to name the banner in: the procedure alone.
extern "C" void EngineBanner()
{
}
