#pragma once

#include "engine/eng_sound.h"

#include <memory>

// The sound output through SDL_mixer: 44.1 kHz stereo with a buffer of 512 frames (about 12 ms), one mixer
// channel per voice. The voices are summed at their volume and pan in floating point and the sum goes
// through a peak limiter, so that sounds piling up never clip. Files are checked from their headers before
// decoding: a sound that declares more than kMaxSoundMs, or that could decode to more than 64 MB at the
// device's format, is refused without being decoded.
class TSdlMixerSound : public TEngineSound
{
  public:
    TSdlMixerSound();
    ~TSdlMixerSound() override;
    TSdlMixerSound(const TSdlMixerSound &) = delete;
    TSdlMixerSound &operator=(const TSdlMixerSound &) = delete;

    bool Open(int voices) override;
    void Close() override;
    bool IsOpen() const override;
    bool Load(int sound, const void *data, std::size_t size, std::string &error) override;
    int LengthMs(int sound) const override;
    void Play(int sound, int voice, float volume, float pan) override;
    void StopAll() override;

    // The output device went away (SDL_AUDIODEVICEREMOVED): one log line, the device is closed and play goes
    // on silently.
    void DeviceRemoved();

  private:
    struct TState;
    std::unique_ptr<TState> State;
};
