#include "engine/eng_rename.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

// The web build's file system has no renameat2; it is the program's own, in memory, and the program runs
// on one thread, so nothing can take the name between this check and the rename.
bool RenameWithoutReplacing(const char *from, const char *to)
{
    struct stat entry;
    if (lstat(to, &entry) == 0)
    {
        errno = EEXIST;
        return false;
    }
    return std::rename(from, to) == 0;
}
