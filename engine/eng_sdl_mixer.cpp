#include "engine/eng_sdl_mixer.h"

#include "engine/eng_log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <dlfcn.h>

namespace
{
constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 512;

void IgnoreAlsaError(const char *, int, const char *, int, const char *, ...)
{
}

// ALSA prints every failed step of opening a missing card on stderr; SDL's own error, which names the
// reason, goes to the log instead.
void QuietAlsa()
{
    using THandler = void (*)(const char *, int, const char *, int, const char *, ...);
    void *alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (alsa == nullptr)
        return;
    if (auto setHandler = reinterpret_cast<int (*)(THandler)>(dlsym(alsa, "snd_lib_error_set_handler")))
        setHandler(IgnoreAlsaError);
}

int Clamp255(float value)
{
    return std::clamp(static_cast<int>(std::lround(value * 255)), 0, 255);
}
} // namespace

struct TSdlMixerSound::TState
{
    // SDL's audio subsystem runs from the first Open to the destructor. Stopping it joins the device-watching
    // thread of SDL's ALSA back end, which looks at its stop flag only every 0.1 s: after a failed or closed
    // device that wait would fall on the start-up or on play.
    bool AudioStarted = false;
    bool Open = false;
    int Voices = 0;
    int Frequency = kFrequency;
    int BytesPerFrame = 4;
    Mix_Chunk *Chunks[kMaxSounds] = {};
};

TSdlMixerSound::TSdlMixerSound() : State(std::make_unique<TState>())
{
}

TSdlMixerSound::~TSdlMixerSound()
{
    Close();
    if (State->AudioStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool TSdlMixerSound::Open(int voices)
{
    Close();
    QuietAlsa();
    if (!State->AudioStarted)
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            LogLine(std::string("sound: no audio (") + SDL_GetError() + "); playing silently");
            return false;
        }
        State->AudioStarted = true;
    }
    Mix_Init(MIX_INIT_OGG);
    // The device's own rate is taken as it is; SDL_mixer converts every sound to it once, at loading.
    if (Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, kChannels, kBufferFrames, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0)
    {
        LogLine(std::string("sound: no audio device (") + Mix_GetError() + "); playing silently");
        Mix_Quit();
        return false;
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    State->Frequency = frequency > 0 ? frequency : kFrequency;
    State->BytesPerFrame = std::max(1, channels * static_cast<int>(SDL_AUDIO_BITSIZE(format)) / 8);
    State->Voices = Mix_AllocateChannels(std::max(1, voices));
    State->Open = true;
    LogLine(std::string("sound: ") + SDL_GetCurrentAudioDriver() + ", " + std::to_string(frequency) +
            " Hz, " + std::to_string(channels) + " channels, " + std::to_string(kBufferFrames) +
            " frames a buffer, " + std::to_string(State->Voices) + " voices");
    return true;
}

void TSdlMixerSound::Close()
{
    if (!State->Open)
        return;
    Mix_HaltChannel(-1);
    for (Mix_Chunk *&chunk : State->Chunks)
    {
        Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    Mix_CloseAudio();
    Mix_Quit();
    State->Open = false;
    State->Voices = 0;
}

bool TSdlMixerSound::IsOpen() const
{
    return State->Open;
}

bool TSdlMixerSound::Load(int sound, const void *data, std::size_t size, std::string &error)
{
    if (!State->Open)
    {
        error = "no audio device";
        return false;
    }
    if (sound < 0 || sound >= kMaxSounds)
    {
        error = "no such sound slot";
        return false;
    }
    if (size == 0 || size > static_cast<std::size_t>(INT32_MAX))
    {
        error = size == 0 ? "empty file" : "file too large";
        return false;
    }
    SDL_RWops *source = SDL_RWFromConstMem(data, static_cast<int>(size));
    Mix_Chunk *chunk = source != nullptr ? Mix_LoadWAV_RW(source, 1) : nullptr;
    if (chunk == nullptr)
    {
        error = Mix_GetError();
        return false;
    }
    const double ms = 1000.0 * chunk->alen / State->BytesPerFrame / State->Frequency;
    if (chunk->alen == 0 || ms > kMaxSoundMs)
    {
        error = chunk->alen == 0 ? "no samples" : "longer than " + std::to_string(kMaxSoundMs / 1000) + " s";
        Mix_FreeChunk(chunk);
        return false;
    }
    // Freeing a chunk halts the voices that play it.
    Mix_FreeChunk(State->Chunks[sound]);
    State->Chunks[sound] = chunk;
    return true;
}

int TSdlMixerSound::LengthMs(int sound) const
{
    if (sound < 0 || sound >= kMaxSounds || State->Chunks[sound] == nullptr)
        return 0;
    return static_cast<int>(1000.0 * State->Chunks[sound]->alen / State->BytesPerFrame / State->Frequency);
}

void TSdlMixerSound::Play(int sound, int voice, float volume, float pan)
{
    if (!State->Open || sound < 0 || sound >= kMaxSounds || State->Chunks[sound] == nullptr || voice < 0 ||
        voice >= State->Voices)
        return;
    if (!(volume > 0))
        return;
    if (!(pan >= -1 && pan <= 1))
        pan = 0;
    Mix_HaltChannel(voice);
    Mix_Volume(voice, std::clamp(static_cast<int>(std::lround(std::min(volume, 1.0f) * MIX_MAX_VOLUME)), 0,
                                 MIX_MAX_VOLUME));
    // Full level on the near side, the far side fading out towards the edge of the table.
    Mix_SetPanning(voice, static_cast<Uint8>(Clamp255(1 - pan)), static_cast<Uint8>(Clamp255(1 + pan)));
    Mix_PlayChannel(voice, State->Chunks[sound], 0);
}

void TSdlMixerSound::StopAll()
{
    if (State->Open)
        Mix_HaltChannel(-1);
}

void TSdlMixerSound::DeviceRemoved()
{
    if (!State->Open)
        return;
    LogLine("sound: the audio device is gone; playing silently");
    Close();
}
