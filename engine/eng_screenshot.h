#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the back buffer of the current context (or the bound offscreen framebuffer): width x height pixels of
// the given number of components (3: RGB, 4: RGBA), rows top first.
std::vector<uint8_t> ReadFrame(int width, int height, int components);
// The back buffer encoded as a TGA file (RGB); empty when there is no frame to read.
std::string FrameTga(int width, int height);
// RGB pixels (rows top first) encoded as a PNG file; the same pixels always give the same bytes. Empty when
// they cannot be encoded.
std::string EncodePng(const std::vector<uint8_t> &rgb, int width, int height);
// Writes the back buffer as a TGA file. The folder must exist (it is not created). An existing file or any
// other entry of that name (a link, a FIFO) is never replaced nor followed: the image goes to the first free
// name of "<name>_2.tga", "<name>_3.tga" ... instead. The name written is logged; a failure is logged,
// leaves no partial file and is reported by the result.
bool SaveFrameTga(const char *fileName, int width, int height);
