#pragma once

#include <cstdint>

extern int32_t SpeederTexture;

// The speeder image relative to the current directory.
extern const char *const kSpeederTextureFile;

// Loads the speeder image into SpeederTexture (0 when it cannot be loaded).
void LoadSpeederTexture();
