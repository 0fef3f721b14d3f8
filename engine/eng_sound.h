#pragma once

#include <cstddef>
#include <string>

// The engine's sound output: a device with a few voices, each playing one loaded sound at a time. The window
// back end hands the game an SDL_mixer output (eng_sdl_mixer); the headless back end hands none unless a test
// asks for one, so the simulator never opens an audio device.
class TEngineSound
{
  public:
    virtual ~TEngineSound() = default;
    // Opens the audio device with that many voices; false, with one log line, when there is no device.
    virtual bool Open(int voices) = 0;
    // Stops every voice, releases the sounds and closes the device (nothing happens when it is not open).
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Decodes a WAV or OGG file image into slot sound (0 ... kMaxSounds - 1), replacing what the slot held.
    // False with the reason in error for anything that is not a sound of at most kMaxSoundMs; the slot keeps
    // its earlier sound then.
    virtual bool Load(int sound, const void *data, std::size_t size, std::string &error) = 0;
    // The length of the slot's sound in milliseconds, 0 for an empty slot.
    virtual int LengthMs(int sound) const = 0;
    // Starts the slot's sound on the voice, cutting off what that voice played, at volume 0 ... 1 and pan
    // -1 (left) ... 1 (right).
    virtual void Play(int sound, int voice, float volume, float pan) = 0;
    // Silences every voice at once.
    virtual void StopAll() = 0;

    static constexpr int kMaxSounds = 32;
    static constexpr int kMaxSoundMs = 10000;
};

// The sound output of the running back end, or nullptr when it has none; set by exInit, cleared by exFree.
extern TEngineSound *EngineSound;
