#include "engine/eng_sdl_mixer.h"

#include "engine/eng_log.h"
#include "engine/eng_sdl_mixer_library.h"
#include "engine/eng_sound_file.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 512;

// Whether the default device opens in the format the mixer asks for, tried with SDL alone so that a game
// without a device never loads SDL_mixer. False with SDL's reason in error.
bool DeviceOpens(std::string &error)
{
    SDL_AudioSpec wanted{};
    wanted.freq = kFrequency;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kChannels;
    wanted.samples = kBufferFrames;
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0)
    {
        error = SDL_GetError();
        return false;
    }
    SDL_CloseAudioDevice(device);
    return true;
}

int Clamp255(float value)
{
    return std::clamp(static_cast<int>(std::lround(value * 255)), 0, 255);
}

// What decoding one sound may take: the size of the largest texture the game makes.
constexpr double kMaxDecodedBytes = 64.0 * 1024 * 1024;
// The limiter keeps the sum of the voices a little below full scale.
constexpr float kCeiling = 32000;
// How fast the limiter's gain comes back after a peak.
constexpr double kReleaseSeconds = 0.2;

struct TVoiceGain
{
    float Left = 0;
    float Right = 0;
};

// SDL_mixer adds every voice into the 16-bit output with saturation, so six loud voices at once clip before
// anything after the mix could see the peak. Instead each voice's effect adds it, at its volume and pan, into
// a float sum and hands SDL_mixer silence; the post-mix step writes the sum through a limiter. The voices'
// gains are written while the voice is halted, and Mix_RegisterEffect and Mix_PlayChannel take the audio
// lock before the callback reads them.
struct TMix
{
    std::vector<TVoiceGain> Gains;
    // Touched only by the audio callback once the device is open.
    std::vector<float> Sum;
    float Gain = 1;
    float ReleaseStep = 0;
};

void EnsureSum(TMix &mix, std::size_t samples)
{
    // Sized at opening for the buffer asked for; a device that takes a larger one grows it once.
    if (mix.Sum.size() < samples)
        mix.Sum.resize(samples, 0.0f);
}

void SDLCALL AddVoice(int voice, void *stream, int len, void *data)
{
    TMix &mix = *static_cast<TMix *>(data);
    if (voice < 0 || static_cast<std::size_t>(voice) >= mix.Gains.size() || len <= 0)
        return;
    const std::size_t samples = static_cast<std::size_t>(len) / sizeof(int16_t);
    EnsureSum(mix, samples);
    int16_t *in = static_cast<int16_t *>(stream);
    const TVoiceGain gain = mix.Gains[voice];
    // Without loops a voice is mixed once per buffer, from its start.
    for (std::size_t i = 0; i + 1 < samples; i += 2)
    {
        mix.Sum[i] += static_cast<float>(in[i]) * gain.Left;
        mix.Sum[i + 1] += static_cast<float>(in[i + 1]) * gain.Right;
    }
    std::memset(stream, 0, static_cast<std::size_t>(len));
}

// A peak limiter: the gain drops at once to what keeps the louder side of a frame at the ceiling and comes
// back to 1 slowly, so sounds piling up are turned down together and a sound alone is left as it is.
void SDLCALL LimitSum(void *data, Uint8 *stream, int len)
{
    TMix &mix = *static_cast<TMix *>(data);
    if (len <= 0)
        return;
    const std::size_t samples = static_cast<std::size_t>(len) / sizeof(int16_t);
    EnsureSum(mix, samples);
    int16_t *out = reinterpret_cast<int16_t *>(stream);
    for (std::size_t i = 0; i + 1 < samples; i += 2)
    {
        const float left = mix.Sum[i] + out[i], right = mix.Sum[i + 1] + out[i + 1];
        const float peak = std::max(std::fabs(left), std::fabs(right));
        mix.Gain += (1 - mix.Gain) * mix.ReleaseStep;
        if (peak * mix.Gain > kCeiling)
            mix.Gain = kCeiling / peak;
        out[i] = static_cast<int16_t>(std::lround(std::clamp(left * mix.Gain, -kCeiling, kCeiling)));
        out[i + 1] = static_cast<int16_t>(std::lround(std::clamp(right * mix.Gain, -kCeiling, kCeiling)));
    }
    std::fill_n(mix.Sum.begin(), samples, 0.0f);
}

std::string Megabytes(double bytes)
{
    return std::to_string(static_cast<long long>(std::ceil(bytes / (1024 * 1024)))) + " MB";
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}
} // namespace

struct TSdlMixerSound::TState
{
    // SDL's audio subsystem runs from the first Open to the destructor. Stopping it joins the device-watching
    // thread of SDL's ALSA back end, which looks at its stop flag only every 0.1 s: after a failed or closed
    // device that wait would fall on the start-up or on play.
    bool AudioStarted = false;
    bool Open = false;
    // Set at the first open of the device; used only while it is open.
    const TMixerLibrary *Mixer = nullptr;
    int Voices = 0;
    int Frequency = kFrequency;
    int BytesPerFrame = 4;
    Mix_Chunk *Chunks[kMaxSounds] = {};
    TMix Mix;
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
    QuietAudioDriver();
    if (!State->AudioStarted)
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            LogLine(std::string("sound: no audio (") + SDL_GetError() + "); playing silently");
            return false;
        }
        State->AudioStarted = true;
    }
    std::string error;
    if (!DeviceOpens(error))
    {
        LogLine("sound: no audio device (" + error + "); playing silently");
        return false;
    }
    const TMixerLibrary *mixer = MixerLibrary(error);
    if (mixer == nullptr)
    {
        LogLine("sound: no SDL_mixer (" + error + "); playing silently");
        return false;
    }
    mixer->Init(MIX_INIT_OGG);
    // The device's own rate is taken as it is; SDL_mixer converts every sound to it once, at loading.
    if (mixer->OpenAudioDevice(kFrequency, AUDIO_S16SYS, kChannels, kBufferFrames, nullptr,
                               SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0)
    {
        LogLine(std::string("sound: no audio device (") + Mix_GetError() + "); playing silently");
        mixer->Quit();
        return false;
    }
    State->Mixer = mixer;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    mixer->QuerySpec(&frequency, &format, &channels);
    State->Frequency = frequency > 0 ? frequency : kFrequency;
    State->BytesPerFrame = std::max(1, channels * static_cast<int>(SDL_AUDIO_BITSIZE(format)) / 8);
    State->Voices = mixer->AllocateChannels(std::max(1, voices));
    // Asked for without format or channel changes, the mix is 16-bit stereo whatever the device takes.
    State->Mix.Gains.assign(static_cast<std::size_t>(std::max(0, State->Voices)), TVoiceGain());
    State->Mix.Sum.assign(static_cast<std::size_t>(kBufferFrames) * kChannels * 2, 0.0f);
    State->Mix.Gain = 1;
    State->Mix.ReleaseStep = static_cast<float>(1 - std::exp(-1 / (kReleaseSeconds * State->Frequency)));
    mixer->SetPostMix(LimitSum, &State->Mix);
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
    State->Mixer->HaltChannel(-1);
    State->Mixer->SetPostMix(nullptr, nullptr);
    for (Mix_Chunk *&chunk : State->Chunks)
    {
        State->Mixer->FreeChunk(chunk);
        chunk = nullptr;
    }
    State->Mixer->CloseAudio();
    State->Mixer->Quit();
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
    TSoundFileInfo info;
    if (!ReadSoundFileInfo(data, size, info, error))
        return false;
    const double seconds = static_cast<double>(info.Frames) / info.Rate;
    if (seconds * 1000 > kMaxSoundMs)
    {
        error = std::string(info.Format) + " that declares " + Seconds(seconds) + ", longer than " +
                std::to_string(kMaxSoundMs / 1000) + " s";
        return false;
    }
    // Checked before decoding: SDL_mixer decodes the whole file and converts it to the device's format.
    const double decodedBytes =
        static_cast<double>(info.MaxFrames) / info.Rate * State->Frequency * State->BytesPerFrame;
    if (decodedBytes > kMaxDecodedBytes)
    {
        error = std::string(info.Format) + " that may decode to " + Megabytes(decodedBytes) + ", more than " +
                Megabytes(kMaxDecodedBytes);
        return false;
    }
    SDL_RWops *source = SDL_RWFromConstMem(data, static_cast<int>(size));
    Mix_Chunk *chunk = source != nullptr ? State->Mixer->LoadWAV_RW(source, 1) : nullptr;
    if (chunk == nullptr)
    {
        error = Mix_GetError();
        return false;
    }
    const double ms = 1000.0 * chunk->alen / State->BytesPerFrame / State->Frequency;
    if (chunk->alen == 0 || ms > kMaxSoundMs)
    {
        error = chunk->alen == 0 ? "no samples" : "longer than " + std::to_string(kMaxSoundMs / 1000) + " s";
        State->Mixer->FreeChunk(chunk);
        return false;
    }
    // Freeing a chunk halts the voices that play it.
    State->Mixer->FreeChunk(State->Chunks[sound]);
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
    // Halting a voice also drops its effects.
    State->Mixer->HaltChannel(voice);
    const float level = std::min(volume, 1.0f);
    // Full level on the near side, the far side fading out towards the edge of the table.
    State->Mix.Gains[voice] = TVoiceGain{level * static_cast<float>(Clamp255(1 - pan)) / 255,
                                         level * static_cast<float>(Clamp255(1 + pan)) / 255};
    if (State->Mixer->RegisterEffect(voice, AddVoice, nullptr, &State->Mix) == 0)
        return;
    State->Mixer->PlayChannelTimed(voice, State->Chunks[sound], 0, -1);
}

void TSdlMixerSound::StopAll()
{
    if (State->Open)
        State->Mixer->HaltChannel(-1);
}

void TSdlMixerSound::DeviceRemoved()
{
    if (!State->Open)
        return;
    LogLine("sound: the audio device is gone; playing silently");
    Close();
}
