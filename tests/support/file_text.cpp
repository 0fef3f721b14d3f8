#include "support/file_text.h"

#include <fstream>
#include <sstream>

std::string ReadWholeFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    // Through the stream, which turns a failed read into what was read so far: the file buffer itself
    // throws on one (a /proc file of a process that ended while it was read fails with ESRCH).
    std::ostringstream text;
    if (in)
        text << in.rdbuf();
    return text.str();
}
