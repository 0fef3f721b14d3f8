/*
 * Gives a benchmark its clock, window lookup, pixel reads and percentiles over Xlib. A window is
 * found by walking the tree by name, then its pixels are read as plain vectors that compare with
 * ==. Failed X requests come back as no match or an empty vector.
 */
#include "bench/x_window.h"

#include <X11/Xutil.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

double Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Xlib's default handler ends the process on an error; with this one installed the failing call
// returns and its caller tests the result.
int IgnoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

bool HasName(Display *display, Window window, const char *name)
{
    char *windowName = nullptr;
    bool match = false;
    if (XFetchName(display, window, &windowName) != 0 && windowName != nullptr)
    {
        match = std::strcmp(windowName, name) == 0;
        XFree(windowName);
    }
    return match;
}

Window FindWindow(Display *display, Window parent, const char *name)
{
    if (HasName(display, parent, name))
        return parent;
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) != 0)
    {
        // Stops at the first match; the child list is Xlib's memory and is freed either way.
        for (unsigned i = 0; i < count && found == 0; ++i)
            found = FindWindow(display, children[i], name);
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

std::vector<unsigned long> Pixels(Display *display, Window window, const TArea &area)
{
    std::vector<unsigned long> pixels;
    XImage *image = XGetImage(display, window, area.X, area.Y, static_cast<unsigned>(area.Width),
                              static_cast<unsigned>(area.Height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    pixels.reserve(static_cast<size_t>(area.Width) * static_cast<size_t>(area.Height));
    // The mask drops bits above the 24 colour bits, so they cannot make equal pictures differ.
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

double Percentile(const std::vector<double> &sorted, double fraction)
{
    // Five values at 0.5 give ceil(2.5) = 3, so index 2; fraction 0 is lifted to rank 1.
    const size_t rank =
        static_cast<size_t>(std::max(1.0, std::ceil(fraction * static_cast<double>(sorted.size()))));
    return sorted[std::min(rank, sorted.size()) - 1];
}
