#include "engine/eng_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Clears O_NONBLOCK again so later reads and writes on a regular file behave as usual.
void RestoreBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

bool IsRegular(int fd, std::string &error)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
    {
        error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode))
    {
        error = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
        return false;
    }
    return true;
}
} // namespace

int OpenRegularFileForReading(const std::string &path, std::string &error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        error = std::strerror(errno);
        return -1;
    }
    if (!IsRegular(fd, error))
    {
        close(fd);
        return -1;
    }
    RestoreBlocking(fd);
    return fd;
}

bool ReadRegularFile(const std::string &path, std::size_t maxBytes, std::string &contents, std::string &error)
{
    contents.clear();
    const int fd = OpenRegularFileForReading(path, error);
    if (fd < 0)
        return false;
    char buffer[16384];
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            error = std::strerror(errno);
            break;
        }
        if (n == 0)
        {
            close(fd);
            return true;
        }
        // Checked while reading: the file may grow after it was opened.
        if (contents.size() + static_cast<std::size_t>(n) > maxBytes)
        {
            error = "larger than " + std::to_string(maxBytes) + " bytes";
            break;
        }
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    contents.clear();
    return false;
}

int CreateRegularFile(const std::string &path, std::string &error, unsigned mode)
{
    // No O_TRUNC here: a planted FIFO or device must be refused before anything is done to it.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        static_cast<mode_t>(mode));
    if (fd < 0)
    {
        error = errno == ELOOP ? "a symbolic link, not followed" : std::strerror(errno);
        return -1;
    }
    if (!IsRegular(fd, error))
    {
        close(fd);
        return -1;
    }
    if (ftruncate(fd, 0) != 0)
    {
        error = std::strerror(errno);
        close(fd);
        return -1;
    }
    RestoreBlocking(fd);
    return fd;
}

bool WriteAllToFile(int fd, const char *data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size)
    {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
