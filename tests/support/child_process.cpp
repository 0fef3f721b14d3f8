/*
 * Runs a program in a child process with a chosen environment, folder and output files and, when
 * asked, without root rights. The constructor prepares all strings, forks and execs. Waiting and
 * killing both go through Reap, which collects the result once and stores it in the object's
 * fields. The destructor ends a child that still runs before it deletes the temporary copy of the
 * program.
 */
#include "support/child_process.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

std::vector<std::string> EnvironmentWith(const std::vector<std::string> &extra)
{
    std::vector<std::string> env;
    for (char **variable = environ; *variable != nullptr; ++variable)
    {
        const std::string text = *variable;
        // rfind from position 0 can match only at the start, so these are prefix tests; the '='
        // keeps longer names that merely begin the same way.
        if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            text.rfind("SDL_VIDEODRIVER=", 0) != 0)
            env.push_back(text);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Resolves links first, then tests each step from the root down with the one permission class that
// applies: owner, else group, else others. A folder of root's with mode 0700 is judged by the
// others bit, which is 0, so the answer is false. A missing path also gives false.
bool NobodyCanRun(const std::filesystem::path &program)
{
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNogroup = 65534;
    std::error_code error;
    const std::filesystem::path full = std::filesystem::canonical(program, error);
    if (error)
        return false;
    std::filesystem::path step;
    for (const std::filesystem::path &part : full)
    {
        step /= part;
        struct stat st;
        if (stat(step.c_str(), &st) != 0)
            return false;
        const mode_t bit = st.st_uid == kNobody ? S_IXUSR : st.st_gid == kNogroup ? S_IXGRP : S_IXOTH;
        if ((st.st_mode & bit) == 0)
            return false;
    }
    return true;
}

TChild::TChild(const std::vector<std::string> &args, const TChildStart &start)
{
    const bool dropRoot = start.Unprivileged && geteuid() == 0;
    std::vector<std::string> programArgs = args;
    if (dropRoot && !programArgs.empty() && !NobodyCanRun(programArgs[0]))
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pinclimb-child-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
        {
            CopyFolder = pattern;
            // mkdtemp creates the folder as 0700, which the unprivileged user could not enter.
            std::filesystem::permissions(CopyFolder, std::filesystem::perms(0755));
            const std::filesystem::path copy = CopyFolder / std::filesystem::path(programArgs[0]).filename();
            std::error_code ignored;
            std::filesystem::copy_file(programArgs[0], copy, ignored);
            programArgs[0] = copy.string();
        }
    }
    // Everything the child needs is prepared before fork: only async-signal-safe calls follow it.
    std::vector<char *> argv, envp;
    for (const std::string &arg : programArgs)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    for (const std::string &variable : start.Env)
        envp.push_back(const_cast<char *>(variable.c_str()));
    envp.push_back(nullptr);
    const std::string folder = start.Folder.string(), out = start.Out.string(), err = start.Err.string();
    const int extraFd = start.ExtraFd;
    Pid = fork();
    if (Pid != 0)
        return;
    // Opened before chdir, so relative output paths are resolved in the parent's current folder.
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd < 0 || errFd < 0 || chdir(folder.c_str()) != 0)
        _exit(126);
    dup2(outFd, 1);
    dup2(errFd, 2);
    if (extraFd >= 0)
        dup2(extraFd, 3);
    // The groups go first: after setuid the process no longer has the right to change them.
    if (dropRoot && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        _exit(125);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

TChild::~TChild()
{
    KillAndReap();
    if (!CopyFolder.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(CopyFolder, ignored);
    }
}

bool TChild::Reap(int options)
{
    // The system may reuse a reaped pid, so the stored result is returned instead of waiting
    // again.
    if (Exited)
        return true;
    if (Pid <= 0)
        return false;
    int status = 0;
    rusage usage{};
    // With WNOHANG, wait4 returns 0 while the child is running, which counts as not ended.
    if (wait4(Pid, &status, options, &usage) != Pid)
        return false;
    Exited = true;
    ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    PeakRssKb = usage.ru_maxrss;
    return true;
}

bool TChild::WaitUntilEnded(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!Reap(WNOHANG))
    {
        // Reap runs before this check, so even a zero timeout notices a child that has ended.
        // After a failed fork Pid is -1 and the wait gives up at once.
        if (Pid <= 0 || std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::optional<int> TChild::Wait(std::chrono::milliseconds timeout)
{
    if (!WaitUntilEnded(timeout))
        return std::nullopt;
    // An exit status of 3 gives 3; an end by SIGKILL gives -9.
    return Signal != 0 ? -Signal : ExitStatus;
}

void TChild::KillAndReap()
{
    if (Pid > 0 && !Exited)
    {
        kill(Pid, SIGKILL);
        Reap(0);
    }
}
