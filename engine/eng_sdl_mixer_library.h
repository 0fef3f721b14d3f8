#pragma once

#include <SDL_mixer.h>

#include <string>

// The SDL_mixer functions the sound output calls, each named once: a member per function (and, where the
// library is loaded at run time, its lookup) comes from this list.
// clang-format off
#define PINCLIMB_MIXER_FUNCTIONS(X) \
    X(Init) \
    X(Quit) \
    X(OpenAudioDevice) \
    X(CloseAudio) \
    X(QuerySpec) \
    X(AllocateChannels) \
    X(SetPostMix) \
    X(RegisterEffect) \
    X(LoadWAV_RW) \
    X(FreeChunk) \
    X(PlayChannelTimed) \
    X(HaltChannel)
// clang-format on

struct TMixerLibrary
{
#define PINCLIMB_MIXER_MEMBER(name) decltype(&Mix_##name) name = nullptr;
    PINCLIMB_MIXER_FUNCTIONS(PINCLIMB_MIXER_MEMBER)
#undef PINCLIMB_MIXER_MEMBER
};

// The library's functions, or nullptr with the reason in error. Two units define it: the desktop's loads
// the shared library at the first call (eng_sdl_mixer_library.cpp), the web build's links it
// (eng_sdl_mixer_linked.cpp).
const TMixerLibrary *MixerLibrary(std::string &error);
// Keeps the audio driver's own complaints off stderr before a device is tried (ALSA's on the desktop).
void QuietAudioDriver();
