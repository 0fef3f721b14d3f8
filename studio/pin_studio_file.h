#pragma once

#include <cstdint>
#include <string>

// The table file the studio edits on disk: opened once, saved with the settings' atomic replace, and watched
// for another program's changes so that they are never overwritten unseen.

// Whether the file on disk is still the one the studio opened or last saved.
enum class TDiskStatus : uint8_t
{
    Same,    // as opened or saved (or still missing, for a new table)
    Changed, // another program wrote, replaced or created it: offer to reload, never overwrite silently
    Removed, // it was there and is gone
};

enum class TSaveResult : uint8_t
{
    Saved,
    ChangedOnDisk, // not written: the file changed since it was opened (TDiskStatus::Changed or Removed)
    Failed,        // not written: Message says why; the file on disk is as it was
};

class TStudioFile
{
  public:
    // Reads path; a path with nothing at it is a new table, created at the first save. False with Message
    // set when the path cannot be opened (a folder, a FIFO, a device, an unreadable or oversized file).
    bool Open(const std::string &path);
    const std::string &Path() const
    {
        return PathValue;
    }
    // The text read at Open (empty for a new table).
    const std::string &Text() const
    {
        return DiskText;
    }
    bool IsNew() const
    {
        return !Existed;
    }
    const std::string &Message() const
    {
        return MessageValue;
    }

    // Cheap enough to ask every second: a look at the file's identity, its text read only when that moved.
    TDiskStatus Status();
    // Writes text in place of the file, atomically. Refuses a symbolic link or anything but a regular file at
    // the path (never followed, never written through), a read-only file or folder (with a message saying
    // so), and a file changed on disk since it was opened unless overwrite is given (the user chose to).
    TSaveResult Save(const std::string &text, bool overwrite = false);

  private:
    struct TIdentity
    {
        bool Exists = false;
        uint64_t Device = 0, Inode = 0, Size = 0;
        int64_t ModifiedNs = 0, ChangedNs = 0;
        bool operator==(const TIdentity &) const = default;
    };
    static TIdentity IdentityOf(const std::string &path);

    std::string PathValue;
    std::string DiskText;
    std::string MessageValue;
    bool Existed = false;
    TIdentity Seen;
};
