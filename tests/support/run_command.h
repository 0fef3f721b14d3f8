#pragma once

#include <string>

struct TCommandResult
{
    int ExitStatus; // -1 when the process did not exit normally
    std::string Out;
};

// Runs a shell command and collects its standard output (stderr too when mergeStderr).
TCommandResult RunCommand(const std::string &command, bool mergeStderr = false);
// The path of a program built beside the tests.
std::string BuiltProgram(const std::string &name);
