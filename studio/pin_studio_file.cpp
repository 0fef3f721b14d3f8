/*
 * Loads and saves a table's text while watching for changes made on disk by others. Open must come
 * first: it sets the path and remembers the text, whether the file existed, and its identity.
 * Status compares the disk with that memory, and Save asks Status before it writes, then renews
 * the memory once the written file has been read back and matches.
 */
#include "studio/pin_studio_file.h"

#include "engine/eng_file.h"
#include "table/pin_table_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Uses lstat, so a symbolic link is described itself and not its target. Any failure, not just a
// missing file, returns the identity as first set up.
TStudioFile::TIdentity TStudioFile::IdentityOf(const std::string &path)
{
    TIdentity identity;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return identity;
    identity.Exists = true;
    identity.Device = st.st_dev;
    identity.Inode = st.st_ino;
    identity.Size = static_cast<uint64_t>(st.st_size);
    identity.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // The change time also moves when a program sets the modification time back, so such an edit
    // is still noticed.
    identity.ChangedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return identity;
}

// A missing file is a success with empty text and Existed false, which is how a new table starts;
// other errors return false with a message.
bool TStudioFile::Open(const std::string &path)
{
    PathValue = path;
    DiskText.clear();
    MessageValue.clear();
    // Taken before the text is read, so a write landing in between shows up as a difference in
    // Status.
    Seen = IdentityOf(path);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
    {
        if (errno != ENOENT)
        {
            MessageValue = "cannot open " + path + ": " + std::strerror(errno);
            return false;
        }
        Existed = false;
        return true;
    }
    std::string error;
    if (!ReadRegularFile(path, kMaxTableFileBytes, DiskText, error))
    {
        MessageValue = "cannot open " + path + ": " + error;
        return false;
    }
    Existed = true;
    return true;
}

TDiskStatus TStudioFile::Status()
{
    const TIdentity now = IdentityOf(PathValue);
    if (now == Seen)
        return TDiskStatus::Same;
    if (!now.Exists)
        return Existed ? TDiskStatus::Removed : TDiskStatus::Same;
    if (!Existed)
        return TDiskStatus::Changed;
    // A touch, or a copy of the same text put in its place, changes nothing the studio holds.
    std::string text, error;
    struct stat st;
    // The type is tested first, so a link put in the file's place counts as a change even if its
    // text is the same. A failed read counts as a change too.
    if (lstat(PathValue.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ReadRegularFile(PathValue, kMaxTableFileBytes, text, error) && text == DiskText)
    {
        // Remembering the new identity lets the next call return early without reading the file
        // again.
        Seen = now;
        return TDiskStatus::Same;
    }
    return TDiskStatus::Changed;
}

TSaveResult TStudioFile::Save(const std::string &text, bool overwrite)
{
    MessageValue.clear();
    const TDiskStatus status = Status();
    if (status != TDiskStatus::Same && !overwrite)
    {
        MessageValue = PathValue + (status == TDiskStatus::Removed ? " was removed" : " was changed") +
                       " by another program since it was opened; reload it, or save again to overwrite it";
        return TSaveResult::ChangedOnDisk;
    }
    const auto fail = [&](const std::string &why) {
        MessageValue = "cannot save " + PathValue + ": " + why + "; the table is kept in the studio";
        return TSaveResult::Failed;
    };
    struct stat st;
    const bool exists = lstat(PathValue.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        return fail(std::strerror(errno));
    if (exists && S_ISLNK(st.st_mode))
        return fail("it is a symbolic link, which the studio never writes through; save under another name");
    if (exists && S_ISDIR(st.st_mode))
        return fail("it is a folder");
    if (exists && !S_ISREG(st.st_mode))
        return fail("it is not a regular file");
    // rename() needs only the folder's permission; a read-only file must stay unwritten.
    if (exists && faccessat(AT_FDCWD, PathValue.c_str(), W_OK, AT_EACCESS) != 0)
        return fail(std::string("the file is read-only (") + std::strerror(errno) + ")");
    // A new table's file never replaces one that appeared meanwhile.
    if (!ReplaceFileContents(PathValue, text.data(), text.size(), exists, exists ? st.st_mode : 0, !exists))
    {
        // Copied at once, since building the messages below could change errno.
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS)
            return fail(std::string("its folder cannot be written (") + std::strerror(error) + ")");
        if (error == EEXIST)
            return fail("another program created it meanwhile");
        if (error == ENOENT || error == ENOTDIR)
            return fail("its folder does not exist");
        return fail(std::strerror(error));
    }
    // What is on disk now is what the studio wrote; read back to be sure.
    std::string written, error;
    if (!ReadRegularFile(PathValue, kMaxTableFileBytes, written, error) || written != text)
        return fail("the file read back differs from what was written" +
                    (error.empty() ? "" : " (" + error + ")"));
    // Reached only after the read back matched. The save changed the file's identity, so Seen is
    // taken anew; otherwise the next Status would have to read the whole file to find nothing
    // changed.
    DiskText = text;
    Existed = true;
    Seen = IdentityOf(PathValue);
    return TSaveResult::Saved;
}
