#include "engine/eng_log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
FILE *LogFile = nullptr;
std::chrono::steady_clock::time_point OpenedAt;
} // namespace

void LogOpen(const char *fileName)
{
    LogClose();
    LogFile = std::fopen(fileName, "w");
    OpenedAt = std::chrono::steady_clock::now();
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
