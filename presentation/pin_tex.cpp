#include "presentation/pin_tex.h"

#include "presentation/mytex.h"

int32_t SpeederTexture = 0;
const char *const kSpeederTextureFile = "data/textures/speeder.png";

void LoadSpeederTexture()
{
    int width = 0, height = 0, bitsPerPixel = 0;
    SpeederTexture = LoadTexture(kSpeederTextureFile, &width, &height, &bitsPerPixel, 0, 1, 0);
}
