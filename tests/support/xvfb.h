#pragma once

#include "support/child_process.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Starts Xvfb with one screen of the given geometry on a display it picks itself; the display number, or
// -1. Its output goes to xvfb-out.txt and xvfb-err.txt in folder. Without noReset the server resets when
// its last client leaves, refusing connections meanwhile.
int StartXvfb(std::optional<TChild> &server, const std::filesystem::path &folder,
              const std::string &screen = "1024x768x24", bool noReset = false);

// An X screenshot as xwd writes it (ZPixmap, 24 or 32 bits per pixel), as 0xRRGGBB values.
struct TXImage
{
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;

    uint32_t At(int x, int y) const
    {
        return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
    }
};

// False when the bytes are not a ZPixmap xwd file of 24 or 32 bits per pixel.
bool ParseXwd(const std::string &bytes, TXImage &image);
// The whole screen of the display, through xwd; an empty image on failure.
TXImage CaptureRootWindow(int display);
