#pragma once

#include "frame/ini_file.h"
#include "frame/ini_params.h"

#include <chrono>
#include <string>

// The writes of the settings files under their lock ("<file>.lock"), so that two games never lose each
// other's best score: a write takes the lock without waiting; while another game holds it, the change waits
// in a queue of this process and is written by WriteQueued once the lock is free, applied to the file as it
// is then.

// How long the exit waits for another game to let go of a lock before it writes without it.
constexpr std::chrono::milliseconds kSettingsLockWait(3000);

// An exclusive flock on "<path>.lock", released when the object goes, taken without waiting unless a wait
// is given. Without a lock file (no room for it, a link or a FIFO in its place) the write goes on
// unguarded, logged; a lock another process holds is reported by Busy.
class TSettingsLock
{
  public:
    TSettingsLock(const std::string &path, std::chrono::milliseconds wait);
    ~TSettingsLock();
    TSettingsLock(const TSettingsLock &) = delete;
    TSettingsLock &operator=(const TSettingsLock &) = delete;

    bool Busy() const
    {
        return BusyValue;
    }
    const std::string &Path() const
    {
        return LockPath;
    }

  private:
    std::string LockPath;
    int Fd = -1;
    bool BusyValue = false;
};

// One change to a settings file, applied to the file as it is on disk when the write happens (it may have
// been changed by another game since it was read).
struct TSettingChange
{
    enum TKind
    {
        Set,          // the key takes Value
        AddIfMissing, // a default completed at start-up: a value already on disk stays
        RaiseTo,      // a best score: written only when Score beats the file's
        Merge,        // Value merged into Section by MergeInto (never replaced by a later change)
    } Kind;
    std::string Section;
    std::string Key;
    std::string Value;
    double Score = 0;
    TSectionMerge MergeInto = nullptr;
};

// The best score under key in the file, or minus infinity when it holds none that parses.
double BestOnFile(const TIniFile &file, const std::string &key, char separator);
// Writes the change now with whatever is queued for the same file before it, or, while another game holds
// the file's lock, queues it without waiting. bestOnFile becomes the file's best score after a raise (minus
// infinity when no raise was asked for); a queued raise counts as written.
bool WriteOrQueue(const std::string &path, const TSettingChange &change, double &bestOnFile);
// Writes the queued changes of every file whose lock is free (after waiting up to wait for it); with
// unguarded set, a file whose lock is still held is written without it, logged.
void WriteQueued(std::chrono::milliseconds wait, bool unguarded);
bool HasQueuedWrites();

// Writes a default the loader found missing (queued while TQueueMissingKeys says so); a failed write ends
// the start-up.
void WriteMissingKey(TIniFile &file, const std::string &section, const std::string &key,
                     const std::string &value);
// Queues the loader's missing keys for the time it lives, when queue is set.
class TQueueMissingKeys
{
  public:
    explicit TQueueMissingKeys(bool queue);
    ~TQueueMissingKeys();
    TQueueMissingKeys(const TQueueMissingKeys &) = delete;
    TQueueMissingKeys &operator=(const TQueueMissingKeys &) = delete;
};
