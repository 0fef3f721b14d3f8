#include "engine/eng_sdl_mixer_library.h"

#include <string>

// The web build links SDL_mixer into the program: there is no library to load at run time.
const TMixerLibrary *MixerLibrary(std::string &)
{
    static const TMixerLibrary linked = [] {
        TMixerLibrary functions;
#define PINCLIMB_MIXER_LINK(name) functions.name = &Mix_##name;
        PINCLIMB_MIXER_FUNCTIONS(PINCLIMB_MIXER_LINK)
#undef PINCLIMB_MIXER_LINK
        return functions;
    }();
    return &linked;
}

// The browser's audio prints nothing of its own.
void QuietAudioDriver()
{
}
