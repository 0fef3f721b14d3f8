#pragma once

#include "table/pin_params.h"

#include <span>
#include <string>
#include <string_view>

class TIniFile;

// How the text of a key is read.
enum class TSettingType
{
    Float,   // a decimal number in the locale's form
    Integer, // a 32-bit integer, any non-zero value on (the table's switches)
    Switch,  // exactly 0 or 1 (this game's own switches)
    Text,    // a word the key's Accepts check takes, spaces around it ignored
};

// One key of the settings files: where it stands, how it reads, the range its value keeps and the field it
// fills. A float outside [Low, High], or positive and below MinPositive, falls back to the default. The
// default is the field's initial value in table/pin_params.h.
struct TSettingKey
{
    const char *File; // "physics.ini" or "system.ini"
    const char *Section;
    const char *Key;
    TSettingType Type;
    double Low, High, MinPositive;
    // The field in the given settings (one of the two pointers is used, by File).
    double *(*FloatField)(TPhysicsParams *, TSystemParams *);
    bool *(*BoolField)(TPhysicsParams *, TSystemParams *);
    // Text keys: the field, and what the key accepts (anything else falls back to the default).
    std::string *(*TextField)(TPhysicsParams *, TSystemParams *) = nullptr;
    bool (*Accepts)(std::string_view) = nullptr;
};

// Every key of both files, in the order they are read and written back; loading, validation, write-back,
// the fuzz driver and the tests all go through it.
extern const std::span<const TSettingKey> SettingKeys;
// The key's default as the file writes it ("4", "-18.8", "1").
std::string SettingDefaultText(const TSettingKey &key);

// The folder the settings files are found in, with a trailing separator: the executable's folder unless
// a tool or test sets another one.
extern std::string SettingsDir;
// The executable's folder with a trailing '/'.
std::string ExecutableDir();
// The full path of a settings file: SettingsDir (or ExecutableDir() when empty) + fileName.
std::string SettingsPath(const std::string &fileName);

// Fill PhysicsParams / SystemParams from SettingsDir + fileName, writing missing keys back. When a default
// cannot be written the start-up ends with "Unable to write to <full path>" (FatalError). The system
// settings are completed under the lock described below; while another game holds it the start-up does not
// wait: the missing keys are queued as the writes below are.
void LoadPhysicsSettings(const std::string &fileName);
void LoadSystemSettings(const std::string &fileName);

// The lookup of one key in the loader's open file: the value when it parses; otherwise the default, which is
// written into the file only when the key is missing (a failed write ends the start-up, as above).
double ReadOrWriteFloat(TIniFile &file, const std::string &section, const std::string &key,
                        double defaultValue);
bool ReadOrWriteBool(TIniFile &file, const std::string &section, const std::string &key, bool defaultValue);

// Number and boolean text forms of the settings files, with the decimal separator of the user's locale
// (read from the environment; the process-wide C locale is left alone).
char LocaleDecimalSeparator();
std::string FormatSettingFloat(double value, char separator);
// False for text that is not a plain decimal number (nan, inf, hexadecimal and trailing garbage included)
// and for a number too large for a double (1e400).
bool ParseSettingFloat(const std::string &text, char separator, double &value);
bool ParseSettingBool(const std::string &text, bool &value);

// Writes one key with a float value into SettingsDir + fileName; false when the file cannot be written.
bool WriteSettingFloat(const std::string &fileName, const std::string &section, const std::string &key,
                       double value);
// The writes of the system settings below hold an exclusive lock on "<file>.lock" beside the file while they
// read and write it, so that games sharing the folder never lose each other's changes. They never wait for
// it: while another game holds it the change is queued (a repeated change to one key replaces the queued
// one) and written by WriteWaitingSettings once the lock is free, against the file as it is then.

// Writes a boolean key, as 0 or 1, or queues it; false when it was written now and failed.
bool WriteSettingBool(const std::string &fileName, const std::string &section, const std::string &key,
                      bool value);
// Writes a text key or queues it, under the same lock; false when it was written now and failed.
bool WriteSettingText(const std::string &fileName, const std::string &section, const std::string &key,
                      const std::string &value);
// Raises [scores] max in SettingsDir + fileName to score unless the file already holds as much, so that
// games sharing the folder never lower the best on disk. best becomes the larger of itself and what the file
// holds afterwards (score itself when the raise is queued). False when the score was higher than the file's
// and could not be written (best is then not raised to it).
// key is the table's key in [scores] (BestScoreKey); another table's key is never read or written.
bool RaiseBestScore(const std::string &fileName, double score, double &best, const std::string &key = "max");
// The key of a table's best score in [scores]: max for the built-in table's name, max.<name> for any other.
// The max.<name> keys are not among SettingKeys: one appears when its table first has a best score.
std::string BestScoreKey(const std::string &tableName);
// The best score of the table called tableName: for the built-in table's name [scores] max as the settings
// were loaded, for another [scores] max.<name> read from SettingsDir + fileName (0 when the file holds none,
// and with a log line when it holds one that is not a number).
double ReadBestScore(const std::string &fileName, const std::string &tableName);
// Merges value into section of SettingsDir + fileName with merge, applied to the file as it is when written
// (re-read under the file's lock, or queued while another game holds it, as above; merges are never
// replaced in the queue). merge returns false when the file could not be written. False when it was written
// now and failed.
using TSectionMerge = bool (*)(TIniFile &file, const std::string &section, const std::string &value);
bool MergeSettingSection(const std::string &fileName, const std::string &section, const std::string &value,
                         TSectionMerge merge);
// Writes the queued changes of the files whose lock is now free, without waiting; for every update.
void WriteWaitingSettings();
// Writes every queued change before the program ends: waits up to 3 s for a lock still held, then writes
// without it, logged. A write that fails is reported as "Unable to write to <full path>" on stderr and in the
// log.
void WriteWaitingSettingsAtExit();
// The message of a failed write: "Unable to write to <full path>".
std::string UnableToWriteMessage(const std::string &fullPath);
