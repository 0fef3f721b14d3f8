// Placeholder until the overlay lands.
#include "presentation/eng_forms.h"

int32_t HudLine = 0;

void HudBegin()
{
}
void HudTextLine(const char *)
{
}
void HudIntLine(int32_t, const char *)
{
}
void HudFloatLine(const char *, int32_t, float)
{
}
void HudSkipLine()
{
}
std::string FormatInt(int32_t value)
{
    return std::to_string(value);
}
std::string FormatFixed(float, int32_t)
{
    return "";
}
