#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A decoded PNG image: each pixel's colour as red (lowest byte), green, blue and a zero top byte, rows top
// first, and for colour types 4 and 6 each row's alpha bytes.
struct TPngImage
{
    int Width = 0, Height = 0;
    int ColorType = 0; // of the IHDR header: 0, 2, 3, 4 or 6
    std::vector<uint32_t> Colors;
    std::vector<uint8_t> Alpha;
};

// Decodes a PNG file with libpng; false (with the reason) for a missing, truncated or malformed file, one
// whose header claims dimensions beyond kMaxPngDimension, or anything but a regular file (a FIFO is refused
// without waiting for a writer).
constexpr int kMaxPngDimension = 4096;
bool DecodePng(const std::string &fileName, TPngImage &image, std::string &error);

// Decodes the file and hands its pixels (bottom row first, RGBA words) to the engine's CreateTexture with
// the last three arguments; returns its texture number. A palette image returns 0 and leaves the outputs.
// A file that cannot be decoded is logged and returns 0. Loading the file that gave the last texture again,
// unchanged (same path, size and modification time) and with the same arguments, while the engine still holds
// that texture, returns it without decoding the file again.
int LoadTexture(const char *fileName, int *width, int *height, int *bitsPerPixel, uint8_t flagA,
                uint8_t flagB, int valueC);
// The pixel conversion alone: RGBA words, bottom row first.
std::vector<uint32_t> TexturePixels(const TPngImage &image);
