#pragma once

#include <cstdint>

// The mouse buttons as KeyDown sees them.
constexpr int32_t VK_LBUTTON = 0x01;
constexpr int32_t VK_RBUTTON = 0x02;

// Key states as KeyDown reports them, by virtual key (0 to 255). A key counts as down while it is held and
// also until the end of the next update after any press, so that a press released before that update is
// still seen once.
class TKeyStates
{
  public:
    static constexpr int kKeyCount = 256;

    void Press(int virtualKey);
    void Release(int virtualKey);
    bool Down(int virtualKey) const;
    // Key and mouse button messages press and release their keys; other messages change nothing.
    void ApplyMessage(int32_t message, int32_t wParam);
    // Called after every update.
    void ClearLatches();
    void ReleaseAll();

  private:
    bool Held[kKeyCount] = {};
    bool Latched[kKeyCount] = {};
    bool AnyLatched = false;
};

// The code point of the first character of UTF-8 text, and its length in bytes; 0 for empty or malformed
// text.
int32_t FirstCodePoint(const char *text, int *length = nullptr);
