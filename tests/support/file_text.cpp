/*
 * Reads a file's raw bytes, without newline translation, into one string.
 */
#include "support/file_text.h"

#include <fstream>
#include <iterator>

std::string ReadWholeFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
