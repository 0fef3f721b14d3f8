/*
 * Makes sound files in memory as byte strings: a WAV written field by field, and variants of one
 * OGG file read from the source tree. The OGG variants either patch the last page and redo its
 * checksum or append further pages.
 */
#include "support/sound_fixtures.h"

#include "support/file_text.h"

#include <cstring>

namespace
{
// Writes the low byte first, as both formats need: 2000 in 4 bytes becomes D0 07 00 00.
void Put(std::string &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i));
}

// The page checksum of OGG: CRC-32 with polynomial 0x04C11DB7, not reflected, over the page with its
// checksum field zeroed.
uint32_t OggCrc(const std::string &page)
{
    uint32_t crc = 0;
    for (unsigned char byte : page)
    {
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}
} // namespace

std::string WavImage(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t dataBytes, uint32_t heldBytes)
{
    std::string wav = "RIFF";
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk, 8 of the
    // data header and the samples.
    Put(wav, 36 + dataBytes, 4);
    wav += "WAVEfmt ";
    Put(wav, 16, 4);
    Put(wav, 1, 2);
    Put(wav, channels, 2);
    Put(wav, rate, 4);
    // Bytes per second, then bytes per frame: 8000 Hz mono at 16 bits gives 16000 and 2.
    Put(wav, rate * channels * bits / 8, 4);
    Put(wav, channels * bits / 8, 2);
    Put(wav, bits, 2);
    wav += "data";
    Put(wav, dataBytes, 4);
    // 8-bit samples are unsigned, so their silence is 0x80 rather than 0.
    return wav + std::string(heldBytes, bits == 8 ? '\x80' : '\0');
}

std::string ToneOgg()
{
    return ReadWholeFile(PINCLIMB_SOURCE_DIR "/tests/engine/sounds/tone.ogg");
}

std::string ToneOggEndingAt(uint64_t granule)
{
    std::string ogg = ToneOgg();
    const std::size_t last = ogg.rfind("OggS");
    // A page header has 27 fixed bytes; without a whole one the file is returned unchanged.
    if (last == std::string::npos || ogg.size() < last + 27)
        return ogg;
    for (int i = 0; i < 8; ++i)
        ogg[last + 6 + i] = static_cast<char>(granule >> (8 * i));
    // The checksum covers its own field as zeros, so this must come before OggCrc.
    std::memset(ogg.data() + last + 22, 0, 4);
    const uint32_t crc = OggCrc(ogg.substr(last));
    for (int i = 0; i < 4; ++i)
        ogg[last + 22 + i] = static_cast<char>(crc >> (8 * i));
    return ogg;
}

std::string ToneOggWithPacketPages(int pages)
{
    std::string ogg = ToneOgg();
    // The appended pages carry the same serial number, which makes them part of the same stream.
    const std::string serial = ogg.substr(14, 4);
    for (int p = 0; p < pages; ++p)
    {
        std::string page = "OggS";
        page += '\0';
        page += '\0';
        Put(page, 2000, 4);
        Put(page, 0, 4);
        page += serial;
        Put(page, 3 + static_cast<uint32_t>(p), 4);
        Put(page, 0, 4);
        page += '\xff';
        // 255 segments of length 1; a length below 255 ends a packet, so each is a packet of one
        // zero byte.
        page += std::string(255, '\x01') + std::string(255, '\0');
        ogg += page;
    }
    return ogg;
}
