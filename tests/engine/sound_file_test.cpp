/*
 * Checks ReadSoundFileInfo on byte images held in memory, WAV and OGG Vorbis alike. A table runs
 * good headers and malformed ones through the same loop: a nonzero rate in the row means that the
 * file is accepted and its fields are compared, a zero rate that it is refused with the given
 * reason. Several bad images are good ones cut short or with bytes overwritten. A second test cuts
 * an OGG near its end and expects it still to be read.
 */
#include "engine/eng_sound_file.h"
#include "presentation/pin_sound_synth.h"
#include "presentation/pin_sounds.h"
#include "support/sound_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct TFileCase
{
    const char *Name;
    std::string Bytes;
    uint32_t Rate;   // 0: the file is refused
    uint64_t Frames; // declared
    uint64_t MaxFrames;
    const char *Error;
};

std::string BuiltInBat()
{
    const std::vector<uint8_t> wav = SynthesizeSound(SoundBat);
    return std::string(wav.begin(), wav.end());
}

// size must not exceed the length of bytes: resize would otherwise pad the text with zero bytes.
std::string Cut(std::string bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// The first page of tone.ogg with the identification packet's magic changed: another codec in OGG.
std::string OpusLikeOgg()
{
    std::string ogg = ToneOgg();
    // The page header takes 27 bytes and its single segment length one more, so the packet starts
    // at byte 28. Seven bytes replace seven, which leaves the page length right.
    ogg.replace(28, 7, "OpusHea");
    return ogg;
}

TEST(ReadSoundFileInfo, ReadsTheHeadersOrRefusesWithAReason)
{
    // A 44-byte header comes first, then 2 bytes per frame (16-bit mono).
    const uint64_t batFrames = (BuiltInBat().size() - 44) / 2;
    // The WAV cuts follow the layout: 12 bytes end after the RIFF header, 30 inside the body of
    // the format chunk (bytes 20 to 35), 36 right behind it.
    const TFileCase cases[] = {
        {"built-in WAV", BuiltInBat(), kSynthRate, batFrames, batFrames, ""},
        {"OGG Vorbis", ToneOgg(), 8000, 2000, 0, ""},
        {"WAV declaring 20000 s at 100 Hz", WavImage(100, 1, 8, 2000000, 16), 100, 2000000, 16, ""},
        {"OGG ending at 1500 s", ToneOggEndingAt(1500 * 8000), 8000, 1500 * 8000, 0, ""},
        {"OGG of many packets", ToneOggWithPacketPages(60), 8000, 2000, 0, ""},
        {"empty", "", 0, 0, 0, "not a WAV or OGG Vorbis file"},
        {"text", "not a sound, just text\n", 0, 0, 0, "not a WAV or OGG Vorbis file"},
        {"RIFF header alone", Cut(BuiltInBat(), 12), 0, 0, 0, "WAV without a format chunk"},
        {"WAV format chunk cut", Cut(BuiltInBat(), 30), 0, 0, 0, "truncated WAV format chunk"},
        {"WAV without data", Cut(BuiltInBat(), 36), 0, 0, 0, "WAV without a data chunk"},
        {"WAV at 0 Hz", WavImage(0, 1, 16, 100, 100), 0, 0, 0, "WAV header with no channels or no rate"},
        {"WAV of 12-bit samples", WavImage(8000, 1, 12, 100, 100), 0, 0, 0,
         "WAV samples of 12 bits in encoding 0x0001"},
        {"OGG page header cut", Cut(ToneOgg(), 20), 0, 0, 0, "truncated OGG page"},
        {"OGG identification cut", Cut(ToneOgg(), 40), 0, 0, 0, "truncated OGG page"},
        {"OGG of garbage", "OggS" + std::string(4000, '\x01'), 0, 0, 0, "OGG page version 1"},
        {"OGG of another codec", OpusLikeOgg(), 0, 0, 0, "an OGG stream that is not Vorbis"},
    };
    for (const TFileCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TSoundFileInfo info;
        std::string error;
        const bool read = ReadSoundFileInfo(c.Bytes.data(), c.Bytes.size(), info, error);
        EXPECT_EQ(read, c.Rate != 0);
        EXPECT_EQ(error, c.Error);
        if (!read)
            continue;
        EXPECT_EQ(info.Rate, c.Rate);
        EXPECT_EQ(info.Channels, 1u);
        EXPECT_EQ(info.Frames, c.Frames);
        if (c.MaxFrames != 0)
            EXPECT_EQ(info.MaxFrames, c.MaxFrames);
        else // an OGG: the bound holds what the file really decodes to
            EXPECT_GE(info.MaxFrames, 2000u);
    }
}

// A truncated tail page is left out as the decoder leaves it out; the pages before it still count.
TEST(ReadSoundFileInfo, AnOggCutInItsLastPageKeepsTheEarlierPages)
{
    const std::string ogg = ToneOgg();
    const std::string cut = Cut(ogg, ogg.size() - 10);
    TSoundFileInfo info;
    std::string error;
    ASSERT_TRUE(ReadSoundFileInfo(cut.data(), cut.size(), info, error)) << error;
    // The rate stands in the first page and survives the cut; the declared length does not.
    EXPECT_EQ(info.Frames, 0u);
    EXPECT_EQ(info.Rate, 8000u);
}
} // namespace
