#include "presentation/eng_forms.h"

#include "engine/eng_engine.h"
#include "engine/eng_gl.h"
#include "engine/eng_gl_render.h"
#include "engine/eng_number_text.h"

#include <charconv>
#include <limits>
#include <system_error>
#include <utility>

int32_t HudLine = 0;
std::vector<std::string> HudText;

namespace
{
// Lines are 12 pixels apart, 8 pixels from the left edge.
constexpr float kLineLeft = 8;
constexpr float kLineHeight = 12;

// Set while HudTextOf runs.
bool OnlyListing = false;

// The line number of each line of HudText, for HudEnd to place it.
std::vector<int32_t> HudTextLines;

void NextLine(const std::string &text)
{
    ++HudLine;
    HudText.push_back(text);
    HudTextLines.push_back(HudLine);
}
} // namespace

void HudBegin()
{
    HudLine = 0;
    HudText.clear();
    HudTextLines.clear();
    if (OnlyListing)
        return;
    // Drawing with the depth test on may have written the depth buffer: its next clear must not be left out.
    if (glIsEnabled(GL_DEPTH_TEST))
        GLNoteDepthTestUsed();
    glDisable(GL_DEPTH_TEST);
    EngineTextures->BindTexture(0);
    EngineRender->SetRenderMode(0);
    EngineRender->Set2DView(0, 0, static_cast<float>(EngineWindow->Width()),
                            static_cast<float>(EngineWindow->Height()));
    glColor3f(1, 0, 0);
}

void HudEnd()
{
    if (OnlyListing || HudText.empty())
        return;
    // Kept between frames so that the overlay allocates nothing once its lines have been seen.
    static std::vector<TTextLine> lines;
    lines.clear();
    for (size_t i = 0; i < HudText.size(); ++i)
        lines.push_back({HudText[i].c_str(), kLineLeft, kLineHeight * static_cast<float>(HudTextLines[i])});
    EngineRender->TextOutLines(0, lines.data(), static_cast<int>(lines.size()));
}

void HudTextLine(const char *text)
{
    NextLine(text);
}

void HudIntLine(int32_t value, const char *name)
{
    NextLine(std::string(name) + ": " + FormatInt(value));
}

void HudFloatLine(const char *name, int32_t decimals, float value)
{
    NextLine(std::string(name) + ": " + FormatFixed(value, decimals));
}

void HudSkipLine()
{
    ++HudLine;
}

std::vector<std::string> HudTextOf(void (*compose)())
{
    const int32_t line = HudLine;
    std::vector<std::string> drawn = std::move(HudText);
    std::vector<int32_t> drawnLines = std::move(HudTextLines);
    OnlyListing = true;
    compose();
    OnlyListing = false;
    std::vector<std::string> listed = std::move(HudText);
    HudText = std::move(drawn);
    HudTextLines = std::move(drawnLines);
    HudLine = line;
    return listed;
}

// std::to_chars always writes the "C" forms, whatever the process locale.
std::string FormatInt(int32_t value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatFixed(float value, int32_t decimals)
{
    return FormatFixedNumber(static_cast<double>(value), decimals);
}
