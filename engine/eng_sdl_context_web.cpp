#include "engine/eng_sdl_context.h"

// WebGL has no profiles: asking for one fails the context's creation, so none is asked for; the immediate
// mode comes from emscripten's emulation of the fixed-function pipeline.
void SdlAskContextProfile()
{
}

// Nothing is loaded at run time in the browser.
void SdlContextCreated()
{
}
