/*
 * Checks TKeyStates on its own: a key reads as down while it is held or while a press is latched,
 * and ClearLatches marks the end of an update. The tests play the part of the engine by calling
 * these in turn.
 */
#include "engine/eng_engine.h"
#include "engine/eng_keys.h"

#include <gtest/gtest.h>

namespace
{
TEST(KeyStates, LatchKeepsAQuickTapUntilTheNextUpdate)
{
    struct TCase
    {
        const char *Name;
        // p: press, r: release, u: an update that sees the key down, n: one that sees it up.
        const char *Script;
    };
    // In "prun" the release comes before the update, which still sees the latched press; the next
    // one sees the key up. The latch does not count, so two taps in "prprun" also give one update
    // down.
    const TCase cases[] = {
        {"held across updates", "puuurn"},
        {"tap between two updates", "prun"},
        {"two taps between two updates", "prprun"},
        {"release then press again before the update", "purpuurn"},
        {"auto-repeat presses while held", "pupupurn"},
        {"never pressed", "nn"},
        {"release without press", "rn"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TKeyStates keys;
        int update = 0;
        for (const char *s = c.Script; *s != '\0'; ++s)
        {
            switch (*s)
            {
            case 'p':
                keys.Press(VK_LEFT);
                break;
            case 'r':
                keys.Release(VK_LEFT);
                break;
            default:
                ++update;
                EXPECT_EQ(keys.Down(VK_LEFT), *s == 'u') << "at update " << update;
                // After the check, as the latch must last through one update and no longer.
                keys.ClearLatches();
                break;
            }
        }
    }
}

TEST(KeyStates, KeysAreIndependentAndOutOfRangeKeysAreNeverDown)
{
    TKeyStates keys;
    keys.Press(VK_ESCAPE);
    // Codes outside 0 to 255 are ignored when pressed and read as up.
    keys.Press(-1);
    keys.Press(256);
    EXPECT_TRUE(keys.Down(VK_ESCAPE));
    EXPECT_FALSE(keys.Down(VK_RIGHT));
    EXPECT_FALSE(keys.Down(-1));
    EXPECT_FALSE(keys.Down(256));
    // No ClearLatches came before, so this has to drop the latch as well as the held key.
    keys.ReleaseAll();
    EXPECT_FALSE(keys.Down(VK_ESCAPE));
}

TEST(KeyStates, MessagesPressAndReleaseTheirKeys)
{
    struct TCase
    {
        // Key is the code to ask for. Mouse messages carry 0 in WParam, so their button follows
        // from the message itself.
        int32_t Down, Up, WParam, Key;
    };
    const TCase cases[] = {
        {WM_KEYDOWN, WM_KEYUP, 'R', 'R'},
        {WM_KEYDOWN, WM_KEYUP, VK_SNAPSHOT, VK_SNAPSHOT},
        {WM_LBUTTONDOWN, WM_LBUTTONUP, 0, VK_LBUTTON},
        {WM_RBUTTONDOWN, WM_RBUTTONUP, 0, VK_RBUTTON},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Key);
        TKeyStates keys;
        keys.ApplyMessage(c.Down, c.WParam);
        // With the latch gone, Down can only be true because the key is held, and the release
        // below shows at once.
        keys.ClearLatches();
        EXPECT_TRUE(keys.Down(c.Key));
        keys.ApplyMessage(c.Up, c.WParam);
        EXPECT_FALSE(keys.Down(c.Key));
    }
    TKeyStates keys;
    keys.ApplyMessage(0x0200, 'R'); // mouse movement
    EXPECT_FALSE(keys.Down('R'));
}
} // namespace
