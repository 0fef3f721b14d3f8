/*
 * Feeds SDL events to TranslateSdlEvent and checks the window message it fills in. The returned
 * TSdlEventResult tells whether there is a message, the event is ignored or the game is to quit,
 * and the message is read only in the first case. Message gives the kind, WParam the virtual key,
 * activation state or character, and LParam the packed mouse position or key flags. The broad
 * table comes first; the tests after it look into LParam and typed text. They share no state, and
 * each translation starts with a message of its own.
 */
#include "engine/eng_engine.h"
#include "engine/eng_key_names.h"
#include "engine/eng_sdl_events.h"
#include "support/sdl_events.h"

#include <gtest/gtest.h>

namespace
{
TEST(SdlEvents, TranslateToWindowMessages)
{
    struct TCase
    {
        const char *Name;
        SDL_Event Event;
        TSdlEventResult Result;
        // Compared only where the result is Message; the zeros in Ignored and Quit rows are
        // fillers.
        int32_t Message, WParam;
    };
    // Letters follow the layout's symbol before the position: symbol z on scancode Y gives 'Z'. A
    // symbol with no virtual key falls back to the position: Cyrillic 0x043A on scancode R gives
    // 'R'. Keypad 4 gives 0x64 and not '4', so the two can be told apart. Losing the focus and
    // being minimised both deactivate, but only the focus coming back activates; restored alone is
    // ignored.
    const TCase cases[] = {
        {"left arrow down", KeyEvent(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT), TSdlEventResult::Message,
         WM_KEYDOWN, VK_LEFT},
        {"left arrow up", KeyEvent(SDL_KEYUP, SDLK_LEFT, SDL_SCANCODE_LEFT), TSdlEventResult::Message,
         WM_KEYUP, VK_LEFT},
        {"right arrow auto-repeat", KeyEvent(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT, true),
         TSdlEventResult::Message, WM_KEYDOWN, VK_RIGHT},
        {"up arrow", KeyEvent(SDL_KEYDOWN, SDLK_UP, SDL_SCANCODE_UP), TSdlEventResult::Message, WM_KEYDOWN,
         VK_UP},
        {"down arrow", KeyEvent(SDL_KEYDOWN, SDLK_DOWN, SDL_SCANCODE_DOWN), TSdlEventResult::Message,
         WM_KEYDOWN, VK_DOWN},
        {"print screen up", KeyEvent(SDL_KEYUP, SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN),
         TSdlEventResult::Message, WM_KEYUP, VK_SNAPSHOT},
        {"letter r up", KeyEvent(SDL_KEYUP, SDLK_r, SDL_SCANCODE_R), TSdlEventResult::Message, WM_KEYUP,
         0x52},
        {"letter a down", KeyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), TSdlEventResult::Message, WM_KEYDOWN,
         'A'},
        {"letter z by the layout's symbol", KeyEvent(SDL_KEYDOWN, SDLK_z, SDL_SCANCODE_Y),
         TSdlEventResult::Message, WM_KEYDOWN, 'Z'},
        {"Cyrillic letter at the position of r", KeyEvent(SDL_KEYUP, 0x043A, SDL_SCANCODE_R),
         TSdlEventResult::Message, WM_KEYUP, 'R'},
        {"digit", KeyEvent(SDL_KEYDOWN, SDLK_7, SDL_SCANCODE_7), TSdlEventResult::Message, WM_KEYDOWN, '7'},
        {"escape", KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), TSdlEventResult::Message,
         WM_KEYDOWN, VK_ESCAPE},
        {"space", KeyEvent(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE), TSdlEventResult::Message, WM_KEYDOWN,
         0x20},
        {"return", KeyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN), TSdlEventResult::Message,
         WM_KEYDOWN, 0x0D},
        {"right shift", KeyEvent(SDL_KEYDOWN, SDLK_RSHIFT, SDL_SCANCODE_RSHIFT), TSdlEventResult::Message,
         WM_KEYDOWN, 0x10},
        {"F5", KeyEvent(SDL_KEYDOWN, SDLK_F5, SDL_SCANCODE_F5), TSdlEventResult::Message, WM_KEYDOWN, 0x74},
        {"keypad 4", KeyEvent(SDL_KEYDOWN, SDLK_KP_4, SDL_SCANCODE_KP_4), TSdlEventResult::Message,
         WM_KEYDOWN, 0x64},
        {"comma", KeyEvent(SDL_KEYDOWN, SDLK_COMMA, SDL_SCANCODE_COMMA), TSdlEventResult::Message, WM_KEYDOWN,
         0xBC},
        {"key without a virtual key", KeyEvent(SDL_KEYDOWN, SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY),
         TSdlEventResult::Ignored, 0, 0},
        {"left button down", MouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20),
         TSdlEventResult::Message, WM_LBUTTONDOWN, 0},
        {"left button up", MouseButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 20),
         TSdlEventResult::Message, WM_LBUTTONUP, 0},
        {"right button down", MouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20),
         TSdlEventResult::Message, WM_RBUTTONDOWN, 0},
        {"right button up", MouseButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 10, 20),
         TSdlEventResult::Message, WM_RBUTTONUP, 0},
        {"middle button", MouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 10, 20),
         TSdlEventResult::Ignored, 0, 0},
        {"mouse motion", PlainEvent(SDL_MOUSEMOTION), TSdlEventResult::Ignored, 0, 0},
        {"close button", WindowEvent(SDL_WINDOWEVENT_CLOSE), TSdlEventResult::Quit, 0, 0},
        {"quit", PlainEvent(SDL_QUIT), TSdlEventResult::Quit, 0, 0},
        {"window moved", WindowEvent(SDL_WINDOWEVENT_MOVED), TSdlEventResult::Ignored, 0, 0},
        {"window resized", WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), TSdlEventResult::Ignored, 0, 0},
        {"focus lost", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), TSdlEventResult::Message, WM_ACTIVATE,
         WA_INACTIVE},
        {"minimised", WindowEvent(SDL_WINDOWEVENT_MINIMIZED), TSdlEventResult::Message, WM_ACTIVATE,
         WA_INACTIVE},
        {"focus back", WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), TSdlEventResult::Message, WM_ACTIVATE,
         WA_ACTIVE},
        {"restored", WindowEvent(SDL_WINDOWEVENT_RESTORED), TSdlEventResult::Ignored, 0, 0},
        {"F3", KeyEvent(SDL_KEYUP, SDLK_F3, SDL_SCANCODE_F3), TSdlEventResult::Message, WM_KEYUP, VK_F3},
        {"F11", KeyEvent(SDL_KEYDOWN, SDLK_F11, SDL_SCANCODE_F11), TSdlEventResult::Message, WM_KEYDOWN,
         VK_F11},
        {"P", KeyEvent(SDL_KEYUP, SDLK_p, SDL_SCANCODE_P), TSdlEventResult::Message, WM_KEYUP, 'P'},
        {"left alt", KeyEvent(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT), TSdlEventResult::Message,
         WM_KEYDOWN, VK_MENU},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TEngineMessage message;
        // ASSERT ends the whole test at the first wrong result, so later rows are not tried; the
        // EXPECTs below let the loop go on.
        ASSERT_EQ(TranslateSdlEvent(c.Event, message), c.Result);
        if (c.Result != TSdlEventResult::Message)
            continue;
        EXPECT_EQ(message.Message, c.Message);
        // Mouse messages are left out, so the 0 in their rows says nothing about WParam. Their
        // position is in LParam, which the next test checks.
        if (c.Message == WM_KEYDOWN || c.Message == WM_KEYUP || c.Message == WM_ACTIVATE)
        {
            EXPECT_EQ(message.WParam, c.WParam);
        }
    }
}

// x goes into the low 16 bits and y into the high 16: (640, 480) becomes 480 * 65536 + 640 =
// 31457920. Two different values would show the halves being swapped.
TEST(SdlEvents, MouseButtonsCarryThePositionInLParam)
{
    TEngineMessage message;
    ASSERT_EQ(TranslateSdlEvent(MouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 640, 480), message),
              TSdlEventResult::Message);
    EXPECT_EQ(message.LParam & 0xFFFF, 640);
    // The mask after the shift drops the copies of the sign bit that a y of 32768 or more would
    // bring down.
    EXPECT_EQ((message.LParam >> 16) & 0xFFFF, 480);
}

// Right shift translates to 0x10, the virtual key that stands for either shift, so the side has to
// travel in LParam. The right arrow is the counter-case: it has "right" in its name but is no
// right-hand modifier, and its flag must stay clear.
TEST(SdlEvents, KeyLParamTellsTheRightHandModifiersApart)
{
    struct TCase
    {
        SDL_Keycode Symbol;
        SDL_Scancode Scancode;
        bool RightHand;
    };
    const TCase cases[] = {
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false}, {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, true},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, false},   {SDLK_RCTRL, SDL_SCANCODE_RCTRL, true},
        {SDLK_LALT, SDL_SCANCODE_LALT, false},     {SDLK_RALT, SDL_SCANCODE_RALT, true},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, false},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(SDL_GetScancodeName(c.Scancode));
        TEngineMessage message;
        ASSERT_EQ(TranslateSdlEvent(KeyEvent(SDL_KEYUP, c.Symbol, c.Scancode), message),
                  TSdlEventResult::Message);
        EXPECT_EQ((static_cast<uint32_t>(message.LParam) & kKeyRightHandFlag) != 0, c.RightHand);
    }
}

// The same key pressed, repeated and released, with two bits of LParam read back. Bit 30 says the
// key was already down, which tells an auto-repeat from a first press; bit 31 says it is being
// released. The results of the calls are not looked at here, as the table in the first test covers
// this key's press and release.
TEST(SdlEvents, KeyLParamMarksRepeatsAndReleases)
{
    TEngineMessage first, repeat, release;
    TranslateSdlEvent(KeyEvent(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT), first);
    TranslateSdlEvent(KeyEvent(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT, true), repeat);
    TranslateSdlEvent(KeyEvent(SDL_KEYUP, SDLK_LEFT, SDL_SCANCODE_LEFT), release);
    const auto previouslyDown = [](int32_t lParam) {
        return ((static_cast<uint32_t>(lParam) >> 30) & 1) != 0;
    };
    // Bit 31 is the sign bit of an int32_t, so a release has a negative LParam; the cast makes it
    // an ordinary bit before the shift.
    const auto releasing = [](int32_t lParam) { return ((static_cast<uint32_t>(lParam) >> 31) & 1) != 0; };
    EXPECT_FALSE(previouslyDown(first.LParam));
    EXPECT_TRUE(previouslyDown(repeat.LParam));
    EXPECT_FALSE(releasing(repeat.LParam));
    EXPECT_TRUE(releasing(release.LParam));
}
} // namespace

namespace
{
// Text arrives as UTF-8 and leaves as one WM_CHAR holding a whole code point, with anything after
// the first character dropped: "!x" gives '!'. Malformed or empty text is ignored and not replaced
// by some other character.
TEST(SdlEvents, TypedTextGivesItsFirstCharacter)
{
    struct TCase
    {
        const char *Text;
        TSdlEventResult Result;
        int32_t CodePoint;
    };
    // Each continuation byte adds six bits: C3 A9 gives 3 * 64 + 0x29 = 0xE9. The four-byte row
    // gives 0x1F3B1, which is above 0xFFFF, so WParam must carry it whole and not as a UTF-16
    // surrogate pair. The overlong C0 AF would decode to 0x2F, a slash, which has a one-byte form,
    // and FF can start no sequence at all.
    const TCase cases[] = {
        {"a", TSdlEventResult::Message, 'a'},
        {"!x", TSdlEventResult::Message, '!'},
        {"\xC3\xA9", TSdlEventResult::Message, 0xE9},
        {"\xE2\x82\xAC", TSdlEventResult::Message, 0x20AC},
        {"\xF0\x9F\x8E\xB1", TSdlEventResult::Message, 0x1F3B1},
        {"", TSdlEventResult::Ignored, 0},
        {"\xC3", TSdlEventResult::Ignored, 0},     // cut short
        {"\x80", TSdlEventResult::Ignored, 0},     // a continuation byte first
        {"\xC0\xAF", TSdlEventResult::Ignored, 0}, // an overlong form
        {"\xFF", TSdlEventResult::Ignored, 0},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Text);
        SDL_Event event = PlainEvent(SDL_TEXTINPUT);
        // The event holds its text in a fixed array, not through a pointer, so the bytes are
        // copied in; the size given bounds the copy and leaves room for the ending zero.
        SDL_strlcpy(event.text.text, c.Text, sizeof event.text.text);
        TEngineMessage message;
        ASSERT_EQ(TranslateSdlEvent(event, message), c.Result);
        if (c.Result == TSdlEventResult::Message)
        {
            EXPECT_EQ(message.Message, WM_CHAR);
            EXPECT_EQ(message.WParam, c.CodePoint);
        }
    }
}
} // namespace
