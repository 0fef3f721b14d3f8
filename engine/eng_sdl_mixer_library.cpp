#include "engine/eng_sdl_mixer_library.h"

#include <dlfcn.h>
#include <string>

namespace
{
void IgnoreAlsaError(const char *, int, const char *, int, const char *, ...)
{
}

// SDL_mixer is loaded when a device has opened, not linked: the library and the decoders it links
// (fluidsynth with glib, FLAC, mpg123, opus and more) cost every start about 3 MB of memory and 7 ms of
// loading, which a game with sound off or without a device has no use for. Only what the game calls is
// looked up; the library stays loaded to the end of the process.
constexpr const char *kMixerLibrary = "libSDL2_mixer-2.0.so.0";

struct TLoadedMixer
{
    TMixerLibrary Functions;
    std::string Failure; // empty when the library and every function were found
};

TLoadedMixer LoadMixer()
{
    TLoadedMixer loaded;
    void *library = dlopen(kMixerLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        const char *reason = dlerror();
        loaded.Failure = reason != nullptr ? reason : std::string("cannot load ") + kMixerLibrary;
        return loaded;
    }
#define PINCLIMB_MIXER_LOOK_UP(name)                                                                         \
    loaded.Functions.name = reinterpret_cast<decltype(&Mix_##name)>(dlsym(library, "Mix_" #name));           \
    if (loaded.Functions.name == nullptr && loaded.Failure.empty())                                          \
        loaded.Failure = std::string(kMixerLibrary) + " has no Mix_" #name;
    PINCLIMB_MIXER_FUNCTIONS(PINCLIMB_MIXER_LOOK_UP)
#undef PINCLIMB_MIXER_LOOK_UP
    return loaded;
}
} // namespace

// Loaded at the first call.
const TMixerLibrary *MixerLibrary(std::string &error)
{
    static const TLoadedMixer loaded = LoadMixer();
    if (!loaded.Failure.empty())
    {
        error = loaded.Failure;
        return nullptr;
    }
    return &loaded.Functions;
}

// ALSA prints every failed step of opening a missing card on stderr; SDL's own error, which names the
// reason, goes to the log instead.
void QuietAudioDriver()
{
    using THandler = void (*)(const char *, int, const char *, int, const char *, ...);
    void *alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (alsa == nullptr)
        return;
    if (auto setHandler = reinterpret_cast<int (*)(THandler)>(dlsym(alsa, "snd_lib_error_set_handler")))
        setHandler(IgnoreAlsaError);
}
