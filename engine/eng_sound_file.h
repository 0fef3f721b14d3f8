#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What a WAV or OGG Vorbis file image says about itself, read from its headers without decoding it, so that
// a sound too long to keep is refused before its decoding takes the time and memory.
struct TSoundFileInfo
{
    const char *Format = ""; // "WAV" or "OGG Vorbis"
    uint32_t Rate = 0;       // frames a second
    uint32_t Channels = 0;
    // The length the file declares: a WAV's data chunk size, the highest granule position of an OGG's pages.
    uint64_t Frames = 0;
    // The most frames decoding can give whatever the headers claim: a WAV's data chunk as far as the file
    // holds it; for an OGG, every packet counted as a long block.
    uint64_t MaxFrames = 0;
};

// Reads the headers of a WAV (RIFF) or OGG Vorbis file image. False with the reason in error for any other
// file, for an OGG of more than one stream and for truncated or inconsistent headers.
bool ReadSoundFileInfo(const void *data, std::size_t size, TSoundFileInfo &info, std::string &error);
