/*
 * Shows the game's logical frame in a window of any size, and can draw the same frame offscreen
 * for screenshots. PresentBegin sets the viewport and, when there are bars, a scissor rectangle
 * that PresentEnd lifts once the game has drawn. CaptureLogicalFrame stands apart from that pair
 * and needs framebuffer functions looked up at run time. Both paths work on the current OpenGL
 * context and change its state, so a context has to be current.
 */
#include "engine/eng_sdl_present.h"

#include "engine/eng_gl.h"
#include "engine/eng_log.h"
#include "engine/eng_screenshot.h"
#include "engine/eng_sdl_x11.h"

namespace
{
// The framebuffer object functions (OpenGL 3.0, or ARB_framebuffer_object in a compatibility context),
// looked up once per process.
struct TFramebufferFunctions
{
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;

    // CaptureLogicalFrame calls all nine without testing them one by one, so a single missing
    // function rules out the offscreen path.
    bool Complete() const
    {
        return GenFramebuffers && DeleteFramebuffers && BindFramebuffer && GenRenderbuffers &&
               DeleteRenderbuffers && BindRenderbuffer && RenderbufferStorage && FramebufferRenderbuffer &&
               CheckFramebufferStatus;
    }
};

// T is deduced from the member passed in, so the untyped address is cast to exactly that member's
// type. A failed lookup leaves the member null for Complete to find.
template <typename T> void Load(T &function, const char *name)
{
    function = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
}

const TFramebufferFunctions &Framebuffers()
{
    // Filled on the first call and kept, nulls included, so that call must come after the OpenGL
    // context exists.
    static const TFramebufferFunctions functions = [] {
        TFramebufferFunctions f;
        Load(f.GenFramebuffers, "glGenFramebuffers");
        Load(f.DeleteFramebuffers, "glDeleteFramebuffers");
        Load(f.BindFramebuffer, "glBindFramebuffer");
        Load(f.GenRenderbuffers, "glGenRenderbuffers");
        Load(f.DeleteRenderbuffers, "glDeleteRenderbuffers");
        Load(f.BindRenderbuffer, "glBindRenderbuffer");
        Load(f.RenderbufferStorage, "glRenderbufferStorage");
        Load(f.FramebufferRenderbuffer, "glFramebufferRenderbuffer");
        Load(f.CheckFramebufferStatus, "glCheckFramebufferStatus");
        return f;
    }();
    return functions;
}

// Clears through the scissor box, so the scissor test must be on and the clear colour already
// black.
void ClearBlack(int x, int y, int width, int height)
{
    // A bar that is absent has no width or height. A negative size would make glScissor fail and
    // keep the earlier box, and the clear would then hit the wrong area.
    if (width <= 0 || height <= 0)
        return;
    glScissor(x, y, width, height);
    glClear(GL_COLOR_BUFFER_BIT);
}
} // namespace

void PresentBegin(SDL_Window *window, int logicalWidth, int logicalHeight, TPresentRect &rect)
{
    // The size the X server gives the window now, not the one SDL last heard of: a fullscreen request that
    // no window manager carried out leaves SDL believing the window covers the display.
    int windowWidth = 0, windowHeight = 0, drawableWidth = 0, drawableHeight = 0;
    SdlRealWindowSize(window, windowWidth, windowHeight, drawableWidth, drawableHeight);
    rect = FitFrame(logicalWidth, logicalHeight, drawableWidth, drawableHeight);
    // Set on each call, which also replaces the viewport CaptureLogicalFrame leaves behind.
    glViewport(rect.X, rect.Y, rect.Width, rect.Height);
    if (!rect.Bars)
        return;
    // Only the bars are cleared here (the game clears its frame itself), and the game's drawing stays inside
    // the frame.
    GLfloat clearColour[4] = {};
    // The game's clear colour is put back after the bars, since the game may set it once and rely
    // on it later.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glClearColor(0, 0, 0, 1);
    glEnable(GL_SCISSOR_TEST);
    // The side bars take the full height and the other two only the frame's width. With a 1000 x
    // 600 drawable and a frame 800 x 600 at X 100, the left bar covers 0 to 100, the right one 900
    // to 1000, and the last two have no height and are skipped.
    ClearBlack(0, 0, rect.X, drawableHeight);
    ClearBlack(rect.X + rect.Width, 0, drawableWidth - rect.X - rect.Width, drawableHeight);
    ClearBlack(rect.X, 0, rect.Width, rect.Y);
    ClearBlack(rect.X, rect.Y + rect.Height, rect.Width, drawableHeight - rect.Y - rect.Height);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    // glClear ignores the viewport but obeys the scissor box, so without this the game's own clear
    // would paint over the bars.
    glScissor(rect.X, rect.Y, rect.Width, rect.Height);
}

void PresentEnd()
{
    // Does no harm when PresentBegin found no bars and never enabled the test.
    glDisable(GL_SCISSOR_TEST);
}

// Call this outside a PresentBegin and PresentEnd pair: a scissor box still in force would cut the
// offscreen frame too.
bool CaptureLogicalFrame(int logicalWidth, int logicalHeight, const std::function<void()> &draw,
                         const std::vector<std::string> &fileNames)
{
    const TFramebufferFunctions &f = Framebuffers();
    if (!f.Complete())
    {
        LogLine("screenshot: no framebuffer objects; taking the window's frame");
        return false;
    }
    GLuint framebuffer = 0;
    GLuint buffers[2] = {};
    f.GenFramebuffers(1, &framebuffer);
    f.GenRenderbuffers(2, buffers);
    f.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    f.BindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    f.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, logicalWidth, logicalHeight);
    f.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    f.BindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    // The drawing gets colour and depth here but no stencil buffer.
    f.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, logicalWidth, logicalHeight);
    f.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    f.BindRenderbuffer(GL_RENDERBUFFER, 0);
    const bool complete = f.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete)
    {
        glViewport(0, 0, logicalWidth, logicalHeight);
        draw();
        // One drawing serves all the files, written while the offscreen framebuffer is still
        // bound.
        for (const std::string &name : fileNames)
            SaveFrameTga(name.c_str(), logicalWidth, logicalHeight);
    }
    else
        LogLine("screenshot: the offscreen framebuffer is incomplete; taking the window's frame");
    // Reached whether or not the framebuffer was complete, so the window is the target again and
    // nothing leaks.
    f.BindFramebuffer(GL_FRAMEBUFFER, 0);
    f.DeleteRenderbuffers(2, buffers);
    f.DeleteFramebuffers(1, &framebuffer);
    return complete;
}
