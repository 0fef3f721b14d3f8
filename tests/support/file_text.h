#pragma once

#include <filesystem>
#include <string>

// The whole content of a file, or "" when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path &path);
