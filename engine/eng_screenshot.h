#pragma once

#include <cstdint>
#include <vector>

// Reads the back buffer of the current context (or the bound offscreen framebuffer): width x height pixels of
// the given number of components (3: RGB, 4: RGBA), rows top first.
std::vector<uint8_t> ReadFrame(int width, int height, int components);
// Writes the back buffer as a TGA file. The folder must exist (it is not created); a failure is logged and
// reported by the result.
bool SaveFrameTga(const char *fileName, int width, int height);
