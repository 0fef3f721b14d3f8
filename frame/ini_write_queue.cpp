#include "frame/ini_write_queue.h"

#include "engine/eng_file.h"
#include "engine/eng_log.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// Changes waiting for a lock another game holds, per file, in the order they were asked for.
struct TPendingFile
{
    std::string Path;
    std::vector<TSettingChange> Changes;
};
std::vector<TPendingFile> PendingFiles;

// Set while a loader reads a file whose lock another game holds: its missing keys are queued, not written.
bool QueueMissingKeys = false;

// Applies the changes in order to the file as read now. bestOnFile becomes the file's best score after a
// raise (minus infinity when no raise was asked for). False when a change could not be written; the others
// are still tried.
bool ApplyChanges(const std::string &path, const std::vector<TSettingChange> &changes, double &bestOnFile)
{
    TIniFile file(path);
    const char separator = LocaleDecimalSeparator();
    bool written = true;
    bestOnFile = -kUnbounded;
    for (const TSettingChange &change : changes)
    {
        if (change.Kind == TSettingChange::Set)
            written = file.WriteString(change.Section, change.Key, change.Value) && written;
        else if (change.Kind == TSettingChange::Merge)
            written = change.MergeInto(file, change.Section, change.Value) && written;
        else if (change.Kind == TSettingChange::AddIfMissing)
        {
            if (!file.ValueExists(change.Section, change.Key))
                written = file.WriteString(change.Section, change.Key, change.Value) && written;
        }
        else
        {
            bestOnFile = BestOnFile(file, change.Key, separator);
            if (change.Score > bestOnFile)
            {
                if (file.WriteString("scores", change.Key, FormatSettingFloat(change.Score, separator)))
                    bestOnFile = change.Score;
                else
                    written = false;
            }
        }
    }
    return written;
}

// Queues a change for a later write. A change of the same kind to a key already queued takes its place (a
// raise keeps the higher score), so that repeated toggles make one write.
void Queue(const std::string &path, const TSettingChange &change, const std::string &lockPath)
{
    auto file = std::find_if(PendingFiles.begin(), PendingFiles.end(),
                             [&](const TPendingFile &pending) { return pending.Path == path; });
    if (file == PendingFiles.end())
    {
        LogLine("settings: " + lockPath + " is held by another game; the write waits for it");
        PendingFiles.push_back({path, {}});
        file = PendingFiles.end() - 1;
    }
    for (TSettingChange &queued : file->Changes)
        if (change.Kind != TSettingChange::Merge && queued.Kind == change.Kind &&
            queued.Section == change.Section && queued.Key == change.Key)
        {
            queued.Value = change.Value;
            queued.Score = std::max(queued.Score, change.Score);
            return;
        }
    file->Changes.push_back(change);
}

// The changes queued for path, removed from the queue.
std::vector<TSettingChange> TakeQueued(const std::string &path)
{
    std::vector<TSettingChange> changes;
    const auto file = std::find_if(PendingFiles.begin(), PendingFiles.end(),
                                   [&](const TPendingFile &pending) { return pending.Path == path; });
    if (file != PendingFiles.end())
    {
        changes = std::move(file->Changes);
        PendingFiles.erase(file);
    }
    return changes;
}

// A queued write that failed once it could be made is reported as a failed best score is: it must not end
// the game.
void ReportQueuedWriteFailure(const std::string &path)
{
    const std::string message = UnableToWriteMessage(path);
    LogLine(message);
    std::fprintf(stderr, "%s\n", message.c_str());
}
} // namespace

TSettingsLock::TSettingsLock(const std::string &path, std::chrono::milliseconds wait)
    : LockPath(path + ".lock")
{
    std::string error;
    Fd = OpenLockFile(LockPath, error);
    if (Fd < 0)
        LogLine("settings: no lock " + LockPath + " (" + error + "); writing without it");
    else if (!LockExclusively(Fd, wait))
    {
        close(Fd);
        Fd = -1;
        BusyValue = true;
    }
}

TSettingsLock::~TSettingsLock()
{
    if (Fd >= 0)
        close(Fd);
}

double BestOnFile(const TIniFile &file, const std::string &key, char separator)
{
    double value = 0;
    if (file.ValueExists("scores", key) &&
        ParseSettingFloat(file.ReadString("scores", key, ""), separator, value))
        return value;
    return -kUnbounded;
}

bool WriteOrQueue(const std::string &path, const TSettingChange &change, double &bestOnFile)
{
    TSettingsLock lock(path, std::chrono::milliseconds(0));
    if (lock.Busy())
    {
        Queue(path, change, lock.Path());
        bestOnFile = change.Kind == TSettingChange::RaiseTo ? change.Score : -kUnbounded;
        return true;
    }
    std::vector<TSettingChange> changes = TakeQueued(path);
    const bool queuedBefore = !changes.empty();
    changes.push_back(change);
    const bool written = ApplyChanges(path, changes, bestOnFile);
    if (!written && queuedBefore)
        ReportQueuedWriteFailure(path);
    return written;
}

void WriteQueued(std::chrono::milliseconds wait, bool unguarded)
{
    for (std::size_t i = 0; i < PendingFiles.size();)
    {
        const std::string path = PendingFiles[i].Path;
        TSettingsLock lock(path, wait);
        if (lock.Busy() && !unguarded)
        {
            ++i;
            continue;
        }
        if (lock.Busy())
            LogLine("settings: " + lock.Path() + " is held by another game; writing without it");
        double bestOnFile = 0;
        if (ApplyChanges(path, TakeQueued(path), bestOnFile))
            LogLine("settings: " + path + " written");
        else
            ReportQueuedWriteFailure(path);
    }
}

bool HasQueuedWrites()
{
    return !PendingFiles.empty();
}

void WriteMissingKey(TIniFile &file, const std::string &section, const std::string &key,
                     const std::string &value)
{
    if (QueueMissingKeys)
        Queue(file.FileName(), {TSettingChange::AddIfMissing, section, key, value},
              file.FileName() + ".lock");
    else if (!file.WriteString(section, key, value))
        FatalError(UnableToWriteMessage(file.FileName()));
}

TQueueMissingKeys::TQueueMissingKeys(bool queue)
{
    QueueMissingKeys = queue;
}

TQueueMissingKeys::~TQueueMissingKeys()
{
    QueueMissingKeys = false;
}
