#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

// How a program run by RunChild ended, what it printed and how much memory it used.
struct TChildRun
{
    bool Started = false;
    bool TimedOut = false;
    int ExitStatus = -1; // -1 unless it exited on its own
    int Signal = 0;      // the signal that ended it, 0 if none
    // The child's peak resident memory; the kernel counts from the fork, so it is at least this process's.
    long PeakRssKb = 0;
    std::string Out;
    std::string Err;
};

struct TChildOptions
{
    std::filesystem::path Folder = ".";
    // Added to the environment, from which the variables that choose a display are removed.
    std::vector<std::string> Env = {};
    // Run as the user "nobody" when this process is root, so that file permissions apply.
    bool Unprivileged = false;
    std::chrono::seconds Timeout = std::chrono::seconds(60);
};

inline std::string ReadWholeFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a program (args[0] is its path) in its own process and waits for it; a program still running after
// the timeout is killed.
inline TChildRun RunChild(const std::vector<std::string> &args, const TChildOptions &options = {})
{
    TChildRun run;
    // Everything the child needs is prepared before fork: only async-signal-safe calls follow it.
    std::vector<std::string> env;
    for (char **variable = environ; *variable != nullptr; ++variable)
    {
        const std::string text = *variable;
        if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            text.rfind("SDL_VIDEODRIVER=", 0) != 0)
            env.push_back(text);
    }
    env.insert(env.end(), options.Env.begin(), options.Env.end());
    std::vector<char *> argv, envp;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    for (const std::string &variable : env)
        envp.push_back(const_cast<char *>(variable.c_str()));
    envp.push_back(nullptr);
    const std::string folder = options.Folder.string();
    const bool dropRoot = options.Unprivileged && geteuid() == 0;

    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    std::string outName = (temp / "pinball_child_out_XXXXXX").string();
    std::string errName = (temp / "pinball_child_err_XXXXXX").string();
    const int outFd = mkstemp(outName.data());
    const int errFd = mkstemp(errName.data());
    if (outFd < 0 || errFd < 0)
        return run;

    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(outFd, 1);
        dup2(errFd, 2);
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        if (dropRoot && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(125);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(outFd);
    close(errFd);
    if (pid > 0)
    {
        run.Started = true;
        const auto end = std::chrono::steady_clock::now() + options.Timeout;
        int status = 0;
        rusage usage{};
        while (wait4(pid, &status, WNOHANG, &usage) == 0)
        {
            if (std::chrono::steady_clock::now() > end)
            {
                run.TimedOut = true;
                kill(pid, SIGKILL);
                wait4(pid, &status, 0, &usage);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        run.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        run.PeakRssKb = usage.ru_maxrss;
    }
    run.Out = ReadWholeFile(outName);
    run.Err = ReadWholeFile(errName);
    unlink(outName.c_str());
    unlink(errName.c_str());
    return run;
}

// A one-line summary for failure messages.
inline std::string Describe(const TChildRun &run)
{
    return std::string(run.TimedOut ? "timed out" : "ended") + ", exit status " +
           std::to_string(run.ExitStatus) + ", signal " + std::to_string(run.Signal) +
           ", stderr: " + run.Err.substr(0, 500);
}

// A start-up that must write a default it cannot write ends with exactly this one line and status 1.
inline void ExpectUnableToWrite(const TChildRun &run, const std::filesystem::path &file)
{
    ASSERT_FALSE(run.TimedOut);
    EXPECT_EQ(run.Signal, 0) << Describe(run);
    EXPECT_EQ(run.ExitStatus, 1) << Describe(run);
    EXPECT_EQ(run.Err, "Unable to write to " + file.string() + "\n");
    EXPECT_EQ(run.Out, "");
}
