/*
 * Drives the game's sound layer with a recording device in place of a real one, and checks which
 * sounds start, on which voice, how loud and how far to the side. The fixture puts the device and
 * a temporary folder into the globals the layer reads; a test then calls InitSounds and requests
 * sounds with PlaySound. A start reaches the device within PlaySound itself, while LastSoundCount
 * and LastSound are read after EndSoundUpdate has closed the update. The last test needs no device
 * and examines the bytes of the built-in sounds directly.
 */
#include "engine/eng_log.h"
#include "engine/eng_sound.h"
#include "frame/ini_params.h"
#include "presentation/pin_sound_synth.h"
#include "presentation/pin_sounds.h"
#include "support/file_text.h"
#include "support/game_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// The sound state of a new start with the output opened at once, as the game has it after its first frame.
void InitSounds(bool enabled, double volumePercent)
{
    SetUpSounds(enabled, volumePercent);
    OpenSounds();
}

void WriteFileText(const std::filesystem::path &path, const std::string &text)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and complete before a test loads it. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << text;
}

// A device that takes any RIFF image as a sound and records what it is asked to play.
class TRecordingSound : public TEngineSound
{
  public:
    struct TPlay
    {
        int Sound, Voice;
        float Volume, Pan;
    };
    bool Opened = false;
    int StopAlls = 0;
    std::vector<TPlay> Plays;
    // One slot per sound number, made in advance because Load and LengthMs index it without a
    // range check. An empty string means nothing was loaded there.
    std::vector<std::string> Loaded = std::vector<std::string>(kMaxSounds);

    bool Open(int) override
    {
        Opened = true;
        return true;
    }
    void Close() override
    {
        Opened = false;
    }
    bool IsOpen() const override
    {
        return Opened;
    }
    bool Load(int sound, const void *data, std::size_t size, std::string &error) override
    {
        // The size is tested first, so memcmp has its four bytes even for an empty file. A 20-byte
        // piece of a real WAV is refused here although it begins with RIFF.
        if (size < 44 || std::memcmp(data, "RIFF", 4) != 0)
        {
            error = "not a sound";
            return false;
        }
        // The whole image is kept, so tests can compare byte for byte what was loaded: a
        // replacement or the built-in sound.
        Loaded[sound].assign(static_cast<const char *>(data), size);
        return true;
    }
    int LengthMs(int sound) const override
    {
        return Loaded[sound].empty() ? 0 : 100;
    }
    void Play(int sound, int voice, float volume, float pan) override
    {
        // Entries stay in call order and survive Close, so a test can match a later start with the
        // voice of an earlier one, and has to clear the list itself if it sets up twice.
        Plays.push_back({sound, voice, volume, pan});
    }
    void StopAll() override
    {
        ++StopAlls;
    }
};

// Gives each test a new device and an empty folder, and resets the global settings that some tests
// change. The globals have to be set before InitSounds; a test that wants other settings changes
// them between SetUp and that call.
class PinSounds : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SystemParams.sound.enabled = true;
        SystemParams.sound.volume = 100;
        EngineSound = &Device;
        SoundsDir = Folder.Path().string() + "/";
    }
    void TearDown() override
    {
        // The sounds are freed while EngineSound still points to the device. The pointer is
        // cleared afterwards because Device goes away with the fixture.
        FreeSounds();
        EngineSound = nullptr;
        SoundsDir.clear();
    }
    std::vector<TSoundStart> Started()
    {
        std::vector<TSoundStart> starts;
        for (int32_t i = 0; i < LastSoundCount(); ++i)
            starts.push_back(LastSound(i));
        return starts;
    }

    TTempFolder Folder;
    TRecordingSound Device;
};

TEST_F(PinSounds, PanFollowsTheTableX)
{
    InitSounds(SystemParams.sound.enabled, SystemParams.sound.volume);
    // The pan is x / 25 held within -1 and 1: 12.5 gives 0.5, and -40 would give -1.6 but is cut
    // to -1. Infinity ends at the edge like any large x, and NaN, which has no side, goes to the
    // middle.
    const struct
    {
        float X, Pan;
    } cases[] = {{-25, -1},         {0, 0},     {12.5f, 0.5f}, {25, 1},
                 {-40, -1},         {1e30f, 1}, {-1e30f, -1},  {std::numeric_limits<float>::infinity(), 1},
                 {std::nanf(""), 0}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.X);
        // All cases play the same sound, so the gap has to pass first; otherwise the second case
        // would start nothing and the count below would be 0.
        for (int i = 0; i < kSoundRestartGap; ++i)
            EndSoundUpdate();
        PlaySound(SoundCylinder, 1, c.X);
        EndSoundUpdate();
        ASSERT_EQ(LastSoundCount(), 1);
        EXPECT_FLOAT_EQ(LastSound(0).Pan, c.Pan);
    }
}

TEST_F(PinSounds, ImpactLoudnessRisesWithSpeedBetweenAFloorAndACeiling)
{
    const double inf = std::numeric_limits<double>::infinity();
    const float floor = ImpactVolume(0);
    const float ceiling = ImpactVolume(inf);
    EXPECT_GT(floor, 0.1f) << "a graze must be audible";
    EXPECT_LE(ceiling, 1.0f);
    // NaN and negative speeds count as no speed at all and give exactly the floor.
    EXPECT_EQ(ImpactVolume(std::nan("")), floor);
    EXPECT_EQ(ImpactVolume(-5), floor);
    EXPECT_EQ(ImpactVolume(1e300), ceiling);
    float previous = floor;
    for (double speed = 1; speed < 200; speed += 1)
    {
        const float volume = ImpactVolume(speed);
        // Equal neighbours are allowed because the curve may already be flat at the ceiling. A
        // constant volume would pass this loop too, which is why the strict comparison of 5 with
        // 30 follows.
        EXPECT_GE(volume, previous) << speed;
        previous = volume;
    }
    EXPECT_LT(ImpactVolume(5), ImpactVolume(30));
}

TEST_F(PinSounds, TheSettingsVolumeScalesEverySound)
{
    SystemParams.sound.volume = 50;
    InitSounds(SystemParams.sound.enabled, SystemParams.sound.volume);
    PlaySound(SoundBat, 0.8f, 0);
    EndSoundUpdate();
    ASSERT_EQ(Device.Plays.size(), 1u);
    // 0.8 * 50 / 100 = 0.4. The report carries the scaled volume as well, not the requested one.
    EXPECT_FLOAT_EQ(Device.Plays[0].Volume, 0.4f);
    EXPECT_FLOAT_EQ(LastSound(0).Volume, 0.4f);
}

TEST_F(PinSounds, ASoundDoesNotRestartWithinTheGap)
{
    InitSounds(SystemParams.sound.enabled, SystemParams.sound.volume);
    std::vector<int> startedAt;
    for (int update = 0; update < 12; ++update)
    {
        PlaySound(SoundTriggerOn, 1, 0);
        // The second request in the same update must not start the sound again, hence at most one
        // start per update.
        PlaySound(SoundTriggerOn, 1, 0);
        EndSoundUpdate();
        if (LastSoundCount() > 0)
            startedAt.push_back(update);
        EXPECT_LE(LastSoundCount(), 1);
    }
    std::vector<int> expected;
    // Starts are expected at 0, the gap, twice the gap and so on; a gap of 4 would give 0, 4 and
    // 8. Requests refused in between must not renew the gap, or the constant requests would keep
    // the sound silent after update 0.
    for (int update = 0; update < 12; update += kSoundRestartGap)
        expected.push_back(update);
    EXPECT_EQ(startedAt, expected);
}

TEST_F(PinSounds, ABurstTakesOverTheQuietestVoiceAndDropsWhatIsQuieterThanAll)
{
    InitSounds(SystemParams.sound.enabled, SystemParams.sound.volume);
    const float volumes[kSoundVoices] = {0.9f, 0.5f, 0.7f, 0.8f, 0.6f, 0.95f};
    // Each voice gets a different sound, so the restart gap refuses none of them.
    for (int32_t i = 0; i < kSoundVoices; ++i)
        PlaySound(static_cast<TSoundId>(i), volumes[i], 0);
    // A seventh sound takes the voice of the quietest (0.5); an eighth quieter than all is not started.
    PlaySound(SoundGate, 0.55f, 0);
    // The voices now hold 0.9, 0.55, 0.7, 0.8, 0.6 and 0.95, so 0.3 is below even the quietest and
    // takes none.
    PlaySound(SoundBonus, 0.3f, 0);
    EndSoundUpdate();
    EXPECT_EQ(BusyVoices(), kSoundVoices);
    // The count is of starts, not of voices: the sound that lost its voice within this update is
    // still reported.
    ASSERT_EQ(LastSoundCount(), kSoundVoices + 1);
    EXPECT_EQ(LastSound(kSoundVoices).Sound, SoundGate);
    ASSERT_EQ(Device.Plays.size(), static_cast<size_t>(kSoundVoices + 1));
    std::set<int> voices;
    for (int32_t i = 0; i < kSoundVoices; ++i)
        voices.insert(Device.Plays[i].Voice);
    EXPECT_EQ(voices.size(), static_cast<size_t>(kSoundVoices)) << "each sound of the burst on its own voice";
    // Entry 1 is the sound started at 0.5, so its voice is the one that had to be taken.
    EXPECT_EQ(Device.Plays.back().Voice, Device.Plays[1].Voice);
}

TEST_F(PinSounds, OfVoicesStartedEquallyLoudTheOldestGoesFirst)
{
    InitSounds(SystemParams.sound.enabled, SystemParams.sound.volume);
    // Sounds long enough to be playing still when the seventh comes.
    for (TSoundId sound :
         {SoundCylinder, SoundHoleCatch, SoundHoleThrow, SoundSpeeder, SoundGate, SoundBallLost})
    {
        // One start per update gives every voice its own age, and the equal volumes leave age as
        // the only thing to choose by.
        PlaySound(sound, 0.8f, 0);
        EndSoundUpdate();
    }
    EXPECT_EQ(BusyVoices(), kSoundVoices);
    PlaySound(SoundGameOver, 0.8f, 0);
    ASSERT_EQ(Device.Plays.size(), static_cast<size_t>(kSoundVoices + 1));
    EXPECT_EQ(Device.Plays.back().Voice, Device.Plays[0].Voice);
}

TEST_F(PinSounds, MutingStopsEverythingUntilTheNextToggle)
{
    InitSounds(SystemParams.sound.enabled, SystemParams.sound.volume);
    PlaySound(SoundCylinder, 1, 0);
    EndSoundUpdate();
    ToggleMute();
    EXPECT_TRUE(SoundMuted);
    EXPECT_EQ(Device.StopAlls, 1);
    EXPECT_EQ(BusyVoices(), 0);
    for (int i = 0; i < 10; ++i)
    {
        // A different sound each time, so the silence comes from muting and not from the restart
        // gap.
        PlaySound(static_cast<TSoundId>(i), 1, 0);
        EndSoundUpdate();
        EXPECT_EQ(LastSoundCount(), 0);
    }
    // Still only the start made before muting.
    EXPECT_EQ(Device.Plays.size(), 1u);
    ToggleMute();
    PlaySound(SoundKicker, 1, 0);
    EndSoundUpdate();
    EXPECT_EQ(LastSoundCount(), 1);
    EXPECT_EQ(Device.Plays.size(), 2u);
}

TEST_F(PinSounds, SoundOffInTheSettingsNeverOpensTheDevice)
{
    const struct
    {
        bool Enabled;
        double Volume;
    } cases[] = {{false, 80}, {true, 0}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Enabled);
        SystemParams.sound.enabled = c.Enabled;
        SystemParams.sound.volume = c.Volume;
        Device.Plays.clear();
        InitSounds(SystemParams.sound.enabled, SystemParams.sound.volume);
        // The device is opened whenever sound is enabled, even at volume 0; in that case it is
        // only the starts that are held back.
        EXPECT_EQ(Device.Opened, c.Enabled);
        PlaySound(SoundCylinder, 1, 0);
        EndSoundUpdate();
        EXPECT_EQ(LastSoundCount(), 0);
        EXPECT_TRUE(Device.Plays.empty());
        FreeSounds();
    }
}

TEST_F(PinSounds, WithoutADeviceTheSoundsAreStillReported)
{
    EngineSound = nullptr;
    InitSounds(SystemParams.sound.enabled, SystemParams.sound.volume);
    PlaySound(SoundHoleCatch, 1, -20);
    EndSoundUpdate();
    ASSERT_EQ(LastSoundCount(), 1);
    EXPECT_EQ(LastSound(0).Sound, SoundHoleCatch);
    // -20 / 25 = -0.8, the same pan as with a device.
    EXPECT_FLOAT_EQ(LastSound(0).Pan, -0.8f);
    // The voice counts as busy although there is no device to ask for a length.
    EXPECT_EQ(BusyVoices(), 1);
}

TEST_F(PinSounds, AReplacementIsUsedAndABrokenOneFallsBackWithOneLogLine)
{
    namespace fs = std::filesystem;
    const fs::path dir = Folder.Path();
    // A valid image of one sound serves as the replacement for others, so the loaded bytes show
    // which source was used. The recording device looks only for RIFF, so the same bytes will do
    // under an .ogg name.
    const std::vector<uint8_t> batImage = SynthesizeSound(SoundBat);
    const std::string replacement(batImage.begin(), batImage.end());
    WriteFileText(dir / "cylinder.wav", replacement);
    WriteFileText(dir / "kicker.ogg", replacement);
    WriteFileText(dir / "bat.wav", "not a sound at all");
    WriteFileText(dir / "flipper.wav", "");
    WriteFileText(dir / "gate.wav", replacement.substr(0, 20));
    WriteFileText(dir / "bonus.wav", std::string(3 * 1024 * 1024, 'R'));
    fs::create_directory(dir / "huinya.wav");
    // Opening a pipe without a writer blocks, and reading /dev/zero never ends, so a loader that
    // simply read whatever has the right name would hang here.
    ASSERT_EQ(mkfifo((dir / "speeder.wav").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir / "restart.wav");
    // A broken WAV does not make the game try the OGG of the same name.
    WriteFileText(dir / "trigger_on.wav", "junk");
    WriteFileText(dir / "trigger_on.ogg", replacement);

    const fs::path log = dir / "log.txt";
    // The log has to be open before the sounds are loaded and closed before it is read back, so
    // that every line is in the file.
    LogOpen(log.c_str());
    InitSounds(SystemParams.sound.enabled, SystemParams.sound.volume);
    LogClose();

    const std::set<TSoundId> replaced = {SoundCylinder, SoundKicker};
    const std::set<TSoundId> broken = {SoundBat,    SoundFlipper, SoundGate,    SoundBonus,
                                       SoundHuinya, SoundSpeeder, SoundRestart, SoundTriggerOn};
    const std::string logText = ReadWholeFile(log);
    for (int32_t s = 0; s < kSoundCount; ++s)
    {
        SCOPED_TRACE(SoundNames[s]);
        const auto id = static_cast<TSoundId>(s);
        const std::vector<uint8_t> builtIn = SynthesizeSound(s);
        EXPECT_EQ(Device.Loaded[s],
                  replaced.count(id) > 0 ? replacement : std::string(builtIn.begin(), builtIn.end()));
        size_t lines = 0;
        // The newline closes the name, so a sound whose name merely begins another's is not
        // credited with that line. The count must be 1 for a broken file and 0 for a good or
        // absent one.
        for (size_t at = logText.find(std::string("using the built-in ") + SoundNames[s] + "\n");
             at != std::string::npos;
             at = logText.find(std::string("using the built-in ") + SoundNames[s] + "\n", at + 1))
            ++lines;
        EXPECT_EQ(lines, broken.count(id)) << logText;
    }
}

TEST_F(PinSounds, NoSoundsFolderMeansTheBuiltInSoundsWithoutALogLine)
{
    const std::string file = (Folder.Path() / "a-file").string();
    WriteFileText(file, "not a folder");
    // Two ways to have no folder: a path that does not exist and a path that is an ordinary file.
    // Neither counts as a broken replacement, so the log must not mention the built-in sounds.
    for (const std::string &folder : {(Folder.Path() / "missing").string(), file})
    {
        SCOPED_TRACE(folder);
        SoundsDir = folder;
        const std::filesystem::path log = Folder.Path() / "log.txt";
        LogOpen(log.c_str());
        InitSounds(SystemParams.sound.enabled, SystemParams.sound.volume);
        LogClose();
        EXPECT_EQ(ReadWholeFile(log).find("built-in"), std::string::npos) << ReadWholeFile(log);
        for (int32_t s = 0; s < kSoundCount; ++s)
        {
            const std::vector<uint8_t> builtIn = SynthesizeSound(s);
            EXPECT_EQ(Device.Loaded[s], std::string(builtIn.begin(), builtIn.end())) << SoundNames[s];
        }
    }
}

TEST(PinSoundSynth, EveryBuiltInSoundIsAShortClearWav)
{
    std::set<std::string> names;
    for (int32_t s = 0; s < kSoundCount; ++s)
    {
        SCOPED_TRACE(SoundNames[s]);
        names.insert(SoundNames[s]);
        const std::vector<uint8_t> wav = SynthesizeSound(s);
        // An assertion that ends the test, because the lines below index into the header and the
        // samples.
        ASSERT_GT(wav.size(), 44u);
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
        // After the 44 header bytes come 16-bit samples of one channel, two bytes each.
        const size_t samples = (wav.size() - 44) / 2;
        EXPECT_EQ(samples, static_cast<size_t>(BuiltInSoundMs(s)) * kSynthRate / 1000);
        EXPECT_GT(BuiltInSoundMs(s), 20);
        EXPECT_LE(BuiltInSoundMs(s), 1000);
        int peak = 0;
        for (size_t i = 0; i < samples; ++i)
        {
            // The low byte comes first, and the cast restores the sign: the bytes 0x00 0xC0 make
            // 0xC000, which is -16384.
            const int16_t sample = static_cast<int16_t>(wav[44 + 2 * i] | wav[45 + 2 * i] << 8);
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        // Half of full scale: loud enough to hear, room for a few voices at once.
        EXPECT_NEAR(peak, 16384, 50);
        // No click at the end.
        EXPECT_LT(std::abs(static_cast<int16_t>(wav[wav.size() - 2] | wav[wav.size() - 1] << 8)), 300);
    }
    // Names must be unique, since a name selects the replacement file and identifies the sound in
    // the log.
    EXPECT_EQ(names.size(), static_cast<size_t>(kSoundCount));
    // Numbers just outside the range on either side give an empty image.
    EXPECT_TRUE(SynthesizeSound(-1).empty());
    EXPECT_TRUE(SynthesizeSound(kSoundCount).empty());
}
} // namespace
