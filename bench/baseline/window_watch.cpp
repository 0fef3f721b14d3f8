// Starts a program and reports, from the X server's own events, when its window was mapped and when the
// first frame was drawn into it (the first damage after which the window holds a pixel that is not black:
// the map itself damages the window too), in seconds since the exec.
// Usage: window_watch WINDOW_NAME TIMEOUT_SECONDS PROGRAM [ARGS...]
// Prints one line "PID MAPPED DRAWN" ("PID - -" on a timeout) as soon as it knows, then stays until the
// program ends so that the caller can read its figures and end it; exits with the program's status.
#include "bench/x_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
int Wait(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// True when the window shows anything but black.
bool ShowsSomething(Display *display, Window window)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.width <= 0 ||
        attributes.height <= 0)
        return false;
    XImage *image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    bool seen = false;
    for (int y = 0; y < image->height && !seen; ++y)
        for (int x = 0; x < image->width && !seen; ++x)
            seen = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    return seen;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: window_watch WINDOW_NAME TIMEOUT_SECONDS PROGRAM [ARGS...]\n");
        return 2;
    }
    const char *name = argv[1];
    const double timeout = std::atof(argv[2]);
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "window_watch: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError))
    {
        std::fprintf(stderr, "window_watch: the X server has no DAMAGE extension\n");
        return 2;
    }
    // Without a window manager the program's window is a child of the root window: its map is seen here.
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = Now();
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0)
    {
        close(ConnectionNumber(display));
        execvp(argv[3], argv + 3);
        std::fprintf(stderr, "window_watch: cannot run %s: %s\n", argv[3], std::strerror(errno));
        _exit(127);
    }

    Window watched = 0;
    Damage damage = 0;
    double mapped = -1, drawn = -1;
    while (drawn < 0)
    {
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && watched == 0 && HasName(display, event.xmap.window, name))
            {
                mapped = Now() - start;
                watched = event.xmap.window;
                damage = XDamageCreate(display, watched, XDamageReportNonEmpty);
                XSync(display, False);
            }
            else if (event.type == damageEvent + XDamageNotify && watched != 0 && drawn < 0 &&
                     reinterpret_cast<XDamageNotifyEvent *>(&event)->drawable == watched)
            {
                // Take the damage so that the next drawing reports again, then look.
                XDamageSubtract(display, damage, None, None);
                if (ShowsSomething(display, watched))
                    drawn = Now() - start;
            }
        }
        const double left = timeout - (Now() - start);
        if (drawn >= 0 || left <= 0)
            break;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, std::min(100, static_cast<int>(left * 1000) + 1));
        // A program that ends before it shows a frame ends the wait.
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
        {
            std::printf("%d - -\n", static_cast<int>(child));
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
    if (drawn >= 0)
        std::printf("%d %.4f %.4f\n", static_cast<int>(child), mapped, drawn);
    else
        std::printf("%d - -\n", static_cast<int>(child));
    std::fflush(stdout);
    XCloseDisplay(display);
    return Wait(child);
}
