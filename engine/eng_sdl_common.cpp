/*
 * Starts and stops SDL's video subsystem and makes or takes down one window with its OpenGL
 * context. SdlStartVideo has to succeed before SdlCreateGLWindow, and SdlDestroyGLWindow belongs
 * before SdlStopVideo. Creation tries a format with alpha planes, then one without, and only then
 * tells the engine that OpenGL is available; destruction takes that back before the context goes.
 * Failures come back as SDL's own error text.
 */
#include "engine/eng_sdl_common.h"

#include "engine/eng_gl.h"
#include "engine/eng_gl_render.h"
#include "engine/eng_log.h"
#include "engine/eng_sdl_context.h"

namespace
{
const char *GLText(GLenum name)
{
    const auto *text = reinterpret_cast<const char *>(glGetString(name));
    // glGetString gives null when it fails, and a null pointer must not be appended to a
    // std::string, so the log line gets a placeholder.
    return text != nullptr ? text : "(unknown)";
}

void SetContextAttributes(int alphaSize)
{
    // SDL keeps attributes from one call to the next, so each attempt starts from the defaults.
    // The reset comes before the profile request, which it would otherwise wipe out.
    SDL_GL_ResetAttributes();
    SdlAskContextProfile();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, alphaSize);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}
} // namespace

bool SdlStartVideo(std::string &error)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        error = SDL_GetError();
        return false;
    }
    LogLine(std::string("video driver: ") + SDL_GetCurrentVideoDriver());
    return true;
}

void SdlStopVideo()
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

bool SdlCreateGLWindow(TSdlGLWindow &window, const char *caption, int width, int height, std::string &error,
                       Uint32 extraFlags)
{
    // No stencil buffer: the game never uses one, and with a packed depth-stencil buffer every depth clear
    // has to keep the stencil bits, which llvmpipe does pixel by pixel. A display without alpha planes still
    // gets a window.
    for (const int alphaSize : {8, 0})
    {
        SetContextAttributes(alphaSize);
        window.Window = SDL_CreateWindow(caption, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                         height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | extraFlags);
        if (window.Window == nullptr)
        {
            error = SDL_GetError();
            continue;
        }
        window.Context = SDL_GL_CreateContext(window.Window);
        if (window.Context != nullptr)
            break;
        error = SDL_GetError();
        // The pixel format is settled when a window is made, so the attempt without alpha needs a
        // new window.
        SDL_DestroyWindow(window.Window);
        window.Window = nullptr;
    }
    if (window.Context == nullptr)
        return false;
    SDL_GL_MakeCurrent(window.Window, window.Context);
    SdlContextCreated();
    SetGLAvailable(true);
    // Off until the window back end asks for it: the offscreen context sleeps to each frame's deadline.
    SDL_GL_SetSwapInterval(0);
    int drawableWidth = 0, drawableHeight = 0;
    // On a high-DPI window the drawable can be larger than the width and height asked for, and the
    // viewport counts in pixels.
    SDL_GL_GetDrawableSize(window.Window, &drawableWidth, &drawableHeight);
    glViewport(0, 0, drawableWidth, drawableHeight);
    LogLine(std::string("OpenGL ") + GLText(GL_VERSION) + ", renderer " + GLText(GL_RENDERER) + ", vendor " +
            GLText(GL_VENDOR));
    LogLine("window " + std::to_string(drawableWidth) + " x " + std::to_string(drawableHeight));
    return true;
}

void SdlDestroyGLWindow(TSdlGLWindow &window)
{
    if (window.Context != nullptr)
    {
        // This comes first because the textures can only be deleted while their context is
        // current.
        GLReleaseResources();
        SetGLAvailable(false);
        SDL_GL_MakeCurrent(window.Window, nullptr);
        SDL_GL_DeleteContext(window.Context);
        window.Context = nullptr;
    }
    if (window.Window != nullptr)
        SDL_DestroyWindow(window.Window);
    window.Window = nullptr;
}
