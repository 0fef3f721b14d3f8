/*
 * Turns one SDL event at a time into a window message for the game, or tells the caller to ignore
 * it or to quit. TranslateSdlEvent picks the message by event type; for keys it asks VirtualKeyOf
 * for the code and KeyFlags for the lParam bits, and for mouse buttons it packs the position.
 * VirtualKeyOf goes from the printed symbol to the key's position, and the first rule that matches
 * wins. Nothing is kept between calls.
 */
#include "engine/eng_sdl_events.h"

#include "engine/eng_engine.h"
#include "engine/eng_key_names.h"
#include "engine/eng_keys.h"

namespace
{
// One row of the position table. Several scancodes may share a virtual key, as both Shift keys
// give 0x10; KeyFlags then tells the right one from the left.
struct TPositionKey
{
    SDL_Scancode Scancode;
    int32_t VirtualKey;
};

// Keys named by their position, whatever the layout prints on them.
constexpr TPositionKey kPositionKeys[] = {
    {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_TAB, 0x09},
    {SDL_SCANCODE_RETURN, 0x0D},
    {SDL_SCANCODE_KP_ENTER, 0x0D},
    {SDL_SCANCODE_LSHIFT, 0x10},
    {SDL_SCANCODE_RSHIFT, 0x10},
    {SDL_SCANCODE_LCTRL, 0x11},
    {SDL_SCANCODE_RCTRL, 0x11},
    {SDL_SCANCODE_LALT, 0x12},
    {SDL_SCANCODE_RALT, 0x12},
    {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_SPACE, 0x20},
    {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_SYSREQ, VK_SNAPSHOT},
    {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_DELETE, 0x2E},
    {SDL_SCANCODE_LGUI, 0x5B},
    {SDL_SCANCODE_RGUI, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0x5D},
    {SDL_SCANCODE_KP_0, 0x60},
    {SDL_SCANCODE_KP_1, 0x61},
    {SDL_SCANCODE_KP_2, 0x62},
    {SDL_SCANCODE_KP_3, 0x63},
    {SDL_SCANCODE_KP_4, 0x64},
    {SDL_SCANCODE_KP_5, 0x65},
    {SDL_SCANCODE_KP_6, 0x66},
    {SDL_SCANCODE_KP_7, 0x67},
    {SDL_SCANCODE_KP_8, 0x68},
    {SDL_SCANCODE_KP_9, 0x69},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PERIOD, 0x6E},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_F3, VK_F3},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_EQUALS, 0xBB},
    {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
};

// Punctuation named by what the layout prints on the key.
int32_t PunctuationKey(SDL_Keycode symbol)
{
    // SDL's keycode for a printable key is the character itself, so plain character labels match.
    // 0 means the symbol is not listed here and lets VirtualKeyOf try its later rules.
    switch (symbol)
    {
    case ';':
        return 0xBA;
    case '=':
        return 0xBB;
    case ',':
        return 0xBC;
    case '-':
        return 0xBD;
    case '.':
        return 0xBE;
    case '/':
        return 0xBF;
    case '`':
        return 0xC0;
    case '[':
        return 0xDB;
    case '\\':
        return 0xDC;
    case ']':
        return 0xDD;
    case '\'':
        return 0xDE;
    default:
        return 0;
    }
}

int32_t PackPosition(int32_t x, int32_t y)
{
    // Each coordinate is masked to 16 bits, so a negative x can't spill into y: -1 becomes 0xFFFF.
    // For x 300 and y 200 the result is 0x00C8012C. The shift is done unsigned because y may reach
    // the sign bit.
    return static_cast<int32_t>((static_cast<uint32_t>(y) & 0xFFFFu) << 16 |
                                (static_cast<uint32_t>(x) & 0xFFFFu));
}

// Repeat count 1; bit 24: the right-hand one of a Shift, Ctrl or Alt pair; bit 30: the key was down before;
// bit 31: the key is being released.
int32_t KeyFlags(SDL_Scancode scancode, bool repeat, bool release)
{
    // Built unsigned because bit 31 is the sign bit of the result. A first press of the left Shift
    // gives 1, its auto-repeat 0x40000001 and its release 0xC0000001.
    uint32_t flags = 1;
    if (scancode == SDL_SCANCODE_RSHIFT || scancode == SDL_SCANCODE_RCTRL || scancode == SDL_SCANCODE_RALT)
        flags |= kKeyRightHandFlag;
    if (repeat || release)
        flags |= 1u << 30;
    if (release)
        flags |= 1u << 31;
    return static_cast<int32_t>(flags);
}
} // namespace

int32_t VirtualKeyOf(SDL_Keycode symbol, SDL_Scancode scancode)
{
    // SDL's letter keycodes are lower case and virtual keys are upper case, so SDLK_c becomes 'C'.
    // The symbol is tested before the position: on a French layout the key printed A gives 'A',
    // though it sits where a US keyboard has Q.
    if (symbol >= SDLK_a && symbol <= SDLK_z)
        return 'A' + (symbol - SDLK_a);
    if (symbol >= SDLK_0 && symbol <= SDLK_9)
        return '0' + (symbol - SDLK_0);
    // The digit row keeps its digits on layouts that print other signs there first.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + (scancode - SDL_SCANCODE_1);
    // SDL numbers the scancode of 0 after that of 9, so the range above can't cover it.
    if (scancode == SDL_SCANCODE_0)
        return '0';
    if (const int32_t punctuation = PunctuationKey(symbol); punctuation != 0)
        return punctuation;
    // Letters of other alphabets: the Latin letter at the same position.
    const bool foreignCharacter = symbol >= 128 && (symbol & SDLK_SCANCODE_MASK) == 0;
    // A Cyrillic letter on the key at the A position gives 'A'. Keys such as the arrows also have
    // large keycodes, but those carry SDLK_SCANCODE_MASK and are not characters, so they fall
    // through to the table.
    if (foreignCharacter && scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 'A' + (scancode - SDL_SCANCODE_A);
    // The scancodes F1 to F12 are consecutive: F5 gives 0x70 + 4 = 0x74.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return 0x70 + (scancode - SDL_SCANCODE_F1);
    // The punctuation rows catch keys whose printed symbol matched nothing above: a German ö, on
    // the key right of L, ends up as 0xBA through SDL_SCANCODE_SEMICOLON.
    for (const TPositionKey &key : kPositionKeys)
        if (key.Scancode == scancode)
            return key.VirtualKey;
    return 0;
}

// The message is filled in only when the result is Message; for Ignored and Quit it keeps what the
// caller had in it.
TSdlEventResult TranslateSdlEvent(const SDL_Event &event, TEngineMessage &message)
{
    switch (event.type)
    {
    case SDL_QUIT:
        return TSdlEventResult::Quit;
    case SDL_WINDOWEVENT:
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_CLOSE:
            return TSdlEventResult::Quit;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            message.Message = WM_ACTIVATE;
            // Minimising a focused window can raise both the minimised and the focus-lost event,
            // so the game may get WA_INACTIVE twice in a row.
            message.WParam = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? WA_ACTIVE : WA_INACTIVE;
            message.LParam = 0;
            return TSdlEventResult::Message;
        default:
            return TSdlEventResult::Ignored;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int32_t virtualKey = VirtualKeyOf(event.key.keysym.sym, event.key.keysym.scancode);
        if (virtualKey == 0)
            return TSdlEventResult::Ignored;
        const bool release = event.type == SDL_KEYUP;
        message.Message = release ? WM_KEYUP : WM_KEYDOWN;
        message.WParam = virtualKey;
        message.LParam = KeyFlags(event.key.keysym.scancode, event.key.repeat != 0, release);
        return TSdlEventResult::Message;
    }
    case SDL_TEXTINPUT: {
        const int32_t codePoint = FirstCodePoint(event.text.text);
        // Text arrives as an event of its own beside the key press, so one keystroke can give both
        // WM_KEYDOWN and WM_CHAR. A code point of 0 sends nothing.
        if (codePoint == 0)
            return TSdlEventResult::Ignored;
        message.Message = WM_CHAR;
        message.WParam = codePoint;
        message.LParam = 1;
        return TSdlEventResult::Message;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        if (event.button.button == SDL_BUTTON_LEFT)
            message.Message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        else if (event.button.button == SDL_BUTTON_RIGHT)
            message.Message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else
            return TSdlEventResult::Ignored;
        message.WParam = 0;
        message.LParam = PackPosition(event.button.x, event.button.y);
        return TSdlEventResult::Message;
    }
    default:
        return TSdlEventResult::Ignored;
    }
}
