#pragma once

#include <string>

// The engine's log file ("log.txt" in the current directory). Lines are flushed as they are written. A file
// that cannot be created as a regular file (a symbolic link or a FIFO in its place, no permission) is
// reported with one line on stderr, and the program goes on without a log. An empty name opens no log.
void LogOpen(const char *fileName);
void LogClose();
// Appends one line to the log (nothing happens while no log is open).
void LogLine(const std::string &line);
// Logs the message, prints it as one line on stderr and ends the process with status 1.
[[noreturn]] void FatalError(const std::string &message);
