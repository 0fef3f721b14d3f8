/*
 * Lets gamepads play through key messages: Translate maps button and trigger events to controls,
 * and Set turns a change of a control into WM_KEYDOWN or WM_KEYUP, appended to the caller's list.
 * Pads holds, for each pad seen, which controls are down; that state filters out repeats and lets
 * a shoulder button and the trigger on its side act as one key. When a pad is removed, or the
 * caller asks for ReleaseAll, the controls still held are released through the same path, so key
 * downs get their key ups.
 */
#include "engine/eng_sdl_gamepad.h"

#include "engine/eng_engine.h"
#include "engine/eng_key_names.h"

#include <algorithm>

namespace
{
constexpr int32_t kKeyR = 'R';
// Repeat count 1; bits 30 and 31 for a release, as key releases carry; the pad's controls keep their
// meaning whatever the keyboard bindings say.
constexpr int32_t kPressFlags = static_cast<int32_t>(1u | kKeyFixedControlFlag);
constexpr int32_t kReleaseFlags = static_cast<int32_t>(0xC0000001u | kKeyFixedControlFlag);
} // namespace

// Finds the pad by its joystick id, or enters it on its first button or trigger event, so no
// device-added event has to be handled beforehand.
TGamepadInputs::TPad &TGamepadInputs::PadOf(SDL_JoystickID id)
{
    for (TPad &pad : Pads)
        if (pad.Id == id)
            return pad;
    TPad &pad = Pads.emplace_back();
    pad.Id = id;
    return pad;
}

void TGamepadInputs::Set(TPad &pad, TControl control, bool held, std::vector<TEngineMessage> &messages)
{
    // Only changes go further. A trigger sends many motion events while it is pulled, and without
    // this test each one past the threshold would send another key down.
    if (pad.Held[control] == held)
        return;
    // The key of the control, and the other control of its side.
    int32_t key = 0;
    TControl partner = control;
    switch (control)
    {
    case LeftShoulder:
    case LeftTrigger:
        key = VK_LEFT;
        partner = control == LeftShoulder ? LeftTrigger : LeftShoulder;
        break;
    case RightShoulder:
    case RightTrigger:
        key = VK_RIGHT;
        partner = control == RightShoulder ? RightTrigger : RightShoulder;
        break;
    case Start:
        key = kKeyR;
        break;
    case Back:
        key = VK_ESCAPE;
        break;
    case FaceX:
        key = kKeyPadX;
        break;
    case FaceB:
        key = kKeyPadB;
        break;
    case FaceA:
        key = kKeyPadA;
        break;
    case ControlCount:
        return;
    }
    // Stored before the partner is looked at, so the partner's own release later sees the right
    // state. Left shoulder down sends VK_LEFT down; left trigger down, then shoulder up, send
    // nothing; trigger up sends VK_LEFT up. Only controls of the same pad are compared.
    pad.Held[control] = held;
    // The second control of a side changes nothing while the first is held.
    if (partner != control && pad.Held[partner])
        return;
    messages.push_back({held ? WM_KEYDOWN : WM_KEYUP, key, held ? kPressFlags : kReleaseFlags});
}

// Going through Set keeps the pairing rule: with both left controls held, the first one cleared
// stays silent and the second sends the single key up.
void TGamepadInputs::Release(TPad &pad, std::vector<TEngineMessage> &messages)
{
    for (int control = 0; control < ControlCount; ++control)
        if (pad.Held[control])
            Set(pad, static_cast<TControl>(control), false, messages);
}

bool TGamepadInputs::Translate(const SDL_Event &event, std::vector<TEngineMessage> &messages)
{
    switch (event.type)
    {
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const bool held = event.type == SDL_CONTROLLERBUTTONDOWN;
        TPad &pad = PadOf(event.cbutton.which);
        switch (event.cbutton.button)
        {
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            Set(pad, LeftShoulder, held, messages);
            break;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            Set(pad, RightShoulder, held, messages);
            break;
        case SDL_CONTROLLER_BUTTON_START:
            Set(pad, Start, held, messages);
            break;
        case SDL_CONTROLLER_BUTTON_BACK:
            Set(pad, Back, held, messages);
            break;
        case SDL_CONTROLLER_BUTTON_X:
            Set(pad, FaceX, held, messages);
            break;
        case SDL_CONTROLLER_BUTTON_B:
            Set(pad, FaceB, held, messages);
            break;
        case SDL_CONTROLLER_BUTTON_A:
            Set(pad, FaceA, held, messages);
            break;
        default:
            break;
        }
        // True means the event belonged to a gamepad, even when its button has no control here and
        // no message was added.
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        const int axis = event.caxis.axis;
        if (axis != SDL_CONTROLLER_AXIS_TRIGGERLEFT && axis != SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
            return true;
        const TControl control = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? LeftTrigger : RightTrigger;
        TPad &pad = PadOf(event.caxis.which);
        // Between the two thresholds the trigger keeps its state, so a trigger resting near one of them does
        // not flutter.
        if (event.caxis.value > kTriggerPress)
            Set(pad, control, true, messages);
        else if (event.caxis.value < kTriggerRelease)
            Set(pad, control, false, messages);
        return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        const auto pad = std::find_if(Pads.begin(), Pads.end(),
                                      [&](const TPad &p) { return p.Id == event.cdevice.which; });
        // A pad that never sent a button or trigger event has no entry, so there is nothing to
        // release.
        if (pad != Pads.end())
        {
            // Must come before the erase, which drops the record of what was held; the game would
            // otherwise keep those keys down.
            Release(*pad, messages);
            Pads.erase(pad);
        }
        return true;
    }
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMAPPED:
        return true;
    default:
        return false;
    }
}

void TGamepadInputs::ReleaseAll(std::vector<TEngineMessage> &messages)
{
    for (TPad &pad : Pads)
        Release(pad, messages);
    // Pads still connected are entered again at their next event. A button held across this call
    // then sends no second key up when it is let go, because its new entry doesn't have it as
    // held.
    Pads.clear();
}
