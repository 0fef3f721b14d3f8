// Measures the time from a key press to the first frame in which the flipper has moved, as the X server sees
// it: the press goes in through the XTEST extension, the frames are seen through the window's damage events,
// and each frame's pixels are compared with the flipper at rest.
// Usage: flipper_latency WINDOW_NAME PRESSES PROGRAM [ARGS...]
// Starts the program, waits for its window and its first frame, and finds where the flipper is drawn: one
// calibration press of the left arrow, the window before and while it is held compared. Then PRESSES times:
// wait until that area shows the flipper at rest again, wait a random 150-400 ms (so that the press falls at
// a random phase of the game's updates), press the left arrow, note when the first damage arrives after
// which the area differs from the rest picture, release. Prints one line per press ("press N: M ms") and at
// the end "presses N min A median B p90 C max D" (milliseconds); ends the program (TERM) and exits with 0,
// or 1 when something could not be measured (on stderr). The game must leave everything but the flipper
// still while the left arrow is pressed: a new ball waits beside the lower flipper, and the left swing does
// not strike it.
#include "bench/x_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
struct TWatch
{
    Display *Dpy = nullptr;
    Window Watched = 0;
    Damage WindowDamage = 0;
    int DamageEvent = 0;
    pid_t Child = -1;
};

// Waits up to timeout seconds for the next damage of the watched window and takes it; returns the time the
// event was read, or a negative value on a timeout or when the program has ended.
double NextDamage(TWatch &watch, double timeout)
{
    const double end = Now() + timeout;
    for (;;)
    {
        while (XPending(watch.Dpy) > 0)
        {
            XEvent event;
            XNextEvent(watch.Dpy, &event);
            if (event.type == watch.DamageEvent + XDamageNotify &&
                reinterpret_cast<XDamageNotifyEvent *>(&event)->drawable == watch.Watched)
            {
                const double seen = Now();
                XDamageSubtract(watch.Dpy, watch.WindowDamage, None, None);
                return seen;
            }
        }
        const double left = end - Now();
        if (left <= 0)
            return -1;
        int status = 0;
        if (waitpid(watch.Child, &status, WNOHANG) == watch.Child)
        {
            watch.Child = -1;
            return -1;
        }
        pollfd fd{ConnectionNumber(watch.Dpy), POLLIN, 0};
        poll(&fd, 1, std::min(100, static_cast<int>(left * 1000) + 1));
    }
}

// Waits until the area shows these pixels; false after timeout seconds.
bool WaitForPixels(TWatch &watch, const TArea &area, const std::vector<unsigned long> &pixels, double timeout)
{
    const double end = Now() + timeout;
    while (Pixels(watch.Dpy, watch.Watched, area) != pixels)
        if (Now() > end || NextDamage(watch, end - Now()) < 0)
            return false;
    return true;
}

void Key(Display *display, KeyCode code, bool down)
{
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    XFlush(display);
}

int Fail(TWatch &watch, const char *message)
{
    std::fprintf(stderr, "flipper_latency: %s\n", message);
    if (watch.Child > 0)
    {
        kill(watch.Child, SIGTERM);
        waitpid(watch.Child, nullptr, 0);
    }
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: flipper_latency WINDOW_NAME PRESSES PROGRAM [ARGS...]\n");
        return 2;
    }
    const char *name = argv[1];
    const int presses = std::atoi(argv[2]);
    TWatch watch;
    watch.Dpy = XOpenDisplay(nullptr);
    if (watch.Dpy == nullptr || presses <= 0)
    {
        std::fprintf(stderr, "flipper_latency: cannot open the display, or no presses asked for\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    int damageError = 0, xtestEvent = 0, xtestError = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(watch.Dpy, &watch.DamageEvent, &damageError) ||
        !XTestQueryExtension(watch.Dpy, &xtestEvent, &xtestError, &major, &minor))
    {
        std::fprintf(stderr, "flipper_latency: the X server lacks DAMAGE or XTEST\n");
        return 2;
    }
    const KeyCode left = XKeysymToKeycode(watch.Dpy, XK_Left);
    const Window root = DefaultRootWindow(watch.Dpy);
    XSelectInput(watch.Dpy, root, SubstructureNotifyMask);
    XSync(watch.Dpy, False);

    watch.Child = fork();
    if (watch.Child < 0)
        return 2;
    if (watch.Child == 0)
    {
        close(ConnectionNumber(watch.Dpy));
        execvp(argv[3], argv + 3);
        std::fprintf(stderr, "flipper_latency: cannot run %s: %s\n", argv[3], std::strerror(errno));
        _exit(127);
    }

    // The window's map (without a window manager it is a child of the root window).
    const double mapDeadline = Now() + 30;
    while (watch.Watched == 0 && Now() < mapDeadline)
    {
        while (XPending(watch.Dpy) > 0)
        {
            XEvent event;
            XNextEvent(watch.Dpy, &event);
            if (event.type == MapNotify && HasName(watch.Dpy, event.xmap.window, name))
                watch.Watched = event.xmap.window;
        }
        pollfd fd{ConnectionNumber(watch.Dpy), POLLIN, 0};
        poll(&fd, 1, 100);
        if (waitpid(watch.Child, nullptr, WNOHANG) == watch.Child)
        {
            watch.Child = -1;
            return Fail(watch, "the program ended before its window was shown");
        }
    }
    if (watch.Watched == 0)
        return Fail(watch, "no window of that name was shown");
    watch.WindowDamage = XDamageCreate(watch.Dpy, watch.Watched, XDamageReportNonEmpty);
    XWindowAttributes attributes;
    XGetWindowAttributes(watch.Dpy, watch.Watched, &attributes);
    const TArea whole{0, 0, attributes.width, attributes.height};
    // The keys go to the window: the pointer over it and the focus on it.
    XTestFakeMotionEvent(watch.Dpy, DefaultScreen(watch.Dpy), attributes.x + attributes.width / 2,
                         attributes.y + attributes.height / 2, CurrentTime);
    XSetInputFocus(watch.Dpy, watch.Watched, RevertToPointerRoot, CurrentTime);
    XSync(watch.Dpy, False);

    // Let the game settle (the first frames, the ball coming to rest beside the flipper).
    const double settleEnd = Now() + 2;
    while (Now() < settleEnd)
        NextDamage(watch, settleEnd - Now());
    if (watch.Child < 0)
        return Fail(watch, "the program ended");

    // Calibration: where the flipper is drawn, from the window at rest and while the key is held.
    const std::vector<unsigned long> rest = Pixels(watch.Dpy, watch.Watched, whole);
    Key(watch.Dpy, left, true);
    const double heldEnd = Now() + 0.4;
    while (Now() < heldEnd)
        NextDamage(watch, heldEnd - Now());
    const std::vector<unsigned long> held = Pixels(watch.Dpy, watch.Watched, whole);
    Key(watch.Dpy, left, false);
    if (rest.empty() || rest.size() != held.size())
        return Fail(watch, "the window could not be read");
    TArea area{whole.Width, whole.Height, 0, 0};
    int right = -1, bottom = -1;
    for (int y = 0; y < whole.Height; ++y)
        for (int x = 0; x < whole.Width; ++x)
            if (rest[static_cast<size_t>(y * whole.Width + x)] !=
                held[static_cast<size_t>(y * whole.Width + x)])
            {
                area.X = std::min(area.X, x);
                area.Y = std::min(area.Y, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return Fail(watch, "the window did not change while the left arrow was held (no keyboard focus?)");
    area.Width = right - area.X + 1;
    area.Height = bottom - area.Y + 1;
    if (!WaitForPixels(watch, whole, rest, 3))
        return Fail(watch, "the window did not return to its picture at rest after the key was released "
                           "(something else moves: the ball struck?)");
    const std::vector<unsigned long> restArea = Pixels(watch.Dpy, watch.Watched, area);
    std::fprintf(stderr, "flipper_latency: the flipper is drawn in %d x %d pixels at (%d, %d)\n", area.Width,
                 area.Height, area.X, area.Y);

    std::mt19937 random(static_cast<unsigned>(Now() * 1e6));
    std::uniform_real_distribution<double> pause(0.15, 0.4);
    std::vector<double> latencies;
    for (int press = 1; press <= presses; ++press)
    {
        if (!WaitForPixels(watch, area, restArea, 3))
            return Fail(watch, "the flipper did not come back to rest");
        const double pauseEnd = Now() + pause(random);
        while (Now() < pauseEnd)
            if (NextDamage(watch, pauseEnd - Now()) < 0 && watch.Child < 0)
                return Fail(watch, "the program ended");
        if (Pixels(watch.Dpy, watch.Watched, area) != restArea)
            return Fail(watch, "the flipper moved without a press");
        // Damage already reported belongs to frames before the press.
        XSync(watch.Dpy, False);
        while (XPending(watch.Dpy) > 0)
        {
            XEvent event;
            XNextEvent(watch.Dpy, &event);
        }
        XDamageSubtract(watch.Dpy, watch.WindowDamage, None, None);
        const double pressed = Now();
        Key(watch.Dpy, left, true);
        double moved = -1;
        while (moved < 0)
        {
            const double seen = NextDamage(watch, 1);
            if (seen < 0)
                break;
            if (Pixels(watch.Dpy, watch.Watched, area) != restArea)
                moved = seen;
        }
        Key(watch.Dpy, left, false);
        if (moved < 0)
            return Fail(watch, "no frame showed the flipper moved within a second of the press");
        latencies.push_back((moved - pressed) * 1000);
        std::printf("press %d: %.1f ms\n", press, latencies.back());
        std::fflush(stdout);
    }

    kill(watch.Child, SIGTERM);
    waitpid(watch.Child, nullptr, 0);
    XCloseDisplay(watch.Dpy);
    std::sort(latencies.begin(), latencies.end());
    const size_t n = latencies.size();
    const double median = n % 2 ? latencies[n / 2] : (latencies[n / 2 - 1] + latencies[n / 2]) / 2;
    std::printf("presses %zu min %.1f median %.1f p90 %.1f max %.1f\n", n, latencies.front(), median,
                Percentile(latencies, 0.9), latencies.back());
    return 0;
}
