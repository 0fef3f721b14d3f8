#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// The width x height region at (left, top) of the image as a PNG file's bytes (rows top first, the colours
// as the image holds them); empty when the region is not inside the image.
std::string XImagePng(const TXImage &image, int left, int top, int width, int height);
