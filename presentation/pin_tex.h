#pragma once

#include <cstdint>

extern int32_t SpeederTexture;

// The speeder image inside the data folder (DataFile).
extern const char *const kSpeederTextureFile;

// Loads the speeder image into SpeederTexture (0 when it cannot be loaded).
void LoadSpeederTexture();
