#pragma once

#include <string>

// printf's text of format and its arguments, whole however long.
std::string FormatText(const char *format, ...) __attribute__((format(printf, 1, 2)));
