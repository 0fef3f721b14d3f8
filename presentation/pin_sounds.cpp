#include "presentation/pin_sounds.h"

#include "engine/eng_file.h"
#include "engine/eng_log.h"
#include "engine/eng_paths.h"
#include "engine/eng_sound.h"
#include "presentation/pin_sound_synth.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>

const char *const SoundNames[kSoundCount] = {
    "flipper",    "bat",         "cylinder", "huinya",  "kicker", "hole_catch", "hole_throw",
    "trigger_on", "trigger_off", "bonus",    "speeder", "gate",   "scroll_up",  "scroll_down",
    "ball_lost",  "game_over",   "new_best", "restart", "nudge",  "warning",    "tilt",
};

bool SoundMuted = false;
std::string SoundsDir;

namespace
{
static_assert(kSoundCount <= TEngineSound::kMaxSounds);

// Replacement files beyond this size are refused: ten seconds of 48 kHz stereo WAV fit.
constexpr std::size_t kMaxSoundFileBytes = 2 * 1024 * 1024;
constexpr float kImpactFloor = 0.3f;
constexpr float kImpactCeiling = 1.0f;
// The ball speed at which a hit reaches the ceiling (the health rule's speed norm is about 141).
constexpr double kLoudSpeed = 40;
constexpr float kTableHalfWidth = 25;

struct TVoice
{
    int32_t Sound = -1;
    float Volume = 0;
    int64_t Start = 0;
    int64_t End = 0; // the update at which the voice is free again
};

struct TSoundState
{
    bool Enabled = false;
    float Volume = 0;
    int64_t Clock = 0;
    int64_t LastStart[kSoundCount] = {};
    int32_t LengthUpdates[kSoundCount] = {};
    TVoice Voices[kSoundVoices];
    // At most one start of each sound per update (the restart gap), so neither list grows beyond kSoundCount.
    TSoundStart Pending[kSoundCount] = {};
    int32_t PendingCount = 0;
    TSoundStart Last[kSoundCount] = {};
    int32_t LastCount = 0;
};

TSoundState Sounds;

int32_t MsToUpdates(int32_t ms)
{
    return std::max(1, (ms * 60 + 999) / 1000);
}

// What a voice still sounds like: its volume, fading out linearly over its length, so that of two voices
// started equally loud the older one goes first.
float RemainingLoudness(const TVoice &voice, int64_t now)
{
    if (voice.Sound < 0 || voice.End <= now)
        return 0;
    const float left = static_cast<float>(voice.End - now) / static_cast<float>(voice.End - voice.Start);
    return voice.Volume * left;
}

// A replacement file for the sound, or the built-in one. Only a file that is there but cannot be used is
// worth a log line.
void LoadSound(TSoundId sound)
{
    std::string error;
    for (const char *extension : {".wav", ".ogg"})
    {
        const std::string path = SoundsPath(std::string(SoundNames[sound]) + extension);
        struct stat info = {};
        // No file, or no sounds folder at all (or a file in its place): nothing to replace.
        if (lstat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR))
            continue;
        std::string bytes;
        if (ReadRegularFile(path, kMaxSoundFileBytes, bytes, error) &&
            EngineSound->Load(sound, bytes.data(), bytes.size(), error))
        {
            Sounds.LengthUpdates[sound] = MsToUpdates(EngineSound->LengthMs(sound));
            LogLine("sound: " + path + " replaces the built-in " + SoundNames[sound]);
            return;
        }
        LogLine("sound: " + path + " cannot be used (" + error + "); using the built-in " +
                SoundNames[sound]);
        break;
    }
    const std::vector<uint8_t> wave = SynthesizeSound(sound);
    if (!EngineSound->Load(sound, wave.data(), wave.size(), error))
        LogLine(std::string("sound: the built-in ") + SoundNames[sound] + " was refused (" + error + ")");
}
} // namespace

std::string SoundsPath(const std::string &fileName)
{
    std::string folder = SoundsDir.empty() ? DataFile("sounds/") : SoundsDir;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + fileName;
}

void SetUpSounds(bool enabled, double volumePercent)
{
    Sounds = TSoundState();
    SoundMuted = false;
    Sounds.Enabled = enabled;
    Sounds.Volume = static_cast<float>(volumePercent / 100);
    for (int32_t s = 0; s < kSoundCount; ++s)
    {
        Sounds.LengthUpdates[s] = MsToUpdates(BuiltInSoundMs(s));
        Sounds.LastStart[s] = -kSoundRestartGap;
    }
}

void OpenSounds()
{
    if (!Sounds.Enabled)
    {
        LogLine("sound: off in the settings");
        return;
    }
    if (EngineSound == nullptr || !EngineSound->Open(kSoundVoices))
        return;
    int64_t totalMs = 0;
    for (int32_t s = 0; s < kSoundCount; ++s)
    {
        LoadSound(static_cast<TSoundId>(s));
        totalMs += EngineSound->LengthMs(s);
    }
    LogLine("sound: " + std::to_string(kSoundCount) + " sounds loaded, " + std::to_string(totalMs) +
            " ms in all");
}

void FreeSounds()
{
    if (EngineSound != nullptr)
        EngineSound->Close();
    Sounds.Enabled = false;
}

float ImpactVolume(double speed)
{
    if (!(speed > 0))
        return kImpactFloor;
    const double share = std::min(speed / kLoudSpeed, 1.0);
    return static_cast<float>(kImpactFloor + (kImpactCeiling - kImpactFloor) * share);
}

void PlaySound(TSoundId sound, float volume, float x)
{
    if (!Sounds.Enabled || SoundMuted || sound < 0 || sound >= kSoundCount)
        return;
    if (Sounds.Clock - Sounds.LastStart[sound] < kSoundRestartGap)
        return;
    const float level = std::clamp(volume, 0.0f, 1.0f) * Sounds.Volume;
    // NaN fails the comparison as well.
    if (!(level > 0))
        return;
    const float pan = x >= -kTableHalfWidth && x <= kTableHalfWidth ? x / kTableHalfWidth
                      : x > kTableHalfWidth                         ? 1.0f
                      : x < -kTableHalfWidth                        ? -1.0f
                                                                    : 0.0f;
    int32_t chosen = 0;
    float quietest = RemainingLoudness(Sounds.Voices[0], Sounds.Clock);
    for (int32_t v = 1; v < kSoundVoices && quietest > 0; ++v)
    {
        const float loudness = RemainingLoudness(Sounds.Voices[v], Sounds.Clock);
        if (loudness < quietest)
        {
            chosen = v;
            quietest = loudness;
        }
    }
    // Every voice plays something louder: the new sound would not be heard over them.
    if (quietest > level)
        return;
    Sounds.LastStart[sound] = Sounds.Clock;
    Sounds.Voices[chosen] = TVoice{sound, level, Sounds.Clock, Sounds.Clock + Sounds.LengthUpdates[sound]};
    Sounds.Pending[Sounds.PendingCount++] = TSoundStart{sound, level, pan};
    if (EngineSound != nullptr)
        EngineSound->Play(sound, chosen, level, pan);
}

void ToggleMute()
{
    SoundMuted = !SoundMuted;
    if (!SoundMuted)
        return;
    for (TVoice &voice : Sounds.Voices)
        voice = TVoice();
    if (EngineSound != nullptr)
        EngineSound->StopAll();
}

void EndSoundUpdate()
{
    std::copy_n(Sounds.Pending, Sounds.PendingCount, Sounds.Last);
    Sounds.LastCount = Sounds.PendingCount;
    Sounds.PendingCount = 0;
    ++Sounds.Clock;
}

int32_t LastSoundCount()
{
    return Sounds.LastCount;
}

const TSoundStart &LastSound(int32_t i)
{
    return Sounds.Last[std::clamp(i, 0, kSoundCount - 1)];
}

int32_t BusyVoices()
{
    int32_t busy = 0;
    for (const TVoice &voice : Sounds.Voices)
        if (voice.Sound >= 0 && voice.End > Sounds.Clock)
            ++busy;
    return busy;
}
