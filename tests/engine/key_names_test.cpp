/*
 * Checks the table of key names in both directions. One test walks the table, sends each name that
 * SDL knows through SDL's lookup and the engine's event translation, and then goes back from the
 * key to the message. The other looks names up as text and expects key 0 for whatever matches no
 * entry.
 */
#include "engine/eng_engine.h"
#include "engine/eng_key_names.h"
#include "engine/eng_sdl_events.h"
#include "support/sdl_events.h"

#include <gtest/gtest.h>

namespace
{
// Each of SDL's names, looked up by SDL without a video subsystem and translated as the window translates
// the key, is the key the table gives it.
TEST(KeyNames, SdlNamesMeanTheKeysTheWindowDelivers)
{
    for (int i = 0; i < KeyNameCount; ++i)
    {
        const TKeyName &name = KeyNames[i];
        if (!name.SdlName)
            continue;
        SCOPED_TRACE(name.Name);
        const SDL_Keycode symbol = SDL_GetKeyFromName(name.Name);
        const SDL_Scancode scancode = SDL_GetScancodeFromName(name.Name);
        ASSERT_NE(symbol, SDLK_UNKNOWN);
        TEngineMessage message;
        ASSERT_EQ(TranslateSdlEvent(KeyEvent(SDL_KEYDOWN, symbol, scancode), message),
                  TSdlEventResult::Message);
        EXPECT_EQ(KeyOfMessage(message.WParam, message.LParam), name.Key);
        // The way back from key to message has to restore WParam and the right-hand bit; the mask
        // keeps the other LParam bits out of the comparison.
        uint32_t flags = 0;
        EXPECT_EQ(MessageKeyOf(name.Key, flags), message.WParam);
        EXPECT_EQ(flags, static_cast<uint32_t>(message.LParam) & kKeyRightHandFlag);
    }
}

TEST(KeyNames, NamesAreFoundWithoutRegardToCaseOrSpacesAround)
{
    struct TCase
    {
        const char *Name;
        int32_t Key;
    };
    const TCase cases[] = {
        {"Left", VK_LEFT},
        {"left shift", kKeyLeftShift},
        {" Right Shift ", kKeyRightShift},
        {"z", 'Z'},
        {"Slash", 0xBF},
        {"/", 0xBF},
        {"Comma", 0xBC},
        {"Keypad 4", 0x64},
        {"PrintScreen", VK_SNAPSHOT},
        {"Shift", 0},
        {"", 0},
        {"Left  Shift", 0},
        {"Lefty", 0},
        {"F13", 0},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(KeyFromName(c.Name), c.Key);
    }
    EXPECT_EQ(KeyName(kKeyRightShift), "Right Shift");
    // Both "Slash" and "/" lead to 0xBF, and the reverse lookup has to settle on "/".
    EXPECT_EQ(KeyName(0xBF), "/");
}
} // namespace
