#pragma once

#include "engine/eng_sound.h"

#include <memory>

// The sound output through SDL_mixer: 44.1 kHz stereo with a buffer of 512 frames (about 12 ms), one mixer
// channel per voice, panning by SDL_mixer's position effect.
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
