#pragma once

#include "support/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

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

// Runs a program (args[0] is its path) in its own process and waits for it; a program still running after
// the timeout is killed.
inline TChildRun RunChild(const std::vector<std::string> &args, const TChildOptions &options = {})
{
    TChildRun run;
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    std::string outName = (temp / "pinclimb_child_out_XXXXXX").string();
    std::string errName = (temp / "pinclimb_child_err_XXXXXX").string();
    const int outFd = mkstemp(outName.data());
    const int errFd = mkstemp(errName.data());
    if (outFd >= 0 && errFd >= 0)
    {
        TChild child(args, {.Folder = options.Folder,
                            .Env = EnvironmentWith(options.Env),
                            .Out = outName,
                            .Err = errName,
                            .Unprivileged = options.Unprivileged});
        run.Started = child.Pid > 0;
        if (!child.WaitUntilEnded(options.Timeout))
        {
            run.TimedOut = run.Started;
            child.KillAndReap();
        }
        run.ExitStatus = child.ExitStatus;
        run.Signal = child.Signal;
        run.PeakRssKb = child.PeakRssKb;
        run.Out = ReadWholeFile(outName);
        run.Err = ReadWholeFile(errName);
    }
    for (const int fd : {outFd, errFd})
        if (fd >= 0)
            close(fd);
    for (const std::string &name : {outName, errName})
        unlink(name.c_str());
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
