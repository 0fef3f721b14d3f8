#include "engine/eng_engine.h"
#include "engine/eng_sdl_gamepad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
SDL_Event Button(SDL_JoystickID pad, Uint8 button, bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    event.cbutton.which = pad;
    event.cbutton.button = button;
    event.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

SDL_Event Axis(SDL_JoystickID pad, Uint8 axis, Sint16 value)
{
    SDL_Event event = {};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.which = pad;
    event.caxis.axis = axis;
    event.caxis.value = value;
    return event;
}

SDL_Event Removed(SDL_JoystickID pad)
{
    SDL_Event event = {};
    event.type = SDL_CONTROLLERDEVICEREMOVED;
    event.cdevice.which = pad;
    return event;
}

// Messages written as "down LEFT", "up R" and so on.
std::string Describe(const std::vector<TEngineMessage> &messages)
{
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
        default:
            key = std::string(1, static_cast<char>(m.WParam));
        }
        text += (text.empty() ? "" : ", ") + std::string(m.Message == WM_KEYDOWN ? "down " : "up ") + key;
    }
    return text;
}

constexpr Uint8 kLB = SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
constexpr Uint8 kRB = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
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
    const TCase cases[] = {
        {"left shoulder press and release",
         {Button(0, kLB, true), Button(0, kLB, false)},
         "down LEFT, up LEFT"},
        {"right shoulder", {Button(0, kRB, true), Button(0, kRB, false)}, "down RIGHT, up RIGHT"},
        {"left trigger pulled past half and let go",
         {Axis(0, kLT, 10000), Axis(0, kLT, 20000), Axis(0, kLT, 32767), Axis(0, kLT, 0)},
         "down LEFT, up LEFT"},
        {"trigger resting between the thresholds does not flutter",
         {Axis(0, kRT, 20000), Axis(0, kRT, 12000), Axis(0, kRT, 17000), Axis(0, kRT, 9000),
          Axis(0, kRT, 100)},
         "down RIGHT, up RIGHT"},
        {"shoulder and trigger of one side: one press, released when both are",
         {Button(0, kLB, true), Axis(0, kLT, 30000), Button(0, kLB, false), Axis(0, kLT, 0)},
         "down LEFT, up LEFT"},
        {"start restarts on release as R does",
         {Button(0, SDL_CONTROLLER_BUTTON_START, true), Button(0, SDL_CONTROLLER_BUTTON_START, false)},
         "down R, up R"},
        {"back is escape", {Button(0, SDL_CONTROLLER_BUTTON_BACK, true)}, "down ESCAPE"},
        {"other buttons and sticks do nothing",
         {Button(0, SDL_CONTROLLER_BUTTON_A, true), Axis(0, SDL_CONTROLLER_AXIS_LEFTX, 32767)},
         ""},
        {"a release without a press does nothing", {Button(0, kLB, false), Axis(0, kLT, 0)}, ""},
        {"unplugged while both sides are held releases them",
         {Button(3, kLB, true), Axis(3, kRT, 30000), Removed(3)},
         "down LEFT, down RIGHT, up LEFT, up RIGHT"},
        {"two pads: each one's press and release",
         {Button(1, kLB, true), Button(2, kLB, true), Button(1, kLB, false), Button(2, kLB, false)},
         "down LEFT, down LEFT, up LEFT, up LEFT"},
        {"unplugging another pad leaves this one held",
         {Button(1, kRB, true), Button(2, kLB, true), Removed(2), Removed(9)},
         "down RIGHT, down LEFT, up LEFT"},
        {"a pad plugged in again starts with nothing held",
         {Button(4, kLB, true), Removed(4), Button(4, kLB, false), Button(4, kLB, true)},
         "down LEFT, up LEFT, down LEFT"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TGamepadInputs pads;
        std::vector<TEngineMessage> messages;
        for (const SDL_Event &event : c.Events)
            EXPECT_TRUE(pads.Translate(event, messages));
        EXPECT_EQ(Describe(messages), c.Messages);
        for (const TEngineMessage &m : messages)
            EXPECT_EQ((static_cast<uint32_t>(m.LParam) >> 31) != 0, m.Message == WM_KEYUP);
    }
}

TEST(Gamepad, OtherEventsAreLeftToTheWindow)
{
    TGamepadInputs pads;
    std::vector<TEngineMessage> messages;
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    EXPECT_FALSE(pads.Translate(key, messages));
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(pads.Translate(quit, messages));
    EXPECT_TRUE(messages.empty());
}

TEST(Gamepad, ReleaseAllLetsGoOfEveryPad)
{
    TGamepadInputs pads;
    std::vector<TEngineMessage> messages;
    pads.Translate(Button(1, kLB, true), messages);
    pads.Translate(Button(2, SDL_CONTROLLER_BUTTON_BACK, true), messages);
    messages.clear();
    pads.ReleaseAll(messages);
    EXPECT_EQ(Describe(messages), "up LEFT, up ESCAPE");
}
} // namespace
