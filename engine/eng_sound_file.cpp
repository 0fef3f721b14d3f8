/*
 * Reads the format, rate, channels and length of a WAV or OGG Vorbis file from its headers,
 * without decoding any samples. ReadSoundFileInfo picks the reader by the leading tags; each
 * reader walks the chunks or pages and checks every offset against the file's size before reading
 * there. Frames is the length the file declares, while MaxFrames is worked out from the data
 * really present, and TSdlMixerSound::Load tests both before it lets SDL_mixer decode. On failure
 * error holds the reason and info may be partly filled.
 */
#include "engine/eng_sound_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Puts the value together byte by byte, low byte first, so neither the host's byte order nor the
// pointer's alignment matters. The caller makes sure the bytes exist, as for the other readers
// below.
uint32_t Get16(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t Get32(const uint8_t *p)
{
    return Get16(p) | Get16(p + 2) << 16;
}

uint64_t Get64(const uint8_t *p)
{
    return static_cast<uint64_t>(Get32(p)) | static_cast<uint64_t>(Get32(p + 4)) << 32;
}

bool Tag(const uint8_t *p, const char *tag)
{
    return std::memcmp(p, tag, 4) == 0;
}

std::string Hex16(uint32_t value)
{
    // The mask keeps the text to six characters and its terminator, so it fits: 0x55 gives
    // "0x0055".
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(value & 0xFFFF));
    return text;
}

// The WAV encodings SDL reads.
constexpr uint32_t kWavPcm = 1, kWavMsAdpcm = 2, kWavFloat = 3, kWavAlaw = 6, kWavMulaw = 7,
                   kWavImaAdpcm = 0x11, kWavExtensible = 0xFFFE;

bool ReadWav(const uint8_t *bytes, std::size_t size, TSoundFileInfo &info, std::string &error)
{
    const uint8_t *format = nullptr;
    std::size_t formatSize = 0;
    uint64_t dataDeclared = 0, dataHeld = 0;
    bool data = false;
    // Chunks follow one another, each padded to an even size; a chunk cut short by the end of the file is
    // taken as far as the file goes.
    for (uint64_t at = 12; at + 8 <= size && !data;)
    {
        const uint64_t declared = Get32(bytes + at + 4);
        const uint64_t body = at + 8;
        // The loop condition keeps body within the file, so the subtraction cannot go below zero.
        const uint64_t held = std::min<uint64_t>(declared, size - body);
        if (Tag(bytes + at, "fmt "))
        {
            format = bytes + body;
            formatSize = static_cast<std::size_t>(held);
        }
        else if (Tag(bytes + at, "data"))
        {
            if (format == nullptr)
            {
                error = "WAV data before its format chunk";
                return false;
            }
            dataDeclared = declared;
            dataHeld = held;
            data = true;
        }
        // A chunk of 5 bytes is followed by one padding byte, so the next header is 6 bytes after
        // the body's start.
        at = body + declared + (declared & 1);
    }
    if (format == nullptr)
    {
        error = "WAV without a format chunk";
        return false;
    }
    // The fields read below end at byte 16.
    if (formatSize < 16)
    {
        error = "truncated WAV format chunk";
        return false;
    }
    if (!data)
    {
        error = "WAV without a data chunk";
        return false;
    }
    uint32_t encoding = Get16(format);
    if (encoding == kWavExtensible)
    {
        if (formatSize < 40)
        {
            error = "truncated WAV format chunk";
            return false;
        }
        // The extensible form keeps the real encoding at the start of its sub-format field, at
        // byte 24. If that says extensible again, the switch refuses it.
        encoding = Get16(format + 24);
    }
    info.Format = "WAV";
    info.Channels = Get16(format + 2);
    info.Rate = Get32(format + 4);
    const uint32_t bits = Get16(format + 14);
    if (info.Channels == 0 || info.Rate == 0)
    {
        error = "WAV header with no channels or no rate";
        return false;
    }
    switch (encoding)
    {
    case kWavPcm:
    case kWavFloat:
    case kWavAlaw:
    case kWavMulaw: {
        // PCM takes 8, 16, 24 or 32 bits, float 32 or 64, and A-law and mu-law only 8.
        const bool known = encoding == kWavPcm     ? bits == 8 || bits == 16 || bits == 24 || bits == 32
                           : encoding == kWavFloat ? bits == 32 || bits == 64
                                                   : bits == 8;
        if (!known)
        {
            error = "WAV samples of " + std::to_string(bits) + " bits in encoding " + Hex16(encoding);
            return false;
        }
        // Channels is at least 1 and bits at least 8 by now, so the divisor is never zero. For
        // 16-bit stereo it is 2 * 16 / 8 = 4, and 176400 bytes make 44100 frames.
        info.Frames = dataDeclared / (static_cast<uint64_t>(info.Channels) * bits / 8);
        info.MaxFrames = dataHeld / (static_cast<uint64_t>(info.Channels) * bits / 8);
        break;
    }
    case kWavMsAdpcm:
    case kWavImaAdpcm:
        // Four bits a sample and a header to each block: fewer frames than this.
        info.Frames = dataDeclared * 2 / info.Channels;
        // Two samples to a byte, shared among the channels: 1000 bytes of stereo count as 1000
        // frames.
        info.MaxFrames = dataHeld * 2 / info.Channels;
        break;
    default:
        error = "WAV encoding " + Hex16(encoding) + " is not supported";
        return false;
    }
    return true;
}

constexpr std::size_t kOggPageHeader = 27;
constexpr std::size_t kVorbisIdHeader = 30;

// Where the next page starts at or after at: a decoder skips anything between pages to the next capture
// pattern, so this does too.
std::size_t NextPage(const uint8_t *bytes, std::size_t size, std::size_t at)
{
    // Returns size when no pattern is left, which ends the loop in ReadOgg.
    for (; at + 4 <= size; ++at)
        if (Tag(bytes + at, "OggS"))
            return at;
    return size;
}

// The first page must carry the Vorbis identification header, which gives the rate, channels and
// block sizes. Later pages only add to the packet count and move the end position on.
bool ReadOgg(const uint8_t *bytes, std::size_t size, TSoundFileInfo &info, std::string &error)
{
    uint32_t serial = 0;
    uint32_t longBlock = 0;
    uint64_t packets = 0;
    uint64_t granule = 0;
    bool first = true;
    for (std::size_t at = 0; (at = NextPage(bytes, size, at)) < size;)
    {
        const uint8_t *page = bytes + at;
        // The segment count is the header's last byte, read only when the whole header is in the
        // file.
        const std::size_t segments = at + kOggPageHeader <= size ? page[26] : 0;
        if (at + kOggPageHeader > size || at + kOggPageHeader + segments > size)
        {
            // A page cut short at the end of the file: the decoder stops before it too.
            if (!first)
                break;
            error = "truncated OGG page";
            return false;
        }
        std::size_t bodySize = 0;
        for (std::size_t s = 0; s < segments; ++s)
        {
            // A packet of 600 bytes has the lacing values 255, 255 and 90 and counts once, at the
            // 90. One of exactly 255 bytes ends with an extra 0. If the page's body turns out to
            // be cut off, its packets stay counted, which only raises the upper bound.
            bodySize += page[kOggPageHeader + s];
            // A lacing value below 255 ends a packet.
            packets += page[kOggPageHeader + s] < 255 ? 1 : 0;
        }
        if (at + kOggPageHeader + segments + bodySize > size)
        {
            if (!first)
                break;
            error = "truncated OGG page";
            return false;
        }
        const uint8_t *body = page + kOggPageHeader + segments;
        if (first)
        {
            if (page[4] != 0)
            {
                error = "OGG page version " + std::to_string(page[4]);
                return false;
            }
            // The size is tested first, so the fields up to byte 29 can be read below.
            if (bodySize < kVorbisIdHeader || std::memcmp(body, "\x01vorbis", 7) != 0)
            {
                error = "an OGG stream that is not Vorbis";
                return false;
            }
            serial = Get32(page + 14);
            info.Format = "OGG Vorbis";
            info.Channels = body[11];
            info.Rate = Get32(body + 12);
            // One byte holds both block sizes as powers of two, the short one in the low half.
            // 0xB8 gives exponents 8 and 11, blocks of 256 and 2048 samples.
            const uint32_t shortExponent = body[28] & 15, longExponent = body[28] >> 4;
            if (Get32(body + 7) != 0 || info.Channels == 0 || info.Rate == 0 || shortExponent < 6 ||
                longExponent > 13 || shortExponent > longExponent || (body[29] & 1) == 0)
            {
                error = "bad Vorbis identification header";
                return false;
            }
            longBlock = 1u << longExponent;
            first = false;
        }
        else if (Get32(page + 14) != serial)
        {
            // With a second stream, the rate and block size from the first header would no longer
            // hold for all the packets counted.
            error = "an OGG file of more than one stream";
            return false;
        }
        // -1 (no packet ends on the page) reads as the largest unsigned value; a real position is far below.
        const uint64_t position = Get64(page + 6);
        // The position counts frames from the stream's start, so the largest one seen is the
        // declared length.
        if (position < (uint64_t(1) << 62))
            granule = std::max(granule, position);
        at += kOggPageHeader + segments + bodySize;
    }
    if (first)
    {
        error = "truncated OGG page";
        return false;
    }
    // The packet count includes the Vorbis header packets, which yield no sound, so the bound errs
    // on the high side. With long blocks of 2048, 100 packets give 102400 frames.
    info.Frames = granule;
    // Each audio packet adds at most half a long block to the output.
    info.MaxFrames = packets * (longBlock / 2);
    return true;
}
} // namespace

bool ReadSoundFileInfo(const void *data, std::size_t size, TSoundFileInfo &info, std::string &error)
{
    // Clears whatever an earlier call left in info.
    info = TSoundFileInfo();
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    // The size test comes before the tags, since they are read up to byte 12.
    if (bytes != nullptr && size >= 12 && Tag(bytes, "RIFF") && Tag(bytes + 8, "WAVE"))
        return ReadWav(bytes, size, info, error);
    if (bytes != nullptr && size >= 4 && Tag(bytes, "OggS"))
        return ReadOgg(bytes, size, info, error);
    error = "not a WAV or OGG Vorbis file";
    return false;
}
