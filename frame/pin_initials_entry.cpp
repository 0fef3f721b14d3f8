/*
 * Runs the entry of three initials as a small state machine over the shared InitialsEntry.
 * StartInitialsEntry opens it, InitialsEntryMessage turns keys, characters and mouse buttons into
 * steps and confirmations of the current letter, and TickInitialsEntry ends it after too long
 * without input. The third confirmation and a cancel both go through FinishEntry, which closes the
 * entry and hands the score to SaveHighScore. The marks of pressed keys outlive the entry, so
 * releases that come later are still taken.
 */
#include "frame/pin_initials_entry.h"

#include "engine/eng_engine.h"
#include "engine/eng_log.h"
#include "frame/pin_high_scores.h"

#include <cstring>

TInitialsEntry InitialsEntry;

namespace
{
constexpr int32_t kKeyR = 'R';

// Keys pressed during the entry: their release is the entry's even after it has ended (the third letter
// typed as P must not pause the game when the key comes up).
bool PressedInEntry[256] = {};

void FinishEntry(const std::string &initials)
{
    InitialsEntry.Active = false;
    InitialsEntry.Letters = initials;
    LogLine("high scores: " + initials + " " + std::to_string(InitialsEntry.Score));
    SaveHighScore({initials, InitialsEntry.Score, TodayIsoDate()});
}

void SetCurrentLetter(char letter)
{
    // Position must be 0 to 2, an index into the three characters of Letters.
    InitialsEntry.Letters[static_cast<std::size_t>(InitialsEntry.Position)] = letter;
}

// Keys the entry keeps to itself: letters, digits and the marks (typed as text), the arrows and Return. The
// others (F3, F11, Print Screen) keep their meaning.
bool EntryKey(int32_t key)
{
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == 0xBD || key == 0xBE ||
           key == 0x10 || key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN ||
           key == VK_RETURN;
}
} // namespace

void StartInitialsEntry(int32_t score)
{
    InitialsEntry = TInitialsEntry{};
    InitialsEntry.Active = true;
    InitialsEntry.Score = score;
    InitialsEntry.Letters = std::string(1, kInitialsAlphabet[0]) + "__";
}

void StepInitialsLetter(int32_t direction)
{
    InitialsEntry.IdleUpdates = 0;
    const std::size_t count = std::strlen(kInitialsAlphabet);
    const char current = InitialsEntry.Letters[static_cast<std::size_t>(InitialsEntry.Position)];
    const char *found = std::strchr(kInitialsAlphabet, current);
    const std::size_t index = found == nullptr ? 0 : static_cast<std::size_t>(found - kInitialsAlphabet);
    // The step back is count - 1, so the index never goes negative: with 39 letters, left from A
    // gives (0 + 39 + 38) % 39 = 38, the !, and right from ! gives 78 % 39 = 0, the A.
    SetCurrentLetter(kInitialsAlphabet[(index + count + (direction < 0 ? count - 1 : 1)) % count]);
}

void ConfirmInitialsLetter()
{
    InitialsEntry.IdleUpdates = 0;
    if (++InitialsEntry.Position == 3)
    {
        // Back to 2, so that Position still indexes Letters after the entry has ended.
        InitialsEntry.Position = 2;
        FinishEntry(InitialsEntry.Letters);
        return;
    }
    // The next letter starts from the one before, as arcade machines do.
    SetCurrentLetter(InitialsEntry.Letters[static_cast<std::size_t>(InitialsEntry.Position - 1)]);
}

void TypeInitialsLetter(int32_t codePoint)
{
    InitialsEntry.IdleUpdates = 0;
    if (codePoint >= 'a' && codePoint <= 'z')
        codePoint -= 'a' - 'A';
    // The range is tested before the cast, which would drop the high bits: code point 321 would
    // pass as 65, an A.
    if (codePoint <= 0 || codePoint > 127 || !IsInitialsChar(static_cast<char>(codePoint)))
        return;
    SetCurrentLetter(static_cast<char>(codePoint));
    ConfirmInitialsLetter();
}

void CancelInitialsEntry()
{
    FinishEntry("???");
}

void TickInitialsEntry()
{
    if (InitialsEntry.Active && ++InitialsEntry.IdleUpdates >= kInitialsTimeoutUpdates)
    {
        LogLine("high scores: a minute without input; the initials stay ???");
        CancelInitialsEntry();
    }
}

bool InitialsEntryMessage(int32_t message, int32_t wParam, int32_t lParam)
{
    const bool known = wParam >= 0 && wParam < 256;
    if (!InitialsEntry.Active)
    {
        if (message != WM_KEYUP || !known || !PressedInEntry[wParam])
            return false;
        PressedInEntry[wParam] = false;
        return true;
    }
    if (message == WM_KEYUP && known)
        PressedInEntry[wParam] = false;
    if (message == WM_KEYDOWN && known && EntryKey(wParam))
        PressedInEntry[wParam] = true;
    // Bit 30 is set on auto-repeat: held arrows keep stepping, while Return and R act once per
    // press.
    const bool firstPress = (static_cast<uint32_t>(lParam) & (1u << 30)) == 0;
    switch (message)
    {
    case WM_KEYDOWN:
        if (wParam == VK_LEFT || wParam == VK_RIGHT)
            StepInitialsLetter(wParam == VK_LEFT ? -1 : 1);
        else if (wParam == VK_RETURN && firstPress && !EngineInput->KeyDown(VK_MENU))
            ConfirmInitialsLetter();
        else if (wParam == kKeyR && firstPress)
        {
            InitialsEntry.RestartDown = true;
            InitialsEntry.TypedWithRestart = false;
        }
        // Alt+Return is not taken, so it keeps its meaning outside the entry.
        return EntryKey(wParam) && !(wParam == VK_RETURN && EngineInput->KeyDown(VK_MENU));
    case WM_KEYUP:
        if (wParam == kKeyR)
        {
            // A typed R was already confirmed by its WM_CHAR; confirming again here would skip a
            // letter.
            if (!InitialsEntry.TypedWithRestart)
                ConfirmInitialsLetter();
            InitialsEntry.RestartDown = false;
            InitialsEntry.TypedWithRestart = false;
        }
        return EntryKey(wParam);
    case WM_CHAR:
        if (InitialsEntry.RestartDown)
            InitialsEntry.TypedWithRestart = true;
        TypeInitialsLetter(wParam);
        return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        StepInitialsLetter(message == WM_LBUTTONDOWN ? -1 : 1);
        return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        return true;
    default:
        return false;
    }
}
