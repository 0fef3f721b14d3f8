/*
 * Follows each finger from touch to lift and appends the key messages it causes to the caller's
 * list. Translate finds the finger by device and id; Hold counts the fingers per side, and a
 * finger's Holding flag says whether it is still in that count.
 */
#include "engine/eng_touch_controls.h"

#include "engine/eng_engine.h"
#include "engine/eng_key_names.h"

#include <algorithm>

namespace
{
// Bit 30 stays clear in a press, so it does not read as an auto-repeat; a release sets bits 30 and
// 31.
constexpr int32_t kPressFlags = static_cast<int32_t>(1u | kKeyFixedControlFlag);
constexpr int32_t kReleaseFlags = static_cast<int32_t>(0xC0000001u | kKeyFixedControlFlag);

TEngineMessage KeyMessage(int32_t key, bool down)
{
    TEngineMessage message;
    message.Message = down ? WM_KEYDOWN : WM_KEYUP;
    message.WParam = key;
    message.LParam = down ? kPressFlags : kReleaseFlags;
    return message;
}
} // namespace

// A side's key goes down with its first finger and up with its last.
void TTouchControls::Hold(bool left, bool held, std::vector<TEngineMessage> &messages)
{
    int &count = HeldCount[left ? 0 : 1];
    if (held && count++ == 0)
        messages.push_back(KeyMessage(left ? VK_LEFT : VK_RIGHT, true));
    else if (!held && count > 0 && --count == 0)
        messages.push_back(KeyMessage(left ? VK_LEFT : VK_RIGHT, false));
}

bool TTouchControls::Translate(const SDL_Event &event, std::vector<TEngineMessage> &messages)
{
    if (event.type != SDL_FINGERDOWN && event.type != SDL_FINGERMOTION && event.type != SDL_FINGERUP)
        return false;
    const SDL_TouchFingerEvent &touch = event.tfinger;
    const auto found = std::find_if(Fingers.begin(), Fingers.end(), [&](const TFinger &finger) {
        return finger.Touch == touch.touchId && finger.Id == touch.fingerId;
    });
    if (event.type == SDL_FINGERDOWN)
    {
        if (found != Fingers.end())
            return true;
        TFinger finger;
        finger.Touch = touch.touchId;
        finger.Id = touch.fingerId;
        // The side is fixed here; sliding across the middle later changes nothing.
        finger.Left = touch.x < 0.5f;
        finger.StartY = touch.y;
        Fingers.push_back(finger);
        Hold(finger.Left, true, messages);
        return true;
    }
    // A finger forgotten by ReleaseAll may still move or lift; that gives no messages.
    if (found == Fingers.end())
        return true;
    if (event.type == SDL_FINGERMOTION)
    {
        // y grows downward: 0.80 to 0.60 is 0.20, past the sixth. Clearing Holding allows one
        // nudge per touch and keeps the lift from releasing twice.
        if (found->Holding && found->StartY - touch.y >= kSwipeUp)
        {
            found->Holding = false;
            Hold(found->Left, false, messages);
            messages.push_back(KeyMessage(kKeyPadA, true));
            messages.push_back(KeyMessage(kKeyPadA, false));
        }
        return true;
    }
    if (found->Holding)
        Hold(found->Left, false, messages);
    Fingers.erase(found);
    return true;
}

void TTouchControls::ReleaseAll(std::vector<TEngineMessage> &messages)
{
    // A swiped finger has left the count already; releasing it again could drop another finger's
    // hold.
    for (const TFinger &finger : Fingers)
        if (finger.Holding)
            Hold(finger.Left, false, messages);
    Fingers.clear();
}
