/*
 * Feeds hand-made SDL controller events to TGamepadInputs and checks the keyboard messages it
 * turns them into, so no real pad is needed. Translate appends to a vector of messages and keeps
 * what each pad holds between calls, which makes the order of the events matter. Its result tells
 * whether the event belonged to a pad, even when no message came of it. Describe flattens the
 * messages into one text, so a case compares kind, key and order at once.
 */
#include "engine/eng_engine.h"
#include "engine/eng_key_names.h"
#include "engine/eng_sdl_gamepad.h"
#include "support/sdl_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Messages written as "down LEFT", "up R" and so on.
std::string Describe(const std::vector<TEngineMessage> &messages)
{
    // An empty list gives an empty text, which is what the cases expecting no message compare
    // with.
    std::string text;
    for (const TEngineMessage &m : messages)
    {
        std::string key;
        switch (m.WParam)
        {
        case VK_LEFT:
            key = "LEFT";
            break;
        case VK_RIGHT:
            key = "RIGHT";
            break;
        case VK_ESCAPE:
            key = "ESCAPE";
            break;
        case kKeyPadX:
            key = "PAD_X";
            break;
        case kKeyPadB:
            key = "PAD_B";
            break;
        case kKeyPadA:
            key = "PAD_A";
            break;
        default:
            // Letter keys have their ASCII code as key code, so R comes out as "R". A new key
            // without a printable code needs a case above to be readable in a failure.
            key = std::string(1, static_cast<char>(m.WParam));
        }
        // Whatever is not WM_KEYDOWN is written as "up", so this text alone does not prove that a
        // message is WM_KEYUP.
        text += (text.empty() ? "" : ", ") + std::string(m.Message == WM_KEYDOWN ? "down " : "up ") + key;
    }
    return text;
}

constexpr Uint8 kLB = SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
constexpr Uint8 kRB = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
// The triggers are axes, numbered apart from the buttons, so these two belong in PadAxisEvent and
// the shoulders in PadButtonEvent.
constexpr Uint8 kLT = SDL_CONTROLLER_AXIS_TRIGGERLEFT;
constexpr Uint8 kRT = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;

TEST(Gamepad, ControlsBecomeTheKeysOfTheirSide)
{
    struct TCase
    {
        const char *Name;
        std::vector<SDL_Event> Events;
        const char *Messages;
    };
    // The first argument of each event is the pad. Controls of one side on one pad share one
    // press, released when the last of them is let go, while two pads each send their own. Only
    // the full sequence is compared, not which event caused a message: in the resting trigger
    // case, a release at 12000 followed by a new press at 17000 would show as a second pair.
    // Removing a pad that was never seen, such as 9, adds nothing.
    const TCase cases[] = {
        {"left shoulder press and release",
         {PadButtonEvent(0, kLB, true), PadButtonEvent(0, kLB, false)},
         "down LEFT, up LEFT"},
        {"right shoulder",
         {PadButtonEvent(0, kRB, true), PadButtonEvent(0, kRB, false)},
         "down RIGHT, up RIGHT"},
        {"left trigger pulled past half and let go",
         {PadAxisEvent(0, kLT, 10000), PadAxisEvent(0, kLT, 20000), PadAxisEvent(0, kLT, 32767),
          PadAxisEvent(0, kLT, 0)},
         "down LEFT, up LEFT"},
        {"trigger resting between the thresholds does not flutter",
         {PadAxisEvent(0, kRT, 20000), PadAxisEvent(0, kRT, 12000), PadAxisEvent(0, kRT, 17000),
          PadAxisEvent(0, kRT, 9000), PadAxisEvent(0, kRT, 100)},
         "down RIGHT, up RIGHT"},
        {"shoulder and trigger of one side: one press, released when both are",
         {PadButtonEvent(0, kLB, true), PadAxisEvent(0, kLT, 30000), PadButtonEvent(0, kLB, false),
          PadAxisEvent(0, kLT, 0)},
         "down LEFT, up LEFT"},
        {"start restarts on release as R does",
         {PadButtonEvent(0, SDL_CONTROLLER_BUTTON_START, true),
          PadButtonEvent(0, SDL_CONTROLLER_BUTTON_START, false)},
         "down R, up R"},
        {"back is escape", {PadButtonEvent(0, SDL_CONTROLLER_BUTTON_BACK, true)}, "down ESCAPE"},
        {"the face buttons X, B and A nudge",
         {PadButtonEvent(0, SDL_CONTROLLER_BUTTON_X, true), PadButtonEvent(0, SDL_CONTROLLER_BUTTON_B, true),
          PadButtonEvent(0, SDL_CONTROLLER_BUTTON_A, true),
          PadButtonEvent(0, SDL_CONTROLLER_BUTTON_X, false)},
         "down PAD_X, down PAD_B, down PAD_A, up PAD_X"},
        {"other buttons and sticks do nothing",
         {PadButtonEvent(0, SDL_CONTROLLER_BUTTON_Y, true),
          PadAxisEvent(0, SDL_CONTROLLER_AXIS_LEFTX, 32767)},
         ""},
        {"a release without a press does nothing",
         {PadButtonEvent(0, kLB, false), PadAxisEvent(0, kLT, 0)},
         ""},
        {"unplugged while both sides are held releases them",
         {PadButtonEvent(3, kLB, true), PadAxisEvent(3, kRT, 30000), PadRemovedEvent(3)},
         "down LEFT, down RIGHT, up LEFT, up RIGHT"},
        {"two pads: each one's press and release",
         {PadButtonEvent(1, kLB, true), PadButtonEvent(2, kLB, true), PadButtonEvent(1, kLB, false),
          PadButtonEvent(2, kLB, false)},
         "down LEFT, down LEFT, up LEFT, up LEFT"},
        {"unplugging another pad leaves this one held",
         {PadButtonEvent(1, kRB, true), PadButtonEvent(2, kLB, true), PadRemovedEvent(2), PadRemovedEvent(9)},
         "down RIGHT, down LEFT, up LEFT"},
        {"a pad plugged in again starts with nothing held",
         {PadButtonEvent(4, kLB, true), PadRemovedEvent(4), PadButtonEvent(4, kLB, false),
          PadButtonEvent(4, kLB, true)},
         "down LEFT, up LEFT, down LEFT"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // A new object for each case, because some cases end with a control still held, such as
        // the one for back.
        TGamepadInputs pads;
        std::vector<TEngineMessage> messages;
        for (const SDL_Event &event : c.Events)
            EXPECT_TRUE(pads.Translate(event, messages));
        EXPECT_EQ(Describe(messages), c.Messages);
        // The text leaves LParam out, so it is checked here for each message.
        for (const TEngineMessage &m : messages)
        {
            // Bit 31 of LParam is the transition bit of a Windows key message: set on a release,
            // clear on a press. The cast keeps the low 32 bits, so the shift leaves that bit
            // alone.
            EXPECT_EQ((static_cast<uint32_t>(m.LParam) >> 31) != 0, m.Message == WM_KEYUP);
            EXPECT_NE(static_cast<uint32_t>(m.LParam) & kKeyFixedControlFlag, 0u);
        }
    }
}

// A false result tells the caller to handle the event itself, so nothing may have been appended
// for it.
TEST(Gamepad, OtherEventsAreLeftToTheWindow)
{
    TGamepadInputs pads;
    std::vector<TEngineMessage> messages;
    EXPECT_FALSE(pads.Translate(PlainEvent(SDL_KEYDOWN), messages));
    EXPECT_FALSE(pads.Translate(PlainEvent(SDL_QUIT), messages));
    EXPECT_TRUE(messages.empty());
}

// Two pads hold different keys, so the result shows that both were released and in which order. A
// version that let go of only one pad would lose one of the two.
TEST(Gamepad, ReleaseAllLetsGoOfEveryPad)
{
    TGamepadInputs pads;
    std::vector<TEngineMessage> messages;
    pads.Translate(PadButtonEvent(1, kLB, true), messages);
    pads.Translate(PadButtonEvent(2, SDL_CONTROLLER_BUTTON_BACK, true), messages);
    // Drops the two presses, so that what is described below comes from ReleaseAll alone.
    messages.clear();
    pads.ReleaseAll(messages);
    EXPECT_EQ(Describe(messages), "up LEFT, up ESCAPE");
}
} // namespace
