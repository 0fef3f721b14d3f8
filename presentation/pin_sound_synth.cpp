#include "presentation/pin_sound_synth.h"

#include "presentation/pin_sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
enum class TWave
{
    Sine,
    Triangle,
    Square,
    Noise,
};

// One tone, sweep or noise burst of a sound. DecayMs 0 fades linearly to silence over the note, otherwise
// the level falls exponentially with that time constant.
struct TNote
{
    float StartMs, LengthMs;
    // The pitch moves linearly from FromHz to ToHz; equal values hold a steady tone, and Noise
    // ignores both.
    float FromHz, ToHz;
    TWave Wave;
    // Relative to the recipe's other notes only, because the finished mix is rescaled to kPeak.
    float Level;
    float DecayMs;
};

constexpr int kMaxNotes = 4;
struct TRecipe
{
    // Must match the notes listed and stay within kMaxNotes: a smaller value drops the last notes
    // and shortens the sound, a larger one than kMaxNotes reads past the array.
    int Count;
    TNote Notes[kMaxNotes];
};

constexpr TWave Sine = TWave::Sine;
constexpr TWave Triangle = TWave::Triangle;
constexpr TWave Square = TWave::Square;
constexpr TWave Noise = TWave::Noise;

// In TSoundId order.
constexpr TRecipe kRecipes[kSoundCount] = {
    // flipper: a low mechanical thump
    {2, {{0, 70, 180, 90, Square, 0.5f, 25}, {0, 40, 0, 0, Noise, 0.6f, 10}}},
    // bat: a sharper clack
    {2, {{0, 90, 320, 160, Triangle, 0.8f, 30}, {0, 30, 0, 0, Noise, 0.7f, 8}}},
    // cylinder: a bell-like bong
    {3,
     {{0, 260, 660, 640, Sine, 0.8f, 90}, {0, 260, 990, 980, Sine, 0.4f, 60}, {0, 20, 0, 0, Noise, 0.4f, 5}}},
    // huinya: a slap
    {2, {{0, 160, 240, 120, Square, 0.6f, 50}, {0, 50, 0, 0, Noise, 0.6f, 15}}},
    // kicker: a springy knock
    {2, {{0, 150, 520, 300, Triangle, 0.8f, 45}, {0, 25, 0, 0, Noise, 0.5f, 6}}},
    // hole_catch: falling into the cup
    {2, {{0, 280, 700, 180, Sine, 0.8f, 0}, {0, 60, 0, 0, Noise, 0.3f, 20}}},
    // hole_throw: shot out again
    {2, {{0, 260, 180, 900, Triangle, 0.8f, 0}, {0, 40, 0, 0, Noise, 0.4f, 10}}},
    // trigger_on: a high blip
    {1, {{0, 70, 1320, 1320, Sine, 0.8f, 30}}},
    // trigger_off: a lower blip
    {1, {{0, 70, 880, 880, Sine, 0.6f, 30}}},
    // bonus: a bright rising arpeggio
    {4,
     {{0, 60, 1568, 1568, Triangle, 0.7f, 40},
      {55, 60, 1976, 1976, Triangle, 0.7f, 40},
      {110, 60, 2349, 2349, Triangle, 0.7f, 40},
      {165, 140, 3136, 3136, Triangle, 0.7f, 60}}},
    // speeder: a rising whoosh
    {2, {{0, 300, 300, 1500, Sine, 0.6f, 0}, {0, 300, 0, 0, Noise, 0.15f, 150}}},
    // gate: a two-tone chime
    {2, {{0, 180, 523, 523, Triangle, 0.8f, 80}, {150, 300, 784, 784, Triangle, 0.8f, 120}}},
    // scroll_up and scroll_down: soft sweeps
    {1, {{0, 250, 300, 600, Sine, 0.5f, 0}}},
    {1, {{0, 250, 600, 300, Sine, 0.5f, 0}}},
    // ball_lost: three falling notes
    {3,
     {{0, 150, 392, 392, Square, 0.5f, 100},
      {150, 150, 330, 330, Square, 0.5f, 100},
      {300, 250, 262, 262, Square, 0.5f, 120}}},
    // game_over: four falling notes, the last one long
    {4,
     {{0, 180, 523, 523, Triangle, 0.8f, 200},
      {180, 180, 392, 392, Triangle, 0.8f, 200},
      {360, 180, 330, 330, Triangle, 0.8f, 200},
      {540, 400, 196, 196, Triangle, 0.8f, 250}}},
    // new_best: a rising fanfare
    {4,
     {{0, 120, 523, 523, Square, 0.4f, 150},
      {120, 120, 659, 659, Square, 0.4f, 150},
      {240, 120, 784, 784, Square, 0.4f, 150},
      {360, 360, 1047, 1047, Square, 0.4f, 250}}},
    // restart: a quick upward sweep
    {1, {{0, 120, 400, 800, Triangle, 0.7f, 60}}},
    // nudge: a dull thud of the cabinet
    {2, {{0, 120, 90, 60, Sine, 0.9f, 40}, {0, 60, 0, 0, Noise, 0.4f, 15}}},
    // warning: two sharp buzzes
    {2, {{0, 110, 220, 220, Square, 0.6f, 0}, {160, 110, 220, 220, Square, 0.6f, 0}}},
    // tilt: a long low buzz that sinks
    {2, {{0, 700, 150, 110, Square, 0.6f, 400}, {0, 700, 75, 55, Square, 0.4f, 400}}},
};

constexpr float kPeak = 0.5f;
// Ramps at both ends of a note, so that it does not start or stop with a jump that would be heard
// as a click.
constexpr float kAttackMs = 2;
constexpr float kReleaseMs = 5;

// Phase counts whole cycles, not radians, and only its fraction matters. The triangle runs from -1
// at 0 to 1 at 0.5 and back through 0 at 0.75.
float Wave(TWave wave, double phase, uint32_t &noise)
{
    const double cycle = phase - std::floor(phase);
    switch (wave)
    {
    case TWave::Sine:
        return static_cast<float>(std::sin(2 * std::numbers::pi * cycle));
    case TWave::Triangle:
        return static_cast<float>(cycle < 0.5 ? 4 * cycle - 1 : 3 - 4 * cycle);
    case TWave::Square:
        return cycle < 0.5 ? 1.0f : -1.0f;
    case TWave::Noise:
        noise = noise * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^23 give 0 up to just under 2, shifted here to -1 up to
        // just under 1.
        return static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
    return 0;
}

// Adds to what is already in the buffer, so notes may overlap, as in the gate chime, whose second
// note starts at 150 ms while the first lasts until 180.
void AddNote(const TNote &note, std::vector<float> &out)
{
    const int32_t first = static_cast<int32_t>(note.StartMs * kSynthRate / 1000);
    const int32_t count = static_cast<int32_t>(note.LengthMs * kSynthRate / 1000);
    uint32_t noise = 0x1234567u + static_cast<uint32_t>(first);
    double phase = 0;
    for (int32_t i = 0; i < count && first + i < static_cast<int32_t>(out.size()); ++i)
    {
        const float t = static_cast<float>(i) / count;
        const float ms = 1000.0f * static_cast<float>(i) / kSynthRate;
        // With DecayMs 25, the level is down to about 0.37 after 25 ms and 0.06 after 70 ms.
        float envelope = note.DecayMs > 0 ? std::exp(-ms / note.DecayMs) : 1 - t;
        envelope *= std::min(1.0f, ms / kAttackMs);
        envelope *= std::min(1.0f, (note.LengthMs - ms) / kReleaseMs);
        const double hz = note.FromHz + (note.ToHz - note.FromHz) * t;
        // Summing the step of each sample keeps the wave continuous while hz changes; multiplying
        // the current hz by the elapsed time would sweep too far.
        phase += hz / kSynthRate;
        out[first + i] += note.Level * envelope * Wave(note.Wave, phase, noise);
    }
}

// Low byte first whatever the host's byte order: 44100 in 4 bytes becomes 44 AC 00 00.
void PutLittleEndian(std::vector<uint8_t> &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutTag(std::vector<uint8_t> &out, const char *tag)
{
    out.insert(out.end(), tag, tag + 4);
}
} // namespace

// Takes the latest end among the notes, not their summed lengths: the gate chime gives 150 + 300 =
// 450.
int32_t BuiltInSoundMs(int32_t sound)
{
    if (sound < 0 || sound >= kSoundCount)
        return 0;
    float end = 0;
    const TRecipe &recipe = kRecipes[sound];
    for (int i = 0; i < recipe.Count; ++i)
        end = std::max(end, recipe.Notes[i].StartMs + recipe.Notes[i].LengthMs);
    return static_cast<int32_t>(std::ceil(end));
}

std::vector<uint8_t> SynthesizeSound(int32_t sound)
{
    if (sound < 0 || sound >= kSoundCount)
        return {};
    std::vector<float> samples(static_cast<std::size_t>(BuiltInSoundMs(sound)) * kSynthRate / 1000);
    const TRecipe &recipe = kRecipes[sound];
    for (int i = 0; i < recipe.Count; ++i)
        AddNote(recipe.Notes[i], samples);
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    // A silent mix gets gain 0 instead of a division by zero.
    const float gain = peak > 0 ? kPeak / peak : 0;

    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> wav;
    wav.reserve(44 + dataBytes);
    PutTag(wav, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 bytes plus the samples.
    PutLittleEndian(wav, 36 + dataBytes, 4);
    PutTag(wav, "WAVE");
    PutTag(wav, "fmt ");
    PutLittleEndian(wav, 16, 4);
    PutLittleEndian(wav, 1, 2); // PCM
    PutLittleEndian(wav, 1, 2); // mono
    PutLittleEndian(wav, kSynthRate, 4);
    // Bytes per second, then bytes per sample frame, then bits per sample; all three follow from
    // one 16-bit channel.
    PutLittleEndian(wav, kSynthRate * 2, 4);
    PutLittleEndian(wav, 2, 2);
    PutLittleEndian(wav, 16, 2);
    PutTag(wav, "data");
    PutLittleEndian(wav, dataBytes, 4);
    for (float s : samples)
        PutLittleEndian(wav, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * gain * 32767))), 2);
    return wav;
}
