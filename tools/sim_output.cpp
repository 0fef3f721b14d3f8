/*
 * Gathers text in memory and writes it to a descriptor in blocks. Open comes first, and Close must
 * end the work, since it writes the remainder; once ErrorValue is set, nothing more goes out.
 */
#include "tools/sim_output.h"

#include "engine/eng_file.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{
// A trace line per update is small; writing them in blocks keeps a long run from making a call per line.
constexpr std::size_t kBufferSize = 64 * 1024;
} // namespace

// Text still buffered is dropped here.
TSimOutput::~TSimOutput()
{
    if (Fd >= 0 && !IsStandardOutput)
        close(Fd);
}

bool TSimOutput::Open(const std::string &path)
{
    PathValue = path;
    if (path == "-")
    {
        Fd = STDOUT_FILENO;
        IsStandardOutput = true;
        return true;
    }
    Fd = OpenOutputFile(path, ErrorValue);
    return Fd >= 0;
}

void TSimOutput::Write(const std::string &text)
{
    if (Fd < 0 || !ErrorValue.empty())
        return;
    Buffer += text;
    if (Buffer.size() >= kBufferSize)
        Flush();
}

void TSimOutput::Fail(const std::string &reason)
{
    if (ErrorValue.empty())
        ErrorValue = reason;
}

void TSimOutput::Flush()
{
    if (!ErrorValue.empty() || Buffer.empty())
        return;
    // Cleared so that a failure that sets no errno is not given an older reason.
    errno = 0;
    if (!WriteAllToFile(Fd, Buffer.data(), Buffer.size()))
        ErrorValue = errno != 0 ? std::strerror(errno) : "write failed";
    Buffer.clear();
}

bool TSimOutput::Close()
{
    if (Fd < 0)
        return ErrorValue.empty();
    Flush();
    // An earlier error stays the reported reason, but the descriptor is closed all the same.
    if (!IsStandardOutput && close(Fd) != 0 && ErrorValue.empty())
        ErrorValue = std::strerror(errno);
    Fd = -1;
    return ErrorValue.empty();
}
