#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The text overlay: lines 12 pixels apart in the top-left corner, in red. HudBegin starts it, the line
// helpers add lines, HudEnd draws them all at once.
extern int32_t HudLine;
// The lines drawn since the last HudBegin, in order (skipped lines left out).
extern std::vector<std::string> HudText;

void HudBegin();
// Draws the lines added since HudBegin, in one draw.
void HudEnd();
void HudTextLine(const char *text);
// "name: value"
void HudIntLine(int32_t value, const char *name);
// "name: value" with the value in fixed-point notation with that many decimals.
void HudFloatLine(const char *name, int32_t decimals, float value);
void HudSkipLine();
// Runs compose (a procedure drawing the overlay with these helpers) with the helpers only listing the lines:
// nothing reaches the engine. Returns the lines.
std::vector<std::string> HudTextOf(void (*compose)());

// The number forms of the overlay.
std::string FormatInt(int32_t value);
std::string FormatFixed(float value, int32_t decimals);
