/*
 * Builds SDL events by hand, without a window or a device. Each function zeroes the whole event,
 * sets its type and fills the union member belonging to that type, so fields not named here read
 * as 0.
 */
#include "support/sdl_events.h"

// The key state follows from the type: anything but SDL_KEYDOWN counts as released.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode symbol, SDL_Scancode scancode, bool repeat)
{
    SDL_Event event = {};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = symbol;
    event.key.keysym.scancode = scancode;
    return event;
}

// The button's state field stays 0 even for a press, so only the type tells the two apart.
SDL_Event MouseButtonEvent(Uint32 type, Uint8 button, int x, int y)
{
    SDL_Event event = {};
    event.type = type;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event WindowEvent(Uint8 windowEvent)
{
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = windowEvent;
    return event;
}

SDL_Event PlainEvent(Uint32 type)
{
    SDL_Event event = {};
    event.type = type;
    return event;
}

SDL_Event PadButtonEvent(SDL_JoystickID pad, Uint8 button, bool down)
{
    SDL_Event event = {};
    // Type and state come from the same flag and cannot disagree.
    event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    event.cbutton.which = pad;
    event.cbutton.button = button;
    event.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

SDL_Event PadAxisEvent(SDL_JoystickID pad, Uint8 axis, Sint16 value)
{
    SDL_Event event = {};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.which = pad;
    event.caxis.axis = axis;
    event.caxis.value = value;
    return event;
}

SDL_Event PadRemovedEvent(SDL_JoystickID pad)
{
    SDL_Event event = {};
    event.type = SDL_CONTROLLERDEVICEREMOVED;
    // For a removal SDL gives the instance id here, the same id the button and axis events carry.
    event.cdevice.which = pad;
    return event;
}
