/*
 * Asks the X server directly about the game's window and the window manager, through the display
 * connection SDL already holds. Both public functions first get the X11 handles from SDL, and
 * under another video driver they fall back to SDL's sizes or to true. The window manager check
 * follows properties from the root window to the manager's own window, then searches the root's
 * list of supported features.
 */
#include "engine/eng_sdl_x11.h"

#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
// The display and window stay SDL's own, so callers must not close or destroy them.
bool X11Window(SDL_Window *window, Display *&display, Window &xWindow)
{
    SDL_SysWMinfo info;
    // SDL reads the version from the structure to know which layout the caller was built with, so
    // it must be filled in before the call.
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    xWindow = info.info.x11.window;
    return display != nullptr && xWindow != 0;
}

// Xlib's error handler receives no caller data, so the result has to pass through a global.
bool XErrorSeen = false;

int NoteXError(Display *, XErrorEvent *)
{
    XErrorSeen = true;
    return 0;
}

// The first item of a 32-bit property of type type, or 0. A window that no longer exists (a window manager's
// that has ended) is an X error, which is noted here rather than ending the program as Xlib's handler would.
unsigned long FirstItem(Display *display, Window window, Atom property, Atom type)
{
    // Errors from earlier requests are delivered to the earlier handler before it is replaced, so
    // they are not taken for this one's.
    XSync(display, False);
    XErrorSeen = false;
    int (*previous)(Display *, XErrorEvent *) = XSetErrorHandler(NoteXError);
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format,
                                          &items, &after, &data);
    // Any error of the request has to arrive before the earlier handler is back in place.
    XSync(display, False);
    XSetErrorHandler(previous);
    unsigned long value = 0;
    // Xlib hands over items of format 32 as an array of long, eight bytes each on 64-bit Linux,
    // hence the cast.
    if (status == Success && !XErrorSeen && actualType == type && format == 32 && items >= 1 &&
        data != nullptr)
        value = reinterpret_cast<unsigned long *>(data)[0];
    // Xlib can allocate data even for a property with no items, so it is freed whatever the checks
    // said.
    if (data != nullptr)
        XFree(data);
    return value;
}

// Looks at the first 4096 atoms at most. It sets no error handler as FirstItem does, because it is
// asked only about the root window, which cannot vanish.
bool ListHolds(Display *display, Window window, Atom property, Atom wanted)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 4096, False, XA_ATOM, &actualType,
                                          &format, &items, &after, &data);
    bool found = false;
    if (status == Success && actualType == XA_ATOM && format == 32 && data != nullptr)
    {
        const unsigned long *atoms = reinterpret_cast<unsigned long *>(data);
        for (unsigned long i = 0; i < items && !found; ++i)
            found = atoms[i] == wanted;
    }
    if (data != nullptr)
        XFree(data);
    return found;
}
} // namespace

void SdlRealWindowSize(SDL_Window *window, int &windowWidth, int &windowHeight, int &drawableWidth,
                       int &drawableHeight)
{
    Display *display = nullptr;
    Window xWindow = 0;
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (X11Window(window, display, xWindow) &&
        XGetGeometry(display, xWindow, &root, &x, &y, &width, &height, &border, &depth) != 0)
    {
        // The server's geometry is in pixels, so window and drawable sizes are the same here. The
        // border is not part of them.
        windowWidth = drawableWidth = static_cast<int>(width);
        windowHeight = drawableHeight = static_cast<int>(height);
        return;
    }
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
}

bool SdlWindowManagerFullscreen(SDL_Window *window)
{
    Display *display = nullptr;
    Window xWindow = 0;
    if (!X11Window(window, display, xWindow))
        return true;
    const Window root = DefaultRootWindow(display);
    // False makes the server create an atom it does not know yet, so a name nobody has used simply
    // leads to a property that is not found.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    // Stays 0 when no window manager has set the property.
    const Window manager = FirstItem(display, root, check, XA_WINDOW);
    // A window manager that has ended can leave its check window's id on the root: a running one's check
    // window names itself.
    if (manager == 0 || FirstItem(display, manager, check, XA_WINDOW) != manager)
        return false;
    return ListHolds(display, root, XInternAtom(display, "_NET_SUPPORTED", False),
                     XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
}
