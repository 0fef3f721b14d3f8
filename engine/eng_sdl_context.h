#pragma once

// What the OpenGL context of the SDL window needs on the system the game runs on; two units define these:
// the desktop's (eng_sdl_context.cpp) and the web build's (eng_sdl_context_web.cpp).

// Sets SDL's attribute for the context's profile, before the context is created.
void SdlAskContextProfile();
// Called once a context is current.
void SdlContextCreated();
