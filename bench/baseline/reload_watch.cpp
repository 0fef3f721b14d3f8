// Saves a table file again and again while the game plays it with --watch, and reports, from the X server's
// own events, how long after each save the window first showed the table of that save. The two tables
// differ by one cylinder: at spot A in the first, at spot B in the second; a frame shows the second table
// when the cylinder's outline is drawn around B and not around A (and the other way round).
// Usage: reload_watch WINDOW_NAME TABLE SAVES FIRST SECOND AX AY BX BY RADIUS
//   TABLE is the file the game watches; each save writes FIRST or SECOND (in turn, SECOND first) to a new
//   file beside it and renames that over TABLE, as many editors save. The spots are in the window's pixels.
// Prints one line per save: the seconds from the rename to the first frame of that table ("-" when none came
// within 10 s). Waits 1 s between saves.
#include "bench/x_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
struct TSpot
{
    int X, Y;
};

// How many of 32 directions around the spot meet a lit pixel within 2 pixels of a circle of that radius.
int OutlineSeen(Display *display, Window window, TSpot spot, double radius)
{
    const int half = static_cast<int>(radius) + 4;
    XImage *image =
        XGetImage(display, window, spot.X - half, spot.Y - half, static_cast<unsigned>(2 * half + 1),
                  static_cast<unsigned>(2 * half + 1), AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    int seen = 0;
    for (int i = 0; i < 32; ++i)
    {
        const double angle = i * 2 * M_PI / 32;
        bool lit = false;
        for (double r = radius - 2; r <= radius + 2 && !lit; r += 0.5)
        {
            const unsigned long p =
                XGetPixel(image, half + static_cast<int>(std::lround(r * std::cos(angle))),
                          half + static_cast<int>(std::lround(r * std::sin(angle))));
            lit = ((p >> 16) & 0xFF) > 40 || ((p >> 8) & 0xFF) > 40 || (p & 0xFF) > 40;
        }
        seen += lit ? 1 : 0;
    }
    XDestroyImage(image);
    return seen;
}

bool Shows(Display *display, Window window, TSpot present, TSpot absent, double radius)
{
    return OutlineSeen(display, window, present, radius) >= 28 &&
           OutlineSeen(display, window, absent, radius) <= 4;
}

std::string ReadAll(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteAll(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 11)
    {
        std::fprintf(stderr, "usage: reload_watch WINDOW_NAME TABLE SAVES FIRST SECOND AX AY BX BY RADIUS\n");
        return 2;
    }
    const char *name = argv[1];
    const std::string table = argv[2];
    const int saves = std::atoi(argv[3]);
    const std::string tables[2] = {ReadAll(argv[4]), ReadAll(argv[5])};
    const TSpot spots[2] = {{std::atoi(argv[6]), std::atoi(argv[7])},
                            {std::atoi(argv[8]), std::atoi(argv[9])}};
    const double radius = std::atof(argv[10]);
    if (tables[0].empty() || tables[1].empty())
    {
        std::fprintf(stderr, "reload_watch: cannot read %s or %s\n", argv[4], argv[5]);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "reload_watch: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError))
    {
        std::fprintf(stderr, "reload_watch: the X server has no DAMAGE extension\n");
        return 2;
    }
    const Window window = FindWindow(display, DefaultRootWindow(display), name);
    if (window == 0)
    {
        std::fprintf(stderr, "reload_watch: no window named %s\n", name);
        return 2;
    }
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
    const std::string temporary = table + ".reload_watch.tmp";
    for (int save = 1; save <= saves; ++save)
    {
        const int shown = save % 2; // the second table on odd saves
        if (!WriteAll(temporary, tables[shown]))
        {
            std::fprintf(stderr, "reload_watch: cannot write %s\n", temporary.c_str());
            return 2;
        }
        // Damage from before the save is not the new table's.
        XSync(display, False);
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
        }
        XDamageSubtract(display, damage, None, None);
        const double saved = Now();
        if (std::rename(temporary.c_str(), table.c_str()) != 0)
        {
            std::fprintf(stderr, "reload_watch: cannot rename onto %s\n", table.c_str());
            return 2;
        }
        double seen = -1;
        while (seen < 0 && Now() - saved < 10)
        {
            while (XPending(display) > 0 && seen < 0)
            {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != damageEvent + XDamageNotify)
                    continue;
                XDamageSubtract(display, damage, None, None);
                if (Shows(display, window, spots[shown], spots[1 - shown], radius))
                    seen = Now() - saved;
            }
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            if (seen < 0)
                poll(&fd, 1, 50);
        }
        if (seen >= 0)
            std::printf("%.4f\n", seen);
        else
            std::printf("-\n");
        std::fflush(stdout);
        usleep(1000000);
    }
    XCloseDisplay(display);
    return 0;
}
