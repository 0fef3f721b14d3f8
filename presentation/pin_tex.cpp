#include "presentation/pin_tex.h"

#include "engine/eng_log.h"
#include "engine/eng_paths.h"
#include "presentation/mytex.h"

#include <string>

int32_t SpeederTexture = 0;
const char *const kSpeederTextureFile = "textures/speeder.png";

void LoadSpeederTexture()
{
    int width = 0, height = 0, bitsPerPixel = 0;
    const std::string path = DataFile(kSpeederTextureFile);
    SpeederTexture = LoadTexture(path.c_str(), &width, &height, &bitsPerPixel, 0, 1, 0);
    // Every game set-up loads it again; the log names where it came from once.
    static bool logged = false;
    if (SpeederTexture != 0 && !logged)
    {
        LogLine("texture " + path + " loaded, " + std::to_string(width) + " x " + std::to_string(height));
        logged = true;
    }
}
