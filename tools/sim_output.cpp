#include "tools/sim_output.h"

#include "engine/eng_file.h"
#include "tools/sim_cleanup.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A trace line per update is small; writing them in blocks keeps a long run from making a call per line.
constexpr std::size_t kBufferSize = 64 * 1024;
} // namespace

TSimOutput::~TSimOutput()
{
    if (Fd >= 0 && !IsStandardOutput)
        close(Fd);
    DropTemporary();
}

void TSimOutput::DropTemporary()
{
    if (TemporarySlot >= 0)
        RemoveWatchedPath(TemporarySlot);
    else if (!Temporary.empty())
        unlink(Temporary.c_str());
    TemporarySlot = -1;
    Temporary.clear();
}

bool TSimOutput::OpenReplacement(const std::string &target, const struct stat *existing)
{
    const bool exists = existing != nullptr;
    // rename() needs only the folder's permission: a file the user may not write stays unwritten.
    if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    {
        ErrorValue = std::strerror(errno);
        return false;
    }
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // A new name each try: whatever already has one (a planted link among them) is never opened.
        const std::string name =
            target + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        std::string error;
        // Created and registered as one, so a signal cannot leave it behind.
        const TSignalsHeld held;
        const int fd = CreateNewFile(name, error, exists ? 0600 : 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0 && exists && (errno == EACCES || errno == EPERM || errno == EROFS))
        {
            // A file the user may write in a folder they may not: written in place, as before.
            Fd = OpenOutputFile(target, ErrorValue);
            return Fd >= 0;
        }
        if (fd < 0)
        {
            ErrorValue = error;
            return false;
        }
        // The new file takes the old one's permissions and, where allowed, its owner.
        if (exists)
        {
            fchmod(fd, existing->st_mode & 07777);
            const int owned = fchown(fd, existing->st_uid, existing->st_gid);
            (void)owned;
        }
        Fd = fd;
        Target = target;
        Temporary = name;
        TemporarySlot = WatchPath(name);
        return true;
    }
    ErrorValue = "no temporary name left beside it";
    return false;
}

bool TSimOutput::Open(const std::string &path)
{
    PathValue = path;
    if (path == "-")
    {
        Fd = STDOUT_FILENO;
        IsStandardOutput = true;
        return true;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
    {
        if (S_ISDIR(st.st_mode))
        {
            ErrorValue = std::strerror(EISDIR);
            return false;
        }
        // A device or a pipe is written as it is, and so are the names of descriptors (/dev/stdout,
        // /proc/self/fd/N): the file behind them is the one opened, whatever its name.
        if (!S_ISREG(st.st_mode) || path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0)
        {
            Fd = OpenOutputFile(path, ErrorValue);
            return Fd >= 0;
        }
        // Through a symbolic link: its target is replaced, the link stays.
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) == nullptr)
        {
            ErrorValue = std::strerror(errno);
            return false;
        }
        return OpenReplacement(resolved, &st);
    }
    struct stat link;
    if (errno == ENOENT && lstat(path.c_str(), &link) == 0)
    {
        // A dangling link: created through it, as before.
        Fd = OpenOutputFile(path, ErrorValue);
        return Fd >= 0;
    }
    if (errno != ENOENT)
    {
        ErrorValue = std::strerror(errno);
        return false;
    }
    return OpenReplacement(path, nullptr);
}

void TSimOutput::Write(const std::string &text)
{
    if (Fd < 0 || !ErrorValue.empty())
        return;
    Buffer += text;
    if (Buffer.size() >= kBufferSize)
        Flush();
}

void TSimOutput::Fail(const std::string &reason)
{
    if (ErrorValue.empty())
        ErrorValue = reason;
}

void TSimOutput::Flush()
{
    if (!ErrorValue.empty() || Buffer.empty())
        return;
    // Cleared so that a failure that sets no errno is not given an older reason.
    errno = 0;
    if (!WriteAllToFile(Fd, Buffer.data(), Buffer.size()))
        ErrorValue = errno != 0 ? std::strerror(errno) : "write failed";
    Buffer.clear();
}

void TSimOutput::Discard()
{
    if (Fd >= 0 && !IsStandardOutput)
        close(Fd);
    Fd = -1;
    Buffer.clear();
    DropTemporary();
}

bool TSimOutput::Close()
{
    if (Fd < 0)
        return ErrorValue.empty();
    Flush();
    if (!Temporary.empty() && ErrorValue.empty() && fsync(Fd) != 0)
        ErrorValue = std::strerror(errno);
    if (!IsStandardOutput && close(Fd) != 0 && ErrorValue.empty())
        ErrorValue = std::strerror(errno);
    Fd = -1;
    if (Temporary.empty())
        return ErrorValue.empty();
    if (ErrorValue.empty())
    {
        // Renamed and forgotten as one, as the signal handler sees it.
        const TSignalsHeld held;
        if (rename(Temporary.c_str(), Target.c_str()) == 0)
        {
            ForgetWatchedPath(TemporarySlot);
            TemporarySlot = -1;
            Temporary.clear();
            return true;
        }
        ErrorValue = std::strerror(errno);
    }
    DropTemporary();
    return false;
}
