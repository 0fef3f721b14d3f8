#pragma once

#include <cstdint>
#include <string>

// The sounds of play: each event of play starts one short sound at a loudness and a stereo pan. A few voices
// play at once; the quietest is taken over by a new sound when all are busy, and one sound does not restart
// within kSoundRestartGap updates. The sounds started in each update are kept for the simulator's report,
// with or without an audio device.

enum TSoundId : int32_t
{
    SoundFlipper,
    SoundBat,
    SoundCylinder,
    SoundHuinya,
    SoundKicker,
    SoundHoleCatch,
    SoundHoleThrow,
    SoundTriggerOn,
    SoundTriggerOff,
    SoundBonus,
    SoundSpeeder,
    SoundGate,
    SoundScrollUp,
    SoundScrollDown,
    SoundBallLost,
    SoundGameOver,
    SoundNewBest,
    SoundRestart,
    SoundNudge,
    SoundTiltWarning,
    SoundTilt,
    kSoundCount
};

// The file names of the sounds without extension: "flipper", "bat", ... A file <name>.wav or <name>.ogg in
// the sounds folder replaces the built-in sound.
extern const char *const SoundNames[kSoundCount];

constexpr int32_t kSoundVoices = 6;
constexpr int32_t kSoundRestartGap = 4;

struct TSoundStart
{
    TSoundId Sound;
    float Volume; // 0 ... 1, the setting's volume included
    float Pan;    // -1 (left) ... 1 (right)
};

// True while the M key has silenced the game; reset at SetUpSounds.
extern bool SoundMuted;
// The folder of replacement sounds, with a trailing separator; empty: "sounds/" in the read-only data folder
// (DataFile).
extern std::string SoundsDir;
// SoundsDir (or its default) + fileName.
std::string SoundsPath(const std::string &fileName);

// Takes the [sound] settings (volume 0 ... 100) for a new start; nothing is opened yet. Until OpenSounds the
// game's sounds are started and counted as usual, to no device.
void SetUpSounds(bool enabled, double volumePercent);
// When sound is enabled, opens EngineSound (if the back end has one) and loads every
// sound, a replacement file where one is given.
void OpenSounds();
// Closes the device; the sounds of play stop.
void FreeSounds();

// Starts the sound of an event at table x (-25 ... 25: left ... right) at volume 0 ... 1 (before the
// setting's volume). Nothing starts while sound is off or muted, within the restart gap of the same sound,
// or when every voice plays something louder.
void PlaySound(TSoundId sound, float volume, float x);
// The loudness of a hit at that ball speed (the speed the health cost uses): from a floor for a graze up to a
// ceiling for a hard strike.
float ImpactVolume(double speed);
void ToggleMute();
// Closes the current update: its starts become LastSounds() and the voices age by one update.
void EndSoundUpdate();

// The sounds started during the last closed update, in order.
int32_t LastSoundCount();
const TSoundStart &LastSound(int32_t i);
// Voices still playing after the last closed update.
int32_t BusyVoices();
