#include "tools/sim_cleanup.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr int kPathSlots = 64;
constexpr int kChildSlots = 300;
constexpr size_t kPathBytes = 4096;
// Folders deeper than this below a registered one are left: the settings and work folders hold files only.
constexpr int kMaxDepth = 8;

struct TWatchedPath
{
    volatile sig_atomic_t Used;
    char Path[kPathBytes];
};
TWatchedPath Paths[kPathSlots];
volatile pid_t Children[kChildSlots];

struct THandled
{
    int Signal;
    const char *Line; // written before the cleanup; none for the signals that are not an interruption
    bool Installed;
};
THandled Handled[] = {
    {SIGINT, "pinclimb-sim: interrupted (SIGINT)\n", false},
    {SIGTERM, "pinclimb-sim: terminated (SIGTERM)\n", false},
    {SIGHUP, "pinclimb-sim: hung up (SIGHUP)\n", false},
    {SIGQUIT, nullptr, false},
    {SIGPIPE, nullptr, false},
    {SIGABRT, nullptr, false},
};

sigset_t HandledSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const THandled &h : Handled)
        sigaddset(&set, h.Signal);
    return set;
}

size_t Length(const char *text)
{
    size_t n = 0;
    while (text[n] != '\0')
        ++n;
    return n;
}

bool IsDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void RemoveAt(int parent, const char *name, int depth);

// Removes what the open folder holds. Entries removed while it is read may move the rest, so it is read
// again until a pass finds nothing (or nothing more can be removed).
void EmptyFolder(int fd, int depth)
{
    alignas(8) char buffer[2048];
    for (int pass = 0; pass < 8; ++pass)
    {
        bool found = false;
        if (lseek(fd, 0, SEEK_SET) != 0)
            return;
        for (;;)
        {
            const ssize_t n = getdents64(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;)
            {
                const auto *entry = reinterpret_cast<const dirent64 *>(buffer + at);
                at += entry->d_reclen;
                if (IsDotOrDotDot(entry->d_name))
                    continue;
                found = true;
                RemoveAt(fd, entry->d_name, depth);
            }
        }
        if (!found)
            return;
    }
}

// Removes a file, or a folder with what it holds, without following a symbolic link anywhere.
void RemoveAt(int parent, const char *name, int depth)
{
    if (unlinkat(parent, name, 0) == 0 || errno == ENOENT || depth > kMaxDepth)
        return;
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    EmptyFolder(fd, depth + 1);
    close(fd);
    unlinkat(parent, name, AT_REMOVEDIR);
}

void CleanUp()
{
    const int savedErrno = errno;
    // The processes first: they write in the work folders.
    for (volatile pid_t &child : Children)
        if (child > 0)
            kill(child, SIGKILL);
    for (volatile pid_t &child : Children)
        if (child > 0)
        {
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR)
            {
            }
            child = 0;
        }
    for (TWatchedPath &watched : Paths)
        if (watched.Used)
        {
            RemoveAt(AT_FDCWD, watched.Path, 0);
            watched.Used = 0;
        }
    errno = savedErrno;
}

pthread_t MainThread;

// A line written on stderr without its end yet (the progress line): a signal's line starts on a new one.
volatile sig_atomic_t StderrLineOpen = 0;

void OnSignal(int signal)
{
    // A thread of a library (the OpenGL driver's) may take a signal the main thread holds off: it is passed
    // on to the main thread, which takes it once its registered state is whole again.
    if (gettid() != getpid())
    {
        pthread_kill(MainThread, signal);
        return;
    }
    for (const THandled &h : Handled)
        if (h.Signal == signal && h.Line != nullptr)
        {
            if (StderrLineOpen)
            {
                const ssize_t ignored = write(STDERR_FILENO, "\n", 1);
                (void)ignored;
            }
            const ssize_t ignored = write(STDERR_FILENO, h.Line, Length(h.Line));
            (void)ignored;
        }
    CleanUp();
    // Ended by the signal itself, as the caller expects of a program that did not handle it.
    ::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    _exit(128 + signal);
}
} // namespace

void InstallSimCleanup()
{
    MainThread = pthread_self();
    for (THandled &h : Handled)
    {
        struct sigaction previous = {};
        if (sigaction(h.Signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        action.sa_mask = HandledSet();
        h.Installed = sigaction(h.Signal, &action, nullptr) == 0;
    }
    std::atexit(CleanUp);
}

int WatchPath(const std::string &path)
{
    if (path.empty() || path.size() >= kPathBytes)
        return -1;
    const TSignalsHeld held;
    for (int slot = 0; slot < kPathSlots; ++slot)
        if (!Paths[slot].Used)
        {
            path.copy(Paths[slot].Path, path.size());
            Paths[slot].Path[path.size()] = '\0';
            Paths[slot].Used = 1;
            return slot;
        }
    return -1;
}

void RemoveWatchedPath(int slot)
{
    if (slot < 0 || slot >= kPathSlots)
        return;
    const TSignalsHeld held;
    if (Paths[slot].Used)
        RemoveAt(AT_FDCWD, Paths[slot].Path, 0);
    Paths[slot].Used = 0;
}

void ForgetWatchedPath(int slot)
{
    if (slot < 0 || slot >= kPathSlots)
        return;
    const TSignalsHeld held;
    Paths[slot].Used = 0;
}

void WatchChild(pid_t pid)
{
    const TSignalsHeld held;
    for (volatile pid_t &child : Children)
        if (child == 0)
        {
            child = pid;
            return;
        }
}

void ForgetChild(pid_t pid)
{
    const TSignalsHeld held;
    for (volatile pid_t &child : Children)
        if (child == pid)
            child = 0;
}

void ForgetSimCleanupInChild()
{
    for (THandled &h : Handled)
        if (h.Installed)
        {
            signal(h.Signal, SIG_DFL);
            h.Installed = false;
        }
    for (TWatchedPath &watched : Paths)
        watched.Used = 0;
    for (volatile pid_t &child : Children)
        child = 0;
    const sigset_t set = HandledSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

TSignalsHeld::TSignalsHeld()
{
    const sigset_t set = HandledSet();
    pthread_sigmask(SIG_BLOCK, &set, &Previous);
}

TSignalsHeld::~TSignalsHeld()
{
    pthread_sigmask(SIG_SETMASK, &Previous, nullptr);
}

void SetStderrLineOpen(bool open)
{
    StderrLineOpen = open ? 1 : 0;
}
