#pragma once

#include <chrono>
#include <filesystem>
#include <string>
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
TChildRun RunChild(const std::vector<std::string> &args, const TChildOptions &options = {});

// A one-line summary for failure messages.
std::string Describe(const TChildRun &run);

// A start-up that must write a default it cannot write ends with exactly this one line and status 1.
void ExpectUnableToWrite(const TChildRun &run, const std::filesystem::path &file);
