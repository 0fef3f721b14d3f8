#include "engine/eng_file_watch.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{
// The events that end a save: the file written and closed, renamed into place, created (a link made, or a
// new file that its writer then closes), removed or renamed away.
constexpr uint32_t kSaveEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;
// The folder itself going away ends the watch: its path no longer leads to the events.
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
// A folder where other files are written all the time is read in bounded bites per look; the rest waits
// for the next look.
constexpr int kMaxReadsPerPoll = 16;

std::string InitError(int error)
{
    if (error == EMFILE)
        return "too many inotify instances or open files (see fs.inotify.max_user_instances)";
    if (error == ENOSYS)
        return "inotify is not available";
    return std::strerror(error);
}

std::string WatchError(int error)
{
    if (error == ENOSPC)
        return "the limit of inotify watches is reached (see fs.inotify.max_user_watches)";
    if (error == ENOTDIR)
        return "not a folder";
    return std::strerror(error);
}
} // namespace

TFileWatch::~TFileWatch()
{
    Stop();
}

bool TFileWatch::Start(const std::string &path, std::string &error)
{
    Stop();
    Reason.clear();
    const size_t slash = path.rfind('/');
    Folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    Name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (Name.empty() || Name == "." || Name == "..")
    {
        error = "cannot watch " + path + ": not the path of a file";
        return false;
    }
    Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (Fd < 0)
    {
        error = "cannot watch " + path + ": " + InitError(errno);
        return false;
    }
    // IN_MODIFY only keeps a save that is still being written from being reported half done.
    FolderWatch = inotify_add_watch(Fd, Folder.c_str(),
                                    kSaveEvents | IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                        IN_EXCL_UNLINK);
    if (FolderWatch < 0)
    {
        error = "cannot watch the folder " + Folder + ": " + WatchError(errno);
        Stop();
        return false;
    }
    return true;
}

TFileWatchEvent TFileWatch::Poll(std::chrono::steady_clock::time_point now)
{
    if (Fd < 0)
        return TFileWatchEvent::None;
    bool ended = false;
    for (int reads = 0; reads < kMaxReadsPerPoll && !ended; ++reads)
    {
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = read(Fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        if (n <= 0)
        {
            Reason = "cannot read the watch of " + Folder + ": " + std::strerror(n < 0 ? errno : EIO);
            ended = true;
            break;
        }
        for (const char *at = buffer; at < buffer + n;)
        {
            inotify_event event;
            std::memcpy(&event, at, sizeof event);
            const char *name = at + sizeof event;
            at += sizeof event + event.len;
            if (event.mask & IN_Q_OVERFLOW)
            {
                // Events were lost: the file may have been saved among them.
                Pending = true;
                LastEvent = now;
                continue;
            }
            if (event.wd != FolderWatch)
                continue;
            if (event.mask & kFolderGone)
            {
                Reason = "the folder " + Folder + " was " +
                         (event.mask & IN_MOVE_SELF ? "moved"
                          : event.mask & IN_UNMOUNT ? "unmounted"
                                                    : "removed");
                ended = true;
                break;
            }
            // The name is padded with NULs up to len.
            if (std::string_view(name, strnlen(name, event.len)) != Name)
                continue;
            LastEvent = now;
            if (event.mask & kSaveEvents)
                Pending = true;
        }
    }
    if (ended)
    {
        Stop();
        return TFileWatchEvent::Ended;
    }
    if (Pending && now - LastEvent >= kQuietPeriod)
    {
        Pending = false;
        return TFileWatchEvent::Saved;
    }
    return TFileWatchEvent::None;
}

void TFileWatch::Stop()
{
    if (Fd >= 0)
        close(Fd);
    Fd = -1;
    FolderWatch = -1;
    Pending = false;
}
