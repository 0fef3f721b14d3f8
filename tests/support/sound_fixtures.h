#pragma once

#include <cstdint>
#include <string>

// Small sound file images for the tests of the sound loading path.

// A PCM WAV whose header declares dataBytes of samples while the file holds only heldBytes of them (silence).
std::string WavImage(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t dataBytes, uint32_t heldBytes);
// tests/engine/sounds/tone.ogg: a quarter of a second of a 440 Hz tone, OGG Vorbis at 8 kHz mono.
std::string ToneOgg();
// ToneOgg with the granule position of its last page set to that many frames (the page checksum redone).
std::string ToneOggEndingAt(uint64_t granule);
// ToneOgg followed by pages of one-byte packets (255 a page): a small file whose packets could each decode to
// a long block.
std::string ToneOggWithPacketPages(int pages);
