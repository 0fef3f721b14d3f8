#pragma once

#include <cstdint>
#include <vector>

// The game's own sounds, synthesised from a few tones, sweeps and noise bursts: no recorded material.

constexpr int32_t kSynthRate = 44100;

// The built-in sound of a TSoundId as a WAV file image (mono, 16-bit, kSynthRate), peaking at half of full
// scale so that a few voices together stay clear of clipping. Empty for an unknown id.
std::vector<uint8_t> SynthesizeSound(int32_t sound);
// Its length in milliseconds (0 for an unknown id), known without synthesising it.
int32_t BuiltInSoundMs(int32_t sound);
