#pragma once

#include <SDL.h>

#include <string>

// SDL's video system and one window with a current OpenGL context: compatibility profile for immediate-mode
// drawing, 32-bit colour, a depth buffer and no stencil buffer, double-buffered, no vertical sync (the window
// back end asks for it where the display can pace the frames). Shared by the window back end and the headless
// back end's offscreen context.
struct TSdlGLWindow
{
    SDL_Window *Window = nullptr;
    SDL_GLContext Context = nullptr;
};

// Starts the video subsystem, with SDL's own signal handlers off; false with the reason in error.
bool SdlStartVideo(std::string &error);
void SdlStopVideo();
// Creates the window with its context, makes it current, sets the viewport and logs the OpenGL version and
// renderer; false with the reason in error (nothing is left behind then). extraFlags are added to the
// window's flags (a resizable high-DPI window for the game).
bool SdlCreateGLWindow(TSdlGLWindow &window, const char *caption, int width, int height, std::string &error,
                       Uint32 extraFlags = 0);
// Releases the context's textures and font, the context and the window.
void SdlDestroyGLWindow(TSdlGLWindow &window);
