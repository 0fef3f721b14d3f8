// libFuzzer target for the sound header reader: the fuzzed bytes are read as a WAV or OGG Vorbis file image,
// as a replacement sound is before it is decoded.
#include "engine/eng_sound_file.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TSoundFileInfo info;
    std::string error;
    if (!ReadSoundFileInfo(data, size, info, error))
    {
        FuzzCheck(!error.empty(), "a refusal without a reason");
        return 0;
    }
    FuzzCheck(error.empty(), "a reason without a refusal");
    FuzzCheck(info.Rate > 0 && info.Channels > 0, "a sound with no rate or no channels");
    if (std::strcmp(info.Format, "WAV") == 0)
    {
        // Nothing decodes from bytes the file does not hold; four-bit ADPCM is the densest encoding.
        FuzzCheck(info.MaxFrames <= info.Frames, "a WAV that holds more than it declares");
        FuzzCheck(info.MaxFrames <= 2 * static_cast<uint64_t>(size), "a WAV bound beyond its bytes");
    }
    else
    {
        FuzzCheck(std::strcmp(info.Format, "OGG Vorbis") == 0, "an unknown format");
        // At most one packet ends in each byte of a segment table, each at most half of 8192 frames.
        FuzzCheck(info.MaxFrames <= 4096 * static_cast<uint64_t>(size), "an OGG bound beyond its bytes");
    }
    return 0;
}
