#include "engine/eng_engine.h"
#include "engine/eng_headless.h"
#include "engine/eng_sdl_mixer.h"
#include "presentation/pin_sound_synth.h"
#include "presentation/pin_sounds.h"
#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/sound_fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// A WAV image of silence: a sound SDL_mixer reads, so a replacement that makes no noise.
std::string SilentWav(int samples)
{
    // Borrows the 44-byte header of a built-in sound, so the format fields are right already and
    // only the two sizes need patching.
    std::vector<uint8_t> wav = SynthesizeSound(SoundTriggerOn);
    std::string text(wav.begin(), wav.begin() + 44);
    // Two bytes for each 16-bit sample: 4000 samples give 8000 bytes of data.
    const uint32_t bytes = static_cast<uint32_t>(samples * 2);
    std::memcpy(text.data() + 40, &bytes, 4);
    // The RIFF size counts everything after its own field: 36 remaining header bytes plus the
    // data, so 8036 for 4000 samples in a file of 8044 bytes.
    const uint32_t riff = 36 + bytes;
    std::memcpy(text.data() + 4, &riff, 4);
    return text + std::string(bytes, '\0');
}

// The real game's sound path, SDL_mixer included, into SDL's disk audio driver: the mixed output lands in a
// file as raw 16-bit stereo samples, written at the pace of a real device.
class SoundThroughSdlMixer : public TGameFixture
{
  protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", Driver(), 1);
        setenv("SDL_DISKAUDIOFILE", OutputFile().c_str(), 1);
        SoundsDir = Sounds.Path().string() + "/";
        // The engine's log goes to the current folder.
        SavedFolder = fs::current_path();
        fs::current_path(Sounds.Path());
        for (const auto &[name, text] : Replacements())
            std::ofstream(Sounds.Path() / name, std::ios::binary) << text;
        TGameFixture::SetUp();
    }
    void TearDown() override
    {
        TGameFixture::TearDown();
        fs::current_path(SavedFolder);
        SoundsDir.clear();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
    TEngineSound *Sound() override
    {
        return &Mixer;
    }
    virtual std::vector<std::pair<std::string, std::string>> Replacements()
    {
        return {};
    }
    virtual const char *Driver()
    {
        return "disk";
    }
    virtual fs::path OutputFile()
    {
        return Sounds.Path() / "output.raw";
    }

    // Runs updates at the game's pace, then lets the device play on for a while and closes it.
    void PlayInRealTime(int updates, int afterMs = 300)
    {
        for (int i = 0; i < updates; ++i)
        {
            Updates(1);
            // The device runs on the real clock, so the updates must too: 10 updates take about
            // 160 ms, and the default wait adds 300 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        // Ends the output, so that OutputPeak reads a file that no longer grows.
        Mixer.Close();
    }
    // The largest sample magnitude of the output.
    int OutputPeak()
    {
        const std::string raw = ReadWholeFile(Sounds.Path() / "output.raw");
        // 44100 frames of 4 bytes (two channels of 16 bits) make a second, so a tenth is 17640
        // bytes. Without this check an empty file would pass as silence. It is an EXPECT because
        // an ASSERT cannot be used in a method that returns a value.
        EXPECT_GT(raw.size(), 44100u * 4 / 10) << "the device played less than 0.1 s";
        int peak = 0;
        // Goes through the samples of both channels alike; a single byte left over at the end is
        // not read.
        for (size_t i = 0; i + 1 < raw.size(); i += 2)
        {
            int16_t sample = 0;
            std::memcpy(&sample, raw.data() + i, 2);
            // Taken as an int, the magnitude of -32768 is 32768, which an int16_t could not hold.
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        return peak;
    }

    std::string Log() const
    {
        return ReadWholeFile(Sounds.Path() / "log.txt");
    }

    // Declared before Mixer and so destroyed after it.
    TTempFolder Sounds;
    fs::path SavedFolder;
    TSdlMixerSound Mixer;
};

// Whether this process has loaded SDL_mixer.
bool MixerLoaded()
{
    void *library = dlopen("libSDL2_mixer-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (library != nullptr)
        dlclose(library);
    return library != nullptr;
}

TEST_F(SoundThroughSdlMixer, AStrikeOfTheBatIsHeard)
{
    EXPECT_TRUE(Mixer.IsOpen());
    EXPECT_TRUE(MixerLoaded());
    EXPECT_THAT(Log(), testing::HasSubstr("sound: disk"));
    HeadlessPostMessage(WM_KEYDOWN, VK_RIGHT, 0);
    PlayInRealTime(10);
    // The built-in sounds peak at half of full scale; at the default volume of 80 that is about 13000.
    EXPECT_GT(OutputPeak(), 5000);
}

TEST_F(SoundThroughSdlMixer, MutedTheGameIsSilent)
{
    HeadlessPostMessage(WM_KEYUP, 'M', 0);
    // Lets the game handle the mute key before the flipper key is posted.
    Updates(1);
    HeadlessPostMessage(WM_KEYDOWN, VK_RIGHT, 0);
    PlayInRealTime(10);
    EXPECT_EQ(OutputPeak(), 0);
}

TEST_F(SoundThroughSdlMixer, ADeviceThatGoesAwayLeavesTheGameSilentAndPlaying)
{
    HeadlessPostMessage(WM_KEYDOWN, VK_RIGHT, 0);
    Updates(5);
    // Called directly, in place of the event a lost device would cause, while the game is in the
    // middle of its updates.
    Mixer.DeviceRemoved();
    EXPECT_FALSE(Mixer.IsOpen());
    HeadlessPostMessage(WM_KEYUP, VK_RIGHT, 0);
    Updates(10);
    HeadlessPostMessage(WM_KEYDOWN, VK_LEFT, 0);
    Updates(1);
    // The game still plays its sounds, to nobody.
    ASSERT_EQ(LastSoundCount(), 1);
    EXPECT_EQ(LastSound(0).Sound, SoundFlipper);
    const std::string log = Log();
    // Equal first and last positions mean that the text does not occur twice. They are also equal
    // when it is missing, which the next check rules out.
    EXPECT_EQ(log.find("the audio device is gone"), log.rfind("the audio device is gone"));
    EXPECT_THAT(log, testing::HasSubstr("sound: the audio device is gone; playing silently"));
}

// Voices started together on the loudest built-in sound at full volume, in the centre.
struct TBurst
{
    const char *Name;
    int Voices;
    float Volume;
    // Both bounds are included. At volume 0.3 a peak of 16384 becomes about 4915, inside 4800 to
    // 5000; the upper bound 32766 for all voices is one below the largest sample, so a clipped sum
    // fails.
    int MinPeak, MaxPeak;
};

// GoogleTest finds this by the parameter's type and prints the name in place of the raw bytes of
// the struct.
void PrintTo(const TBurst &burst, std::ostream *out)
{
    *out << burst.Name;
}

// Takes only the parameter interface, since the fixture already brings testing::Test as its base.
class Burst : public SoundThroughSdlMixer, public testing::WithParamInterface<TBurst>
{
};

TEST_P(Burst, TheSumStaysBelowFullScaleAndASoundAloneKeepsItsLevel)
{
    ASSERT_TRUE(Mixer.IsOpen());
    // Each sound gets a voice of its own, so that they add up and none replaces another.
    for (int v = 0; v < GetParam().Voices; ++v)
        Mixer.Play(SoundBat, v, GetParam().Volume, 0);
    // No updates: the sounds were handed straight to the mixer and need only time to play.
    PlayInRealTime(0, 400);
    const int peak = OutputPeak();
    EXPECT_GE(peak, GetParam().MinPeak);
    EXPECT_LE(peak, GetParam().MaxPeak);
}

// The built-in sounds peak at half of full scale (16384): alone they keep that level, six at once would add
// up to three times full scale.
INSTANTIATE_TEST_SUITE_P(Voices, Burst,
                         testing::Values(TBurst{"one_loud", 1, 1.0f, 16000, 16500},
                                         TBurst{"one_quiet", 1, 0.3f, 4800, 5000},
                                         TBurst{"all_loud", kSoundVoices, 1.0f, 30000, 32766}),
                         [](const testing::TestParamInfo<TBurst> &info) {
                             // Becomes part of the test's name, where only letters, digits and
                             // underscores are allowed.
                             return std::string(info.param.Name);
                         });

class NoAudioDevice : public SoundThroughSdlMixer
{
  protected:
    const char *Driver() override
    {
        // A name SDL does not know, so opening the device fails while the rest of SetUp goes on as
        // usual.
        return "no-such-driver";
    }
};

TEST_F(NoAudioDevice, TheGamePlaysSilentlyWithOneLogLine)
{
    EXPECT_FALSE(Mixer.IsOpen());
    HeadlessPostMessage(WM_KEYDOWN, VK_RIGHT, 0);
    Updates(1);
    ASSERT_EQ(LastSoundCount(), 1);
    EXPECT_EQ(LastSound(0).Sound, SoundFlipper);
    // Time for the failure to be reported again, which the last check forbids.
    Updates(100);
    const std::string log = Log();
    EXPECT_THAT(log,
                testing::HasSubstr("sound: no audio (Audio target 'no-such-driver' not available); playing "
                                   "silently"));
    EXPECT_EQ(log.find("sound: "), log.rfind("sound: ")) << log;
}

// The disk driver cannot create its output file: the device does not open.
class UnopenableDevice : public SoundThroughSdlMixer
{
  protected:
    void SetUp() override
    {
        LoadedBefore = MixerLoaded();
        SoundThroughSdlMixer::SetUp();
    }
    fs::path OutputFile() override
    {
        return Sounds.Path() / "no-such-folder" / "output.raw";
    }
    bool LoadedBefore = false;
};

TEST_F(UnopenableDevice, TheGamePlaysSilentlyAndNeverLoadsSdlMixer)
{
    EXPECT_FALSE(Mixer.IsOpen());
    const std::string log = Log();
    EXPECT_THAT(log, testing::HasSubstr("sound: no audio device ("));
    EXPECT_EQ(log.find("sound: "), log.rfind("sound: ")) << log;
    HeadlessPostMessage(WM_KEYDOWN, VK_RIGHT, 0);
    Updates(1);
    ASSERT_EQ(LastSoundCount(), 1);
    // ctest runs each test in a process of its own; after other tests in the same process the library may
    // be loaded already.
    if (LoadedBefore)
        GTEST_SKIP() << "SDL_mixer was loaded by an earlier test of this process";
    EXPECT_FALSE(MixerLoaded());
}

class SilentReplacements : public SoundThroughSdlMixer
{
  protected:
    std::vector<std::pair<std::string, std::string>> Replacements() override
    {
        // Files that load but hold only zero samples: any noise in the output must then come from
        // a built-in sound.
        return {{"flipper.wav", SilentWav(4000)}, {"bat.wav", SilentWav(4000)}};
    }
};

TEST_F(SilentReplacements, ReplacementFilesArePlayedInsteadOfTheBuiltInSounds)
{
    HeadlessPostMessage(WM_KEYDOWN, VK_RIGHT, 0);
    PlayInRealTime(10);
    // The same key with the built-in sounds peaks above 5000, so silence here means the
    // replacement was played.
    EXPECT_EQ(OutputPeak(), 0);
    EXPECT_THAT(Log(), testing::HasSubstr("bat.wav replaces the built-in bat"));
}

// A broken flipper sound beside a silent bat: what is heard is the flipper's built-in sound, and the bat's
// replacement still loads.
struct TBrokenFile
{
    const char *Name;
    std::string Bytes;
};

void PrintTo(const TBrokenFile &file, std::ostream *out)
{
    *out << file.Name;
}

class BrokenReplacement : public SoundThroughSdlMixer, public testing::WithParamInterface<TBrokenFile>
{
  protected:
    std::vector<std::pair<std::string, std::string>> Replacements() override
    {
        // The parameter is already set when SetUp runs, so each broken file is in place before the
        // game loads its sounds.
        return {{"flipper.wav", GetParam().Bytes}, {"bat.wav", SilentWav(4000)}};
    }
};

TEST_P(BrokenReplacement, FallsBackToTheBuiltInSoundAndTheOthersPlay)
{
    HeadlessPostMessage(WM_KEYDOWN, VK_RIGHT, 0);
    PlayInRealTime(10);
    EXPECT_GT(OutputPeak(), 5000);
    const std::string log = Log();
    // Stops at the bracket because the reason inside it differs from file to file.
    EXPECT_THAT(log, testing::HasSubstr("flipper.wav cannot be used ("));
    EXPECT_THAT(log, testing::HasSubstr("bat.wav replaces the built-in bat"));
}

std::string Truncated()
{
    const std::vector<uint8_t> wav = SynthesizeSound(SoundFlipper);
    // Cuts inside the 44-byte header, just before the 4 bytes that give the size of the data.
    return std::string(wav.begin(), wav.begin() + 40);
}

// The last row is 16 bytes long but declares a RIFF size of 0x7FFFFFFF, so the declared size
// cannot be taken at its word.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenReplacement,
    testing::Values(TBrokenFile{"empty", ""}, TBrokenFile{"text", "not a sound, just text\n"},
                    TBrokenFile{"truncated", Truncated()},
                    TBrokenFile{"ogg_garbage", std::string("OggS") + std::string(4000, '\x01')},
                    TBrokenFile{"riff_header_only", std::string("RIFF\xff\xff\xff\x7f"
                                                                "WAVEfmt ",
                                                                16)}),
    [](const testing::TestParamInfo<TBrokenFile> &info) { return std::string(info.param.Name); });
} // namespace

namespace
{
// A replacement flipper sound and the log line it gives: files refused from their headers alone, before any
// decoding, and a short OGG that loads.
struct TReplacementFile
{
    const char *Name;
    const char *FileName;
    std::string Bytes;
    // The text that follows the file's path in the log, up to the end of what is compared.
    const char *Line;
};

void PrintTo(const TReplacementFile &file, std::ostream *out)
{
    *out << file.Name;
}

class ReplacementFile : public SoundThroughSdlMixer, public testing::WithParamInterface<TReplacementFile>
{
  protected:
    std::vector<std::pair<std::string, std::string>> Replacements() override
    {
        return {{GetParam().FileName, GetParam().Bytes}};
    }
};

TEST_P(ReplacementFile, IsCheckedFromItsHeadersBeforeDecoding)
{
    // No key and no update is needed: the file was judged while SetUp started the game.
    const std::string log = Log();
    EXPECT_THAT(log, testing::HasSubstr(std::string("sound: ") + Sounds.Path().string() + "/" +
                                        GetParam().FileName + " " + GetParam().Line));
    // The file name may stand in the log only once, so a file is not reported a second time.
    EXPECT_EQ(log.find(GetParam().FileName), log.rfind(GetParam().FileName)) << log;
}

// The lengths come from what the headers declare: 2000000 bytes at 100 one-byte samples a second
// are 20000 s, though only 16 bytes follow, and an OGG ending at sample 1500 * 8000 lasts 1500 s
// at 8000 samples a second. Both exceed the limit of 10 s.
INSTANTIATE_TEST_SUITE_P(
    Files, ReplacementFile,
    testing::Values(
        TReplacementFile{"short_ogg", "flipper.ogg", ToneOgg(), "replaces the built-in flipper"},
        TReplacementFile{"wav_of_20000_s", "flipper.wav", WavImage(100, 1, 8, 2000000, 16),
                         "cannot be used (WAV that declares 20000.0 s, longer than 10 s); using the built-in "
                         "flipper"},
        TReplacementFile{"ogg_of_1500_s", "flipper.ogg", ToneOggEndingAt(1500 * 8000),
                         "cannot be used (OGG Vorbis that declares 1500.0 s, longer than 10 s); using the "
                         "built-in flipper"},
        TReplacementFile{"ogg_of_many_packets", "flipper.ogg", ToneOggWithPacketPages(60),
                         "cannot be used (OGG Vorbis that may decode to 83 MB, more than 64 MB); using the "
                         "built-in flipper"},
        TReplacementFile{"truncated_ogg", "flipper.ogg", ToneOgg().substr(0, 40),
                         "cannot be used (truncated OGG page); using the built-in flipper"},
        TReplacementFile{"truncated_wav", "flipper.wav", WavImage(8000, 1, 16, 100, 100).substr(0, 30),
                         "cannot be used (truncated WAV format chunk); using the built-in flipper"}),
    [](const testing::TestParamInfo<TReplacementFile> &info) { return std::string(info.param.Name); });
} // namespace
