// Measures how soon a key press in the studio reaches the screen, as the X server sees it: with an item
// selected, the right and left arrows (one grid step each way in turn) go in through the XTEST extension,
// the window's frames are seen through its damage events, and each frame's pixels about the item are
// compared with the picture before the press.
// Usage: studio_input_latency WINDOW_NAME PRESSES X Y WIDTH HEIGHT
// The studio must already show its window with an item selected, drawn within the rectangle given (in the
// window's pixels), and the mouse off the table; the rectangle must leave out the panels (the balance
// panel's words change with every change of the table). First a calibration press each way finds where the
// item is drawn: the pixels of the rectangle that both presses changed, less what changed by itself over as
// long without a press. Then
// PRESSES times: wait a random 700-1100 ms (a change rests half a second before the balance run starts, so
// each press falls while a run plays on the other cores, at a random phase of the studio's frames), note
// the area's picture, press the arrow, and count the frames until one shows the area changed. Prints one
// line per press ("press N: M ms, frame K": K = 1 when the first frame after the press showed it) and then
// "presses N min A median B p90 C max D ms; first frame K1 of N, second frame K2 of N". Exits with 1 when
// something could not be measured (on stderr).
#include "bench/x_window.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <random>
#include <thread>
#include <vector>

namespace
{
Display *Dpy = nullptr;
Window Watched = 0;
Damage WindowDamage = 0;
int DamageEvent = 0;

// Waits up to timeout seconds for the window's next damage and takes it; false on a timeout.
bool NextDamage(double timeout)
{
    const double end = Now() + timeout;
    for (;;)
    {
        while (XPending(Dpy) > 0)
        {
            XEvent event;
            XNextEvent(Dpy, &event);
            if (event.type == DamageEvent + XDamageNotify)
            {
                XDamageSubtract(Dpy, WindowDamage, None, None);
                return true;
            }
        }
        const double left = end - Now();
        if (left <= 0)
            return false;
        pollfd fd{ConnectionNumber(Dpy), POLLIN, 0};
        poll(&fd, 1, std::min(50, static_cast<int>(left * 1000) + 1));
    }
}

void Press(KeyCode code)
{
    XTestFakeKeyEvent(Dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(Dpy, code, False, CurrentTime);
    XFlush(Dpy);
}

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

int Fail(const char *message)
{
    std::fprintf(stderr, "studio_input_latency: %s\n", message);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 7 || std::atoi(argv[2]) <= 0 || std::atoi(argv[5]) <= 0 || std::atoi(argv[6]) <= 0)
    {
        std::fprintf(stderr, "usage: studio_input_latency WINDOW_NAME PRESSES X Y WIDTH HEIGHT\n");
        return 2;
    }
    const int presses = std::atoi(argv[2]);
    Dpy = XOpenDisplay(nullptr);
    if (Dpy == nullptr)
        return Fail("cannot open the display");
    XSetErrorHandler(IgnoreErrors);
    int damageError = 0, event = 0, error = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(Dpy, &DamageEvent, &damageError) ||
        !XTestQueryExtension(Dpy, &event, &error, &major, &minor))
        return Fail("the X server has no DAMAGE or XTEST extension");
    Watched = FindWindow(Dpy, DefaultRootWindow(Dpy), argv[1]);
    if (Watched == 0)
        return Fail("no window of that name");
    XWindowAttributes attributes{};
    XGetWindowAttributes(Dpy, Watched, &attributes);
    WindowDamage = XDamageCreate(Dpy, Watched, XDamageReportNonEmpty);
    XSync(Dpy, False);
    const KeyCode right = XKeysymToKeycode(Dpy, XK_Right), left = XKeysymToKeycode(Dpy, XK_Left);

    // Calibration: what changes by itself over 300 ms, then what a press to the right and one back both
    // change besides (the balance panel's words change at the first only).
    const TArea view{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
    if (view.X < 0 || view.Y < 0 || view.X + view.Width > attributes.width ||
        view.Y + view.Height > attributes.height)
        return Fail("the rectangle is not inside the window");
    const std::vector<unsigned long> still0 = Pixels(Dpy, Watched, view);
    Sleep(0.3);
    const std::vector<unsigned long> still1 = Pixels(Dpy, Watched, view);
    Press(right);
    Sleep(0.3);
    const std::vector<unsigned long> moved = Pixels(Dpy, Watched, view);
    Press(left);
    Sleep(0.3);
    const std::vector<unsigned long> back = Pixels(Dpy, Watched, view);
    if (still0.empty() || still0.size() != still1.size() || moved.size() != still1.size() ||
        back.size() != moved.size())
        return Fail("cannot read the window");
    int x0 = view.Width, y0 = view.Height, x1 = -1, y1 = -1;
    for (int y = 0; y < view.Height; ++y)
        for (int x = 0; x < view.Width; ++x)
        {
            const size_t i =
                static_cast<size_t>(y) * static_cast<size_t>(view.Width) + static_cast<size_t>(x);
            if (still0[i] == still1[i] && moved[i] != still1[i] && back[i] != moved[i])
            {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    if (x1 < 0)
        return Fail("the calibration press changed nothing on the table (is an item selected?)");
    const TArea area{view.X + x0, view.Y + y0, x1 - x0 + 1, y1 - y0 + 1};
    std::printf("area %d x %d at (%d, %d)\n", area.Width, area.Height, area.X, area.Y);

    std::mt19937 random(20270103);
    std::uniform_real_distribution<double> wait(0.7, 1.1);
    std::vector<double> latencies;
    int firstFrame = 0, secondFrame = 0;
    for (int p = 0; p < presses; ++p)
    {
        Sleep(wait(random));
        const std::vector<unsigned long> rest = Pixels(Dpy, Watched, area);
        // Frames drawn before the press are not counted.
        while (XPending(Dpy) > 0)
        {
            XEvent ignored;
            XNextEvent(Dpy, &ignored);
        }
        XDamageSubtract(Dpy, WindowDamage, None, None);
        const double start = Now();
        Press(p % 2 == 0 ? left : right);
        int frames = 0;
        bool seen = false;
        while (!seen && Now() - start < 1)
        {
            if (!NextDamage(1 - (Now() - start)))
                break;
            ++frames;
            seen = Pixels(Dpy, Watched, area) != rest;
        }
        if (!seen)
            return Fail("a press showed on no frame within 1 s");
        const double ms = (Now() - start) * 1000;
        latencies.push_back(ms);
        firstFrame += frames == 1 ? 1 : 0;
        secondFrame += frames == 2 ? 1 : 0;
        std::printf("press %d: %.1f ms, frame %d\n", p + 1, ms, frames);
        std::fflush(stdout);
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf(
        "presses %d min %.1f median %.1f p90 %.1f max %.1f ms; first frame %d of %d, second frame %d of "
        "%d\n",
        presses, latencies.front(), Percentile(latencies, 0.5), Percentile(latencies, 0.9), latencies.back(),
        firstFrame, presses, secondFrame, presses);
    XCloseDisplay(Dpy);
    return 0;
}
