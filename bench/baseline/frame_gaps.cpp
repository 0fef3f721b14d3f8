// Reports the longest time between two frames a window showed over a stretch, from the X server's own events
// (each frame drawn damages the window), so that a frame the program held shows as one long gap.
// Usage: frame_gaps WINDOW_NAME SECONDS
// Prints one line "LONGEST MEDIAN FRAMES": the longest and the median gap in seconds and the frames seen.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <vector>

namespace
{
double Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int IgnoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

Window FindWindow(Display *display, Window parent, const char *name)
{
    char *windowName = nullptr;
    if (XFetchName(display, parent, &windowName) != 0 && windowName != nullptr)
    {
        const bool match = std::strcmp(windowName, name) == 0;
        XFree(windowName);
        if (match)
            return parent;
    }
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) != 0)
    {
        for (unsigned i = 0; i < count && found == 0; ++i)
            found = FindWindow(display, children[i], name);
        if (children != nullptr)
            XFree(children);
    }
    return found;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: frame_gaps WINDOW_NAME SECONDS\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "frame_gaps: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError))
    {
        std::fprintf(stderr, "frame_gaps: the X server has no DAMAGE extension\n");
        return 2;
    }
    const Window window = FindWindow(display, DefaultRootWindow(display), argv[1]);
    if (window == 0)
    {
        std::fprintf(stderr, "frame_gaps: no window named %s\n", argv[1]);
        return 2;
    }
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
    std::vector<double> frames;
    const double start = Now();
    while (Now() - start < seconds)
    {
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != damageEvent + XDamageNotify)
                continue;
            XDamageSubtract(display, damage, None, None);
            frames.push_back(Now());
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 5);
    }
    // The stretch's ends count as frames: a window that stopped drawing shows its gap too.
    frames.insert(frames.begin(), start);
    frames.push_back(Now());
    std::vector<double> gaps;
    for (size_t i = 1; i < frames.size(); ++i)
        gaps.push_back(frames[i] - frames[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    std::printf("%.4f %.4f %zu\n", gaps.back(), gaps[gaps.size() / 2], frames.size() - 2);
    XCloseDisplay(display);
    return 0;
}
