#include "engine/eng_log.h"

#include "engine/eng_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
// Opened for appending: several programs sharing one folder may write the same log, and each line goes in
// with one write at the end of the file, whole, whoever else writes.
int LogFd = -1;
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
    LogFd = CreateRegularFile(name, error);
    if (LogFd >= 0 && fcntl(LogFd, F_SETFL, fcntl(LogFd, F_GETFL) | O_APPEND) != 0)
    {
        error = std::strerror(errno);
        close(LogFd);
        LogFd = -1;
    }
    if (LogFd < 0)
        std::fprintf(stderr, "%s: log %s not written (%s); going on without it\n",
                     program_invocation_short_name, name.c_str(), error.c_str());
}

void LogClose()
{
    if (LogFd >= 0)
        close(LogFd);
    LogFd = -1;
}

void LogLine(const std::string &line)
{
    if (LogFd < 0)
        return;
    // Seconds since the log was opened, so that the start-up steps show their cost.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - OpenedAt;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%8.3f] ", elapsed.count());
    const std::string text = stamp + line + "\n";
    WriteAllToFile(LogFd, text.data(), text.size());
}

void FatalError(const std::string &message)
{
    LogLine("fatal: " + message);
    LogClose();
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}
