#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// Files opened so that nothing planted in their place can stall the game or redirect a write: reads never
// block on a FIFO or device and accept only regular files; created files never follow a final symbolic link.

// On every failure below errno says why as well: ENOENT for a missing file, EISDIR for a folder, EINVAL for
// another kind of file, EFBIG for a file over the size given.

// Opens path for reading without blocking; only a regular file (or a symbolic link to one) is accepted.
// Returns the descriptor (close-on-exec, blocking mode restored), or -1 with the reason in error.
int OpenRegularFileForReading(const std::string &path, std::string &error);

// Reads a whole regular file of at most maxBytes into contents. A missing file, a folder, a FIFO, a device,
// a larger file or a read error gives false with the reason in error.
bool ReadRegularFile(const std::string &path, std::size_t maxBytes, std::string &contents,
                     std::string &error);

// Creates path, or truncates it, for writing with the given permissions. A final symbolic link is not
// followed and anything but a regular file is refused (no blocking on a FIFO), as is a file with more than
// one name (a planted hard link). Returns the descriptor
// (close-on-exec), or -1 with the reason in error.
int CreateRegularFile(const std::string &path, std::string &error, unsigned mode = 0644);

// Creates path as a new file for writing; an existing entry of any kind (a symbolic link included, dangling
// or not) is never opened nor replaced: the result is then -1 with errno EEXIST. Returns the descriptor
// (close-on-exec), or -1 with the reason in error.
int CreateNewFile(const std::string &path, std::string &error, unsigned mode = 0644);

// Writes all size bytes of data to fd, retrying after interruptions; false on any error (a full disk among
// them).
bool WriteAllToFile(int fd, const char *data, std::size_t size);

// Replaces target with a file holding text, atomically: a temporary file beside it ("<target>.tmp-<pid>-<n>")
// is written and synced, then renamed over target, so a reader or a crash sees either the old file or the
// new one, never a part. target itself is replaced, never followed: a symbolic link in its place is replaced
// by the file. An existing file keeps its permissions (existingMode, from its stat); a new one gets 0666
// less the umask. With createOnly an entry that appears at target meanwhile is never replaced (EEXIST).
// False with errno set on any failure, the temporary file removed.
bool ReplaceFileContents(const std::string &target, const char *data, std::size_t size, bool exists,
                         unsigned existingMode, bool createOnly = false);

// Opens path for reading and writing, creating it when missing, without truncating it: for lock files. As
// with CreateRegularFile a final symbolic link is not followed and only a regular file is accepted.
int OpenLockFile(const std::string &path, std::string &error, unsigned mode = 0666);
// Takes an exclusive flock on fd, waiting at most timeout for another holder to release it; false when it
// is still held by then. The lock goes with the descriptor's close.
bool LockExclusively(int fd, std::chrono::milliseconds timeout);

// Opens a file a user named for writing, as command-line tools do: links are followed, a regular file is
// truncated, and devices and pipes are written as they are (a pipe without a reader is refused at once
// rather than waited for). A folder is refused. Returns the descriptor (close-on-exec) or -1 with the reason.
int OpenOutputFile(const std::string &path, std::string &error);
