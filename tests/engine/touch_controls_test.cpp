/*
 * Feeds made-up SDL finger events to TTouchControls and compares the key messages that come out
 * with a short text. Finger builds an event, Translate adds zero or more messages for it to a
 * vector, and Describe writes that vector as one line, so a whole gesture is checked by one string
 * comparison. The controls remember fingers between calls, so the order of the events matters and
 * each sequence starts on a fresh object.
 */
#include "engine/eng_engine.h"
#include "engine/eng_key_names.h"
#include "engine/eng_touch_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A finger's event at x, y (0..1 of the screen).
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y)
{
    // The braces zero every field not set below, so events differ only in what the caller passes.
    SDL_Event event{};
    event.type = type;
    event.tfinger.touchId = 1;
    event.tfinger.fingerId = id;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

// Messages written as "down LEFT", "up PAD_A"; a message without the fixed-control flag is "LOOSE".
std::string Describe(const std::vector<TEngineMessage> &messages)
{
    std::string text;
    for (const TEngineMessage &m : messages)
    {
        // A key outside these three still appears, as OTHER, so an unexpected message fails the
        // comparison instead of vanishing.
        const std::string key = m.WParam == VK_LEFT    ? "LEFT"
                                : m.WParam == VK_RIGHT ? "RIGHT"
                                : m.WParam == kKeyPadA ? "PAD_A"
                                                       : "OTHER";
        const bool fixed = (static_cast<uint32_t>(m.LParam) & kKeyFixedControlFlag) != 0;
        // The separator depends on the text so far: none before the first message, and no messages
        // at all give an empty string.
        text += (text.empty() ? "" : ", ") + std::string(m.Message == WM_KEYDOWN ? "down " : "up ") + key +
                (fixed ? "" : " LOOSE");
    }
    return text;
}

constexpr Uint32 kDown = SDL_FINGERDOWN;
constexpr Uint32 kMove = SDL_FINGERMOTION;
constexpr Uint32 kUp = SDL_FINGERUP;

TEST(TouchControls, FingersAreTheFlippersOfTheirHalfAndASwipeUpNudges)
{
    struct TCase
    {
        const char *Name;
        std::vector<SDL_Event> Events;
        const char *Messages;
    };
    // The cases bracket the swipe distance: a rise of 0.1 (0.9 to 0.8) must not nudge, a rise of
    // 0.4 over three moves must nudge exactly once. Up is a falling y, and a finger at exactly x =
    // 0.5 counts as the right half.
    const TCase cases[] = {
        {"a tap on the left half",
         {Finger(kDown, 1, 0.2f, 0.8f), Finger(kUp, 1, 0.2f, 0.8f)},
         "down LEFT, up LEFT"},
        {"a tap on the right half",
         {Finger(kDown, 1, 0.7f, 0.8f), Finger(kUp, 1, 0.7f, 0.8f)},
         "down RIGHT, up RIGHT"},
        {"a finger sliding over the middle keeps the side it began on",
         {Finger(kDown, 1, 0.4f, 0.8f), Finger(kMove, 1, 0.9f, 0.8f), Finger(kUp, 1, 0.9f, 0.8f)},
         "down LEFT, up LEFT"},
        {"two fingers on one half: one press, released with the last",
         {Finger(kDown, 1, 0.1f, 0.8f), Finger(kDown, 2, 0.3f, 0.5f), Finger(kUp, 1, 0.1f, 0.8f),
          Finger(kUp, 2, 0.3f, 0.5f)},
         "down LEFT, up LEFT"},
        {"both halves at once",
         {Finger(kDown, 1, 0.1f, 0.8f), Finger(kDown, 2, 0.9f, 0.8f)},
         "down LEFT, down RIGHT"},
        {"a swipe up nudges once and lets its flipper go",
         {Finger(kDown, 1, 0.5f, 0.9f), Finger(kMove, 1, 0.5f, 0.8f), Finger(kMove, 1, 0.5f, 0.7f),
          Finger(kMove, 1, 0.5f, 0.5f), Finger(kUp, 1, 0.5f, 0.5f)},
         "down RIGHT, up RIGHT, down PAD_A, up PAD_A"},
        {"a short move up is no swipe",
         {Finger(kDown, 1, 0.2f, 0.9f), Finger(kMove, 1, 0.2f, 0.8f)},
         "down LEFT"},
        {"a swipe down is no swipe",
         {Finger(kDown, 1, 0.2f, 0.2f), Finger(kMove, 1, 0.2f, 0.9f)},
         "down LEFT"},
        {"a finger lifted that never came down",
         {Finger(kUp, 7, 0.2f, 0.2f), Finger(kMove, 7, 0.2f, 0.1f)},
         ""},
        {"a repeated down of one finger",
         {Finger(kDown, 1, 0.2f, 0.2f), Finger(kDown, 1, 0.2f, 0.2f)},
         "down LEFT"},
    };
    for (const TCase &c : cases)
    {
        // Some cases end with fingers still down and all reuse id 1, so shared controls would
        // carry a press into the next case.
        TTouchControls touch;
        std::vector<TEngineMessage> messages;
        for (const SDL_Event &event : c.Events)
            EXPECT_TRUE(touch.Translate(event, messages)) << c.Name;
        EXPECT_EQ(Describe(messages), c.Messages) << c.Name;
    }
}

TEST(TouchControls, ReleaseAllLetsGoOfEveryHeldSideAndForgetsTheFingers)
{
    TTouchControls touch;
    std::vector<TEngineMessage> messages;
    touch.Translate(Finger(kDown, 1, 0.1f, 0.8f), messages);
    touch.Translate(Finger(kDown, 2, 0.9f, 0.8f), messages);
    // Drops the two presses, so the next comparison sees the releases alone.
    messages.clear();
    touch.ReleaseAll(messages);
    EXPECT_EQ(Describe(messages), "up LEFT, up RIGHT");
    messages.clear();
    // The fingers' late lifts change nothing.
    touch.Translate(Finger(kUp, 1, 0.1f, 0.8f), messages);
    touch.Translate(Finger(kUp, 2, 0.9f, 0.8f), messages);
    EXPECT_EQ(Describe(messages), "");
}

TEST(TouchControls, OtherEventsAreNotTheirs)
{
    TTouchControls touch;
    std::vector<TEngineMessage> messages;
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    // Translate returned true even for finger events that gave no message; false marks an event of
    // another kind.
    EXPECT_FALSE(touch.Translate(event, messages));
    EXPECT_TRUE(messages.empty());
}
} // namespace
