// Reports the longest time between two frames a window showed over a stretch, from the X server's own events
// (each frame drawn damages the window), so that a frame the program held shows as one long gap.
// Usage: frame_gaps WINDOW_NAME SECONDS
// Prints one line "LONGEST MEDIAN FRAMES": the longest and the median gap in seconds and the frames seen.
#include "bench/x_window.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <vector>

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
