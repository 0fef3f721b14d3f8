#include "engine/eng_file.h"

#include "engine/eng_rename.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// Clears O_NONBLOCK again so later reads and writes on a regular file behave as usual.
void RestoreBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

bool IsRegular(int fd, std::string &error)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
    {
        error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode))
    {
        error = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    return true;
}

// A file with a second name (a hard link planted beside it) may be someone else's file under a name the
// program writes; it is not truncated.
bool HasOneName(int fd, std::string &error)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_nlink <= 1)
        return true;
    error = "a file with other names (hard links)";
    errno = EMLINK;
    return false;
}

// Closes fd keeping errno as the failure before it set it.
void CloseKeepingErrno(int fd)
{
    const int saved = errno;
    close(fd);
    errno = saved;
}

std::string OpenError(int error)
{
    return error == ELOOP ? "a symbolic link, not followed" : std::strerror(error);
}
} // namespace

int OpenRegularFileForReading(const std::string &path, std::string &error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        error = std::strerror(errno);
        return -1;
    }
    if (!IsRegular(fd, error))
    {
        CloseKeepingErrno(fd);
        return -1;
    }
    RestoreBlocking(fd);
    return fd;
}

bool ReadRegularFile(const std::string &path, std::size_t maxBytes, std::string &contents, std::string &error)
{
    contents.clear();
    const int fd = OpenRegularFileForReading(path, error);
    if (fd < 0)
        return false;
    char buffer[16384];
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            error = std::strerror(errno);
            break;
        }
        if (n == 0)
        {
            close(fd);
            return true;
        }
        // Checked while reading: the file may grow after it was opened.
        if (contents.size() + static_cast<std::size_t>(n) > maxBytes)
        {
            error = "larger than " + std::to_string(maxBytes) + " bytes";
            errno = EFBIG;
            break;
        }
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    CloseKeepingErrno(fd);
    contents.clear();
    return false;
}

int CreateRegularFile(const std::string &path, std::string &error, unsigned mode)
{
    // No O_TRUNC here: a planted FIFO or device must be refused before anything is done to it.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        static_cast<mode_t>(mode));
    if (fd < 0)
    {
        error = OpenError(errno);
        return -1;
    }
    if (!IsRegular(fd, error) || !HasOneName(fd, error))
    {
        CloseKeepingErrno(fd);
        return -1;
    }
    if (ftruncate(fd, 0) != 0)
    {
        error = std::strerror(errno);
        CloseKeepingErrno(fd);
        return -1;
    }
    RestoreBlocking(fd);
    return fd;
}

int CreateNewFile(const std::string &path, std::string &error, unsigned mode)
{
    // O_EXCL fails on any existing name and, with O_CREAT, never follows a final symbolic link.
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        error = std::strerror(errno);
    return fd;
}

bool WriteAllToFile(int fd, const char *data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size)
    {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int OpenLockFile(const std::string &path, std::string &error, unsigned mode)
{
    const int fd =
        open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
    {
        error = OpenError(errno);
        return -1;
    }
    if (!IsRegular(fd, error))
    {
        CloseKeepingErrno(fd);
        return -1;
    }
    RestoreBlocking(fd);
    return fd;
}

bool LockExclusively(int fd, std::chrono::milliseconds timeout)
{
    // Polled rather than blocking: a holder that was stopped (SIGSTOP) must not freeze the caller.
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

int OpenOutputFile(const std::string &path, std::string &error)
{
    // No O_TRUNC: only a regular file is truncated, below.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        error = errno == ENXIO ? "a pipe without a reader" : std::strerror(errno);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0))
    {
        error = std::strerror(errno);
        CloseKeepingErrno(fd);
        return -1;
    }
    RestoreBlocking(fd);
    return fd;
}

namespace
{
void SyncFolder(const std::string &folder)
{
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}
} // namespace

bool ReplaceFileContents(const std::string &target, const char *data, std::size_t size, bool exists,
                         unsigned existingMode, bool createOnly)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    static unsigned counter = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temp = target + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        // A new file gets the usual mode (0666 less the umask); a rewritten one keeps its own.
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    if (exists)
        fchmod(fd, existingMode & 07777);
    bool ok = WriteAllToFile(fd, data, size) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (createOnly)
        ok = ok && RenameWithoutReplacing(temp.c_str(), target.c_str());
    else
        ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
    {
        const int error = errno;
        unlink(temp.c_str());
        errno = error;
        return false;
    }
    SyncFolder(folder);
    return true;
}
