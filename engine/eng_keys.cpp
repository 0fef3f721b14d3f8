/*
 * Tracks which keys are down and decodes the first character of a UTF-8 text. A press sets both a
 * held and a latched mark; a release drops only the held one, so Down still reports a short tap
 * until ClearLatches runs. Codes outside the key range are ignored and read as up.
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
    // Skips the fill when no press came since the last clear.
    if (!AnyLatched)
        return;
    std::fill(std::begin(Latched), std::end(Latched), false);
    AnyLatched = false;
}

void TKeyStates::ReleaseAll()
{
    std::fill(std::begin(Held), std::end(Held), false);
    ClearLatches();
}

int32_t FirstCodePoint(const char *text, int *length)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const int size = bytes[0] < 0x80    ? 1
                     : bytes[0] >= 0xF5 ? 0
                     : bytes[0] >= 0xF0 ? 4
                     : bytes[0] >= 0xE0 ? 3
                     : bytes[0] >= 0xC2 ? 2
                                        : 0;
    // Set before the following bytes are checked, so a broken sequence returns 0 with a nonzero
    // length.
    if (length != nullptr)
        *length = size;
    if (size <= 1)
        return size == 1 ? bytes[0] : 0;
    // Keeps the lead byte's payload bits: for C3 A9, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 gives
    // 0xE9.
    int32_t codePoint = bytes[0] & (0x7F >> size);
    for (int i = 1; i < size; ++i)
    {
        // A terminating zero fails this test too, so a cut-off sequence is not read past its end.
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        codePoint = codePoint << 6 | (bytes[i] & 0x3F);
    }
    return codePoint;
}
