/*
 * Tracks each virtual key with two flags: Held follows presses and releases, while Latched
 * remembers a press until the latches are cleared. Down accepts either, so a key pressed and
 * released between two updates still reads as down. Codes outside 0 to 255 are ignored and read as
 * up.
 */
#include "engine/eng_keys.h"

#include "engine/eng_engine.h"

#include <algorithm>
#include <iterator>

namespace
{
bool ValidKey(int virtualKey)
{
    return virtualKey >= 0 && virtualKey < TKeyStates::kKeyCount;
}
} // namespace

void TKeyStates::Press(int virtualKey)
{
    if (!ValidKey(virtualKey))
        return;
    Held[virtualKey] = true;
    Latched[virtualKey] = true;
    AnyLatched = true;
}

void TKeyStates::Release(int virtualKey)
{
    if (ValidKey(virtualKey))
        Held[virtualKey] = false;
}

bool TKeyStates::Down(int virtualKey) const
{
    return ValidKey(virtualKey) && (Held[virtualKey] || Latched[virtualKey]);
}

void TKeyStates::ApplyMessage(int32_t message, int32_t wParam)
{
    switch (message)
    {
    case WM_KEYDOWN:
        Press(wParam);
        break;
    case WM_KEYUP:
        Release(wParam);
        break;
    case WM_LBUTTONDOWN:
        Press(VK_LBUTTON);
        break;
    case WM_LBUTTONUP:
        Release(VK_LBUTTON);
        break;
    case WM_RBUTTONDOWN:
        Press(VK_RBUTTON);
        break;
    case WM_RBUTTONUP:
        Release(VK_RBUTTON);
        break;
    default:
        break;
    }
}

void TKeyStates::ClearLatches()
{
    // Spares clearing all 256 flags after an update without presses.
    if (!AnyLatched)
        return;
    std::fill(std::begin(Latched), std::end(Latched), false);
    AnyLatched = false;
}

// Drops the latches too, so a press that no update has seen yet is lost.
void TKeyStates::ReleaseAll()
{
    std::fill(std::begin(Held), std::end(Held), false);
    ClearLatches();
}
