// Placeholder until the texture loader lands.
#include "presentation/mytex.h"

bool DecodePng(const std::string &, TPngImage &, std::string &error)
{
    error = "not built";
    return false;
}
int LoadTexture(const char *, int *, int *, int *, uint8_t, uint8_t, int)
{
    return 0;
}
std::vector<uint32_t> TexturePixels(const TPngImage &)
{
    return {};
}
