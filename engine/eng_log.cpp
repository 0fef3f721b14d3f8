#include "engine/eng_log.h"

#include "engine/eng_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
FILE *LogFile = nullptr;
std::chrono::steady_clock::time_point OpenedAt;
} // namespace

void LogOpen(const char *fileName)
{
    LogClose();
    OpenedAt = std::chrono::steady_clock::now();
    const std::string name = fileName != nullptr ? fileName : "";
    if (name.empty())
        return;
    // The log often lands in a shared folder (the current one): a link planted there must not redirect it,
    // and a FIFO must not hold up the start.
    std::string error;
    const int fd = CreateRegularFile(name, error);
    if (fd >= 0)
        LogFile = fdopen(fd, "w");
    if (LogFile == nullptr)
    {
        if (fd >= 0)
        {
            error = "out of memory";
            close(fd);
        }
        std::fprintf(stderr, "%s: log %s not written (%s); going on without it\n",
                     program_invocation_short_name, name.c_str(), error.c_str());
    }
}

void LogClose()
{
    if (LogFile != nullptr)
        std::fclose(LogFile);
    LogFile = nullptr;
}

void LogLine(const std::string &line)
{
    if (LogFile == nullptr)
        return;
    // Seconds since the log was opened, so that the start-up steps show their cost.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - OpenedAt;
    std::fprintf(LogFile, "[%8.3f] %s\n", elapsed.count(), line.c_str());
    std::fflush(LogFile);
}

void FatalError(const std::string &message)
{
    LogLine("fatal: " + message);
    LogClose();
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}
