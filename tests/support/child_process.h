#pragma once

#include "support/file_text.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The environment of this process without the variables that choose a display, plus extra ones.
std::vector<std::string> EnvironmentWith(const std::vector<std::string> &extra);

struct TChildStart
{
    std::filesystem::path Folder = ".";
    std::vector<std::string> Env = {}; // the whole environment of the child
    std::filesystem::path Out = "/dev/null";
    std::filesystem::path Err = "/dev/null";
    int ExtraFd = -1;          // passed to the child as descriptor 3 when set
    bool Unprivileged = false; // run as the user "nobody" when this process is root
};

// A program (args[0] is its path) running in its own process; killed when dropped while still running.
class TChild
{
  public:
    TChild(const std::vector<std::string> &args, const TChildStart &start);
    ~TChild();
    TChild(const TChild &) = delete;
    TChild &operator=(const TChild &) = delete;

    // Waits until the process ends or the timeout passes; true when it has ended.
    bool WaitUntilEnded(std::chrono::milliseconds timeout);
    // The exit status (or -signal when a signal ended it), or nothing when it has not ended in time.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    void KillAndReap();

    pid_t Pid = -1;
    bool Exited = false;
    int ExitStatus = -1; // -1 unless it exited on its own
    int Signal = 0;      // the signal that ended it, 0 if none
    // Peak resident memory; the kernel counts from the fork, so it is at least this process's.
    long PeakRssKb = 0;

  private:
    bool Reap(int options);
    // A folder holding a copy of the program for a child that drops root and could not reach the original
    // (a checkout under /root, which is 0700); removed with the object.
    std::filesystem::path CopyFolder;
};

// Whether the user "nobody" can reach and run program: every folder on the way and the file itself grant it
// the execute permission.
bool NobodyCanRun(const std::filesystem::path &program);
