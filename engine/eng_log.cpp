#include "engine/eng_log.h"

#include <cstdio>
#include <cstdlib>

namespace
{
FILE *LogFile = nullptr;
}

void LogOpen(const char *fileName)
{
    LogClose();
    LogFile = std::fopen(fileName, "w");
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
    std::fprintf(LogFile, "%s\n", line.c_str());
    std::fflush(LogFile);
}

void FatalError(const std::string &message)
{
    LogLine("fatal: " + message);
    LogClose();
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}
