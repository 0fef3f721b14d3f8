/*
 * Runs shell commands through popen and names the programs built beside the tests.
 */
#include "support/run_command.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

TCommandResult RunCommand(const std::string &command, bool mergeStderr)
{
    const std::string full = mergeStderr ? command + " 2>&1" : command;
    TCommandResult result{-1, {}};
    FILE *pipe = popen(full.c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> buffer{};
    size_t n;
    // The output is read to its end before pclose, because a command facing a full pipe would
    // block.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.Out.append(buffer.data(), n);
    const int status = pclose(pipe);
    // Otherwise the status stays -1.
    if (WIFEXITED(status))
        result.ExitStatus = WEXITSTATUS(status);
    return result;
}

std::string BuiltProgram(const std::string &name)
{
    return std::string(PINCLIMB_BINARY_DIR) + "/" + name;
}
